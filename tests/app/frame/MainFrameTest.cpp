/*
 * Drives one main frame through mode switches, commands, painting and closing, and reads the
 * result back from its Qt widgets, its scene and its engine. The mode tests compare the frame with
 * a row of expectations through one shared check, while the menu and tool bar tests walk tables in
 * display order beside the actions that Qt holds. The later tests follow the engine and its
 * devices from creation to teardown. Keys and buttons are held in those same devices and read back
 * to see that a menu or a message box let go of them.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include "app/ApplicationState.h"
#include "app/frame/CommandIds.h"
#include "app/frame/QtUi.h"
#include "app/frame/RenderView.h"
#include "platform/input/KeyCodes.h"
#include "render/Engine.h"
#include "tests/app/frame/FrameFixture.h"

namespace {

using namespace command;

// ---- Modes ----

struct ModeCase {
  // The number SetMode takes: 1 height, 2 texture, 3 object, 4 material. It is not the position in
  // the Mode menu, where material stands before object.
  int mode;
  const char* bar;      // the one mode tool bar shown
  int pressed;          // the main tool bar's and the Mode menu's checked mode
  bool undoRedo;        // Undo, Redo enabled
  bool objectCommands;  // Delete, Clone, Properties enabled
};

// The plain TEST_F tests share this fixture with the parameterised one, but they must not call
// GetParam, which has a value only inside a TEST_P run.
class SetModeTest : public FrameFixture, public testing::WithParamInterface<ModeCase> {
 protected:
  // Checks what a mode turns off as well as what it turns on, so a bar, check or command left over
  // from the mode before fails here.
  void ExpectState(const ModeCase& c) {
    for (QToolBar* bar : {frame->HeightToolBar, frame->TextureToolBar, frame->MaterialToolBar,
                          frame->ObjectToolBar}) {
      // The comparison is by the characters of the name, so the bar named in the row must be shown
      // and the other three must be hidden.
      EXPECT_EQ(Shown(bar), bar->objectName() == c.bar) << bar->objectName().toStdString();
    }
    // The lookup goes by object name as well, so the strings in the rows have to match the names
    // the bars were given.
    QToolBar* shown = frame->findChild<QToolBar*>(c.bar);
    EXPECT_EQ(frame->toolBarArea(shown), Qt::BottomToolBarArea);
    EXPECT_FALSE(shown->isFloating());
    // One command id stands for both a button and a menu item. Both are read, since a switch that
    // updated just one of them would leave the two in disagreement.
    for (int id : {ModeHeight, ModeTexture, ModeMaterial, ModeObject}) {
      EXPECT_EQ(frame->ToolButton(id)->isChecked(), id == c.pressed) << id;
      EXPECT_EQ(frame->MenuAction(id)->isChecked(), id == c.pressed) << id;
    }
    // Undo and Redo go with the mode here: the height row expects them enabled right after
    // creation, before the test has edited anything.
    EXPECT_EQ(frame->MenuAction(EditUndo)->isEnabled(), c.undoRedo);
    EXPECT_EQ(frame->MenuAction(EditRedo)->isEnabled(), c.undoRedo);
    for (int id : {EditDelete, EditClone, EditProperties}) {
      EXPECT_EQ(frame->MenuAction(id)->isEnabled(), c.objectCommands) << id;
    }
    // The main tool bar has no row entry because it stays shown at the top in each of the four
    // modes.
    EXPECT_TRUE(Shown(frame->MainToolBar));
    EXPECT_EQ(frame->toolBarArea(frame->MainToolBar), Qt::TopToolBarArea);
  }
};

// Serves both as the expected state after creation and as the row for mode 1, so the two cannot
// drift apart.
constexpr ModeCase kHeightState{1, "HeightToolBar", ModeHeight, true, false};

// The test makes no SetMode call of its own, so what it sees is the state that setting up the
// frame left behind.
TEST_F(SetModeTest, CreationLeavesHeightMode) { ExpectState(kHeightState); }

TEST_P(SetModeTest, ModeSwitchesTheFramesSide) {
  // From every mode, so that what one mode sets is also undone by the next.
  for (int from : {1, 2, 3, 4}) {
    frame->SetMode(from);
    // When from equals the parameter, the same mode is set twice in a row, for example 2 and then
    // 2; the repeat must not hide the bar or release the button.
    frame->SetMode(GetParam().mode);
    ExpectState(GetParam());
  }
}

// Four rows, each entered from four modes, cover all sixteen transitions, the four repeats
// included.
INSTANTIATE_TEST_SUITE_P(Modes, SetModeTest,
                         testing::Values(kHeightState,
                                         ModeCase{2, "TextureToolBar", ModeTexture, false, false},
                                         ModeCase{3, "ObjectToolBar", ModeObject, false, true},
                                         ModeCase{4, "MaterialToolBar", ModeMaterial, true, false}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores; the mode number gives such names, for example Mode3.
                           return "Mode" + std::to_string(info.param.mode);
                         });

TEST_F(SetModeTest, OtherValuesChangeNothing) {
  // Starts from mode 3 and not from height mode, so that a value falling back to the state after
  // creation would be noticed.
  frame->SetMode(3);
  // 0 and 5 lie directly outside the valid range of 1 to 4, -1 and 1000 further off. The state is
  // checked after each one.
  for (int mode : {5, 0, -1, 1000}) {
    frame->SetMode(mode);
    ExpectState({3, "ObjectToolBar", ModeObject, false, true});
  }
}

TEST_F(SetModeTest, ModeBarDraggedAwayIsDockedAtTheBottomAgain) {
  frame->SetMode(2);
  // For a bar that is already in the window, addToolBar moves it, which has the effect of a user
  // dragging it to the left side.
  frame->addToolBar(Qt::LeftToolBarArea, frame->TextureToolBar);
  // The detour makes the following SetMode(2) a real change of mode and not a repeat of the
  // current one.
  frame->SetMode(1);
  frame->SetMode(2);
  EXPECT_EQ(frame->toolBarArea(frame->TextureToolBar), Qt::BottomToolBarArea);
}

TEST_F(SetModeTest, ModeCommandsFromMenuAndToolBar) {
  // trigger() raises the same signal as a click, so the command path from action to mode is
  // covered, once from the menu and once from the tool bar.
  frame->MenuAction(ModeObject)->trigger();
  ExpectState({3, "ObjectToolBar", ModeObject, false, true});
  frame->ToolButton(ModeMaterial)->trigger();
  ExpectState({4, "MaterialToolBar", ModeMaterial, true, false});
}

// ---- Menus and tool bars ----

struct Item {
  int id;  // 0: separator
  // Holds the ampersand of the mnemonic and, after the tab, the key name shown beside the item.
  // Both are part of the action's text and are compared with it.
  const char* text;
};
// An empty items list does not skip the menu; it selects the separate checks for the Tools menu.
struct Menu {
  const char* title;
  std::vector<Item> items;
};

using MenuBarTest = FrameFixture;

TEST_F(MenuBarTest, EveryMenuItemTextAndId) {
  // The ids are written as numbers and not as the constants of the command namespace, so a
  // renumbered constant shows up as a failure.
  const std::vector<Menu> expected = {
      {"&File",
       {{57600, "&New\tCtrl+N"},
        {57601, "&Open\tCtrl+O"},
        {57603, "&Save\tCtrl+Shift+S"},
        {32824, "Save &As"},
        {0, ""},
        {32858, "&Directories..."},
        {0, ""},
        {57665, "E&xit"}}},
      {"&Edit",
       {{57643, "&Undo"},
        {57644, "&Redo"},
        {0, ""},
        {32883, "&Delete\tDel"},
        {32884, "&Clone\tIns"},
        {0, ""},
        {32887, "&Properties\tReturn"}}},
      {"&View",
       {{32835, "Show map\tTAB"},
        {32786, "Show grid\tG"},
        {59411, "Show details\tT"},
        {32854, "Show objects\tO"},
        {0, ""},
        {32834, "In game map preview\tM"}}},
      {"Mode",
       {{32782, "Height\tF1"},
        {32783, "Texture\tF2"},
        {32781, "Material\tF3"},
        {32853, "Object\tF4"}}},
      {"&Tools", {}},
      {"&Help",
       {{32889, "&Contents"},
        {32888, "&Keyboard reference"},
        {32890, "&Bug tracking"},
        {0, ""},
        {57664, "&About Morvanta..."}}},
  };
  const QList<QAction*> bar = frame->menuBar()->actions();
  // The sizes are asserted before anything is indexed: a missing or extra menu ends the test here
  // and cannot lead to a read past the end of either list.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t m = 0; m < expected.size(); ++m) {
    SCOPED_TRACE(expected[m].title);
    EXPECT_EQ(bar[m]->text().toStdString(), expected[m].title);
    QMenu* menu = bar[m]->menu();
    if (expected[m].items.empty()) {
      // The Tools menu at position 4, which the level's initialisation put in the placeholder's
      // place; without settings it is empty.
      EXPECT_EQ(m, 4u);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu, frame->ToolsMenuWidget());
      EXPECT_TRUE(menu->actions().isEmpty());
      EXPECT_EQ(frame->MenuAction(ToolsPlaceholder), nullptr);
      continue;
    }
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
      const Item& item = expected[m].items[std::size_t(i)];
      // A separator has neither id nor text to compare, so the empty string in its table entry is
      // only a filler.
      if (item.id == 0) {
        EXPECT_TRUE(items[i]->isSeparator()) << i;
        continue;
      }
      EXPECT_EQ(items[i]->text().toStdString(), item.text);
      EXPECT_EQ(items[i]->data().toInt(), item.id);
      // Ids such as 32782 sit on a menu item and on a tool bar button too. Comparing pointers
      // shows that MenuAction answers with the action in the menu.
      EXPECT_EQ(frame->MenuAction(item.id), items[i]);
    }
  }
}

// The key names in the menu texts, such as Ctrl+N, are for display only. With no shortcut on the
// action, Qt does not turn the key into the command by itself.
TEST_F(MenuBarTest, NoActionCarriesAKeyboardShortcut) {
  const QList<QAction*> actions = frame->findChildren<QAction*>();
  // Keeps the loop below from passing on an empty or very short list.
  EXPECT_GT(actions.size(), 100);
  for (QAction* action : actions) {
    EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
  }
}

TEST_F(MenuBarTest, MenuChecksChangeOnlyWhereTheFrameSetsThem) {
  QAction* grid = frame->MenuAction(ShowGrid);
  ASSERT_TRUE(grid->isCheckable());
  // The command turns the grid over and the frame sets the check from it: the click itself
  // toggles nothing, or the check would turn twice.
  const bool checked = grid->isChecked();
  grid->trigger();
  EXPECT_EQ(grid->isChecked(), !checked);
  // The check has to agree with the flag the terrain renderer really uses, not merely differ from
  // its earlier value.
  EXPECT_EQ(grid->isChecked(), frame->scene->terrainRenderer.GetGrid());
  grid->trigger();
  EXPECT_EQ(grid->isChecked(), checked);
  // Called directly, without the command, to show that this one call sets both the menu item and
  // the button.
  frame->UpdateGridCheck(true);
  EXPECT_TRUE(grid->isChecked());
  EXPECT_TRUE(frame->ToolButton(ShowGrid)->isChecked()) << "the grid button follows the check";
  frame->UpdateGridCheck(false);
  EXPECT_FALSE(frame->ToolButton(ShowGrid)->isChecked());

  frame->UpdateDetailsCheck(true);
  frame->UpdateObjectsCheck(true);
  frame->UpdateMapCheck(true);
  frame->UpdateMinimapCheck(true);
  // The four are read only after all of them were set, so an update that cleared the check of
  // another item would be seen.
  for (int id : {ShowDetails, ShowObjects, ShowMap, MinimapPreview}) {
    EXPECT_TRUE(frame->MenuAction(id)->isChecked()) << id;
  }
  frame->UpdateMapCheck(false);
  EXPECT_FALSE(frame->MenuAction(ShowMap)->isChecked());
}

// One expected button. The kind folds two facts of Qt into a letter: 'g' is checkable and in an
// action group, 'c' is checkable without a group, and a blank is not checkable at all.
struct Button {
  int id;  // 0: separator
  const char* tip;
  char kind;  // ' ' plain, 'g' in a group, 'c' check box
  // The check state on a fresh frame, before any button was triggered.
  bool pressed;
};

struct Bar {
  // The object name, by which the bar is looked up, not a visible title.
  const char* name;
  std::vector<Button> buttons;
};

TEST_F(MenuBarTest, EveryToolBarButtonTipGroupAndPressedState) {
  // Within each group exactly one button starts pressed. In the height bar that is 32773 among the
  // brushes 32771 to 32775, and 32776 among the actions 32776 to 32779 and 32891.
  const std::vector<Bar> expected = {
      {"MainToolBar",
       {{32789, "New level", ' ', false},
        {32790, "Open level", ' ', false},
        {32791, "Save all", ' ', false},
        {0, "", ' ', false},
        {32782, "Heightmap mode", 'g', true},
        {32783, "Texture mode", 'g', false},
        {32781, "Material mode", 'g', false},
        {32853, "Object mode", 'g', false},
        {0, "", ' ', false},
        // The blank level that the frame starts on shows its grid.
        {32786, "Show / Hide Grid", 'c', true},
        {0, "", ' ', false},
        {32822, "Road texture tool", 'c', false},
        {0, "", ' ', false},
        {32898, "Minimap options", ' ', false}}},
      {"HeightToolBar",
       {{32771, "Dot brush", 'g', false},
        {32772, "Cone brush", 'g', false},
        {32773, "Bell brush", 'g', true},
        {32774, "Circle brush", 'g', false},
        {32775, "Square brush", 'g', false},
        {0, "", ' ', false},
        {32776, "Raise and lower terrain", 'g', true},
        {32777, "Level terrain", 'g', false},
        {32778, "Set terrain", 'g', false},
        {32779, "Smooth terrain", 'g', false},
        {32891, "Vertex draging manipulation", 'g', false},
        {0, "", ' ', false},
        {32809, "Brush size", ' ', false},
        {32810, "Brush speed", ' ', false},
        {0, "", ' ', false},
        {32813, "Set noise parameters", ' ', false},
        {32814, "Use noise (For set action only)", 'c', false}}},
      {"TextureToolBar",
       {{32784, "Point brush", 'g', false},
        {32794, "Cone brush", 'g', false},
        {32795, "Bell brush", 'g', true},
        {32796, "Circle brush", 'g', false},
        {32797, "Square brush", 'g', false},
        {0, "", ' ', false},
        {32818, "Brush size", ' ', false},
        {32819, "Brush opacity", ' ', false},
        {0, "", ' ', false},
        {32817, "Change color source", ' ', false},
        {0, "", ' ', false},
        {32844, "Texture entire map", ' ', false}}},
      {"MaterialToolBar",
       {{32785, "Dot brush", 'g', false},
        {32792, "Circle brush", 'g', true},
        {32793, "Square brush", 'g', false},
        {0, "", ' ', false},
        {32820, "Brush size", ' ', false},
        {0, "", ' ', false},
        {32798, "Select material", ' ', false}}},
      {"ObjectToolBar",
       {{32845, "X Axis", 'g', false},
        {32846, "Y Axis", 'g', true},
        {32847, "Z Axis", 'g', false},
        {0, "", ' ', false},
        {32836, "Move object", 'g', true},
        {32839, "Rotate object", 'g', false},
        {32840, "Scale object", 'g', false},
        {32900, "Snap to grid", 'c', false},
        {0, "", ' ', false},
        {32856, "Create static object", ' ', false},
        {32879, "Create control point", ' ', false},
        {32881, "Create object spawner", ' ', false},
        {32882, "Create soldier spawn point", ' ', false},
        {32895, "Forest planter", ' ', false},
        {0, "", ' ', false},
        {32880, "Object properties", ' ', false},
        {32878, "Switch spawners Team preview", ' ', false},
        {0, "", ' ', false},
        {32857, "Delete selected objects", ' ', false}}},
  };
  for (const Bar& bar : expected) {
    SCOPED_TRACE(bar.name);
    // The bars of the other modes are hidden at this point but are still children of the frame, so
    // their actions can be read without switching modes.
    QToolBar* toolBar = frame->findChild<QToolBar*>(bar.name);
    ASSERT_NE(toolBar, nullptr);
    const QList<QAction*> actions = toolBar->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(bar.buttons.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
      const Button& button = bar.buttons[std::size_t(i)];
      if (button.id == 0) {
        EXPECT_TRUE(actions[i]->isSeparator()) << i;
        continue;
      }
      SCOPED_TRACE(button.tip);
      EXPECT_EQ(actions[i]->data().toInt(), button.id);
      EXPECT_EQ(actions[i]->toolTip().toStdString(), button.tip);
      EXPECT_FALSE(actions[i]->icon().isNull()) << "every button has a picture";
      EXPECT_EQ(actions[i]->isCheckable(), button.kind != ' ');
      // Only the presence of a group is compared, not which group it is. That two groups on one
      // bar are independent is shown by the next test.
      EXPECT_EQ(actions[i]->actionGroup() != nullptr, button.kind == 'g');
      EXPECT_EQ(actions[i]->isChecked(), button.pressed);
    }
  }
}

TEST_F(MenuBarTest, GroupsKeepOneButtonPressedAndCheckBoxesToggle) {
  frame->ToolButton(HeightConeBrush)->trigger();
  EXPECT_TRUE(frame->ToolButton(HeightConeBrush)->isChecked());
  EXPECT_FALSE(frame->ToolButton(HeightBellBrush)->isChecked());
  // Triggering the pressed button of an exclusive group again must not release it, or the group
  // would be left without a choice.
  frame->ToolButton(HeightConeBrush)->trigger();
  EXPECT_TRUE(frame->ToolButton(HeightConeBrush)->isChecked()) << "a group button stays pressed";
  EXPECT_TRUE(frame->ToolButton(RaiseLower)->isChecked()) << "groups are apart";

  // The object bar is hidden in the mode the frame starts in, but trigger() works on the action
  // itself and needs no visible button.
  frame->ToolButton(RotateObject)->trigger();
  EXPECT_FALSE(frame->ToolButton(MoveObject)->isChecked());
  EXPECT_FALSE(frame->ToolButton(SnapToGrid)->isChecked()) << "snap is no member of the group";

  // The frame's answer is read before and after each trigger, so the check box is seen to turn
  // snapping on and off again.
  EXPECT_FALSE(frame->IsSnapToGrid());
  frame->ToolButton(SnapToGrid)->trigger();
  EXPECT_TRUE(frame->IsSnapToGrid());
  frame->ToolButton(SnapToGrid)->trigger();
  EXPECT_FALSE(frame->IsSnapToGrid());
}

TEST_F(MenuBarTest, BrushPopups) {
  // The table takes the menu pointers from the live frame, so it has to be built inside the test
  // body.
  struct Popup {
    QMenu* menu;
    std::vector<Item> items;
  };
  // An id has a meaning only together with its popup: 105 is Wet Dirt, Jumbo, 50% and Blitz in
  // turn. In the opacity popup the percentage is (id - 100) * 10, so 110 gives 100% and 101 gives
  // 10%.
  const std::vector<Popup> expected = {
      {frame->MaterialMenu,
       {{116, "Default"},
        {107, "Out Of Bound"},
        {101, "Water"},
        {109, "Frozen"},
        {106, "Mud"},
        {108, "Gravel"},
        {112, "Rock"},
        {115, "Paved Road"},
        {114, "Wet Road"},
        {113, "Sand Road"},
        {104, "Dry Dirt"},
        {105, "Wet Dirt"},
        {110, "Dry Sand"},
        {111, "Wet Sand"},
        {102, "Dry Grass"},
        {103, "Wet Grass"}}},
      {frame->BrushSizeMenu,
       {{105, "Jumbo"}, {104, "Large"}, {103, "Medium"}, {102, "Small"}, {101, "Tiny"}}},
      {frame->OpacityMenu,
       {{110, "100%"},
        {109, "90%"},
        {108, "80%"},
        {107, "70%"},
        {106, "60%"},
        {105, "50%"},
        {104, "40%"},
        {103, "30%"},
        {102, "20%"},
        {101, "10%"}}},
      {frame->SpeedMenu,
       {{105, "Blitz"}, {104, "Fast"}, {103, "Normal"}, {102, "Slow"}, {101, "Snail"}}},
  };
  for (const Popup& popup : expected) {
    ASSERT_NE(popup.menu, nullptr);
    const QList<QAction*> actions = popup.menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(popup.items.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(actions[i]->data().toInt(), popup.items[std::size_t(i)].id);
      EXPECT_EQ(actions[i]->text().toStdString(), popup.items[std::size_t(i)].text);
    }
  }
  // Reading the menus opens none of them, so no popup may be recorded as the current one.
  EXPECT_EQ(frame->popupKind, PopupKind::None);
}

// ---- Engine, scene, paint, close ----

using MainFrameTest = FrameFixture;

TEST_F(MainFrameTest, EngineWithItsDevicesDrivesTheFramesScene) {
  EXPECT_EQ(frame->windowTitle().toStdString(), "Untitled - Morvanta") << "a new level";
  EXPECT_EQ(GetEngine(), &frame->engine);
  ASSERT_NE(GetDevices(), nullptr);
  EXPECT_NE(GetDevices()->device, nullptr);
  EXPECT_NE(GetDevices()->keyboard, nullptr);
  EXPECT_NE(GetDevices()->mouse, nullptr);
  // Before the frame is laid out the view has the frame's size, so a backend that sizes its back
  // buffer after the window gets a real one.
  EXPECT_EQ(GetDevices()->width, frame->width());
  EXPECT_EQ(GetDevices()->height, frame->height());
  ASSERT_NE(frame->scene, nullptr);
  EXPECT_EQ(frame->engine.GetScene(), frame->scene.get());
  // The scene knows the frame as a SceneFrame and the engine knows the view as a RenderWindow. The
  // casts compare pointers of the same type, since a base subobject can have another address than
  // the whole object.
  EXPECT_EQ(frame->scene->frame, static_cast<SceneFrame*>(frame.get()));
  EXPECT_EQ(frame->scene->devices, GetDevices());
  EXPECT_EQ(frame->engine.GetRenderWindow(), static_cast<RenderWindow*>(frame->View()));
  // A successful creation shows the user no message.
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MainFrameTest, PaintDrawsTheViewOnlyWhileAModalDialogIsOpen) {
  // Frames may have been presented before this point, so the count is taken as a base and only the
  // difference is checked: none for the first paint, one for the second.
  const int presents = recording->PresentCount();
  frame->OnPaint();
  EXPECT_EQ(recording->PresentCount(), presents);
  // The flag is set by hand and no dialog is open, which shows that the flag alone decides.
  frame->scene->modalDialogOpen = 1;
  frame->OnPaint();
  EXPECT_EQ(recording->PresentCount(), presents + 1);
}

TEST_F(MainFrameTest, ActivationIsTheApplicationsActiveFlag) {
  // False comes first, so that the later true has to change the flag from 0 to 1 and cannot pass
  // on a value that was already there.
  frame->OnActivateApp(false);
  EXPECT_EQ(ApplicationActive(), 0);
  frame->OnActivateApp(true);
  EXPECT_EQ(ApplicationActive(), 1);
}

TEST_F(MainFrameTest, ClosingSavesTheLayoutReleasesTheDevicesAndEndsTheLoopWithZero) {
  // With the stored value removed first, a non-empty layout further down can only have been
  // written by this close.
  QSettings("Morvanta", "Morvanta").remove("DockState");
  frame->show();
  // Object mode differs from the mode a frame starts in, so a restored layout can be told from the
  // default one.
  frame->SetMode(3);
  EXPECT_TRUE(frame->close());
  // One entry means that the loop was ended exactly once, and its value is the exit code.
  EXPECT_EQ(quits, std::vector<int>{0});
  EXPECT_EQ(GetDevices(), nullptr);
  const QByteArray layout = QSettings("Morvanta", "Morvanta").value("DockState").toByteArray();
  ASSERT_FALSE(layout.isEmpty());

  // The saved layout is the frame's own: another frame restores it.
  auto other = MakeFrame(RecordingFactory(&recording));
  ASSERT_TRUE(other->OnCreate());
  EXPECT_TRUE(other->restoreState(layout));
  // The second frame is never shown, so isVisible() would be false for all of its bars.
  // isVisibleTo asks whether the bar would be visible once the frame is.
  EXPECT_TRUE(other->ObjectToolBar->isVisibleTo(other.get()));
  EXPECT_FALSE(other->HeightToolBar->isVisibleTo(other.get()));
}

TEST_F(MainFrameTest, AfterTheTeardownNothingReachesTheGoneViewOrTheScene) {
  frame->show();
  ASSERT_TRUE(frame->close());
  // The frame object outlives its closing, since the fixture still holds it. What is gone is the
  // view, together with the engine's pointers to window and scene.
  EXPECT_EQ(frame->View(), nullptr);
  EXPECT_EQ(frame->engine.GetRenderWindow(), nullptr);
  EXPECT_EQ(frame->engine.GetScene(), nullptr);

  // The application's activation changes while it closes (the window manager takes the focus
  // back); they no longer reach the frame, whose engine would set the cursor on the gone view.
  ApplicationActive() = 1;
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(ApplicationActive(), 1);
  // These calls go straight to a frame whose engine has neither window nor scene. They must simply
  // return, and the last check shows that none of them ended the loop a second time.
  frame->OnActivateApp(true);
  frame->engine.OnSetCursor();
  frame->engine.OnResize();
  EXPECT_EQ(quits, std::vector<int>{0});
}

// The view's keys and buttons when the frame's menus and the editor's message boxes come and go.
class ViewInputTest : public FrameFixture {
 protected:
  // Holds a key and a button of the view, as the devices have them.
  void Hold() {
    GetDevices()->keyboard->SetKey(input::key::W, true);
    GetDevices()->mouse->OnButton(input::MouseButton::Left, true);
    // Both devices are read once, so the hold is a state already handed out, not one still
    // pending, when the event under test arrives.
    GetDevices()->keyboard->Read();
    GetDevices()->mouse->Read();
  }
  // Whether the devices let go of both.
  bool LetGo() {
    const input::KeyboardState keys = GetDevices()->keyboard->Read();
    const input::MouseState mouse = GetDevices()->mouse->Read();
    // A key that merely reads as up is not enough: both devices must also report that they were
    // cleared. Index 0 is the left button that Hold pressed.
    return keys.cleared && mouse.cleared && keys.keys[input::key::W] == 0 && mouse.buttons[0] == 0;
  }
};

TEST_F(ViewInputTest, AMenuOpeningAndClosingLetsGoOfTheViewsKeysAndButtons) {
  frame->show();
  // Finds the Edit menu through the objects the Undo action was added to. The test for an empty
  // list guards the index 0, and the cast gives null for an object that is no menu, which the
  // assertion then catches.
  QMenu* edit = frame->MenuAction(EditUndo)->associatedObjects().isEmpty()
                    ? nullptr
                    : qobject_cast<QMenu*>(frame->MenuAction(EditUndo)->associatedObjects()[0]);
  ASSERT_NE(edit, nullptr);
  Hold();
  // popup() returns at once, unlike exec(), so the test can look at the devices while the menu is
  // still open.
  edit->popup(frame->mapToGlobal(QPoint(40, 40)));
  EXPECT_TRUE(LetGo()) << "opening";
  // Opening has already let go of everything, so the input is held again to give closing something
  // to clear.
  Hold();
  edit->hide();
  EXPECT_TRUE(LetGo()) << "closing";
}

TEST_F(ViewInputTest, AMessageBoxOpeningAndClosingLetsGoOfTheViewsKeysAndButtons) {
  frame->show();
  // Declared before the ScopedUi that refers to it, so it is destroyed after it.
  QtUi boxes([this] { return frame.get(); });
  ScopedUi real(boxes);
  Hold();
  bool clearedWhileOpen = false;
  // ShowFrameMessage does not return until the box is answered, so the check while it is open has
  // to run from the box's own event loop, where the zero timer fires. The captured locals stay
  // alive because the call below is still waiting.
  QTimer::singleShot(0, frame.get(), [&] {
    clearedWhileOpen = LetGo();
    Hold();
    // Closing the box is what lets ShowFrameMessage return; without it the test would wait for
    // ever.
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  ShowFrameMessage("Warning", "A question over the view.", MessageIcon::Question,
                   MessageButtons::YesNoCancel);
  EXPECT_TRUE(clearedWhileOpen) << "opening";
  EXPECT_TRUE(LetGo()) << "closing";
}

using FrameWithoutDeviceTest = FrameFixture;

TEST_F(FrameWithoutDeviceTest, NoDeviceSaysSoAndBuildsNoScene) {
  // Destroys the fixture's frame before the next is made. With the assignment alone, the old one
  // would go only after the new one had been built.
  frame.reset();
  // Stands in for the backend factory and returns an error where a backend is expected, which
  // makes OnCreate fail.
  frame = MakeFrame([](QWindow&) -> sys::Result<std::unique_ptr<gfx::Backend>> {
    return sys::Fail("no OpenGL 3.3 context could be made");
  });
  EXPECT_FALSE(frame->OnCreate());
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Vexel3D error");
  // Searches for the factory's reason inside the message, so the words around it are left open.
  EXPECT_NE(ui.shown[0].text.find("no OpenGL 3.3 context could be made"), std::string::npos);
  EXPECT_EQ(frame->scene, nullptr);
  EXPECT_EQ(frame->engine.GetScene(), nullptr);
  EngineDevices* devices = frame->engine.GetDevices();
  // Either outcome is accepted: no devices object at all, or one that holds no device. The null
  // test has to come first because the second part dereferences the pointer.
  EXPECT_TRUE(devices == nullptr || devices->device == nullptr);
}

}  // namespace
