#pragma once

#include <array>
#include <cstdint>

namespace input {

// One read of the mouse: the motion in pixels and the wheel movement since the previous read
// (120 per notch, positive away from the user; y grows downwards), and the buttons (0x80 when
// down, as the keys; left, right, middle, and a fourth that is always up).
struct MouseState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t wheel = 0;
  std::array<std::uint8_t, 4> buttons{};
};

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

// The mouse as the scene polls it: relative motion and wheel are summed between reads; a button
// reads as down while it is held, and also in the one read after a click that began and ended
// between two reads, so a quick click during a slow pass is not lost. Positions are screen
// pixels. Main thread only.
class Mouse {
 public:
  // The pointer is at this screen position; the motion from the last known position counts.
  void OnMove(int screenX, int screenY);
  // The editor moved the pointer here itself (pinning it): no motion counts.
  void OnWarp(int screenX, int screenY);
  void OnWheel(int delta) { wheel_ += delta; }
  void OnButton(MouseButton button, bool down);

  // Nothing held, nothing pending, position forgotten: the editor lost the focus.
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
  std::array<bool, 3> down_{};
  std::array<bool, 3> pressedSinceRead_{};
};

}  // namespace input
