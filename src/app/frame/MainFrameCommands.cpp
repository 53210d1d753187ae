/*
 * Turns the frame's command ids into changes of the edited scene or into dialogs. OnCommand first
 * sends popup ids to OnPopupChoice, then serves the commands that need no scene, and returns early
 * without one. Brush, tool and mode ids become one-based numbers by their place in a list, and a
 * switch takes the remaining ids. Brush popups work in two steps: the first command records the
 * popup kind and opens a menu, and the chosen item comes back through OnCommand and is read by
 * that kind. The view toggles change the scene first and then set the matching check mark from the
 * new state.
 */
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QSettings>
#include <QUrl>

#include "app/Ui.h"
#include "app/frame/AboutDialog.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CommandIds.h"
#include "objects/ObjectManager.h"

namespace {

using namespace command;

// The documentation site when the profile names none.
constexpr char kDefaultHelpSite[] = "https://morvanta.org";

// Asked before TextureEntireMap fills the texture; any answer but Yes leaves the level as it is.
constexpr char kFillQuestion[] =
    "This action will paint the entire\ntexture space with the selected brush.\n\n- Doing so may "
    "TAKE A WHILE (especially with complex layers)\n- This change is NOT UNDOABLE.\n\nContinue?";

// Gives the zero-based place of `id` in `ids`, or -1 when it is not there. Callers add one and
// store the result as a shape, tool, axis or mode number, so the order inside each list is part of
// its meaning: moving an entry changes what its button selects.
int IndexOf(int id, std::initializer_list<int> ids) {
  int index = 0;
  for (int candidate : ids) {
    if (candidate == id) return index;
    ++index;
  }
  return -1;
}

}  // namespace

// Where each command of the menus and tool bars goes. Commands whose work belongs to parts the
// editor does not have yet do nothing.
void CMainFrame::OnCommand(int id) {
  // Popup items share one range of ids whichever menu they come from, so they are split off before
  // the switches.
  if (id >= PopupFirst && id <= PopupLast) return OnPopupChoice(id);
  switch (id) {
    case AppExit:
      close();
      return;
    case AppAbout:
      ShowAboutBox(this);
      return;
    case HelpContents:
    case HelpKeyboard:
    case HelpBugTracking:
      if (const QString address = HelpPageAddress(id); !QDesktopServices::openUrl(QUrl(address))) {
        // Without a browser the page can still be read elsewhere: the user gets its address.
        ShowFrameMessage("Help",
                         "No web browser could be started to show the help page.\n\n"
                         "Its address is:\n" +
                             address.toStdString(),
                         MessageIcon::Information);
      }
      return;
    default:
      break;
  }
  // The commands above work with no scene; everything below dereferences it.
  if (!scene) return;
  switch (id) {
    case FileNew:
    case NewLevel:
      return OnNewLevel();
    case FileOpen:
    case OpenLevel:
      return OnOpenLevel();
    case Directories:
      return OnDirectories();
    default:
      break;
  }
  EditorScene& s = *scene;

  // ModeObject, for example, stands at index 2 and so selects mode 3. The frame and the scene each
  // keep the mode, and both get the same number.
  if (const int mode = IndexOf(id, {ModeHeight, ModeTexture, ModeObject, ModeMaterial});
      mode >= 0) {
    SetMode(mode + 1);
    s.SetMode(mode + 1);
    return;
  }
  if (const int shape = IndexOf(id, {HeightDotBrush, HeightConeBrush, HeightBellBrush,
                                     HeightCircleBrush, HeightSquareBrush});
      shape >= 0) {
    s.heightShape = shape + 1;
    return;
  }
  // The list follows the numbering of HeightTool, which starts at 1: LevelTerrain is at index 1
  // and becomes the value 2.
  if (const int tool =
          IndexOf(id, {RaiseLower, LevelTerrain, SetTerrain, SmoothTerrain, VertexDrag});
      tool >= 0) {
    s.heightTool = static_cast<HeightTool>(tool + 1);
    return;
  }
  if (const int shape = IndexOf(id, {TexturePointBrush, TextureConeBrush, TextureBellBrush,
                                     TextureCircleBrush, TextureSquareBrush});
      shape >= 0) {
    s.textureShape = shape + 1;
    // The texture brush keeps its own copy of the shape and a kernel made from its fields, so the
    // kernel is built again after the shape is set. The height and material shapes are just stored
    // in the scene.
    Brush& brush = s.colorTexture.TextureBrush();
    brush.shape = s.textureShape;
    brush.BuildKernel();
    return;
  }
  if (const int shape = IndexOf(id, {MaterialDotBrush, MaterialCircleBrush, MaterialSquareBrush});
      shape >= 0) {
    s.materialShape = static_cast<MaterialBrushShape>(shape + 1);
    return;
  }
  if (const int axis = IndexOf(id, {AxisX, AxisY, AxisZ}); axis >= 0) {
    s.objectAxis = static_cast<ObjectAxis>(axis + 1);
    return;
  }

  // A brush popup at the cursor; its choice arrives as a command of its own.
  auto popup = [this](QMenu* menu, PopupKind kind) {
    // Set before the menu opens: exec returns only once the menu has closed, and the chosen item's
    // command is handled in between. Three kinds share BrushSizeMenu, so this field is all that
    // tells OnPopupChoice which brush is meant.
    popupKind = kind;
    if (!menu) return;
    menu->exec(QCursor::pos());
    // The click that chose the item is not the view's.
    if (scene) scene->ClearInput();
  };

  switch (id) {
    case FileSave:
    case SaveAll:
      s.SaveAll(false);
      break;
    case FileSaveAs:
      // Clearing the flag before the call is the sole difference from a plain save.
      s.isNamed = 0;
      s.SaveAll(false);
      break;
    case EditUndo:
      s.Undo();
      break;
    case EditRedo:
      s.Redo();
      break;
    case EditDelete:
      s.DeleteSelection();
      break;
    case EditClone:
      s.CloneSelection();
      break;
    case DeleteSelected:
      // Deleting objects changes the level, whichever button asks for it.
      s.DeleteSelection();
      break;
    case CreateStaticObject:
      OnCreateStaticObject();
      break;
    case ForestPlanter:
      OnForestPlanter();
      break;
    case CreateControlPoint:
      OnCreateControlPoint();
      break;
    case CreateObjectSpawner:
      OnCreateObjectSpawner();
      break;
    case CreateSoldierSpawn:
      OnCreateSoldierSpawn();
      break;
    case ObjectProperties:
    case EditProperties:
      OnObjectProperties();
      break;
    case TeamPreview:
      s.ToggleTeamPreview();
      break;
    case ShowMap:
      OnShowMap();
      break;
    case ShowObjects:
      OnShowObjects();
      break;
    case ShowGrid:
      OnShowGrid();
      break;
    case ShowDetails:
      OnShowDetails();
      break;
    case MinimapPreview:
    case MinimapOptions:
      OnMinimapPreview();
      break;
    case HeightBrushSize:
      popup(BrushSizeMenu, PopupKind::HeightBrushSize);
      break;
    case HeightBrushSpeed:
      popup(SpeedMenu, PopupKind::HeightBrushSpeed);
      break;
    case UseNoise:
      // The button's checked state is copied rather than flipped, so the heightmap cannot drift
      // from what the tool bar shows. With no such button the setting stays.
      if (QAction* button = ToolButton(UseNoise)) s.heightmap.SetUseNoise(button->isChecked());
      break;
    case TextureBrushSize:
      popup(BrushSizeMenu, PopupKind::TextureBrushSize);
      break;
    case TextureBrushOpacity:
      popup(OpacityMenu, PopupKind::TextureBrushOpacity);
      break;
    case MaterialBrushSize:
      popup(BrushSizeMenu, PopupKind::MaterialBrushSize);
      break;
    case SelectMaterial:
      popup(MaterialMenu, PopupKind::Material);
      break;
    case RoadTool:
      // The click has toggled the button already: the tool follows its new state.
      if (QAction* button = ToolButton(RoadTool)) s.SetRoadTool(button->isChecked());
      break;
    case NoiseParameters:
      OnNoiseParameters();
      break;
    case ChangeColorSource:
      OnChangeColorSource();
      break;
    case TextureEntireMap:
      if (ShowFrameMessage("Warning", kFillQuestion, MessageIcon::Question,
                           MessageButtons::YesNo) == MessageAnswer::Yes) {
        // The level counts as changed from here on, before the fill begins.
        s.dirty = 1;
        // The fill draws nothing until it ends: the question must not stay on the view meanwhile.
        RedrawView();
        s.FillColorTexture();
      }
      break;
    case MoveObject:
      OnMoveObject();
      break;
    case RotateObject:
      OnRotateObject();
      break;
    case ScaleObject:
      OnScaleObject();
      break;
    case SnapToGrid:
      // Takes the frame's current snap state instead of toggling the scene's own flag, so the two
      // agree after each command.
      s.snapToGrid = IsSnapToGrid() ? 1 : 0;
      break;
    default:
      break;
  }
}

// Flips the flag between 0 and 1 and passes the new value to the check mark. Any nonzero value
// counts as on and turns to 0.
void CMainFrame::OnShowMap() {
  if (!scene) return;
  scene->showMap = scene->showMap ? 0 : 1;
  UpdateMapCheck(scene->showMap != 0);
}

void CMainFrame::OnShowObjects() {
  if (!scene) return;
  scene->showObjects = scene->showObjects ? 0 : 1;
  UpdateObjectsCheck(scene->showObjects != 0);
}

// The grid state lives in the terrain renderer, not in the scene; the check mark is set from what
// the renderer reports after the change.
void CMainFrame::OnShowGrid() {
  if (!scene) return;
  TerrainRenderer& terrain = scene->terrainRenderer;
  terrain.SetGrid(!terrain.GetGrid());
  UpdateGridCheck(terrain.GetGrid());
}

void CMainFrame::OnShowDetails() {
  if (!scene) return;
  TerrainRenderer& terrain = scene->terrainRenderer;
  terrain.detailOn = !terrain.detailOn;
  UpdateDetailsCheck(terrain.detailOn);
}

namespace {

// Shared by the three transform commands. The button is checked here as well, so that it matches
// when the command did not come from a click on it. Without a scene the button is still set, but
// no transform is stored.
void SetTransform(CMainFrame& frame, ObjectTransform transform, int buttonId) {
  if (frame.scene) frame.scene->objectTransform = transform;
  // The three buttons form a group: pressing one releases the other two.
  if (QAction* button = frame.ToolButton(buttonId)) button->setChecked(true);
}

}  // namespace

void CMainFrame::OnMoveObject() { SetTransform(*this, ObjectTransform::Move, MoveObject); }

void CMainFrame::OnRotateObject() { SetTransform(*this, ObjectTransform::Rotate, RotateObject); }

void CMainFrame::OnScaleObject() { SetTransform(*this, ObjectTransform::Scale, ScaleObject); }

// Applies a menu choice to the setting named by popupKind. Id 103 gives item 3, which means 5 for
// a height or material brush size, 20 for the height speed and 75 for the texture size.
void CMainFrame::OnPopupChoice(int id) {
  if (!scene) return;
  EditorScene& s = *scene;
  const int item = id - 100;  // 1 ..
  static constexpr int kSizes[] = {2, 3, 5, 10, 22};
  static constexpr int kSpeeds[] = {4, 10, 20, 45, 100};
  static constexpr int kTextureSizes[] = {5, 25, 75, 180, 400};
  // Guards the five-entry tables: the popup id range is wider than the size and speed menus, and
  // an item outside 1 to 5 would index past their ends.
  const bool fiveItems = item >= 1 && item <= 5;
  Brush& textureBrush = s.colorTexture.TextureBrush();

  switch (popupKind) {
    case PopupKind::Material:
      // The last id of the range stands for material 0; any other id gives its item number.
      s.material = id == PopupLast ? 0 : item;
      break;
    case PopupKind::HeightBrushSize:
      if (fiveItems) s.heightSize = kSizes[item - 1];
      break;
    case PopupKind::HeightBrushSpeed:
      if (fiveItems) s.heightSpeed = kSpeeds[item - 1];
      break;
    case PopupKind::TextureBrushSize:
      // The scene's value and the brush's copy are set together, and the kernel is rebuilt last so
      // that it uses the new size.
      if (!fiveItems) break;
      s.textureSize = kTextureSizes[item - 1];
      textureBrush.size = s.textureSize;
      textureBrush.BuildKernel();
      break;
    case PopupKind::TextureBrushOpacity:
      // Ten steps of a tenth: item 1 gives 0.1, item 7 gives 0.7 and item 10 gives 1.0.
      if (item < 1 || item > 10) break;
      s.textureOpacity = static_cast<float>(item) * 0.1f;
      textureBrush.strength = s.textureOpacity;
      textureBrush.BuildKernel();
      break;
    case PopupKind::MaterialBrushSize:
      if (fiveItems) s.materialSize = kSizes[item - 1];
      break;
    default:
      break;
  }
}

// Joins the site from the user's settings with the path of the page. Each path begins with a
// slash, so all slashes at the end of the site are cut first; a site ending in two of them loses
// both. An id that is no help command gives an empty string.
QString CMainFrame::HelpPageAddress(int id) {
  const char* page = id == HelpContents      ? "/doc/contents.htm"
                     : id == HelpKeyboard    ? "/doc/keyboard.htm"
                     : id == HelpBugTracking ? "/bugtrack/"
                                             : nullptr;
  if (!page) return {};
  QSettings profile("Morvanta", "Morvanta");
  QString site = profile.value("HelpSite", kDefaultHelpSite).toString();
  while (site.endsWith('/')) site.chop(1);
  return site + page;
}
