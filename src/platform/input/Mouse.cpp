#include "platform/input/Mouse.h"

#include "platform/input/Keyboard.h"

namespace input {

void Mouse::OnMove(int screenX, int screenY) {
  if (positionKnown_) {
    x_ += screenX - lastX_;
    y_ += screenY - lastY_;
  }
  positionKnown_ = true;
  lastX_ = screenX;
  lastY_ = screenY;
}

void Mouse::OnWarp(int screenX, int screenY) {
  positionKnown_ = true;
  lastX_ = screenX;
  lastY_ = screenY;
}

void Mouse::OnButton(MouseButton button, bool down) {
  buttons_.Set(static_cast<std::size_t>(button), down);
}

void Mouse::Clear() {
  positionKnown_ = false;
  x_ = y_ = wheel_ = 0;
  buttons_.Clear();
  cleared_ = true;
}

MouseState Mouse::Read() {
  MouseState state;
  state.x = x_;
  state.y = y_;
  state.wheel = wheel_;
  for (std::size_t i = 0; i < 3; ++i) state.buttons[i] = buttons_.Poll(i) ? kDown : 0;
  state.cleared = cleared_;
  x_ = y_ = wheel_ = 0;
  cleared_ = false;
  return state;
}

}  // namespace input
