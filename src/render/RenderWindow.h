#pragma once

#include "platform/gfx/Types.h"

// What the pointer looks like over the view.
enum class CursorShape { Hidden, Arrow };

// A pixel position in the view.
struct ViewPoint {
  int x = 0;
  int y = 0;
};

// The native window the engine draws into, as the engine and the scene see it. The window
// reports its own events to the engine: a resize to Engine::OnResize, the pointer entering or
// moving over it to Engine::OnSetCursor, its destruction to Engine::OnDestroy.
class RenderWindow {
 public:
  virtual ~RenderWindow() = default;

  // The drawable size in pixels.
  virtual gfx::Size ClientSize() const = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  // The pointer in view pixels; outside 0 .. size - 1 when it is elsewhere.
  virtual ViewPoint CursorPosition() const = 0;
  // Moves the pointer to a view pixel; the move itself is no mouse motion.
  virtual void SetCursorPosition(ViewPoint point) = 0;
};
