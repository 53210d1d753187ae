#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QMainWindow>
#include <QPointer>

#include "app/EditorScene.h"
#include "app/SceneFrame.h"
#include "app/frame/MinimapSettingsDialog.h"
#include "platform/gfx/Backend.h"
#include "platform/system/Result.h"
#include "render/Engine.h"

class QAction;
class QtLayerUi;
class QMenu;
class QToolBar;
class QWindow;
class RenderView;

// Makes the drawing backend for the view's window (OpenGL in the editor, a recording backend in
// tests); fails with the reason when it cannot.
using BackendFactory = std::function<sys::Result<std::unique_ptr<gfx::Backend>>(QWindow& window)>;

// What the popup shown last offered; read when its choice arrives.
enum class PopupKind : int {
  None = 0,
  Material = 1,
  HeightBrushSize = 2,
  HeightBrushSpeed = 3,
  TextureBrushSize = 4,
  TextureBrushOpacity = 5,
  MaterialBrushSize = 6,
};

// The editor's one top-level window: the menu bar, the main tool bar and one tool bar per edit
// mode, the engine whose view fills the client area, and the edited scene. No action carries a
// keyboard shortcut: the view reads its keys itself, and a menu's key text is a hint. Menu checks
// and enabled states change only where the frame sets them. Main thread only.
class CMainFrame final : public QMainWindow, public SceneFrame {
 public:
  // The window as it is before it is first shown: titled, the screen's size, nothing inside.
  // `postQuit` ends the application's loop with an exit code (the view's destruction asks it).
  CMainFrame(BackendFactory backendFactory, std::function<void(int exitCode)> postQuit);
  ~CMainFrame() override;

  // The creation handler: the engine with its view, device and input devices; the tool bars; the
  // scene, whose first level is initialised (under the progress window) before it is registered
  // with the engine; Height mode; the brush popups. When the drawing device cannot be made it says
  // so in a message box and returns false, with no scene.
  bool OnCreate();

  // The frame's side of a mode switch (1 Height, 2 Texture, 3 Object, 4 Material; other values
  // change nothing): the mode's tool bar docked at the bottom and shown, the other three hidden;
  // the mode pressed on the main tool bar and checked in the Mode menu; Undo and Redo available in
  // Height and Material modes, Delete, Clone and Properties in Object mode.
  void SetMode(int mode) override;

  // The View menu's checks; the grid one also sets the main tool bar's grid button.
  void UpdateGridCheck(bool on) override;
  void UpdateDetailsCheck(bool on) override;
  void UpdateObjectsCheck(bool on) override;
  void UpdateMapCheck(bool on) override;
  void UpdateMinimapCheck(bool on) override;
  void UpdateRoadCheck(bool on) override;
  // Whether the object tool bar's Snap to grid button is pressed.
  bool IsSnapToGrid() const override;
  // The title names the level being edited: "<name> - Morvanta", or "Untitled - Morvanta" for a
  // level without a folder; a name that is not UTF-8 shows as Latin-1.
  void ShowLevelName(const std::string& name) override;
  // The tool bars' brush, tool, axis and transform buttons and the Use noise and road tool checks
  // as the scene has them (SceneTools.cpp).
  void ShowSceneTools();

  // ---- Tools menu and Directories (ToolsCommands.cpp) ----
  // Shows `menu` as the menu bar's fifth menu, "&Tools", in place of the one there before (the
  // placeholder at first), which is freed with its items.
  void SetToolsMenu(std::shared_ptr<const ToolsMenu> menu) override;
  // A Tools item was chosen: the item of that command id, in the Tools menu or any of its
  // submenus, runs on the current scene (RunToolCommand). Ids without an item do nothing.
  void OnToolsCommand(int id);
  // File > Directories: the modal Directories dialog on the scene's settings, with the scene's
  // modal-dialog flag set while it runs. The open level keeps its folder until it is saved under
  // a new name or another level is opened, so that no save splits it across two folders.
  void OnDirectories();
  // "Set noise parameters": the noise generator on the scene's height noise, with its preview
  // shown at once. "Change color source" (and E in Texture mode): the root layer's editor. Both
  // only while no tool window is open; they set the scene's toolWindowOpen flag, which the window
  // clears when it closes (ToolWindows.cpp).
  void OnNoiseParameters();
  void OnChangeColorSource();
  // Closes the open tool windows as their Cancel would, the visible one first (a layer editor's
  // Cancel brings its parent back, which is closed in turn), until the scene's toolWindowOpen
  // flag is clear, so no window is left holding parts of a level that is let go.
  void CloseToolWindows();
  // The Tools menu shown in the menu bar; null until level initialisation has set one.
  QMenu* ToolsMenuWidget() const { return toolsMenu_; }

  // Runs the command of a menu item or tool-bar button.
  void OnCommand(int id) override;
  // The view was uncovered: drawn again while a modal dialog stops the loop, and cleared while a
  // level is being made, so that no image of a window that has closed stays on it.
  void OnPaint();
  // The editor became the active application, or stopped being it.
  void OnActivateApp(bool active);
  // Saves the tool bars' layout to the profile ("DockState").
  void OnDestroy();
  // After a fault: the current scene saves itself as a recovery level.
  void RecoverySave();

  // ---- Commands (MainFrameCommands.cpp) ----
  // Handlers that the view's keys call too.
  void OnShowMap();
  void OnShowGrid();
  void OnShowDetails();
  void OnShowObjects();
  // "In game map preview" (and the tool bar's "Minimap options", key M): unless the preview or a
  // tool window is already up, shows the in-game map in the view, checks the menu item and opens
  // its settings window, which ends the preview when it closes.
  void OnMinimapPreview();
  // The in-game map's settings window while it is open, else null.
  MinimapSettingsDialog* MinimapSettings() const { return minimapSettings_; }
  void OnMoveObject();
  void OnRotateObject();
  void OnScaleObject();
  // ---- Object commands (ObjectCommands.cpp) ----
  // Create static object: "Add object" on the game's templates; its choice is armed for
  // placement (every other kind disarmed), Cancel leaves no template armed.
  void OnCreateStaticObject();
  // Forest planter: the planter's settings in their dialog; OK arms planting, Cancel disarms it.
  void OnForestPlanter();
  // Object properties (also the Return key): with exactly one object selected, its dialog (a
  // Conquest object's through OnConquestProperties); the level is marked changed when OK changed
  // the object. Nothing for none or several selected.
  void OnObjectProperties();
  // ---- Conquest commands (ConquestCommands.cpp) ----
  // Each arms what its dialogs made on OK (every other kind disarmed first); the scene owns it.
  // Create control point: a new control point's template; Cancel leaves none armed.
  void OnCreateControlPoint();
  // Create object spawner: a template chosen in the spawner selection, then a new spawner in the
  // instance dialog; Cancel in either keeps a spawner armed before.
  void OnCreateObjectSpawner();
  // Create soldier spawn point: a new soldier spawn's template; Cancel keeps one armed before.
  void OnCreateSoldierSpawn();
  // The dialog of the selected control point, object spawner or soldier spawn; OK marks the level
  // changed. A control point or soldier spawn whose template is missing opens none and says so.
  void OnConquestProperties(ObjectInstance& instance);

  // The choice of a brush popup (ids 101 to 116), read by the kind of the popup shown last.
  void OnPopupChoice(int id);
  // The address of a help page (HelpContents, HelpKeyboard, HelpBugTracking): the
  // documentation site of the profile's "HelpSite" setting followed by the page; empty for
  // other ids.
  static QString HelpPageAddress(int id);

  // ---- Level replacement and close (LevelReplacement.cpp) ----
  // File > Open and File > New (and Ctrl+O, Ctrl+N): the level dialog, then the unsaved-level
  // prompt; then the current scene is released and a new one made and initialised on the chosen
  // level, and the frame shows Height mode. Refused with a message while a tool window is open,
  // as it holds parts of the current scene. Nothing changes when the dialog or the prompt is
  // cancelled.
  void OnOpenLevel();
  void OnNewLevel();
  // When the level has unsaved changes, asks whether to save them first: Yes saves the whole
  // level, No goes on, Cancel stops. True when the caller may go on; a save that was cancelled
  // or failed stops it too, so that no change is lost unasked.
  bool ConfirmDiscardLevel();

  // The menu item, or the tool-bar button, of a command id; null when there is none.
  QAction* MenuAction(int id) const;
  QAction* ToolButton(int id) const;
  RenderView* View() const { return view_; }

  QToolBar* MainToolBar = nullptr;
  QToolBar* HeightToolBar = nullptr;
  QToolBar* TextureToolBar = nullptr;
  QToolBar* MaterialToolBar = nullptr;
  QToolBar* ObjectToolBar = nullptr;
  Engine engine;
  std::unique_ptr<EditorScene> scene;
  QMenu* MaterialMenu = nullptr;
  QMenu* BrushSizeMenu = nullptr;
  QMenu* OpacityMenu = nullptr;
  QMenu* SpeedMenu = nullptr;
  PopupKind popupKind = PopupKind::None;

 protected:
  // The close request: after the unsaved-level prompt, the frame is taken down (layout saved,
  // view destroyed, which ends the loop).
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBars();
  void BuildPopups();
  // An action that runs command `id`. `frameChecks`: a checkable menu item, whose check only
  // the frame sets, so a click leaves it as it was.
  QAction* MakeAction(int id, const QString& text, bool frameChecks = false);
  void TearDown();
  // Draws the view once now, outside the loop, after the windows that have just closed have gone
  // from the screen: for long work that stops the loop (a level's load) and would otherwise leave
  // their image on the view until it ends.
  void RedrawView();
  // Shows the view cleared to black, unless the device is drawing a frame or into a texture.
  void ClearView();

  BackendFactory backendFactory_;
  std::function<void(int)> postQuit_;
  QWidget* viewContainer_ = nullptr;
  RenderView* view_ = nullptr;
  std::map<int, QAction*> menuActions_;
  std::map<int, QAction*> toolButtons_;
  bool tornDown_ = false;
  // The application's activation reaches the frame through this; cut first at the teardown.
  QMetaObject::Connection activation_;

  // Level replacement: the scene replaced last, released, kept until the pass that replaced it
  // has returned (it may have been that scene's own update).
  void ReplaceLevel(bool create);
  // Makes the scene, lets `chooseLevel` (when given) set the level it is to open, initialises
  // it (`atStartup`: on the level the settings name), hands it to the engine and shows Height
  // mode.
  void StartScene(bool atStartup, const std::function<void(EditorScene&)>& chooseLevel = {});
  std::unique_ptr<EditorScene> retiredScene_;

  // The Tools menu: its model (what the items run) and the menu built from it.
  std::shared_ptr<const ToolsMenu> toolsModel_;
  QMenu* toolsMenu_ = nullptr;

  // The in-game map's settings window, closed as its Close button would; part of CloseToolWindows.
  void CloseMinimapSettings();
  QPointer<MinimapSettingsDialog> minimapSettings_;

  // The layers' questions and colour chooser, installed by OnCreate unless a test installed its
  // own.
  std::unique_ptr<QtLayerUi> layerUi_;
};
