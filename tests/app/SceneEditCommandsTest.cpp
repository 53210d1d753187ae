#include <gtest/gtest.h>

#include "platform/input/KeyCodes.h"
#include "render/Engine.h"
#include "tests/app/SceneTestSupport.h"
#include "tests/render/FakeRenderWindow.h"

namespace {

using SceneEditCommandsTest = SceneLevelFixture;

TEST_F(SceneEditCommandsTest, SetModeSwitchesWithItsSideEffects) {
  MakeLevel();
  scene->SetMode(2);
  EXPECT_EQ(scene->editMode, EditMode::Texture);
  EXPECT_EQ(scene->heightmap.Normals().size(), 64u * 64u) << "the lighting reads the normals";

  scene->showObjects = 0;
  scene->SetMode(EditMode::Object);
  EXPECT_EQ(scene->editMode, EditMode::Object);
  EXPECT_EQ(scene->showObjects, 1);

  scene->SetMode(4);
  EXPECT_EQ(*scene->editModeRef, EditMode::Material);
  for (int other : {0, 5, -1}) {
    scene->SetMode(other);
    EXPECT_EQ(scene->editMode, EditMode::Material);
  }
  scene->SetMode(1);
  EXPECT_EQ(scene->editMode, EditMode::Height);
}

TEST_F(SceneEditCommandsTest, UndoAndRedoStepTheMapOfTheMode) {
  MakeLevel();
  scene->heightmap.PushUndo();
  scene->heightmap.RaiseLowerPoint(4, 4, 100);
  scene->materialMap.PushUndo();
  scene->materialMap.PaintPoint(4, 4, 1);

  scene->SetMode(EditMode::Height);
  scene->Undo();
  EXPECT_EQ(scene->heightmap.Sample(4, 4), 14000);
  EXPECT_EQ(scene->materialMap.Cell(4, 4), 1) << "only the mode's map";
  EXPECT_EQ(scene->dirty, 1);
  scene->Redo();
  EXPECT_EQ(scene->heightmap.Sample(4, 4), 14100);

  scene->SetMode(EditMode::Material);
  scene->Undo();
  EXPECT_EQ(scene->materialMap.Cell(4, 4), 10);
  EXPECT_EQ(scene->heightmap.Sample(4, 4), 14100);
  scene->Redo();
  EXPECT_EQ(scene->materialMap.Cell(4, 4), 1);
}

TEST_F(SceneEditCommandsTest, UndoOutsideTheMapModesOrWithNothingToUndoStillMarksTheLevel) {
  MakeLevel();
  scene->heightmap.PushUndo();
  scene->heightmap.RaiseLowerPoint(4, 4, 100);
  for (EditMode mode : {EditMode::Texture, EditMode::Object}) {
    scene->SetMode(mode);
    scene->dirty = 0;
    scene->Undo();
    EXPECT_EQ(scene->dirty, 1);
    EXPECT_EQ(scene->heightmap.Sample(4, 4), 14100);
  }
  scene->SetMode(EditMode::Height);
  scene->Undo();
  scene->dirty = 0;
  scene->Undo();
  EXPECT_EQ(scene->dirty, 1);
  EXPECT_EQ(scene->heightmap.Sample(4, 4), 14000);
}

TEST_F(SceneEditCommandsTest, ModalDialogForgetsTheKeysThatOpenedIt) {
  FakeRenderWindow window;
  Engine engine;
  ASSERT_TRUE(engine.Create(window, std::make_unique<gfx::RecordingBackend>(64, 64)).ok());
  MakeLevel();
  EngineDevices& devices = *engine.GetDevices();
  ASSERT_EQ(scene->devices, &devices);
  devices.keyboard->SetKey(input::key::LeftControl, true);
  devices.keyboard->SetKey(input::key::O, true);
  devices.mouse->OnButton(input::MouseButton::Left, true);
  scene->keys[input::key::O] = 1;
  scene->keysPrev[input::key::O] = 1;
  scene->mouseButtons[0] = 1;

  scene->BeginModalDialog();
  EXPECT_EQ(scene->modalDialogOpen, 1);
  EXPECT_FALSE(devices.keyboard->IsDown(input::key::O));
  EXPECT_FALSE(devices.keyboard->IsDown(input::key::LeftControl));
  EXPECT_EQ(devices.mouse->Read().buttons[0], 0);
  EXPECT_EQ(scene->keys[input::key::O] + scene->keysPrev[input::key::O], 0)
      << "no release of O is seen afterwards either";
  EXPECT_EQ(scene->mouseButtons[0], 0);

  devices.keyboard->SetKey(input::key::Return, true);  // the key that closed the dialog
  scene->EndModalDialog();
  EXPECT_EQ(scene->modalDialogOpen, 0);
  EXPECT_FALSE(devices.keyboard->IsDown(input::key::Return));
}

}  // namespace
