/*
 * Gives the main frame its commands through menu items, tool bar buttons and direct calls, then
 * looks at what they did to the scene, to the checks on the buttons and menus, and to the files on
 * disk. Settings of tools and view must leave the level's dirty flag alone, while edits must set
 * it. The later tests save and close the frame, with scripted answers deciding each question and a
 * list of quit codes showing whether the editor ended.
 */
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "app/frame/CommandIds.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/input/KeyCodes.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace command;
namespace fs = std::filesystem;

class MainFrameCommandsTest : public FrameFixture {
 protected:
  EditorScene& Scene() { return *frame->scene; }
  // Click and Choose trigger the action on the tool bar or in the menu, as a user would, so the
  // link from action to command is tested along with the command. Tests that call OnCommand or a
  // handler directly skip that link.
  void Click(int id) { frame->ToolButton(id)->trigger(); }
  void Choose(int id) { frame->MenuAction(id)->trigger(); }
};

// ---- Brush and tool settings ----

TEST_F(MainFrameCommandsTest, ToolBarButtonsSetTheBrushSettings) {
  struct Case {
    int id;
    // Reads the setting from the scene passed in, as an int, so that plain numbers and
    // enumerations fit in one table.
    std::function<int(EditorScene&)> field;
    int value;
  };
  auto heightShape = [](EditorScene& s) { return s.heightShape; };
  auto heightTool = [](EditorScene& s) { return static_cast<int>(s.heightTool); };
  auto materialShape = [](EditorScene& s) { return static_cast<int>(s.materialShape); };
  auto axis = [](EditorScene& s) { return static_cast<int>(s.objectAxis); };
  // Shapes and tools are numbered from 1 in the order of their buttons. The axes are X 1, Y 2 and
  // Z 3; Y is clicked last, so that its click has to bring the value back from 3 to 2.
  const std::vector<Case> cases = {
      {HeightDotBrush, heightShape, 1},
      {HeightConeBrush, heightShape, 2},
      {HeightBellBrush, heightShape, 3},
      {HeightCircleBrush, heightShape, 4},
      {HeightSquareBrush, heightShape, 5},
      {RaiseLower, heightTool, 1},
      {LevelTerrain, heightTool, 2},
      {SetTerrain, heightTool, 3},
      {SmoothTerrain, heightTool, 4},
      {VertexDrag, heightTool, 5},
      {MaterialDotBrush, materialShape, 1},
      {MaterialCircleBrush, materialShape, 2},
      {MaterialSquareBrush, materialShape, 3},
      {AxisX, axis, 1},
      {AxisZ, axis, 3},
      {AxisY, axis, 2},
  };
  for (const Case& c : cases) {
    Click(c.id);
    EXPECT_EQ(c.field(Scene()), c.value) << c.id;
  }
  EXPECT_EQ(Scene().dirty, 0) << "settings are no change of the level";
}

TEST_F(MainFrameCommandsTest, TextureShapeRebuildsTheTextureBrush) {
  Brush& brush = Scene().colorTexture.TextureBrush();
  // The size is set on the brush itself, without a rebuild, so the kernel can match the expected
  // one only if the click rebuilds it.
  brush.size = 15;
  const int ids[] = {TexturePointBrush, TextureConeBrush, TextureBellBrush, TextureCircleBrush,
                     TextureSquareBrush};
  for (int shape = 1; shape <= 5; ++shape) {
    Click(ids[shape - 1]);
    EXPECT_EQ(Scene().textureShape, shape);
    EXPECT_EQ(brush.shape, shape);
    // Built separately with the same size, shape and strength, so equal kernels mean that the
    // click left no part of the former shape behind.
    Brush expected;
    expected.size = 15;
    expected.shape = shape;
    expected.strength = brush.strength;
    expected.BuildKernel();
    EXPECT_EQ(brush.kernel, expected.kernel);
  }
}

// The popups share their item numbers, and popupKind alone decides what a number means: 101 is
// material 1 in one popup and a height brush size of 2 in another. The kind therefore has to be
// set before each command.
TEST_F(MainFrameCommandsTest, PopupChoicesByTheKindOfPopupShown) {
  EditorScene& s = Scene();
  struct Case {
    PopupKind kind;
    int id;
    std::function<bool(EditorScene&)> check;
  };
  const std::vector<Case> cases = {
      {PopupKind::Material, 116, [](EditorScene& e) { return e.material == 0; }},
      {PopupKind::Material, 115, [](EditorScene& e) { return e.material == 15; }},
      {PopupKind::Material, 101, [](EditorScene& e) { return e.material == 1; }},
      {PopupKind::HeightBrushSize, 101, [](EditorScene& e) { return e.heightSize == 2; }},
      {PopupKind::HeightBrushSize, 105, [](EditorScene& e) { return e.heightSize == 22; }},
      {PopupKind::HeightBrushSpeed, 104, [](EditorScene& e) { return e.heightSpeed == 45; }},
      {PopupKind::HeightBrushSpeed, 101, [](EditorScene& e) { return e.heightSpeed == 4; }},
      {PopupKind::MaterialBrushSize, 101, [](EditorScene& e) { return e.materialSize == 2; }},
      {PopupKind::MaterialBrushSize, 103, [](EditorScene& e) { return e.materialSize == 5; }},
      {PopupKind::TextureBrushSize, 101,
       [](EditorScene& e) {
         // The size must reach the brush as well as the scene, with its kernel rebuilt: 5 * 5 = 25
         // entries.
         return e.textureSize == 5 && e.colorTexture.TextureBrush().size == 5 &&
                e.colorTexture.TextureBrush().kernel.size() == 25;
       }},
      {PopupKind::TextureBrushSize, 105, [](EditorScene& e) { return e.textureSize == 400; }},
      {PopupKind::TextureBrushOpacity, 104,
       [](EditorScene& e) {
         // Opacity goes in tenths, so item 104 gives 0.4 and item 110 gives 1. The floats can be
         // compared exactly because the expected value is the same product.
         return e.textureOpacity == 4.0f * 0.1f &&
                e.colorTexture.TextureBrush().strength == 4.0f * 0.1f;
       }},
      {PopupKind::TextureBrushOpacity, 110,
       [](EditorScene& e) { return e.textureOpacity == 1.0f; }},
  };
  for (const Case& c : cases) {
    frame->popupKind = c.kind;
    frame->OnCommand(c.id);
    EXPECT_TRUE(c.check(s)) << static_cast<int>(c.kind) << " " << c.id;
  }
  // Another kind, or an item beyond the popup, changes nothing.
  s.heightSize = 7;
  frame->popupKind = PopupKind::None;
  frame->OnCommand(101);
  frame->popupKind = PopupKind::HeightBrushSize;
  frame->OnCommand(106);
  EXPECT_EQ(s.heightSize, 7);
}

TEST_F(MainFrameCommandsTest, PopupIsShownAtTheCursorAndItsChoiceArrives) {
  // A key held down before the popup opens, to see that it is dropped afterwards.
  Scene().keys[input::key::A] = 1;
  // The click below returns only when the popup has closed, so the choice is set up first and runs
  // from the popup's own event loop.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      // Item 102 of this popup sets the material brush size to 3.
      if (action->data().toInt() == 102) action->trigger();  // "Small"
    }
    // Closes the popup even if no item matched, so that the click returns and the checks can fail
    // normally.
    menu->close();
  });
  Click(MaterialBrushSize);
  EXPECT_EQ(frame->popupKind, PopupKind::MaterialBrushSize);
  EXPECT_EQ(Scene().materialSize, 3);
  EXPECT_EQ(Scene().keys[input::key::A], 0) << "the view forgets the input around the popup";
}

TEST_F(MainFrameCommandsTest, UseNoiseFollowsTheButton) {
  ASSERT_FALSE(Scene().heightmap.UseNoise());
  Click(UseNoise);
  EXPECT_TRUE(Scene().heightmap.UseNoise());
  Click(UseNoise);
  EXPECT_FALSE(Scene().heightmap.UseNoise());
}

TEST_F(MainFrameCommandsTest, ObjectTransformButtonsAndHandlers) {
  Click(RotateObject);
  EXPECT_EQ(Scene().objectTransform, ObjectTransform::Rotate);
  // No button is clicked on this path, so the handler itself has to press its own button and
  // release the one pressed before.
  frame->OnScaleObject();  // as the view's keys call it
  EXPECT_EQ(Scene().objectTransform, ObjectTransform::Scale);
  EXPECT_TRUE(frame->ToolButton(ScaleObject)->isChecked());
  EXPECT_FALSE(frame->ToolButton(RotateObject)->isChecked());
  frame->OnMoveObject();
  EXPECT_TRUE(frame->ToolButton(MoveObject)->isChecked());
  EXPECT_FALSE(frame->ToolButton(ScaleObject)->isChecked());
  EXPECT_EQ(Scene().objectTransform, ObjectTransform::Move);

  Click(SnapToGrid);
  EXPECT_EQ(Scene().snapToGrid, 1);
  Click(SnapToGrid);
  EXPECT_EQ(Scene().snapToGrid, 0);
}

TEST_F(MainFrameCommandsTest, RoadToolLooksStraightDownAndBack) {
  EditorScene& s = Scene();
  // A pitch and a mouse look state to be given back: the first click has to keep both, and the
  // second has to restore them.
  s.pitch = 0.25f;
  s.mouseLook = 0;
  Click(RoadTool);
  EXPECT_EQ(s.roadTool, 1);
  EXPECT_EQ(s.mouseLook, 1);
  // Compares the bits and not a rounded value, so the pitch must be exact to the last bit.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(s.pitch), 0xBFC90FDBu);
  Click(RoadTool);
  EXPECT_EQ(s.roadTool, 0);
  EXPECT_EQ(s.mouseLook, 0);
  EXPECT_EQ(s.pitch, 0.25f);
}

// ---- Modes and view ----

TEST_F(MainFrameCommandsTest, ModeCommandsSwitchTheFrameAndTheScene) {
  struct Case {
    int id;
    EditMode mode;
    QToolBar* bar;
  };
  for (const Case& c : {Case{ModeTexture, EditMode::Texture, frame->TextureToolBar},
                        Case{ModeMaterial, EditMode::Material, frame->MaterialToolBar},
                        Case{ModeObject, EditMode::Object, frame->ObjectToolBar},
                        Case{ModeHeight, EditMode::Height, frame->HeightToolBar}}) {
    Choose(c.id);
    EXPECT_EQ(Scene().editMode, c.mode);
    EXPECT_TRUE(Shown(c.bar));
    // Goes to Texture mode by the tool bar between rows, so each later row starts from a mode
    // other than its own and the buttons are tried as well as the menu.
    Click(ModeTexture);
    EXPECT_EQ(Scene().editMode, EditMode::Texture);
  }
}

TEST_F(MainFrameCommandsTest, ViewTogglesAndTheirChecks) {
  Choose(ShowMap);
  EXPECT_EQ(Scene().showMap, 1);
  EXPECT_TRUE(frame->MenuAction(ShowMap)->isChecked());
  // Called directly, without the menu item being clicked, so the check in the menu has to be
  // brought in line by the handler.
  frame->OnShowMap();
  EXPECT_EQ(Scene().showMap, 0);
  EXPECT_FALSE(frame->MenuAction(ShowMap)->isChecked());

  ASSERT_EQ(Scene().showObjects, 1);
  Choose(ShowObjects);
  EXPECT_EQ(Scene().showObjects, 0);
  EXPECT_FALSE(frame->MenuAction(ShowObjects)->isChecked());
  Choose(ShowObjects);
  EXPECT_TRUE(frame->MenuAction(ShowObjects)->isChecked());
  EXPECT_EQ(Scene().dirty, 0);
}

TEST_F(MainFrameCommandsTest, MaterialModeTurnsTheGridOnAndItsChecksFollow) {
  // Off first, from the View menu; Material mode shows the grid, and both checks say so.
  if (Scene().terrainRenderer.GetGrid()) Choose(ShowGrid);
  ASSERT_FALSE(frame->MenuAction(ShowGrid)->isChecked());
  Choose(ModeMaterial);
  EXPECT_TRUE(Scene().terrainRenderer.GetGrid());
  EXPECT_TRUE(frame->MenuAction(ShowGrid)->isChecked());
  EXPECT_TRUE(frame->ToolButton(ShowGrid)->isChecked());
  // The next toggle turns it off, in one click.
  Click(ShowGrid);
  EXPECT_FALSE(Scene().terrainRenderer.GetGrid());
  EXPECT_FALSE(frame->MenuAction(ShowGrid)->isChecked());
}

// Nothing has been edited or selected here, and the level is still marked: the command itself sets
// the flag, whether or not it found something to do.
TEST_F(MainFrameCommandsTest, EditCommandsMarkTheLevel) {
  for (int id : {EditUndo, EditRedo, EditDelete}) {
    Scene().dirty = 0;
    frame->OnCommand(id);
    EXPECT_EQ(Scene().dirty, 1) << id;
  }
}

TEST_F(MainFrameCommandsTest, ObjectCommandsReachTheSelection) {
  ObjectManager& objects = *Scene().objectManager;
  // Empties the manager when the test body ends, also when it ends early, so the objects made here
  // are gone before the fixture takes the frame down.
  struct Released {
    ObjectManager& objects;
    ~Released() { objects.DeleteAll(); }
  } released{objects};
  for (int i = 0; i < 2; ++i) objects.staticObjects.push_back(std::make_unique<ObjectInstance>());

  // The object tool bar's button marks the level as the Edit menu's Delete does.
  objects.selection = {objects.staticObjects[0].get()};
  Scene().dirty = 0;
  Click(DeleteSelected);
  EXPECT_EQ(objects.staticObjects.size(), 1u);
  EXPECT_EQ(Scene().dirty, 1);

  objects.selection = {objects.staticObjects[0].get()};
  frame->OnCommand(EditClone);
  EXPECT_EQ(objects.staticObjects.size(), 2u);
  // The clone is added at the end and becomes the only selected object, in place of the one it was
  // made from.
  EXPECT_EQ(objects.selection, std::vector<ObjectInstance*>{objects.staticObjects[1].get()});
  EXPECT_EQ(Scene().dirty, 1);

  Scene().dirty = 0;
  const int preview = GetObjectRenderer().teamPreview;
  Click(TeamPreview);
  // The preview switches between teams 1 and 2: 3 - 1 = 2 and 3 - 2 = 1. It is a matter of
  // display, so the level stays unmarked.
  EXPECT_EQ(GetObjectRenderer().teamPreview, 3 - preview);
  EXPECT_EQ(Scene().dirty, 0);
  // The renderer is reached through a global function, so the second click also puts its setting
  // back for other tests.
  Click(TeamPreview);
  EXPECT_EQ(GetObjectRenderer().teamPreview, preview);
}

// ---- Help ----

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(MainFrameCommandsTest, HelpPagesOpenOnTheDocumentationSiteOfTheSetting) {
  QSettings profile("Morvanta", "Morvanta");
  // Without the setting the built-in address applies, so a value left in the profile must not
  // decide the checks that follow.
  profile.remove("HelpSite");
  EXPECT_EQ(CMainFrame::HelpPageAddress(HelpContents), "https://morvanta.org/doc/contents.htm");
  EXPECT_EQ(CMainFrame::HelpPageAddress(HelpKeyboard), "https://morvanta.org/doc/keyboard.htm");
  EXPECT_EQ(CMainFrame::HelpPageAddress(HelpBugTracking), "https://morvanta.org/bugtrack/");
  // A command that has no help page gives an empty address.
  EXPECT_TRUE(CMainFrame::HelpPageAddress(AppAbout).isEmpty());

  profile.setValue("HelpSite", "http://docs.example.net/editor/");
  profile.sync();
  UrlCatcher catcher;
  // Handlers are set for one URL scheme, which is why the setting above uses http. It is removed
  // again right after the command, because Qt keeps a pointer to the catcher, which ends with this
  // test.
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  Choose(HelpKeyboard);
  QDesktopServices::unsetUrlHandler("http");
  // The profile outlasts the test, so the setting is taken out before the checks.
  profile.remove("HelpSite");
  ASSERT_EQ(catcher.opened.size(), 1u);
  EXPECT_EQ(catcher.opened[0].toString(), "http://docs.example.net/editor/doc/keyboard.htm");
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MainFrameCommandsTest, WithoutABrowserTheHelpPageAddressIsShown) {
  // The windowless test platform opens no web page.
  QSettings("Morvanta", "Morvanta").remove("HelpSite");
  Choose(HelpBugTracking);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Help");
  EXPECT_TRUE(ui.shown[0].ownedByFrame);
  EXPECT_NE(ui.shown[0].text.find("https://morvanta.org/bugtrack/"), std::string::npos)
      << ui.shown[0].text;
}

// ---- Saving and closing ----

class FrameSavingTest : public MainFrameCommandsTest {
 protected:
  void SetUp() override {
    // Must come first: the scene whose config is changed below belongs to the frame made by the
    // base fixture.
    MainFrameCommandsTest::SetUp();
    EditorConfig& config = Scene().editorConfig;
    config.rawLevelPath = folder.path().string() + "/levels/";
    // Both paths start out the same here; ExpandPaths then has to run before levelPath is used to
    // make the two maps.
    config.levelPath = config.rawLevelPath;
    config.ExpandPaths();
    ASSERT_TRUE(Scene().heightmap.CreateFlat(config.levelPath + "Heightmap.raw", 64).ok());
    ASSERT_TRUE(Scene().materialMap.CreateFlat(config.levelPath + "Materialmap.raw", 64).ok());
    frame->show();
  }
  fs::path Level(const std::string& name) const { return folder.path() / "levels" / name; }

  TempDir folder;
};

TEST_F(FrameSavingTest, SaveAndSaveAs) {
  ui.AnswerSaveAs(std::string("First"));
  // The level has no name yet, so this save asks for one, and the count of dialogs starts at 1.
  Click(SaveAll);
  EXPECT_TRUE(fs::exists(Level("First") / "Heightmap.raw"));
  Choose(FileSave);
  EXPECT_EQ(ui.dialogs.size(), 1u) << "a named level saves without asking";

  // Save As always asks; cancelled, the level has no folder until a name is given.
  Choose(FileSaveAs);
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(Scene().isNamed, 0);
  ui.AnswerSaveAs(std::string("Second"));
  Choose(FileSaveAs);
  EXPECT_TRUE(fs::exists(Level("Second") / "Materialmap.raw"));
  EXPECT_EQ(Scene().editorConfig.levelName, "Second");
}

TEST_F(FrameSavingTest, ClosingACleanLevelAsksNothing) {
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(ui.shown.empty());
  // The quit callback was called once, with exit code 0.
  EXPECT_EQ(quits, std::vector<int>{0});
}

// One row for closing with unsaved changes: the answers given, whether the frame closes, whether
// the level was saved, and how many messages that took.
struct CloseCase {
  const char* name;
  MessageAnswer prompt;
  std::optional<std::string> saveAs;  // the Save As answer, when asked
  bool closes;
  bool saved;
  std::size_t messages;  // shown in all
};

class CloseMatrixTest : public FrameSavingTest, public testing::WithParamInterface<CloseCase> {};

// Closes a changed level that has no name, so Yes leads on to Save As. Only No or a save that
// worked may let the window close.
TEST_P(CloseMatrixTest, UnsavedLevelPrompt) {
  const CloseCase& c = GetParam();
  Scene().dirty = 1;
  ui.Answer(c.prompt);
  ui.AnswerSaveAs(c.saveAs);
  EXPECT_EQ(frame->close(), c.closes);
  ASSERT_GE(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Warning");
  EXPECT_EQ(ui.shown[0].text, "There is currently an unsaved open level.\nWould you like to save?");
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(ui.shown.size(), c.messages);
  // The quit callback must run once when the frame closes and not at all when it stays.
  EXPECT_EQ(quits.size(), c.closes ? 1u : 0u);
  EXPECT_EQ(fs::exists(Level("Kept") / "Heightmap.raw"), c.saved);
  if (!c.closes) {
    EXPECT_EQ(Scene().dirty, 1);
    EXPECT_NE(GetDevices(), nullptr) << "the editor stays whole";
  }
}

// Only the row with a cancelled Save As expects two messages: the prompt, and then another one
// because the Yes did not lead to a save.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseMatrixTest,
    testing::Values(CloseCase{"Cancel", MessageAnswer::Cancel, std::nullopt, false, false, 1},
                    CloseCase{"No", MessageAnswer::No, std::nullopt, true, false, 1},
                    CloseCase{"YesSaved", MessageAnswer::Yes, "Kept", true, true, 1},
                    CloseCase{"YesSaveAsCancelled", MessageAnswer::Yes, std::nullopt, false, false,
                              2}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(FrameSavingTest, CloseStopsWhenTheSaveFails) {
  // Named beforehand, so that the Yes below saves without asking for a name.
  Scene().SetLevelName("Broken");
  // A folder in the place of the heightmap file makes the write fail.
  fs::create_directories(Level("Broken") / "Heightmap.raw");
  Scene().dirty = 1;
  ui.Answer(MessageAnswer::Yes);
  EXPECT_FALSE(frame->close());
  // The prompt, the error from the save, and the note that the level stays open, in this order.
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[1].caption, "Error");
  EXPECT_EQ(ui.shown[2].text, "The level was not saved.\n\nIt stays open with its changes.");
  EXPECT_TRUE(quits.empty());
}

TEST_F(FrameSavingTest, RecoverySaveWritesTheRecoveryCopy) {
  Scene().SetLevelName("Crashed");
  frame->RecoverySave();
  // The copy goes into a folder of its own, with "(Recovery)" added to the level's name, and is
  // written without any dialog.
  EXPECT_TRUE(fs::exists(Level("Crashed(Recovery)") / "Heightmap.raw"));
  EXPECT_TRUE(fs::exists(Level("Crashed(Recovery)") / "init.con"));
  EXPECT_TRUE(ui.dialogs.empty());
}

}  // namespace

#include "MainFrameCommandsTest.moc"
