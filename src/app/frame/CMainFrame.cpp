#include "app/frame/CMainFrame.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QToolBar>

#include "app/ApplicationState.h"
#include "app/ProgressWindow.h"
#include "app/Ui.h"
#include "app/frame/CommandIds.h"
#include "app/frame/FrameResources.h"
#include "app/frame/LevelDialogs.h"
#include "app/frame/LoadingDialog.h"
#include "app/frame/QtLayerUi.h"
#include "app/frame/RenderView.h"
#include "app/frame/ToolIcons.h"
#include "platform/system/Log.h"

namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

}  // namespace

CMainFrame::CMainFrame(BackendFactory backendFactory, std::function<void(int)> postQuit)
    : backendFactory_(std::move(backendFactory)), postQuit_(std::move(postQuit)) {
  setObjectName("MainFrame");
  setWindowTitle("Morvanta");
  setWindowIcon(WindowIcon());
  // Restored from maximised, the frame covers the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->size());
  activation_ = connect(
      qGuiApp, &QGuiApplication::applicationStateChanged, this,
      [this](Qt::ApplicationState state) { OnActivateApp(state == Qt::ApplicationActive); });
}

CMainFrame::~CMainFrame() {
  CloseToolWindows();
  QObject::disconnect(activation_);
  // The view reaches the engine while it goes, so it goes before the engine does.
  delete viewContainer_;
  viewContainer_ = nullptr;
  engine.SetScene(nullptr);
  if (layerUi_ && &GetLayerUi() == layerUi_.get()) SetLayerUi(nullptr);
}

bool CMainFrame::OnCreate() {
  view_ = new RenderView(engine);
  viewContainer_ = QWidget::createWindowContainer(view_, this);
  viewContainer_->setObjectName("RenderView");
  viewContainer_->setFocusPolicy(Qt::StrongFocus);
  setCentralWidget(viewContainer_);
  view_->SetPaintHandler([this] { OnPaint(); });

  engine.SetHost({[] { return ApplicationActive() != 0; },
                  [](Scene& current) {
                    // The frame registers only edited scenes.
                    return static_cast<EditorScene&>(current).toolWindowOpen != 0;
                  },
                  postQuit_});

  // Until the frame lays it out, the view takes the frame's size, so that the device starts with
  // a back buffer of a real size. The backend makes the view's native window itself, with the
  // surface format it needs.
  view_->resize(size());
  sys::Status created = sys::Fail("no drawing backend was given");
  if (backendFactory_) {
    auto backend = backendFactory_(*view_);
    created = backend ? engine.Create(*view_, std::move(backend).value())
                      : sys::Status(sys::Fail(backend.reason()));
  }
  if (!created) {
    GetLog().Line("Cannot create the drawing device: ", created.reason());
    Message message;
    message.caption = "Vexel3D error";
    message.text = "Cannot create the OpenGL device.\n\n" + created.reason();
    message.icon = MessageIcon::Error;
    GetUi().ShowMessage(message);
    return false;
  }
  view_->StartInput();

  BuildMenus();
  BuildToolBars();

  // The first level: the progress window shows while it loads (unless a test has installed its
  // own), and the engine drives the scene only once it is ready.
  if (!IsProgressWindowFactoryInstalled()) {
    SetProgressWindowFactory([] { return std::make_unique<LoadingDialog>(); });
  }
  if (!IsLayerUiInstalled()) {
    layerUi_ = std::make_unique<QtLayerUi>([this] { return this; });
    SetLayerUi(layerUi_.get());
  }
  StartScene(true);
  BuildPopups();
  return true;
}

void CMainFrame::StartScene(bool atStartup, const std::function<void(EditorScene&)>& chooseLevel) {
  scene = std::make_unique<EditorScene>();
  scene->frame = this;
  if (chooseLevel) chooseLevel(*scene);
  scene->InitLevel(atStartup);
  engine.SetScene(scene.get());
  SetMode(static_cast<int>(EditMode::Height));
  ShowSceneTools();
}

QAction* CMainFrame::MakeAction(int id, const QString& text, bool frameChecks) {
  auto* action = new QAction(text, this);
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, action, id, frameChecks](bool checked) {
    // Menu checks belong to the frame: the toggle of the click is undone before the command runs.
    if (frameChecks) action->setChecked(!checked);
    OnCommand(id);
  });
  return action;
}

void CMainFrame::BuildMenus() {
  QMenuBar* bar = menuBar();
  for (const MenuDef& menuDef : MainMenuDefinition()) {
    if (menuDef.placeholderId != 0) {
      QAction* placeholder = MakeAction(menuDef.placeholderId, Text(menuDef.title));
      placeholder->setObjectName(QStringLiteral("menu_%1").arg(menuDef.placeholderId));
      bar->addAction(placeholder);
      menuActions_[menuDef.placeholderId] = placeholder;
      continue;
    }
    QMenu* menu = bar->addMenu(Text(menuDef.title));
    for (const MenuItemDef& item : menuDef.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = MakeAction(item.id, Text(item.text), item.checkable);
      action->setObjectName(QStringLiteral("menu_%1").arg(item.id));
      action->setCheckable(item.checkable);
      menu->addAction(action);
      menuActions_[item.id] = action;
    }
  }
}

void CMainFrame::BuildToolBars() {
  QToolBar** bars[] = {&MainToolBar, &HeightToolBar, &TextureToolBar, &MaterialToolBar,
                       &ObjectToolBar};
  const std::vector<ToolBarDef>& definitions = ToolBarDefinitions();
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    const ToolBarDef& def = definitions[i];
    auto* bar = new QToolBar(Text(def.title), this);
    bar->setObjectName(def.name);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(true);
    bar->setFloatable(true);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    std::map<int, QActionGroup*> groups;
    for (const ButtonDef& button : def.buttons) {
      if (button.id == 0) {
        bar->addSeparator();
        continue;
      }
      QAction* action = MakeAction(button.id, Text(button.tip));
      action->setObjectName(QStringLiteral("button_%1").arg(button.id));
      action->setIcon(CommandIcon(button.id));
      action->setToolTip(Text(button.tip));
      if (button.group != 0) {
        QActionGroup*& group = groups[button.group];
        if (!group) {
          group = new QActionGroup(bar);
          group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        }
        action->setCheckable(true);
        group->addAction(action);
      }
      if (button.check) action->setCheckable(true);
      action->setChecked(button.pressed);
      bar->addAction(action);
      toolButtons_[button.id] = action;
    }
    *bars[i] = bar;
  }
  addToolBar(Qt::TopToolBarArea, MainToolBar);
  for (QToolBar* bar : {HeightToolBar, TextureToolBar, MaterialToolBar, ObjectToolBar}) {
    addToolBar(Qt::BottomToolBarArea, bar);
  }
}

void CMainFrame::BuildPopups() {
  auto build = [this](const std::vector<PopupItemDef>& items) {
    auto* menu = new QMenu(this);
    for (const PopupItemDef& item : items) menu->addAction(MakeAction(item.id, Text(item.text)));
    return menu;
  };
  MaterialMenu = build(MaterialPopupDefinition());
  BrushSizeMenu = build(BrushSizePopupDefinition());
  OpacityMenu = build(OpacityPopupDefinition());
  SpeedMenu = build(SpeedPopupDefinition());
}

void CMainFrame::SetMode(int mode) {
  struct ModeSide {
    QToolBar* bar;
    int command;
  };
  const std::map<int, ModeSide> modes = {
      {static_cast<int>(EditMode::Height), {HeightToolBar, command::ModeHeight}},
      {static_cast<int>(EditMode::Texture), {TextureToolBar, command::ModeTexture}},
      {static_cast<int>(EditMode::Object), {ObjectToolBar, command::ModeObject}},
      {static_cast<int>(EditMode::Material), {MaterialToolBar, command::ModeMaterial}},
  };
  auto chosen = modes.find(mode);
  if (chosen == modes.end() || !chosen->second.bar) return;

  QToolBar* shown = chosen->second.bar;
  if (toolBarArea(shown) != Qt::BottomToolBarArea || shown->isFloating()) {
    addToolBar(Qt::BottomToolBarArea, shown);
  }
  for (const auto& [value, side] : modes) {
    side.bar->setVisible(side.bar == shown);
    const bool on = value == mode;
    if (QAction* button = ToolButton(side.command)) button->setChecked(on);
    if (QAction* item = MenuAction(side.command)) item->setChecked(on);
  }
  const bool mapModes =
      mode == static_cast<int>(EditMode::Height) || mode == static_cast<int>(EditMode::Material);
  const bool objectMode = mode == static_cast<int>(EditMode::Object);
  for (int id : {command::EditUndo, command::EditRedo}) MenuAction(id)->setEnabled(mapModes);
  for (int id : {command::EditDelete, command::EditClone, command::EditProperties}) {
    MenuAction(id)->setEnabled(objectMode);
  }
}

void CMainFrame::UpdateGridCheck(bool on) {
  MenuAction(command::ShowGrid)->setChecked(on);
  if (QAction* button = ToolButton(command::ShowGrid)) button->setChecked(on);
}

void CMainFrame::UpdateDetailsCheck(bool on) { MenuAction(command::ShowDetails)->setChecked(on); }

void CMainFrame::UpdateObjectsCheck(bool on) { MenuAction(command::ShowObjects)->setChecked(on); }

void CMainFrame::UpdateMapCheck(bool on) { MenuAction(command::ShowMap)->setChecked(on); }

void CMainFrame::UpdateRoadCheck(bool on) {
  if (QAction* button = ToolButton(command::RoadTool)) button->setChecked(on);
}

void CMainFrame::UpdateMinimapCheck(bool on) {
  MenuAction(command::MinimapPreview)->setChecked(on);
}

bool CMainFrame::IsSnapToGrid() const {
  QAction* button = ToolButton(command::SnapToGrid);
  return button && button->isChecked();
}

void CMainFrame::ShowLevelName(const std::string& name) {
  setWindowTitle((name.empty() ? QStringLiteral("Untitled") : NameText(name)) +
                 QStringLiteral(" - Morvanta"));
}

void CMainFrame::OnPaint() {
  if (!scene || scene->loading) {
    // A level still being made is not drawn; what is uncovered meanwhile (a message box of the
    // load, the window manager's frame of a dialog that closed just before) is cleared.
    ClearView();
  } else if (scene->modalDialogOpen) {
    scene->Render();
  }
}

void CMainFrame::RedrawView() {
  // The closed windows' removal reaches the window system, and what it uncovers is handled,
  // before the frame is drawn over it; the user's input waits for the loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (scene) scene->Render();
}

void CMainFrame::ClearView() {
  EngineDevices* devices = engine.GetDevices();
  if (!devices || !devices->device) return;
  gfx::Device& device = *devices->device;
  // The load may be drawing into a texture of its own (the in-game map) when the view is
  // uncovered: that drawing is left as it is.
  if (device.InScene() || device.GetRenderTarget() != nullptr) return;
  device.Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f);
  device.Present();
}

void CMainFrame::OnActivateApp(bool active) {
  ApplicationActive() = active ? 1 : 0;
  engine.OnSetCursor();
}

void CMainFrame::OnDestroy() {
  QSettings profile("Morvanta", "Morvanta");
  profile.setValue("DockState", saveState());
  profile.sync();
}

QAction* CMainFrame::MenuAction(int id) const {
  auto found = menuActions_.find(id);
  return found == menuActions_.end() ? nullptr : found->second;
}

QAction* CMainFrame::ToolButton(int id) const {
  auto found = toolButtons_.find(id);
  return found == toolButtons_.end() ? nullptr : found->second;
}

void CMainFrame::TearDown() {
  if (tornDown_) return;
  tornDown_ = true;
  // One order, which leaves nothing pointing at a window that is gone: first the tool windows,
  // which point into the scene and call the frame, then the signals that reach the frame's parts
  // from outside, then the layout is saved, then the view goes, whose destruction stops the
  // input, makes the engine release its devices and forget the view and the scene, and ends the
  // loop.
  CloseToolWindows();
  QObject::disconnect(activation_);
  OnDestroy();
  delete viewContainer_;
  viewContainer_ = nullptr;
  view_ = nullptr;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Unsaved changes are asked about first; Cancel, or a save that did not happen, keeps the
  // editor open.
  if (!tornDown_ && !ConfirmDiscardLevel()) {
    event->ignore();
    return;
  }
  TearDown();
  event->accept();
}
