// The update's parts that shape and save the level: the mode keys, the mode branches and the
// save keys, driven through the loop's input reading as a person's keys and mouse would.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/Ui.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Clock.h"
#include "tests/app/SceneFixture.h"

namespace {

namespace fs = std::filesystem;
namespace key = input::key;

class SceneEditUpdateTest : public SceneFixture {
 protected:
  void SetUp() override {
    MakeFlatLevel();
    ASSERT_TRUE(scene->materialMap.CreateFlat("Materialmap.raw", 64).ok());
    scene->editorConfig.rawLevelPath = root.string() + "/";
    scene->editorConfig.levelPath = scene->editorConfig.rawLevelPath;
    scene->editorConfig.ExpandPaths();
    scene->SetLevelName("Level");
  }

  // The cursor over the 2D map at the cell (x, z) of the 64-cell map.
  void PointAtMapCell(int x, int z) {
    scene->showMap = 1;
    window.pointer = {10 + x * 8, 522 - z * 8 - 4};
  }

  // Not made until the first save.
  fs::path root = folder.path() / "levels";
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  sys::FakeClock clock{50000};
  sys::ScopedClock scopedClock{clock};
};

TEST_F(SceneEditUpdateTest, ModeKeysSwitchTheSceneAndTheFrame) {
  Tap(key::F2);
  EXPECT_EQ(scene->editMode, EditMode::Texture);
  EXPECT_EQ(scene->heightmap.Normals().size(), 64u * 64u);
  Tap(key::F3);
  EXPECT_EQ(scene->editMode, EditMode::Material);
  Tap(key::F4);
  EXPECT_EQ(scene->editMode, EditMode::Object);
  Tap(key::F1);
  EXPECT_EQ(scene->editMode, EditMode::Height);
  EXPECT_EQ(frame.modes, (std::vector<int>{2, 4, 3, 1}));
}

TEST_F(SceneEditUpdateTest, HeightModeRaisesUnderTheHeldButton) {
  PointAtMapCell(20, 30);
  Mouse().OnButton(input::MouseButton::Left, true);
  Pass(100);
  Pass(100);
  Mouse().OnButton(input::MouseButton::Left, false);
  Pass(100);
  // Speed 20: 5 units a millisecond, two passes of 100 ms at the bell's centre.
  EXPECT_EQ(scene->heightmap.Sample(20, 30), 14000 + 2 * 500);
  EXPECT_EQ(scene->heightmap.UndoCount(), 1);
  EXPECT_EQ(scene->dirty, 1);
  EXPECT_EQ(scene->statusText, "Size: 5   Speed: 20 unit/sec");
}

TEST_F(SceneEditUpdateTest, MaterialModePaintsAndNothingHappensWithTheCursorOutside) {
  scene->SetMode(EditMode::Material);
  scene->material = 9;
  scene->materialShape = MaterialBrushShape::Dot;
  PointAtMapCell(12, 13);
  Mouse().OnButton(input::MouseButton::Left, true);
  Pass();
  EXPECT_EQ(scene->materialMap.Cell(12, 13), 9);
  EXPECT_EQ(scene->statusText, "Size: 5   Material: Frozen");

  scene->materialMap.PaintPoint(12, 13, 10);
  window.pointer = {-5, -5};  // off the view
  Pass();
  EXPECT_EQ(scene->materialMap.Cell(12, 13), 10);
}

TEST_F(SceneEditUpdateTest, CtrlSSavesThePartOfTheModeOnceInFiveSeconds) {
  Down(key::LeftControl);
  Down(key::S);
  Pass();
  const fs::path level = root / "Level";
  EXPECT_TRUE(fs::exists(level / "Heightmap.raw"));
  EXPECT_FALSE(fs::exists(level / "Materialmap.raw"));
  EXPECT_EQ(scene->lastSaveTime, 50000u);

  // Held on, and pressed again within the five seconds: no second save.
  scene->SetMode(EditMode::Material);
  clock.Advance(4000);
  Pass();
  EXPECT_FALSE(fs::exists(level / "Materialmap.raw"));
  clock.Advance(1001);
  Pass();
  EXPECT_TRUE(fs::exists(level / "Materialmap.raw"));
}

TEST_F(SceneEditUpdateTest, CtrlShiftSSavesTheWholeLevel) {
  scene->dirty = 1;
  Down(key::RightControl);
  Down(key::LeftShift);
  Down(key::S);
  Pass();
  EXPECT_TRUE(fs::exists(root / "Level" / "init.con"));
  EXPECT_TRUE(fs::exists(root / "Level" / "Materialmap.raw"));
  EXPECT_EQ(scene->dirty, 0);
}

TEST_F(SceneEditUpdateTest, CtrlSOfAnUnnamedLevelCancelledLeavesNoKeyBehind) {
  scene->isNamed = 0;
  Down(key::LeftControl);
  Down(key::S);
  Pass();
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"saveAs"});
  // The keys are still physically down, but their releases went to the dialog: the view starts
  // afresh and asks nothing more.
  Pass();
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
