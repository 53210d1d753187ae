// The frame's first level: initialised under the progress window before the engine drives it.

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CommandIds.h"
#include "platform/gfx/RecordingBackend.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

QDialog* WorkingWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == "WorkingDialog") return static_cast<QDialog*>(top);
  }
  return nullptr;
}

class FrameLevelTest : public testing::Test {
 protected:
  void SetUp() override {
    // The settings name a level whose folder has no configuration.
    folder.Write("init.con",
                 "editor.path.level $editorPath/levels/\r\neditor.openLevel Missing\r\n");
    std::filesystem::create_directories(folder.path() / "levels" / "Missing");
  }

  TempDir folder;
  ScopedCurrentPath inFolder{folder.path()};
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  gfx::RecordingBackend* recording = nullptr;
};

TEST_F(FrameLevelTest, FirstLevelLoadsUnderTheProgressWindowBeforeTheEngineDrivesIt) {
  CMainFrame frame(RecordingFactory(&recording), [](int) {});

  bool checked = false;
  ui.onShow = [&](const Message& message) {
    checked = true;
    EXPECT_EQ(message.text,
              "Could not load level in config.\n\nMorvanta will load a blank level instead.\n\n" +
                  sys::Quoted((folder.path() / "levels/Missing/init.con").string()) +
                  " does not exist.");
    // The progress window stands, titled with the level being loaded.
    QDialog* working = WorkingWindow();
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->findChild<QLabel*>("line1")->text(), "Loading level (Missing):");
    // The half-made level is neither driven nor drawn, not even by a repaint: the view is
    // cleared, so that this box leaves no image on it once it closes.
    EXPECT_EQ(frame.engine.GetScene(), nullptr);
    ASSERT_NE(frame.scene, nullptr);
    EXPECT_EQ(frame.scene->loading, 1);
    frame.scene->modalDialogOpen = 1;
    const int presents = recording->PresentCount();
    const std::size_t draws = recording->Draws().size();
    frame.scene->Render();
    EXPECT_EQ(recording->PresentCount(), presents);
    frame.OnPaint();
    EXPECT_EQ(recording->PresentCount(), presents + 1);
    EXPECT_EQ(recording->Draws().size(), draws);
    ASSERT_FALSE(recording->Clears().empty());
    const gfx::RecordedClear& clear = recording->Clears().back();
    EXPECT_EQ(clear.target, 0u) << "the view's back buffer";
    EXPECT_EQ(clear.clear.color & 0x00FFFFFFu, 0u) << "black";
    frame.scene->modalDialogOpen = 0;
  };
  ASSERT_TRUE(frame.OnCreate());
  EXPECT_TRUE(checked) << "the blank level's message was shown";

  EXPECT_EQ(WorkingWindow(), nullptr) << "closed once the level is ready";
  EXPECT_EQ(frame.engine.GetScene(), frame.scene.get());
  EXPECT_EQ(frame.scene->loading, 0);
  EXPECT_EQ(frame.scene->heightmap.Width(), 512);
  EXPECT_TRUE(frame.MenuAction(command::ShowGrid)->isChecked()) << "the blank level's grid";
  EXPECT_FALSE(frame.MenuAction(command::ShowDetails)->isChecked());
  EXPECT_TRUE(frame.MenuAction(command::ShowObjects)->isChecked());
  frame.scene->Render();
  EXPECT_GT(recording->Draws().size(), 0u) << "the terrain is drawn once the level is ready";
}

}  // namespace
