#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/EditorTypes.h"
#include "app/SceneFrame.h"
#include "config/EditorConfig.h"
#include "config/LevelConfig.h"
#include "layers/LayerKinds.h"
#include "layers/LayerProof.h"
#include "layers/ShadowLayer.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectInstance.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/Types.h"
#include "platform/math/Matrix.h"
#include "platform/math/Vector.h"
#include "platform/system/UnreadFiles.h"
#include "render/Engine.h"
#include "render/MinimapGenerator.h"
#include "render/Scene.h"
#include "render/ScreenQuad.h"
#include "render/Sky.h"
#include "render/TerrainRenderer.h"
#include "render/Water.h"
#include "terrain/Heightmap.h"
#include "terrain/MaterialMap.h"
#include "terrain/PerlinNoise.h"
#include "terrain/TerrainColorTexture.h"

class ObjectManager;
class ProgressWindow;

// A screen-space vertex of the view's line overlays (cursor cross, map arrow): position in
// pixels, rhw, colour 0xAARRGGBB; 20 bytes.
struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float rhw = 0.0f;
  std::uint32_t color = 0;
};
static_assert(sizeof(ScreenVertex) == 20);

// The level being edited, and the engine's per-frame application object: the loop and the
// render window drive it through Scene; the main frame, the dialogs and the tool windows reach
// its fields directly. Exactly one exists at a time; the main frame owns it.
//
// Every field has a defined value from construction on. Where level initialisation gives a value
// that depends on nothing else, the constructor gives the same one. A scene draws nothing while
// its level is being initialised.
class EditorScene : public Scene {
 public:
  EditorScene();
  EditorScene(const EditorScene&) = delete;
  EditorScene& operator=(const EditorScene&) = delete;

  // Scene. The other operations keep the interface's defaults until their parts exist.

  // ---- Level initialisation, device objects and release ----
  // Turns the freshly made scene into a level ready for editing: reads the editor's settings
  // (init.con in the current directory), decides between a loaded and a new level (at start-up
  // from the settings' "editor.openLevel"; otherwise the caller has set levelBase, levelName and
  // isNewLevel = 0 for Open, or isNewLevel = 1, newSize and newTextureMode for New), reads the
  // level's configuration (a blank 512 level instead, with a message, when it cannot be read, its
  // world size is 0 or its heightmap is missing or empty), loads or creates the maps and tiles,
  // builds the terrain renderer, the screen images, sprite and font, and sets every editing
  // default, under a progress window. Always returns 0. The caller sets frame first and hands
  // the scene to the engine only after this returns.
  int InitLevel(bool atStartup);
  // The game's objects for the level, under the progress window: the object renderer, the
  // texture and mesh libraries pointed at the settings' folders, the backups of the level's object
  // files, the shaders, the geometry and object templates, and the level's static objects (which
  // a blank level that replaces an unloadable one keeps).
  void LoadGameObjects(ProgressWindow& progress);
  // Read or create the level's two raw maps by isNewLevel and the settings' levelPath. Outside
  // level initialisation they release the old map first and afterwards refill the terrain and
  // point the map image at the new display texture.
  void LoadHeightmap();
  void LoadMaterialMap();
  // Release the default-pool resources before a device reset, and make them again after it.
  void InvalidateDeviceObjects() override;
  void RestoreDeviceObjects() override;
  // Frees the level's parts before the scene is destroyed; returns 0.
  int Release() override;

  // ---- Flying and looking: input, update and frame drawing (SceneInput, SceneUpdate,
  // SceneRender) ----

  // Polls the keyboard and the mouse into keys, mouseButtons and the deltas (keeping the
  // previous pass's states), swallows every key while a dialog or tool window has the user's
  // attention, pins the pointer to the view's centre in mouse look, and otherwise maps it into
  // cursorX, cursorY (-1 outside the view). Without input devices every key and button reads up.
  // Always 0.
  int ReadInput() override;
  // The editing tick: camera (keys, mouse look, bookmarks, flights), the global keys, the picked
  // cell (on the terrain or on the 2D map), the branch of the edit mode, then the view and
  // projection transforms. A key that replaces the level returns at once, without touching the
  // scene again (it is gone). Always 0.
  int Update(std::uint32_t elapsedMs) override;
  // Draws one frame and presents it. A device lost at the present is waited for a bounded time,
  // then reset around the scene's release and recreate steps; one that does not come back is
  // reported once and tried again at each later frame, with nothing drawn meanwhile. Draws
  // nothing without a device, nor while the level is being initialised. Always 0.
  int Render() override;

  // Starts a smooth flight of the camera from where it is now to (x, y, z); each update advances
  // it. A new flight replaces one under way.
  void StartCameraMove(float x, float y, float z);

  // Key and button events of this pass (see ReadInput): held is down now, pressed went down
  // since the previous pass, released went up since then. Ctrl, Shift and Alt are either key of
  // the pair.
  bool KeyHeld(std::uint8_t code) const { return keys[code] != 0; }
  bool KeyPressed(std::uint8_t code) const { return keys[code] != 0 && keysPrev[code] == 0; }
  bool KeyReleased(std::uint8_t code) const { return keys[code] == 0 && keysPrev[code] != 0; }
  bool CtrlHeld() const;
  bool ShiftHeld() const;
  bool AltHeld() const;
  // Buttons 0 left, 1 right, 2 middle.
  bool ButtonHeld(int button) const { return mouseButtons[button] != 0; }
  bool ButtonPressed(int button) const {
    return mouseButtons[button] != 0 && mouseButtonsPrev[button] == 0;
  }
  bool ButtonReleased(int button) const {
    return mouseButtons[button] == 0 && mouseButtonsPrev[button] != 0;
  }

  // What the update found under the cursor this pass, for the mode branches: the pick ray
  // (world units; the direction need not be normalised) and, while the cursor is on the 2D
  // map, the heightmap cell it points at.
  struct CursorPick {
    math::Vec3 rayOrigin;
    math::Vec3 rayDirection;
    bool onMap = false;
    std::int32_t mapCellX = -1;
    std::int32_t mapCellZ = -1;
  };

  // The pick ray through a view pixel, from the transforms of the previous update and the
  // device's viewport (the view's size without a device); not on the map.
  CursorPick CursorRay(int x, int y) const;

  // Whether a quick save may run now: none since the scene began, or the last one more than
  // 5000 ms ago (on the wrapping clock).
  bool SaveGuardOpen(std::uint32_t now) const;
  // Whether the "Saved" notice shows now: within 4000 ms of the last save.
  bool SavedNoticeShown(std::uint32_t now) const;

  // A lost device that could not be reset yet: no frame is drawn until a reset succeeds.
  bool deviceAwaitingReset = false;

  // ---- Input of the current pass (key states 1 = down, indexed by key code) ----
  std::int32_t mouseDeltaX = 0;
  std::int32_t mouseDeltaY = 0;
  std::int32_t mouseWheel = 0;
  std::array<std::uint8_t, 3> mouseButtons{};  // left, right, middle
  std::array<std::uint8_t, 3> mouseButtonsPrev{};
  std::array<std::uint8_t, 256> keysPrev{};
  std::array<std::uint8_t, 256> keys{};

  // ---- Transforms ----
  math::Matrix worldMatrix;
  math::Matrix viewMatrix;
  math::Matrix skyViewMatrix;  // the camera's rotation without its translation
  math::Matrix projectionMatrix;

  // ---- Camera and cursor ----
  math::Vec3 cameraPos;            // world units, y up
  float yaw = 1.5707964f;          // radians
  float pitch = 0.0f;              // radians, within -pi/2 .. pi/2
  float fieldOfView = 0.7853982f;  // vertical, radians; the editor setting replaces it
  std::int32_t cursorX = -1;       // view pixels; -1 outside the view
  std::int32_t cursorY = -1;

  // ---- Level identity and links ----
  std::string levelBase;
  std::string levelName;
  SceneFrame* frame = nullptr;  // the main frame that owns the scene
  EngineDevices* devices = nullptr;

  // ---- Embedded parts ----
  Heightmap heightmap;
  MaterialMap materialMap;
  TerrainColorTexture colorTexture;  // holds the texture brush; 16 tile slots a side
  EditorConfig editorConfig;  // the editor's settings, read again at every level initialisation
  LevelConfig levelConfig;    // the level's configuration

  // ---- The terrain on screen: made by level initialisation, freed by Release ----
  TerrainRenderer terrainRenderer;  // draws heightmap, materialMap and colorTexture
  // The 2D map: a square of kMapSide view pixels whose top-left corner lies at (kMapLeft,
  // kMapTop); its z axis points up the view.
  static constexpr int kMapLeft = 10;
  static constexpr int kMapTop = 10;
  static constexpr int kMapSide = 512;
  // The 2D map images over that square. Their textures are the maps' display textures, pointed
  // at again after every device reset.
  ScreenQuad heightmapQuad;
  ScreenQuad materialQuad;
  ScreenQuad minimapQuad;  // the in-game map's preview, not mirrored
  ScreenQuad proofQuad;
  // One image per colour-texture tile slot, row * 16 + column, laid out over the same square:
  // 256 after level initialisation, none before it and after Release.
  std::vector<ScreenQuad> tileQuads;
  std::unique_ptr<gfx::Sprite> sprite;  // every ScreenQuad draws through it
  std::unique_ptr<gfx::Font> font;      // the view's texts; null when no face could be read

  // ---- Surroundings and the in-game map: made by level initialisation, freed by Release ----
  Sky sky;                   // drawn first, around the camera
  Water water;               // drawn after the objects
  MinimapGenerator minimap;  // previewed while its settings window is open; level part 5

  // ---- Line overlays ----
  std::array<ScreenVertex, 8> cursorCrossVertices{};
  std::array<ScreenVertex, 8> mapArrowVertices{};

  // ---- View and mode flags (0 or 1) ----
  std::uint8_t showMap = 0;
  std::uint8_t mouseLook = 0;
  std::uint8_t toolWindowOpen = 0;  // a modeless tool window has the user's attention
  std::uint8_t toolWindowSeen = 0;  // ReadInput saw toolWindowOpen set and not yet cleared
  std::uint8_t minimapPreview = 0;
  std::uint8_t roadTool = 0;
  std::uint8_t snapToGrid = 0;
  float savedPitch = 0.0f;
  std::uint8_t savedMouseLook = 0;
  std::uint8_t fogEnabled = 0;
  std::uint8_t modalDialogOpen = 0;  // a modal dialog is up: input is swallowed, paint redraws
  std::uint8_t showObjects = 1;
  std::uint8_t isNewLevel = 0;

  // ---- New level parameters ----
  std::int32_t newSize = 512;
  NewTextureMode newTextureMode = NewTextureMode::Full;

  // ---- Edit mode and brushes ----
  EditMode editMode = EditMode::Height;
  EditMode* const editModeRef = &editMode;  // Update, Undo and Redo read the mode through it
  std::int32_t heightShape = 3;             // brush shape 1 point .. 5 square
  std::int32_t heightSize = 5;              // cells
  std::int32_t heightSpeed = 20;            // units per second
  HeightTool heightTool = HeightTool::RaiseLower;
  std::int32_t targetHeight = 0;
  // The grid the height Set tools follow while Use noise is on; no values until level
  // initialisation generates it, and the noise generator dialog edits it.
  PerlinNoise heightNoise;
  std::int32_t textureShape = 3;
  std::int32_t textureSize = 15;  // texels
  float textureOpacity = 0.75f;
  MaterialBrushShape materialShape = MaterialBrushShape::Circle;
  std::int32_t material = 0;
  std::int32_t materialSize = 5;  // cells

  // ---- Object editing ----
  ObjectTransform objectTransform = ObjectTransform::Move;
  ObjectAxis objectAxis = ObjectAxis::Y;
  float dragAmount = 0.0f;
  std::uint8_t dragging = 0;
  math::Vec3 dragStart;
  // What a command armed for placement; the next left click on the terrain in Object mode
  // places it. The scene owns what is armed until it is placed (the template or instance then
  // goes to the Conquest data) or disarmed (it is destroyed).
  std::string pendingTemplate;  // empty: none armed
  std::unique_ptr<ControlPointTemplate> pendingControlPoint;
  std::unique_ptr<ObjectInstance> pendingSpawner;
  std::unique_ptr<SoldierSpawnTemplate> pendingSoldierSpawn;
  std::uint8_t pendingForest = 0;
  // The next left release in Object mode places nothing, unless the view saw its button go down
  // after the flag was set (the modal bracket already forgets the click that closed a dialog).
  std::uint8_t ignoreNextClick = 0;
  std::uint8_t dialogJustClosed = 0;
  std::int32_t lastTexelX = -1;
  std::int32_t lastTexelZ = -1;

  // ---- Camera flight ----
  std::uint8_t flightActive = 0;
  float flightT = 0.0f;
  float flightRate = 0.0f;
  math::Vec3 flightFrom;
  math::Vec3 flightTo;
  std::array<math::Vec3, 10> bookmarks{};  // (0, 0, 0), or any x of 0: unset

  // ---- Overlay and bookkeeping ----
  std::string fpsText;
  std::string statusText;
  std::int32_t fpsTime = 0;
  std::int32_t fpsFrames = 0;
  std::uint32_t lastSaveTime = 0;          // clock time of the last part save; 0 none
  std::uint32_t fogColor = 0;              // 0xAARRGGBB
  ObjectManager* objectManager = nullptr;  // process-wide; not owned
  std::int32_t cursorCellX = -1;
  std::int32_t cursorCellZ = -1;
  std::int32_t footprintSize = 0;
  std::int32_t footprintShape = 0;

  // ---- Forest planter ----
  std::array<std::string, 5> planterTemplates;
  std::array<std::int32_t, 5> planterWeights{};
  float PlanterDepth = 0.0f;
  std::int32_t PlanterNumber = 25;
  float PlanterSpread = 5.0f;

  // ---- Lifecycle ----
  std::uint8_t loading = 0;
  std::uint8_t dirty = 0;  // unsaved changes
  std::uint8_t isNamed = 0;
  // The settings' level folder holds this level: it was loaded from there, or a save pointed it
  // there. 0 for a new level and for a blank level in place of one that did not load, whose
  // folder still holds the other level's files.
  std::uint8_t folderHoldsLevel = 0;
  // Files of the level that were there but could not be read when it was opened (the material
  // map, whose place a blank one took): a save writes over one only when the user agrees.
  sys::UnreadFiles unreadFiles;

  // ---- Saving (SceneSave.cpp) ----

  // Writes one LevelPart into the level folder (folders made when missing). Stamps lastSaveTime
  // once the write was tried; dirty stays as it was. A level without a folder is saved whole
  // (SaveAll), after Save As: a folder holding one part could not be opened. False when Save As
  // was cancelled (nothing written, nothing stamped) or a folder or file could not be written
  // (the reasons shown in an "Error" box; an old file stays whole). Parts without a writer here
  // write nothing and count as written.
  bool SaveLevelPart(int part);
  // The whole level: the folders (with "textures" and "conquest"), the configuration updated,
  // then the heightmap, material map, colour tiles, objects and minimap, in that order; dirty
  // cleared when everything was written. `recovery` saves into "<levelName>(Recovery)" beside
  // the level without asking, with a configuration that loads. False as SaveLevelPart; a part
  // that fails does not stop the others. When a save that named the level fails, its report
  // says which folder further saves go to.
  //
  // Save As asks before it saves into a folder that holds another level, also into the folder
  // of a level that did not load (folderHoldsLevel 0); No asks for a name again. Yes replaces
  // that level: its colour tiles outside this level's grid and its terrain textures
  // ("detail.dds", "terrainDefault.dds"), which the save does not write and opening the level
  // would read as this level's, are first moved into a folder "Replaced level" (numbered when
  // taken) inside the level folder, keeping their paths; the question says so. A folder that
  // exists keeps its own spelling as the level's name.
  bool SaveAll(bool recovery);
  // Points the level at the folder `name` in the levels root: the settings' level folders, the
  // map files and the colour texture's folder; isNamed = folderHoldsLevel = 1. Nothing is written
  // or moved. (Save As then has the frame's title name the level; the recovery copy does not.)
  void SetLevelName(const std::string& name);
  // Removes the temporary files that saves cut short (the editor killed while saving) left in
  // the level folder `levelPath` and its "textures" and "conquest" folders; level initialisation
  // and every save call it, while no write into them is under way.
  static void RemoveStaleTemporaries(const std::string& levelPath);
  // The Tools commands' questions: save ("height", "material", "texture", "object", "all")
  // before one starts, or reload ("height", "material", "texture") after it has ended a part, any
  // case. Yes acts; other values show nothing. ConfirmSave says whether the command may go on:
  // false only when the user asked for the save and it did not happen (Save As cancelled, a file
  // not written), so a tool never works on files that miss the changes it was promised.
  bool ConfirmSave(const std::string& what);
  void ConfirmReload(const std::string& what);

  // ---- Edit commands (SceneEditCommands.cpp) ----

  // Switches the edit mode (1 Height, 2 Texture, 3 Object, 4 Material; other values leave it)
  // with its side effects: Texture recomputes the normals, Object shows the objects. The
  // frame's side is CMainFrame::SetMode.
  void SetMode(int mode);
  void SetMode(EditMode mode) { SetMode(static_cast<int>(mode)); }
  // Undo and redo of the map of the current mode (Height or Material); dirty set in any mode.
  void Undo();
  void Redo();
  // Marks the level changed and deletes the selected objects.
  void DeleteSelection();
  // A copy of each selected object but control points and soldier spawns, 5 units further along
  // x and z and as high above the ground as its source, without colour; object spawners go to the
  // Conquest spawners, the rest to the static objects. The copies become the selection; the level
  // is marked changed when anything was copied.
  void CloneSelection();
  // The object spawners show the other team's object (1 and 2 in turn), and pick as they show.
  void ToggleTeamPreview();
  // Around every modal dialog of the editor: modalDialogOpen set (the frame redraws the view),
  // and the keys and buttons of the view forgotten, so that the keys that opened the dialog,
  // released while it is up, do not act again once it is gone.
  void BeginModalDialog();
  void EndModalDialog();
  // All keys and buttons up, in the scene's arrays and the engine's devices.
  void ClearInput();

  // ---- Colour sources and Texture mode (SceneTexture.cpp) ----

  // The root of the colour-source tree, which the colour texture samples: made by level
  // initialisation with one child, the plain colour "(Default)", and destroyed with its tree when
  // the level is released. Null before and after.
  std::unique_ptr<ShadowLayer> colorSource;
  // The noise selector whose noise the noise generator's preview shows.
  std::unique_ptr<NoiseSelectorLayer> proofLayer;
  // The layer preview that proofQuad draws while a tool window is open: made by level
  // initialisation, showing the tree below the root (or the proof layer after the noise
  // generator's Proof); dropped and made again around a device reset, released with the level.
  LayerProof layerProof;
  // Where the layers that read the terrain find it: the heightmap and the colour tiles' width.
  TerrainLink LayerTerrain() const;
  // Makes the root with its "(Default)" child and the proof layer (logging "createnormalshawdow",
  // "createplaincolor", "prooflayer" and "colorsource"), and hands the root to the colour
  // texture.
  void BuildColorSources();
  // The update's branch of Texture mode, once per pass while the cursor is in the view: the
  // texture brush's opacity (Shift) and size (Ctrl, or the road tool) on the wheel, the status
  // line, and while the left button is held one paint at every new texel under the cursor.
  void UpdateTextureMode(const CursorPick& pick);
  // Switches the road tool on (the camera's pitch and mouse look saved, looking straight down in
  // mouse look, the root in road mode with no previous road point) or off (both restored, the
  // root out of road mode); the frame's road button follows. Switching to the state it is in
  // changes nothing, so a second switch-on keeps the pitch saved by the first.
  void SetRoadTool(bool on);
  // Recolours the whole colour texture from the root, the level's current sun copied into it
  // first, under a progress window. Does not mark the level changed (the command does).
  void FillColorTexture();
  // ---- Object mode (SceneObjectMode.cpp, ForestPlanter.cpp) ----

  // The update's branch of Object mode, once per pass while the cursor is in the view: with
  // nothing armed, picking and selecting, raising the selection (wheel, Page keys) and the
  // right-button drags that move, rotate or scale it; with something armed, placing it where the
  // terrain is clicked. Every change marks the level; the status line tells what is going on.
  void UpdateObjectMode(std::int32_t dt, const CursorPick& pick);
  // Whether anything is armed for placement.
  bool PlacementArmed() const;
  // Disarms every kind of placement; what was armed is destroyed.
  void DisarmPlacement();
  // Arms the static object `templateName`, disarming every other kind.
  void ArmStaticObject(const std::string& templateName);
  // Plants PlanterNumber trees around the world point (x, z): each farther than PlanterSpread
  // from the trees before it, sunk PlanterDepth into the ground, with a random heading and a
  // template drawn by the planter's weights. The new trees become the selection. A tree that
  // draws no template name is not planted; the search for places gives up after
  // kMaxPlanterCandidates candidates. Marks the level changed when a tree was planted.
  void PlantForest(float x, float z);
  static constexpr std::int64_t kMaxPlanterCandidates = 10'000'000;

  // The ground point of the move drag's previous pass, world x and z; (-1, -1) unset.
  math::Vec2 moveGroundPrevious{-1.0f, -1.0f};

  // ---- Height and Material modes (SceneHeightMaterial.cpp) ----

  // The update's branch of Height mode, once per pass while the cursor is in the view: brush
  // size and speed on the wheel, undo keys, and the height tool of the buttons at the picked
  // cell, `dt` milliseconds' worth; the terrain around each edit is rebuilt.
  void UpdateHeightMode(std::int32_t dt, const CursorPick& pick);
  // The same for Material mode: painting, the right-button eyedropper, size and material on
  // the wheel.
  void UpdateMaterialMode(const CursorPick& pick);

 protected:
  // ---- Frame drawing ----

  // Draws one line of the view's text overlay with the scene's font: `rect` is {left, top, right,
  // bottom} in back-buffer pixels, `color` 0xAARRGGBB. Every text of a frame goes through here.
  virtual void DrawOverlayText(const std::string& text, const gfx::Rect& rect,
                               gfx::TextFormat format, std::uint32_t color);
  // The objects' part of the frame: the material and the sun (light 0), the lit pass, the
  // selection's veil and the Conquest markers, lighting off again.
  void DrawObjectPasses(gfx::Device& device);
};
