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
  const auto index = static_cast<std::size_t>(button);
  if (index >= down_.size()) return;
  down_[index] = down;
  if (down) pressedSinceRead_[index] = true;
}

void Mouse::Clear() {
  positionKnown_ = false;
  x_ = y_ = wheel_ = 0;
  down_.fill(false);
  pressedSinceRead_.fill(false);
}

MouseState Mouse::Read() {
  MouseState state;
  state.x = x_;
  state.y = y_;
  state.wheel = wheel_;
  for (std::size_t i = 0; i < down_.size(); ++i) {
    state.buttons[i] = (down_[i] || pressedSinceRead_[i]) ? kDown : 0;
  }
  x_ = y_ = wheel_ = 0;
  pressedSinceRead_.fill(false);
  return state;
}

}  // namespace input
