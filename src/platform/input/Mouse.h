#pragma once

#include <array>
#include <cstdint>

#include "platform/input/PolledSwitches.h"

namespace input {

// One read of the mouse: the motion in pixels and the wheel movement since the previous read
// (120 per notch, positive away from the user; y grows downwards), and the buttons (0x80 when
// down, as the keys; left, right, middle, and a fourth that is always up).
struct MouseState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t wheel = 0;
  std::array<std::uint8_t, 4> buttons{};
  // Every button was let go (Clear) since the previous read: buttons the reader saw down then
  // were not released by the user.
  bool cleared = false;
};

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

// The mouse as the scene polls it: relative motion and wheel are summed between reads; a button
// reads as down while it is held, and every click shows in the reads: one that began and ended
// between two reads reads down in the next read and up in the one after, so a quick click during
// a slow pass is not lost (see PolledSwitches). Positions are screen pixels. Main thread only.
class Mouse {
 public:
  // The pointer is at this screen position; the motion from the last known position counts.
  void OnMove(int screenX, int screenY);
  // The editor moved the pointer here itself (pinning it): no motion counts.
  void OnWarp(int screenX, int screenY);
  void OnWheel(int delta) { wheel_ += delta; }
  void OnButton(MouseButton button, bool down);
  // Whether the button is down by the events so far.
  bool IsDown(MouseButton button) const {
    return buttons_.IsDown(static_cast<std::size_t>(button));
  }

  // Nothing held, nothing pending, position forgotten: the editor lost the focus, or a menu or a
  // modal window opened or closed.
  void Clear();

  // Everything since the previous read; motion and wheel start again from 0.
  MouseState Read();

 private:
  bool positionKnown_ = false;
  int lastX_ = 0;
  int lastY_ = 0;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  std::int32_t wheel_ = 0;
  PolledSwitches<3> buttons_;
  bool cleared_ = false;
};

}  // namespace input
