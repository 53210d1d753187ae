// New and Open: the level dialog, the unsaved-level prompt, then a new scene on the chosen
// level, with scripted answers.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "app/ApplicationState.h"
#include "app/ProgressWindow.h"
#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CommandIds.h"
#include "app/frame/LevelDialogs.h"
#include "app/frame/QtUi.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/input/KeyCodes.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/terrain/TerrainTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace command;

// Gives each test a real main frame running in its own temporary folder, with one loadable level,
// "Small", on disk and scripted answers in place of dialogs. The frame starts on a blank 512-cell
// level, so the heightmap width tells which scene is in place: 64 after a successful Open, 256
// after New with the size these tests choose, 512 at start-up or after a load that failed.
class LevelReplacementTest : public testing::Test {
 protected:
  void SetUp() override {
    folder.Write("init.con", "editor.path.level $editorPath/levels/\r\n");
    // "Small": a 64-cell level of 256 world units.
    folder.Write("levels/Small/init.con",
                 "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
                 "GeometryTemplate.worldSize 256\r\nGeometryTemplate.yScale 0.6\r\n");
    // Each height differs by position, so a test can tell that samples land in the right cell: (5,
    // 7) holds 15000 + 5 + 7 = 15012.
    folder.Write("levels/Small/Heightmap.raw",
                 RawHeights(64, [](int x, int z) { return 15000 + x + z; }));
    folder.Write("levels/Small/Materialmap.raw", std::vector<std::uint8_t>(64 * 64, 3));
    // The factory gets the address of recording, through which a test later reads how many frames
    // were presented and what was drawn. The quit callback does nothing.
    frame = std::make_unique<CMainFrame>(RecordingFactory(&recording), [](int) {});
    ASSERT_TRUE(frame->OnCreate());
    ASSERT_EQ(frame->scene->heightmap.Width(), 512) << "a new level at start-up";
  }
  // The engine's counter of scene changes. Tests read it before a command and compare afterwards:
  // a higher value means the scene was replaced, an equal one that the command left it alone.
  std::uint64_t Changes() const { return frame->engine.SceneChanges(); }

  // The order of these members matters. The folder exists before it becomes the current path, the
  // scripted answers before they are installed, and the frame, declared last, is destroyed first,
  // while all of them are still there.
  TempDir folder;
  ScopedCurrentPath inFolder{folder.path()};
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  gfx::RecordingBackend* recording = nullptr;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(LevelReplacementTest, OpenReplacesTheSceneAndShowsHeightMode) {
  // Leaves Height mode first, so that Height mode after the Open comes from the replacement and is
  // not just the mode the frame started in.
  frame->OnCommand(ModeTexture);
  ASSERT_EQ(frame->scene->editMode, EditMode::Texture);
  const std::uint64_t before = Changes();
  ui.AnswerOpenLevel(std::string("Small"));
  frame->OnCommand(FileOpen);

  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"open"});
  EXPECT_TRUE(ui.shown.empty()) << "a clean level is not asked about";
  EXPECT_GT(Changes(), before);
  EditorScene& scene = *frame->scene;
  // The links must agree after the swap: the engine draws the scene that the frame owns, and that
  // scene points back to the frame it reports to.
  EXPECT_EQ(frame->engine.GetScene(), &scene);
  EXPECT_EQ(scene.frame, static_cast<SceneFrame*>(frame.get()));
  EXPECT_EQ(scene.editorConfig.levelName, "Small");
  EXPECT_EQ(scene.heightmap.Width(), 64);
  EXPECT_EQ(scene.heightmap.Sample(5, 7), 15012);
  EXPECT_EQ(scene.materialMap.Cell(5, 7), 3);
  // An opened level has a folder and a name, so it is named, not new, and has no unsaved changes.
  EXPECT_EQ(scene.isNamed, 1);
  EXPECT_EQ(scene.isNewLevel, 0);
  EXPECT_EQ(scene.dirty, 0);
  EXPECT_EQ(scene.editMode, EditMode::Height);
  EXPECT_TRUE(frame->MenuAction(ModeHeight)->isChecked());
  EXPECT_TRUE(frame->HeightToolBar->isVisibleTo(frame.get()));

  // The old scene goes once the events after the replacement are handled.
  QCoreApplication::processEvents();
  // Draws the new scene after the old one has gone, so anything it still shared with the old one
  // would be missed here.
  scene.Render();
}

TEST_F(LevelReplacementTest, OpenFindsTheLevelInALevelsFolderWrittenWithoutASeparatorAtItsEnd) {
  // The frame read the settings at start-up, with the separator. The New below makes a scene that
  // takes up this rewritten line, which the assertion on levelsRoot confirms before Open is tried.
  folder.Write("init.con", "editor.path.level $editorPath/levels\r\n");
  ui.AnswerNewLevel(NewLevelChoice{256, NewTextureMode::Full});
  frame->OnCommand(NewLevel);
  ASSERT_EQ(frame->scene->editorConfig.levelsRoot, (fs::current_path() / "levels").string());

  ui.AnswerOpenLevel(std::string("Small"));
  frame->OnCommand(FileOpen);
  EXPECT_TRUE(ui.shown.empty());
  // The level path gets its separators from the join: one between the levels folder and the name,
  // and one after the name, although the setting ends without one.
  EXPECT_EQ(frame->scene->editorConfig.levelPath, (fs::current_path() / "levels/Small/").string());
  EXPECT_EQ(frame->scene->isNewLevel, 0);
  EXPECT_EQ(frame->scene->heightmap.Width(), 64);
}

TEST_F(LevelReplacementTest, NewMakesALevelOfTheChosenSizeAndTexture) {
  ui.AnswerNewLevel(NewLevelChoice{256, NewTextureMode::SmallIsland});
  frame->OnCommand(NewLevel);
  EditorScene& scene = *frame->scene;
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"new"});
  // A level from New has no folder yet, so it is new and not named until a save gives it a name.
  EXPECT_EQ(scene.isNewLevel, 1);
  EXPECT_EQ(scene.isNamed, 0);
  EXPECT_EQ(scene.heightmap.Width(), 256);
  // 4 tiles a side; the small island is one tile from (4 * 3) / 8 = 1.
  EXPECT_EQ(scene.colorTexture.TileOffsetX(), 1);
  EXPECT_EQ(scene.colorTexture.TilesX(), 1);
}

// The pressed buttons belong to the frame and the tool settings to the scene, so a replaced scene
// could leave the bars showing tools that are no longer in force. New and then Open are run to see
// that both bring the two together.
TEST_F(LevelReplacementTest, TheToolBarsShowTheToolsOfTheNewLevel) {
  // Tools chosen for the level before: every group away from its start.
  for (int id : {HeightSquareBrush, SmoothTerrain, TextureConeBrush, MaterialSquareBrush, AxisX,
                 RotateObject, UseNoise}) {
    frame->ToolButton(id)->trigger();
  }
  // The square brush is shape 5 and the starting bell brush is shape 3, so this shows that the
  // clicks above took effect before the level is replaced.
  ASSERT_EQ(frame->scene->heightShape, 5);
  ASSERT_TRUE(frame->scene->heightmap.UseNoise());

  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "Open" : "New");
    if (open) {
      ui.AnswerOpenLevel(std::string("Small"));
      frame->OnCommand(FileOpen);
    } else {
      ui.AnswerNewLevel(NewLevelChoice{256, NewTextureMode::Full});
      frame->OnCommand(NewLevel);
    }
    // The level starts with the editing defaults, and the buttons show them.
    const EditorScene& scene = *frame->scene;
    ASSERT_EQ(scene.heightShape, 3);
    for (int id :
         {HeightBellBrush, RaiseLower, TextureBellBrush, MaterialCircleBrush, AxisY, MoveObject}) {
      EXPECT_TRUE(frame->ToolButton(id)->isChecked()) << id;
    }
    for (int id : {HeightSquareBrush, SmoothTerrain, TextureConeBrush, MaterialSquareBrush, AxisX,
                   RotateObject, UseNoise, RoadTool}) {
      EXPECT_FALSE(frame->ToolButton(id)->isChecked()) << id;
    }
    EXPECT_FALSE(scene.heightmap.UseNoise());
    // Moves one group away from its start again, so the Open pass also has a button to put back.
    // Without it that pass would begin with the defaults New has just set.
    frame->ToolButton(SmoothTerrain)->trigger();
  }
  QCoreApplication::processEvents();
}

// One row of the table for the unsaved-level prompt: what is asked, how it is answered, and
// whether the level is then replaced and the old one saved.
struct PromptCase {
  const char* name;
  bool open;             // Open, else New
  bool dirty;            // unsaved changes before
  MessageAnswer prompt;  // the answer to the unsaved-level prompt, when asked
  // The name given to Save As, which is asked because the start-up level has none. Without a value
  // the dialog is cancelled.
  std::optional<std::string> saveAs;
  bool replaced;
  bool saved;  // the old level saved as "Kept"
};

class PromptMatrixTest : public LevelReplacementTest,
                         public testing::WithParamInterface<PromptCase> {};

// Runs one row on the start-up level: queue the answers, give the command, then check the order of
// the questions and what became of the old scene. Answers are queued for every row, also those
// that never reach the question.
TEST_P(PromptMatrixTest, DialogFirstThenThePrompt) {
  const PromptCase& c = GetParam();
  // Read through this pointer only in rows that keep the level. After a replacement the old scene
  // lives just until the pending events are handled.
  EditorScene* old = frame->scene.get();
  old->dirty = c.dirty ? 1 : 0;
  // A mark in the terrain to look for afterwards. It goes straight to the heightmap, and the rows
  // for a clean level rely on it not setting the scene's dirty flag.
  old->heightmap.RaiseLowerPoint(1, 1, 321);
  if (c.open) {
    ui.AnswerOpenLevel(std::string("Small"));
  } else {
    ui.AnswerNewLevel(NewLevelChoice{256, NewTextureMode::Full});
  }
  ui.Answer(c.prompt);
  ui.AnswerSaveAs(c.saveAs);
  const std::uint64_t before = Changes();
  frame->OnCommand(c.open ? FileOpen : FileNew);

  ASSERT_GE(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0], c.open ? "open" : "new") << "the dialog comes first";
  if (c.dirty) {
    ASSERT_GE(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "There is currently an unsaved open level.\nWould you like to save?");
    EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNoCancel);
  } else {
    EXPECT_TRUE(ui.shown.empty());
  }
  // The counter has to rise in exactly the rows that replace the level, so both a lost Open and an
  // unwanted one fail here.
  EXPECT_EQ(Changes() > before, c.replaced);
  if (!c.replaced) {
    EXPECT_EQ(frame->scene.get(), old);
    EXPECT_EQ(frame->engine.GetScene(), old);
    EXPECT_EQ(old->dirty, c.dirty ? 1 : 0) << "nothing was lost";
    // The mark is still there: 14000 in the blank level plus 321 gives 14321.
    EXPECT_EQ(old->heightmap.Sample(1, 1), 14321);
  }
  // The levels folder comes from the settings script in SetUp. "Kept" can only appear there if the
  // old level was written before the new one took its place.
  const fs::path kept = folder.path() / "levels" / "Kept" / "Heightmap.raw";
  EXPECT_EQ(fs::exists(kept), c.saved);
}

// The same five situations for Open and for New: clean, Cancel, No, Yes with a name, and Yes with
// Save As cancelled. Only a named save or No lets a changed level go. The clean rows carry Cancel
// on purpose useful to the check: if the prompt were shown after all, the level would stay and the
// row would fail. The names become part of the test names, so they must be unique and hold letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptMatrixTest,
    testing::Values(
        PromptCase{"OpenClean", true, false, MessageAnswer::Cancel, std::nullopt, true, false},
        PromptCase{"OpenDirtyCancel", true, true, MessageAnswer::Cancel, std::nullopt, false,
                   false},
        PromptCase{"OpenDirtyNo", true, true, MessageAnswer::No, std::nullopt, true, false},
        PromptCase{"OpenDirtyYes", true, true, MessageAnswer::Yes, "Kept", true, true},
        PromptCase{"OpenDirtyYesSaveAsCancelled", true, true, MessageAnswer::Yes, std::nullopt,
                   false, false},
        PromptCase{"NewClean", false, false, MessageAnswer::Cancel, std::nullopt, true, false},
        PromptCase{"NewDirtyCancel", false, true, MessageAnswer::Cancel, std::nullopt, false,
                   false},
        PromptCase{"NewDirtyNo", false, true, MessageAnswer::No, std::nullopt, true, false},
        PromptCase{"NewDirtyYes", false, true, MessageAnswer::Yes, "Kept", true, true},
        PromptCase{"NewDirtyYesSaveAsCancelled", false, true, MessageAnswer::Yes, std::nullopt,
                   false, false}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST_F(LevelReplacementTest, CancelledDialogAsksNothingAndChangesNothing) {
  // With unsaved changes the prompt would be due, so its absence shows that a cancelled level
  // dialog ends the command before that question. No dialog answer is queued, which the scripted
  // dialogs treat as a cancel.
  frame->scene->dirty = 1;
  const std::uint64_t before = Changes();
  frame->OnOpenLevel();
  frame->OnNewLevel();
  EXPECT_EQ(ui.dialogs, (std::vector<std::string>{"open", "new"}));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(Changes(), before);
  // The flag must be cleared on the cancelled path too, not only after a level was chosen.
  EXPECT_EQ(frame->scene->modalDialogOpen, 0);
}

TEST_F(LevelReplacementTest, TheViewIsDrawnOnceTheDialogsHaveClosedBeforeTheLoad) {
  // The load stops the loop: the level dialog and the prompt, just closed over the view, would
  // stay on it until the load ends unless the view is drawn in between.
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "Open" : "New");
    frame->scene->dirty = 1;
    if (open) {
      ui.AnswerOpenLevel(std::string("Small"));
    } else {
      ui.AnswerNewLevel(NewLevelChoice{256, NewTextureMode::Full});
    }
    ui.Answer(MessageAnswer::No);
    // Stays at -1 unless the prompt appears, so the check for 0 or more below tells a missing
    // prompt from one shown before any frame.
    int presentsAtPrompt = -1;
    std::size_t drawsAtPrompt = 0;
    // Runs when the prompt is shown and notes the frame and draw counts at that moment, to be
    // compared with those at the start of the load.
    ui.onShow = [&](const Message&) {
      presentsAtPrompt = recording->PresentCount();
      drawsAtPrompt = recording->Draws().size();
    };
    int presentsAtLoad = -1;
    std::size_t drawsAtLoad = 0;
    // The load opens its progress window first.
    ScopedProgressWindowFactory progress{[&] {
      presentsAtLoad = recording->PresentCount();
      drawsAtLoad = recording->Draws().size();
      return std::make_unique<SilentProgress>();
    }};
    const std::uint64_t before = Changes();
    frame->OnCommand(open ? FileOpen : FileNew);
    ASSERT_GT(Changes(), before);
    ASSERT_GE(presentsAtPrompt, 0) << "the prompt was shown";
    // Exactly one more frame: none would leave the closed dialogs on the view, and a second would
    // be drawn for nothing.
    EXPECT_EQ(presentsAtLoad, presentsAtPrompt + 1) << "one frame between the prompt and the load";
    EXPECT_GT(drawsAtLoad, drawsAtPrompt) << "of the level still open";
    // The hook holds references to variables of this pass, so it is removed before they go out of
    // scope.
    ui.onShow = nullptr;
    // Lets the scene just replaced go before the next pass starts.
    QCoreApplication::processEvents();
  }
}

TEST_F(LevelReplacementTest, OpenOfNoLevelIsRefusedBeforeAnythingGoes) {
  // An empty name, a folder that does not exist, a line of text that names no folder, and a path
  // that climbs out. The last one leads back to the levels folder itself, which does exist, so the
  // mere presence of a folder is not enough to be accepted.
  for (const char* name : {"", "Nowhere", "(No level found in directory)", "../levels"}) {
    // Emptied for each name, so that the single message counted below belongs to this one.
    ui.shown.clear();
    ui.AnswerOpenLevel(std::string(name));
    const std::uint64_t before = Changes();
    frame->OnOpenLevel();
    EXPECT_EQ(Changes(), before) << name;
    ASSERT_EQ(ui.shown.size(), 1u) << name;
    EXPECT_EQ(ui.shown[0].caption, "Error");
  }
}

TEST_F(LevelReplacementTest, RefusedWhileAToolWindowIsOpen) {
  frame->scene->toolWindowOpen = 1;
  const std::uint64_t before = Changes();
  frame->OnCommand(FileOpen);
  frame->OnCommand(NewLevel);
  EXPECT_TRUE(ui.dialogs.empty());
  // One warning for each of the two commands, and no level dialog before either.
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].caption, "Warning");
  EXPECT_NE(ui.shown[0].text.find("tool window"), std::string::npos);
  EXPECT_EQ(Changes(), before);
}

TEST_F(LevelReplacementTest, CtrlOInTheViewOpensOnceAndTheUpdateEndsAtOnce) {
  ApplicationActive() = 1;
  input::Keyboard& keyboard = *GetDevices()->keyboard;
  keyboard.SetKey(input::key::LeftControl, true);
  keyboard.SetKey(input::key::O, true);
  ui.AnswerOpenLevel(std::string("Small"));
  const std::uint64_t before = Changes();
  // The scene is driven as the engine would drive it: input first, then the update that acts on
  // it. That update replaces the very scene it runs in, so the old scene has to outlive the call;
  // it goes with the events handled at the end of the test.
  Scene* first = frame->engine.GetScene();
  first->ReadInput();
  first->Update(16);
  EXPECT_GT(Changes(), before);
  EXPECT_EQ(frame->scene->editorConfig.levelName, "Small");

  // The keys that opened the dialog went up while it was open; the new level's view does not
  // see them still held, so no second dialog opens on its own.
  for (int pass = 0; pass < 3; ++pass) {
    // Fetched anew in each pass, since the scene that handled the keys is no longer the engine's.
    // The test never releases the keys, so a second dialog would show up in the count below.
    Scene* current = frame->engine.GetScene();
    current->ReadInput();
    current->Update(16);
  }
  EXPECT_EQ(ui.dialogs.size(), 1u);
  QCoreApplication::processEvents();
  // The flag is shared by the whole program, so it is put back for the tests that follow.
  ApplicationActive() = 0;
}

TEST_F(LevelReplacementTest, TheTitleNamesTheLevelBeingEdited) {
  EXPECT_EQ(frame->windowTitle(), "Untitled - Morvanta") << "a new level has no folder yet";

  ui.AnswerOpenLevel(std::string("Small"));
  frame->OnCommand(FileOpen);
  EXPECT_EQ(frame->windowTitle(), "Small - Morvanta");

  // Save As to another name: the level is edited there from now on.
  ui.AnswerSaveAs(std::string("Copy"));
  frame->OnCommand(FileSaveAs);
  ASSERT_TRUE(ui.shown.empty());
  EXPECT_EQ(frame->windowTitle(), "Copy - Morvanta");

  ui.AnswerNewLevel(NewLevelChoice{256, NewTextureMode::SmallIsland});
  frame->OnCommand(NewLevel);
  EXPECT_EQ(frame->windowTitle(), "Untitled - Morvanta");

  // A Save As that fails half way leaves the level in its new folder: the title and the report
  // say where further saves go.
  std::filesystem::create_directories(folder.path() / "levels/Stuck/Heightmap.raw");
  ui.AnswerSaveAs(std::string("Stuck"));
  // "Stuck" exists already, so two messages follow: the first takes this Yes, and the second is
  // the report of the failed save.
  ui.Answer(MessageAnswer::Yes);
  frame->OnCommand(FileSaveAs);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_NE(ui.shown[1].text.find("further saves go to its folder " +
                                  sys::Quoted((folder.path() / "levels/Stuck").string())),
            std::string::npos)
      << ui.shown[1].text;
  EXPECT_EQ(frame->windowTitle(), "Stuck - Morvanta");

  // A level that did not load is not the level of its folder.
  folder.Write("levels/Small/Heightmap.raw", "");
  ui.AnswerOpenLevel(std::string("Small"));
  frame->OnCommand(FileOpen);
  EXPECT_EQ(frame->scene->heightmap.Width(), 512) << "the blank level";
  EXPECT_EQ(frame->windowTitle(), "Untitled - Morvanta");
  QCoreApplication::processEvents();
}

// The level dialogs as the editor shows them, each driven by the next scripted step once it is
// up (a dialog without a step is cancelled); the messages scripted.
class RealLevelDialogs final : public ScriptedUi {
 public:
  using Step = std::function<void(QDialog&)>;
  explicit RealLevelDialogs(std::function<QWidget*()> frame) : real_(std::move(frame)) {}
  // Steps are used in the order they were added, one for each dialog, so a step has to be queued
  // before the command that opens its dialog.
  void Then(Step step) { steps_.push_back(std::move(step)); }
  std::optional<std::string> AskOpenLevel(const EditorConfig& config) override {
    dialogs.emplace_back("open");
    // Has to come before the real dialog: that call returns only when the dialog has closed, and
    // the timer set here is what closes it.
    DriveNextDialog();
    return real_.AskOpenLevel(config);
  }
  std::optional<std::string> AskSaveAsName(const EditorConfig& config,
                                           const std::string& typed) override {
    dialogs.emplace_back("saveAs");
    DriveNextDialog();
    return real_.AskSaveAsName(config, typed);
  }

 private:
  void DriveNextDialog() {
    Step step = [](QDialog& dialog) { dialog.reject(); };
    if (!steps_.empty()) {
      step = std::move(steps_.front());
      steps_.pop_front();
    }
    // Looks again every 10 ms, because the dialog is not up yet when the timer starts. Until a
    // modal dialog is active, a tick does nothing.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step = std::move(step)] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Stopped before the step runs, so a step that handles events cannot start itself again. The
      // timer is deleted later, not here, because it owns the function now running.
      poll->stop();
      poll->deleteLater();
      step(*dialog);
      // A step that leaves the dialog open would keep the modal call from returning, so it is
      // cancelled here and the test goes on to its checks.
      if (dialog->isVisible()) dialog->reject();
    });
    poll->start(10);
  }

  QtUi real_;
  std::deque<Step> steps_;
};

TEST_F(LevelReplacementTest, ALevelFolderNamedInLatin1IsListedOpenedAndSavedUnderItsOwnBytes) {
  // "Café" from a Windows archive: its name's last byte is Latin-1 0xE9, not UTF-8.
  const std::string cafe = "Caf\xe9";
  const fs::path levels = folder.path() / "levels";
  fs::rename(levels / "Small", levels / cafe);
  RealLevelDialogs dialogs([this] { return frame.get(); });
  ScopedUi real(dialogs);

  dialogs.Then([](QDialog& dialog) {
    // The list shows the name as readable text, so it is searched for by "Café" and not by the
    // bytes of the folder name.
    auto* list = dialog.findChild<QListWidget*>("levelList");
    const auto found = list->findItems(QString::fromUtf8("Café"), Qt::MatchExactly);
    if (found.size() == 1) list->setCurrentItem(found[0]);
    dialog.findChild<QPushButton*>("ok")->click();
  });
  frame->OnCommand(FileOpen);
  ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
  EditorScene* scene = frame->scene.get();
  // The config keeps the bytes of the folder name as they are on disk; only what is shown, such as
  // the title below, is converted to text.
  EXPECT_EQ(scene->editorConfig.levelName, cafe);
  ASSERT_EQ(scene->isNewLevel, 0) << "opened, not the blank fallback";
  EXPECT_EQ(scene->heightmap.Sample(5, 7), 15012);
  EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("Café - Morvanta"));

  // Saved, and saved again through Save As under the name the list shows: into its own folder,
  // without a question, and no second folder appears.
  scene->heightmap.RaiseLowerPoint(5, 7, 100);
  // The edit above goes to the heightmap alone, so the flag is set by hand for the save to clear.
  scene->dirty = 1;
  frame->OnCommand(FileSave);
  dialogs.Then([](QDialog& dialog) {
    auto* name = dialog.findChild<QComboBox*>("levelName");
    name->setCurrentIndex(name->findText(QString::fromUtf8("Café")));
    dialog.findChild<QPushButton*>("ok")->click();
  });
  frame->OnCommand(FileSaveAs);
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
  EXPECT_EQ(dialogs.dialogs, (std::vector<std::string>{"open", "saveAs"}));
  EXPECT_EQ(scene->dirty, 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(levels)) {
    names.push_back(entry.path().filename().string());
  }
  // A name converted to UTF-8 on its way through the dialog would have made a second folder beside
  // this one.
  EXPECT_EQ(names, std::vector<std::string>{cafe});
  const std::vector<std::uint8_t> saved = TempDir::ReadBytes(levels / cafe / "Heightmap.raw");
  ASSERT_EQ(saved.size(), 64u * 64u * 2u);
  // Samples are two bytes each, row after row: (7 * 64 + 5) * 2 = 906. The low byte comes first,
  // and 15012 + 100 = 15112 is stored as 8 and then 59, since 59 * 256 + 8 = 15112.
  const std::size_t at = (7u * 64u + 5u) * 2u;
  EXPECT_EQ(saved[at] | (saved[at + 1] << 8), 15112);
  QCoreApplication::processEvents();
}

TEST(EmptyLevelsRootTest, ALevelSavedWithoutFolderSettingsIsListedAndOpenedAgain) {
  // No settings script: every folder setting is empty, so the levels lie in the editor's folder.
  TempDir folder;
  ScopedCurrentPath inFolder{folder.path()};
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  auto frame = std::make_unique<CMainFrame>(RecordingFactory(), [](int) {});
  ASSERT_TRUE(frame->OnCreate());
  ASSERT_TRUE(frame->scene->editorConfig.levelsRoot.empty());

  ui.AnswerSaveAs(std::string("MyFirst"));
  frame->OnCommand(FileSaveAs);
  ASSERT_TRUE(fs::is_regular_file(folder.path() / "MyFirst" / "Heightmap.raw"));

  {
    // The real dialog is built but not run, just to read its list, and the block ends it before
    // the Open below.
    OpenLevelDialog dialog(frame->scene->editorConfig, nullptr);
    auto* list = dialog.findChild<QListWidget*>("levelList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "MyFirst");
  }
  ui.AnswerOpenLevel(std::string("MyFirst"));
  frame->OnCommand(FileOpen);
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  // The start-up level also has 512 cells, so the width alone would not tell a loaded level from a
  // blank one; this flag and the name do.
  EXPECT_EQ(frame->scene->isNewLevel, 0);
  EXPECT_EQ(frame->scene->editorConfig.levelName, "MyFirst");
  EXPECT_EQ(frame->scene->heightmap.Width(), 512);
  QCoreApplication::processEvents();
}

}  // namespace
