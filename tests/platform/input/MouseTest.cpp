#include "platform/input/Mouse.h"

#include <gtest/gtest.h>

#include "platform/input/Keyboard.h"

namespace {

using input::MouseButton;

TEST(MouseTest, MotionAndWheelAddUpBetweenReadsAndStartAgainAfter) {
  input::Mouse mouse;
  mouse.OnMove(100, 100);  // the first position gives no motion
  mouse.OnMove(110, 95);
  mouse.OnMove(113, 90);
  mouse.OnWheel(120);
  mouse.OnWheel(120);
  mouse.OnWheel(-120);
  input::MouseState state = mouse.Read();
  EXPECT_EQ(state.x, 13);
  EXPECT_EQ(state.y, -10);
  EXPECT_EQ(state.wheel, 120);

  state = mouse.Read();
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
  EXPECT_EQ(state.wheel, 0);

  mouse.OnMove(100, 100);
  EXPECT_EQ(mouse.Read().x, -13);
}

TEST(MouseTest, WarpingThePointerIsNoMotion) {
  input::Mouse mouse;
  mouse.OnMove(400, 300);
  mouse.OnMove(420, 310);
  mouse.OnWarp(400, 300);  // pinned back to the view's centre
  mouse.OnMove(400, 300);  // the move the warp itself causes
  mouse.OnMove(405, 300);
  input::MouseState state = mouse.Read();
  EXPECT_EQ(state.x, 25);
  EXPECT_EQ(state.y, 10);
}

TEST(MouseTest, ButtonsReadAsHeldAndAQuickClickIsNotLost) {
  input::Mouse mouse;
  mouse.OnButton(MouseButton::Right, true);
  input::MouseState state = mouse.Read();
  EXPECT_EQ(state.buttons[0], 0);
  EXPECT_EQ(state.buttons[1], input::kDown);
  EXPECT_EQ(state.buttons[2], 0);
  EXPECT_EQ(state.buttons[3], 0);
  EXPECT_EQ(mouse.Read().buttons[1], input::kDown) << "still held";

  mouse.OnButton(MouseButton::Right, false);
  EXPECT_EQ(mouse.Read().buttons[1], 0);

  // Down and up again between two reads: down in the next read, up in the one after.
  mouse.OnButton(MouseButton::Left, true);
  mouse.OnButton(MouseButton::Left, false);
  EXPECT_EQ(mouse.Read().buttons[0], input::kDown);
  EXPECT_EQ(mouse.Read().buttons[0], 0);

  mouse.OnButton(MouseButton::Middle, true);
  EXPECT_EQ(mouse.Read().buttons[2], input::kDown);
}

TEST(MouseTest, ClearLetsGoOfButtonsAndForgetsMotionAndPosition) {
  input::Mouse mouse;
  mouse.OnMove(10, 10);
  mouse.OnMove(30, 30);
  mouse.OnWheel(240);
  mouse.OnButton(MouseButton::Left, true);
  mouse.OnButton(MouseButton::Middle, true);
  mouse.OnButton(MouseButton::Middle, false);
  mouse.Clear();
  mouse.OnMove(500, 500);  // back in the editor elsewhere: no jump
  input::MouseState state = mouse.Read();
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
  EXPECT_EQ(state.wheel, 0);
  for (std::uint8_t button : state.buttons) EXPECT_EQ(button, 0);
}

}  // namespace
