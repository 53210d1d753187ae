#include <gtest/gtest.h>

#include "platform/input/KeyCodes.h"
#include "tests/app/SceneFixture.h"

namespace {

namespace key = input::key;

using SceneInputTest = SceneFixture;

TEST_F(SceneInputTest, KeyEventsFollowThePolledStates) {
  // A tap that begins and ends between two passes: pressed in the next pass, released in the
  // one after, for a key and a mouse button alike.
  Down(key::G);
  Up(key::G);
  Mouse().OnButton(input::MouseButton::Left, true);
  Mouse().OnButton(input::MouseButton::Left, false);
  scene->ReadInput();
  EXPECT_TRUE(scene->KeyPressed(key::G));
  EXPECT_TRUE(scene->ButtonPressed(0));
  scene->ReadInput();
  EXPECT_TRUE(scene->KeyReleased(key::G));
  EXPECT_TRUE(scene->ButtonReleased(0));
  scene->ReadInput();
  EXPECT_FALSE(scene->KeyHeld(key::G) || scene->KeyReleased(key::G));
  EXPECT_FALSE(scene->ButtonHeld(0) || scene->ButtonReleased(0));

  // A hold: pressed in its first pass, held in every pass, released once, in the pass after it
  // went up.
  Down(key::G);
  scene->ReadInput();
  EXPECT_TRUE(scene->KeyPressed(key::G));
  EXPECT_TRUE(scene->KeyHeld(key::G));
  int releases = 0;
  for (int pass = 0; pass < 3; ++pass) {
    scene->ReadInput();
    EXPECT_TRUE(scene->KeyHeld(key::G));
    EXPECT_FALSE(scene->KeyPressed(key::G));
    releases += scene->KeyReleased(key::G);
  }
  Up(key::G);
  for (int pass = 0; pass < 3; ++pass) {
    scene->ReadInput();
    releases += scene->KeyReleased(key::G);
  }
  EXPECT_EQ(releases, 1);
}

TEST_F(SceneInputTest, WhatTheDevicesLetGoOfIsNeverReleasedInTheView) {
  // Held in the view when a menu or a message box comes and goes: the devices let go of them,
  // and the view sees neither a release nor a press.
  Down(key::Tab);
  Mouse().OnButton(input::MouseButton::Left, true);
  scene->ReadInput();
  ASSERT_TRUE(scene->KeyHeld(key::Tab));
  ASSERT_TRUE(scene->ButtonHeld(0));
  Keyboard().Clear();
  Mouse().Clear();
  scene->ReadInput();
  EXPECT_FALSE(scene->KeyHeld(key::Tab) || scene->KeyReleased(key::Tab));
  EXPECT_FALSE(scene->ButtonHeld(0) || scene->ButtonReleased(0));
  // A new press after it counts as ever.
  Down(key::Tab);
  scene->ReadInput();
  EXPECT_TRUE(scene->KeyPressed(key::Tab));
}

TEST_F(SceneInputTest, EitherKeyOfAPairIsCtrlOrShift) {
  for (std::uint8_t code : {key::LeftControl, key::RightControl}) {
    Down(code);
    scene->ReadInput();
    EXPECT_TRUE(scene->CtrlHeld()) << int(code);
    EXPECT_FALSE(scene->ShiftHeld());
    Up(code);
  }
  for (std::uint8_t code : {key::LeftShift, key::RightShift}) {
    Down(code);
    scene->ReadInput();
    EXPECT_TRUE(scene->ShiftHeld()) << int(code);
    EXPECT_FALSE(scene->CtrlHeld());
    Up(code);
  }
}

TEST_F(SceneInputTest, MouseMotionWheelAndButtonsOfThePass) {
  Mouse().OnMove(100, 100);
  Mouse().OnMove(112, 95);
  Mouse().OnWheel(240);
  Mouse().OnButton(input::MouseButton::Right, true);
  scene->ReadInput();
  EXPECT_EQ(scene->mouseDeltaX, 12);
  EXPECT_EQ(scene->mouseDeltaY, -5);
  EXPECT_EQ(scene->mouseWheel, 240);
  EXPECT_TRUE(scene->ButtonPressed(1));
  EXPECT_FALSE(scene->ButtonHeld(0));

  scene->ReadInput();
  EXPECT_EQ(scene->mouseDeltaX + scene->mouseDeltaY + scene->mouseWheel, 0);
  EXPECT_TRUE(scene->ButtonHeld(1));
  EXPECT_FALSE(scene->ButtonPressed(1));

  Mouse().OnButton(input::MouseButton::Right, false);
  scene->ReadInput();
  EXPECT_TRUE(scene->ButtonReleased(1));
}

enum class Silencer { ToolWindow, ModalDialog, DialogJustClosed };

class SceneInputSilenceTest : public SceneFixture, public testing::WithParamInterface<Silencer> {
 protected:
  void Silence() {
    switch (GetParam()) {
      case Silencer::ToolWindow:
        scene->toolWindowOpen = 1;
        break;
      case Silencer::ModalDialog:
        scene->modalDialogOpen = 1;
        break;
      case Silencer::DialogJustClosed:
        scene->dialogJustClosed = 1;
        break;
    }
  }
  void Unsilence() {
    scene->toolWindowOpen = 0;
    scene->modalDialogOpen = 0;
  }
};

TEST_P(SceneInputSilenceTest, NoKeyNoMotionButButtonsAreTracked) {
  Down(key::Tab);
  Pass();
  ASSERT_TRUE(scene->KeyHeld(key::Tab));
  frame.commands.clear();

  // The key that closes the window goes up while input is silenced: no release reaches the view.
  Silence();
  scene->cursorX = 123;
  window.pointer = {50, 60};
  Up(key::Tab);
  Down(key::W);
  Mouse().OnMove(0, 0);
  Mouse().OnMove(40, 0);
  Mouse().OnWheel(120);
  Mouse().OnButton(input::MouseButton::Left, true);
  const float yaw = scene->yaw;
  scene->mouseLook = 1;
  Pass();
  for (int code = 0; code < 256; ++code) {
    ASSERT_EQ(scene->keys[code], 0) << code;
    ASSERT_EQ(scene->keysPrev[code], 0) << code;
  }
  EXPECT_EQ(scene->mouseDeltaX + scene->mouseDeltaY + scene->mouseWheel, 0);
  EXPECT_EQ(scene->cursorX, 123) << "the cursor keeps its value";
  EXPECT_EQ(scene->yaw, yaw) << "the camera does not turn";
  EXPECT_TRUE(frame.commands.empty());
  EXPECT_EQ(scene->dialogJustClosed, 0);

  // Once the view has the input again, the button held across the close counts as held only.
  Unsilence();
  scene->mouseLook = 0;
  scene->ReadInput();
  EXPECT_TRUE(scene->ButtonHeld(0));
  EXPECT_FALSE(scene->ButtonPressed(0));
  if (GetParam() == Silencer::ToolWindow) {
    EXPECT_FALSE(scene->KeyHeld(key::W)) << "the keys held as a tool window closes are let go";
  } else {
    EXPECT_TRUE(scene->KeyPressed(key::W)) << "a key still down is new to the view";
  }
  EXPECT_EQ(scene->cursorX, 50);
}

INSTANTIATE_TEST_SUITE_P(EachFlag, SceneInputSilenceTest,
                         testing::Values(Silencer::ToolWindow, Silencer::ModalDialog,
                                         Silencer::DialogJustClosed));

TEST_F(SceneInputTest, TheKeyThatClosesAToolWindowDoesNotActInTheView) {
  MakeFlatLevel();
  for (const std::uint8_t closing : {key::Escape, key::Return}) {
    scene->showMap = 1;
    scene->toolWindowOpen = 1;
    Pass();
    // The press reaches the window, which closes at once; the release comes afterwards.
    Down(closing);
    scene->toolWindowOpen = 0;
    Pass();
    Up(closing);
    Pass();
    EXPECT_EQ(scene->showMap, 1) << int{closing};
    EXPECT_FALSE(scene->KeyReleased(closing));
    // Later presses act again.
    Tap(key::Escape);
    EXPECT_EQ(scene->showMap, 0) << int{closing};
  }
}

TEST_F(SceneInputTest, DialogJustClosedSilencesOnePassOnly) {
  scene->dialogJustClosed = 1;
  Down(key::G);
  scene->ReadInput();
  EXPECT_FALSE(scene->KeyHeld(key::G));
  scene->ReadInput();
  EXPECT_TRUE(scene->KeyPressed(key::G));
}

struct CursorCase {
  int x, y;
  int cursorX, cursorY;
};

class SceneCursorTest : public SceneFixture, public testing::WithParamInterface<CursorCase> {};

TEST_P(SceneCursorTest, PointerMapsIntoTheView) {
  const CursorCase& c = GetParam();
  window.pointer = {c.x, c.y};
  scene->ReadInput();
  EXPECT_EQ(scene->cursorX, c.cursorX);
  EXPECT_EQ(scene->cursorY, c.cursorY);
}

// The view is 800 x 600; a coordinate equal to the size still counts as inside.
INSTANTIATE_TEST_SUITE_P(Bounds, SceneCursorTest,
                         testing::Values(CursorCase{0, 0, 0, 0}, CursorCase{400, 300, 400, 300},
                                         CursorCase{800, 600, 800, 600},
                                         CursorCase{801, 300, -1, 300},
                                         CursorCase{400, 601, 400, -1},
                                         CursorCase{-1, 300, -1, 300}, CursorCase{400, -5, 400, -1},
                                         CursorCase{-3, 900, -1, -1}));

TEST_F(SceneInputTest, MouseLookPinsThePointerToTheViewCentre) {
  window.size = {801, 601};
  engine.OnResize();
  scene->mouseLook = 1;
  scene->cursorX = 7;
  window.pointer = {20, 30};
  scene->ReadInput();
  scene->ReadInput();
  ASSERT_EQ(window.warps.size(), 2u) << "pinned in every pass";
  EXPECT_EQ(window.warps.back().x, 400);
  EXPECT_EQ(window.warps.back().y, 300);
  EXPECT_EQ(scene->cursorX, 7) << "the drawing puts the cursor at the centre, not the input";

  // An inactive editor leaves the pointer alone and reads it.
  ApplicationActive() = 0;
  window.pointer = {20, 30};
  scene->ReadInput();
  EXPECT_EQ(window.warps.size(), 2u);
  EXPECT_EQ(scene->cursorX, 20);
}

TEST(SceneInputWithoutDevicesTest, EverythingReadsUp) {
  EditorScene scene;
  scene.keys[input::key::W] = 1;
  scene.mouseButtons[0] = 1;
  scene.mouseDeltaX = 9;
  EXPECT_EQ(scene.ReadInput(), 0);
  EXPECT_TRUE(scene.KeyReleased(input::key::W));
  EXPECT_TRUE(scene.ButtonReleased(0));
  EXPECT_EQ(scene.mouseDeltaX, 0);
}

}  // namespace
