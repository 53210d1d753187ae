#include <cmath>

#include "app/EditorScene.h"
#include "app/frame/CommandIds.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "terrain/MapGrid.h"

namespace {

namespace key = input::key;

constexpr float kHalfPi = 1.5707964f;    // the float nearest pi/2, the pitch limit
constexpr float kFlightRate = 0.00065f;  // flight progress per millisecond: about 1.54 s a flight
constexpr float kMouseTurn = 0.0025f;    // radians per unit of mouse motion
constexpr std::uint32_t kSaveIntervalMs = 5000;
constexpr std::uint32_t kSavedNoticeMs = 4000;

// The view row of the 2D map's bottom edge, from which its z axis points up.
constexpr int kMapBottom = EditorScene::kMapTop + EditorScene::kMapSide;

float Seconds(std::uint32_t dt) { return static_cast<float>(dt) * 0.001f; }

// A movement key held with Ctrl or Alt belongs to a shortcut (Ctrl+Shift+S saves the level), so
// the camera stays where it is. Shift alone only slows the flight.
bool MovementKeysFree(const EditorScene& scene) { return !scene.CtrlHeld() && !scene.AltHeld(); }

// Keyboard flying: along the ground in the heading's direction, height and pitch unchanged.
void FlyWithKeys(EditorScene& scene, std::uint32_t dt) {
  if (!MovementKeysFree(scene)) return;
  const float speed = scene.KeyHeld(key::LeftShift) ? 25.0f : 75.0f;
  const float d = Seconds(dt) * speed;
  math::Vec3& p = scene.cameraPos;
  if (scene.KeyHeld(key::W) || scene.KeyHeld(key::Up)) {
    p.x += d * std::cos(scene.yaw);
    p.z += d * std::sin(scene.yaw);
  }
  if (scene.KeyHeld(key::S) || scene.KeyHeld(key::Down)) {
    p.x -= d * std::cos(scene.yaw);
    p.z -= d * std::sin(scene.yaw);
  }
  if (scene.KeyHeld(key::A) || scene.KeyHeld(key::Left)) {
    p.x += d * std::cos(scene.yaw + kHalfPi);
    p.z += d * std::sin(scene.yaw + kHalfPi);
  }
  if (scene.KeyHeld(key::D) || scene.KeyHeld(key::Right)) {
    p.x -= d * std::cos(scene.yaw + kHalfPi);
    p.z -= d * std::sin(scene.yaw + kHalfPi);
  }
}

// Mouse look: the mouse turns the camera (the road tool keeps its pitch), the keys fly along the
// view, sideways at half speed.
void FlyWithMouseLook(EditorScene& scene, std::uint32_t dt) {
  scene.yaw -= static_cast<float>(scene.mouseDeltaX) * kMouseTurn;
  if (!scene.roadTool) {
    scene.pitch -= static_cast<float>(scene.mouseDeltaY) * kMouseTurn;
    if (scene.pitch > kHalfPi) scene.pitch = kHalfPi;
    if (scene.pitch < -kHalfPi) scene.pitch = -kHalfPi;
  }
  if (!MovementKeysFree(scene)) return;
  const float speed = scene.KeyHeld(key::LeftShift) ? 10.0f : 50.0f;
  math::Vec3& p = scene.cameraPos;
  const float d = Seconds(dt) * speed;
  const float along = std::cos(scene.pitch);
  if (scene.KeyHeld(key::W) || scene.KeyHeld(key::Up)) {
    p.x += d * std::cos(scene.yaw) * along;
    p.z += d * std::sin(scene.yaw) * along;
    p.y += d * std::sin(scene.pitch);
  }
  if (scene.KeyHeld(key::S) || scene.KeyHeld(key::Down)) {
    p.x -= d * std::cos(scene.yaw) * along;
    p.z -= d * std::sin(scene.yaw) * along;
    p.y -= d * std::sin(scene.pitch);
  }
  const float side = static_cast<float>(dt) * speed * 0.0005f;
  if (scene.KeyHeld(key::A) || scene.KeyHeld(key::Left)) {
    p.x += side * std::cos(scene.yaw + kHalfPi);
    p.z += side * std::sin(scene.yaw + kHalfPi);
  }
  if (scene.KeyHeld(key::D) || scene.KeyHeld(key::Right)) {
    p.x -= side * std::cos(scene.yaw + kHalfPi);
    p.z -= side * std::sin(scene.yaw + kHalfPi);
  }
}

// The digit keys 1 .. 9, 0 address bookmarks 1 .. 9, 0. Ctrl stores the camera in every pass a
// digit is held; without Ctrl a released digit flies to its bookmark, when one is set.
void HandleBookmarks(EditorScene& scene) {
  const bool ctrl = scene.CtrlHeld();
  for (int i = 0; i < 10; ++i) {
    const std::uint8_t code = static_cast<std::uint8_t>(key::Digit1 + i);
    math::Vec3& bookmark = scene.bookmarks[static_cast<std::size_t>((i + 1) % 10)];
    if (ctrl) {
      if (scene.KeyHeld(code)) bookmark = scene.cameraPos;
    } else if (scene.KeyReleased(code) && bookmark.x != 0.0f) {
      scene.StartCameraMove(bookmark.x, bookmark.y, bookmark.z);
    }
  }
}

void AdvanceFlight(EditorScene& scene, std::uint32_t dt) {
  if (!scene.flightActive) return;
  scene.flightT += static_cast<float>(dt) * scene.flightRate;
  if (scene.flightT >= 1.0f) {
    scene.flightT = 1.0f;
    scene.flightActive = 0;
  }
  const float rest = 1.0f - scene.flightT;
  const float e = 1.0f - rest * rest * rest * rest;
  scene.cameraPos = scene.flightFrom * (1.0f - e) + scene.flightTo * e;
}

// Q: fly to the point under the cursor, 40 units above the ground there.
// (fx, fz) is the picked point in fractional cells, -1 each for none.
void FlyToCursor(EditorScene& scene, const EditorScene::CursorPick& pick, float fx, float fz) {
  const Heightmap& map = scene.heightmap;
  const int width = map.Width();
  const int height = map.Height();
  if (width <= 0) return;
  if (!pick.onMap) {
    if (fx == -1.0f || fz == -1.0f) return;
    const float world = map.WorldSize();
    // A pick on the far edge lies at column or row `width`, which wraps to the first one.
    const float y = map.GetHeightWrapped(static_cast<int>(fx), static_cast<int>(fz));
    scene.StartCameraMove(fx * world / static_cast<float>(width), y + 40.0f,
                          fz * world / static_cast<float>(height));
    return;
  }
  const int mx = scene.cursorX - EditorScene::kMapLeft;
  const int my = kMapBottom - scene.cursorY;
  const int worldSize = scene.levelConfig.worldSize;
  int x = (mx * worldSize) / EditorScene::kMapSide;
  int z = (my * worldSize) / EditorScene::kMapSide;
  const float y = map.GetHeightWrapped(pick.mapCellX, pick.mapCellZ) + 40.0f;
  if (scene.editMode == EditMode::Texture) {
    // The map shows the colour tiles there, which cover tilesX x tilesY blocks of 64 cells from
    // the tile offset on.
    const TerrainColorTexture& color = scene.colorTexture;
    const int blocksX = width / kMapBlock;
    const int blocksZ = height / kMapBlock;
    if (blocksX <= 0 || blocksZ <= 0) return;
    x = (x * color.TilesX()) / blocksX + color.TileOffsetX() * 256;
    z = (z * color.TilesY()) / blocksZ + color.TileOffsetY() * 256;
  }
  scene.StartCameraMove(static_cast<float>(x), y, static_cast<float>(z));
}

// The view, sky and projection transforms that close every update, given to the device.
void BuildTransforms(EditorScene& scene) {
  const math::Matrix rotation = math::RotationY(scene.yaw - kHalfPi) * math::RotationX(scene.pitch);
  scene.viewMatrix =
      math::Translation(-scene.cameraPos.x, -scene.cameraPos.y, -scene.cameraPos.z) * rotation;
  scene.skyViewMatrix = rotation;
  const int width = scene.devices ? scene.devices->width : 0;
  const int height = scene.devices ? scene.devices->height : 0;
  const float aspect =
      width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  scene.projectionMatrix = math::PerspectiveFovLH(scene.fieldOfView, aspect, 0.1f, 500000.0f);
  scene.worldMatrix = math::Identity();
  if (scene.devices && scene.devices->device) {
    scene.devices->device->SetTransform(gfx::TransformType::View, scene.viewMatrix);
    scene.devices->device->SetTransform(gfx::TransformType::Projection, scene.projectionMatrix);
  }
  // The sun stands 10 units from the camera along the level's sun direction.
  const math::Vec3 sun = math::Normalize(math::Vec3{scene.levelConfig.sunDirection[0],
                                                    scene.levelConfig.sunDirection[1],
                                                    scene.levelConfig.sunDirection[2]}) *
                         10.0f;
  scene.sky.sunVertex = {sun.x, sun.y, sun.z, 10.0f};
  // The terrain draws the patches around the camera's cell.
  scene.terrainRenderer.cameraX = static_cast<int>(scene.cameraPos.x);
  scene.terrainRenderer.cameraZ = static_cast<int>(scene.cameraPos.z);
}

}  // namespace

void EditorScene::StartCameraMove(float x, float y, float z) {
  flightFrom = cameraPos;
  flightTo = {x, y, z};
  flightActive = 1;
  flightRate = kFlightRate;
  flightT = 0.0f;
}

bool EditorScene::SaveGuardOpen(std::uint32_t now) const {
  return lastSaveTime == 0 || sys::ElapsedMs(now, lastSaveTime) > kSaveIntervalMs;
}

bool EditorScene::SavedNoticeShown(std::uint32_t now) const {
  return lastSaveTime != 0 && sys::ElapsedMs(now, lastSaveTime) < kSavedNoticeMs;
}

EditorScene::CursorPick EditorScene::CursorRay(int x, int y) const {
  int viewWidth = devices ? devices->width : 0;
  int viewHeight = devices ? devices->height : 0;
  if (devices && devices->device) {
    const gfx::Viewport& viewport = devices->device->GetViewport();
    viewWidth = viewport.width;
    viewHeight = viewport.height;
  }
  CursorPick pick;
  if (viewWidth <= 0 || viewHeight <= 0) return pick;
  const math::Matrix& p = projectionMatrix;
  const math::Vec3 v{
      (2.0f * static_cast<float>(x) / static_cast<float>(viewWidth) - 1.0f) / p(0, 0),
      -(2.0f * static_cast<float>(y) / static_cast<float>(viewHeight) - 1.0f) / p(1, 1), 1.0f};
  const math::Matrix m = math::Inverse(viewMatrix).value_or(math::Identity());
  pick.rayDirection = {v.x * m(0, 0) + v.y * m(1, 0) + m(2, 0),
                       v.x * m(0, 1) + v.y * m(1, 1) + m(2, 1),
                       v.x * m(0, 2) + v.y * m(1, 2) + m(2, 2)};
  pick.rayOrigin = {m(3, 0), m(3, 1), m(3, 2)};
  return pick;
}

int EditorScene::Update(std::uint32_t elapsedMs) {
  const std::uint32_t dt = elapsedMs;
  terrainRenderer.editMode = static_cast<int>(editMode);

  // Space: mouse look on or off (the road tool keeps it on).
  if (KeyReleased(key::Space) && !roadTool) mouseLook = !mouseLook;

  // Escape: out of the road tool first, then out of mouse look, else the map goes.
  if (KeyReleased(key::Escape)) {
    if (roadTool) SetRoadTool(false);
    if (mouseLook) {
      mouseLook = 0;
    } else if (showMap) {
      showMap = 0;
    }
  }

  CursorPick pick;
  if (mouseLook && !toolWindowOpen) {
    FlyWithMouseLook(*this, dt);
    pick.rayOrigin = cameraPos;
    pick.rayDirection = {std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                         std::sin(yaw) * std::cos(pitch)};
  } else {
    FlyWithKeys(*this, dt);
    pick = CursorRay(cursorX, cursorY);
  }

  HandleBookmarks(*this);

  // L: the sun shines along the pick ray.
  if (KeyHeld(key::L)) {
    levelConfig.sunDirection = {pick.rayDirection.x, pick.rayDirection.y, pick.rayDirection.z};
    dirty = 1;
  }

  // R: the road tool on or off.
  if (KeyReleased(key::R)) SetRoadTool(!roadTool);

  // Ctrl+S saves the part of the mode (the minimap while its preview shows), Ctrl+Shift+S the
  // whole level; at most once in five seconds, so a held key saves once.
  if (KeyHeld(key::S) && CtrlHeld() && SaveGuardOpen(sys::GetClock().NowMs())) {
    if (ShiftHeld()) {
      SaveAll(false);
    } else {
      SaveLevelPart(minimapPreview ? static_cast<int>(LevelPart::Minimap)
                                   : static_cast<int>(editMode));
    }
  }

  // The frame's commands. Opening or making a level frees this scene: nothing of it may be
  // touched once the engine holds another.
  if (frame) {
    if (editMode == EditMode::Texture && KeyReleased(key::E)) {
      cursorX = cursorY = -1;
      frame->OnCommand(command::ChangeColorSource);
    }
    const Engine* engine = GetEngine();
    const std::uint64_t changes = engine ? engine->SceneChanges() : 0;
    const bool ctrl = CtrlHeld();
    if (ctrl && KeyHeld(key::O)) {
      frame->OnCommand(command::FileOpen);
      if (engine && engine->SceneChanges() != changes) return 0;
    }
    if (ctrl && KeyHeld(key::N)) {
      frame->OnCommand(command::FileNew);
      if (engine && engine->SceneChanges() != changes) return 0;
    }
    if (KeyReleased(key::Tab)) frame->OnCommand(command::ShowMap);
    if (KeyReleased(key::G)) frame->OnCommand(command::ShowGrid);
    if (KeyReleased(key::T)) frame->OnCommand(command::ShowDetails);
    if (KeyReleased(key::M)) frame->OnCommand(command::MinimapPreview);
    if (KeyReleased(key::O)) frame->OnCommand(command::ShowObjects);
  }
  if (KeyReleased(key::F)) fogEnabled = !fogEnabled;
  const struct {
    std::uint8_t key;
    EditMode mode;
  } modeKeys[] = {{key::F1, EditMode::Height},
                  {key::F2, EditMode::Texture},
                  {key::F3, EditMode::Material},
                  {key::F4, EditMode::Object}};
  for (const auto& modeKey : modeKeys) {
    if (!KeyReleased(modeKey.key)) continue;
    SetMode(modeKey.mode);
    if (frame) frame->SetMode(static_cast<int>(modeKey.mode));
  }

  AdvanceFlight(*this, dt);

  // Picking and editing need the cursor in the view; without it the cell and the status line
  // keep what they had.
  if (cursorX != -1 && cursorY != -1) {
    float fx = -1.0f;
    float fz = -1.0f;
    heightmap.PickCell(pick.rayOrigin, pick.rayDirection, &fx, &fz);
    cursorCellX = fx < 0.0f ? -1 : static_cast<int>(fx + 0.5f);
    cursorCellZ = fz < 0.0f ? -1 : static_cast<int>(fz + 0.5f);

    if (showMap && !mouseLook) {
      const int mx = cursorX - kMapLeft;
      const int my = kMapBottom - cursorY;
      if (mx >= 0 && mx < kMapSide && my >= 0 && my < kMapSide) {
        constexpr float kPerPixel = 1.0f / static_cast<float>(kMapSide);
        cursorCellX = static_cast<int>(static_cast<float>(heightmap.Width()) *
                                       static_cast<float>(mx) * kPerPixel);
        cursorCellZ = static_cast<int>(static_cast<float>(heightmap.Height()) *
                                       static_cast<float>(my) * kPerPixel);
        fx = static_cast<float>(cursorCellX);
        fz = static_cast<float>(cursorCellZ);
        pick.onMap = true;
        pick.mapCellX = cursorCellX;
        pick.mapCellZ = cursorCellZ;
      }
    }

    // K: the water rises or sinks to the ground under the cursor.
    if (KeyHeld(key::K)) {
      GetLog().Line("fkx=", fx);
      GetLog().Line("fky=", fz);
      if (fx >= 0.0f && fz >= 0.0f) {
        const float level = heightmap.HeightAt(fx, fz);
        levelConfig.waterLevel = level;
        water.level = level;
        water.Build();
        // The in-game map shows the water the level configuration saves.
        minimap.waterLevel = level;
        dirty = 1;
      }
    }

    // The edit mode's own work.
    if (editMode == EditMode::Height) {
      UpdateHeightMode(static_cast<std::int32_t>(dt), pick);
    } else if (editMode == EditMode::Material) {
      UpdateMaterialMode(pick);
    } else if (editMode == EditMode::Texture) {
      UpdateTextureMode(pick);
    } else if (editMode == EditMode::Object) {
      UpdateObjectMode(static_cast<std::int32_t>(dt), pick);
    }

    if (KeyReleased(key::Q)) FlyToCursor(*this, pick, fx, fz);
  }

  BuildTransforms(*this);
  fpsTime += static_cast<std::int32_t>(dt);
  return 0;
}
