// The update's branches of Height and Material modes: the mouse as terrain brushes.

#include <algorithm>
#include <string>

#include "app/EditorScene.h"
#include "platform/input/KeyCodes.h"

namespace {

// The status line holds at most this many characters.
constexpr std::size_t kStatusLength = 255;

constexpr int kLeft = 0;
constexpr int kRight = 1;

void SetStatus(EditorScene& scene, std::string text) {
  if (text.size() > kStatusLength) text.resize(kStatusLength);
  scene.statusText = std::move(text);
}

// Ctrl+Z undoes, Ctrl+Shift+Z redoes, on the release of Z.
void UndoKeys(EditorScene& scene) {
  if (!scene.KeyReleased(input::key::Z) || !scene.CtrlHeld()) return;
  if (scene.ShiftHeld()) {
    scene.Redo();
  } else {
    scene.Undo();
  }
}

// The heightmap sample nearest to the cursor: the 2D map's cell, or where the pick ray meets
// the terrain. False when the ray misses.
bool HeightCell(const EditorScene& scene, const EditorScene::CursorPick& pick, int& x, int& z) {
  if (scene.heightmap.Width() <= 0) return false;
  if (pick.onMap) {
    x = pick.mapCellX;
    z = pick.mapCellZ;
    return true;
  }
  float fx = -1.0f;
  float fz = -1.0f;
  if (!scene.heightmap.PickCell(pick.rayOrigin, pick.rayDirection, &fx, &fz)) return false;
  x = static_cast<int>(fx + 0.5f);
  z = static_cast<int>(fz + 0.5f);
  return true;
}

void RaiseLower(Heightmap& map, int shape, int x, int z, int r, int amount) {
  switch (static_cast<BrushShape>(shape)) {
    case BrushShape::Dot:
      return map.RaiseLowerPoint(x, z, amount);
    case BrushShape::Cone:
      return map.RaiseLowerCone(x, z, r, amount);
    case BrushShape::Bell:
      return map.RaiseLowerBell(x, z, r, amount);
    case BrushShape::Circle:
      return map.RaiseLowerCircle(x, z, r, amount);
    case BrushShape::Square:
      return map.RaiseLowerSquare(x, z, r, amount);
  }
}

void SetHeight(Heightmap& map, int shape, int x, int z, int r, int step, int target) {
  switch (static_cast<BrushShape>(shape)) {
    case BrushShape::Dot:
      return map.SetHeightPoint(x, z, step, target);
    case BrushShape::Cone:
      return map.SetHeightCone(x, z, r, step, target);
    case BrushShape::Bell:
      return map.SetHeightBell(x, z, r, step, target);
    case BrushShape::Circle:
      return map.SetHeightCircle(x, z, r, step, target);
    case BrushShape::Square:
      return map.SetHeightSquare(x, z, r, step, target);
  }
}

// Levelling has no Dot form: a Dot brush levels nothing.
void Level(Heightmap& map, int shape, int x, int z, int r, int step) {
  switch (static_cast<BrushShape>(shape)) {
    case BrushShape::Dot:
      return;
    case BrushShape::Cone:
      return map.LevelCone(x, z, r, step);
    case BrushShape::Bell:
      return map.LevelBell(x, z, r, step);
    case BrushShape::Circle:
      return map.LevelCircle(x, z, r, step);
    case BrushShape::Square:
      return map.LevelSquare(x, z, r, step);
  }
}

void Smooth(Heightmap& map, int shape, int x, int z, int r, int step) {
  switch (static_cast<BrushShape>(shape)) {
    case BrushShape::Dot:
      return map.SmoothPoint(x, z, step);
    case BrushShape::Cone:
      return map.SmoothCone(x, z, r, step);
    case BrushShape::Bell:
      return map.SmoothBell(x, z, r, step);
    case BrushShape::Circle:
      return map.SmoothCircle(x, z, r, step);
    case BrushShape::Square:
      return map.SmoothSquare(x, z, r, step);
  }
}

// Refills the terrain patches that hold the samples from (x0, z0) to (x1, z1).
void Rebuild(EditorScene& scene, int x0, int z0, int x1, int z1) {
  const SampleRect rect{x0, z0, x1, z1};
  scene.terrainRenderer.RebuildPatches(&rect);
}

void VertexDrag(EditorScene& scene, const EditorScene::CursorPick& pick) {
  Heightmap& map = scene.heightmap;
  if (scene.ButtonPressed(kLeft)) {
    map.PushUndo();
    int x = 0;
    int z = 0;
    if (HeightCell(scene, pick, x, z)) {
      Brush brush;
      brush.size = 2 * scene.heightSize;
      brush.shape = scene.heightShape;
      brush.strength = 1.0f;
      // A Dot drag moves exactly the one cell: a square kernel of side 2 has one weight.
      if (brush.shape == static_cast<int>(BrushShape::Dot)) {
        brush.shape = static_cast<int>(BrushShape::Square);
        brush.size = 2;
      }
      brush.BuildKernel();
      map.BeginVertexDrag(brush, x, z);
      scene.cursorCellX = map.DragCenterX();
      scene.cursorCellZ = map.DragCenterZ();
    }
  }
  if (scene.ButtonHeld(kLeft) && map.Dragging()) {
    scene.cursorCellX = map.DragCenterX();
    scene.cursorCellZ = map.DragCenterZ();
    if (scene.mouseDeltaY != 0) {
      map.DragVertices(-100 * scene.mouseDeltaY);
      scene.dirty = 1;
      const int cx = map.DragCenterX();
      const int cz = map.DragCenterZ();
      const int half = map.DragBrush().size / 2;
      Rebuild(scene, cx - half, cz - half, cx + half, cz + half);
    }
  }
}

}  // namespace

void EditorScene::UpdateHeightMode(std::int32_t dt, const CursorPick& pick) {
  footprintSize = heightSize;
  footprintShape = heightShape;
  SetStatus(*this, "Size: " + std::to_string(static_cast<std::uint32_t>(heightSize)) +
                       "   Speed: " + std::to_string(static_cast<std::uint32_t>(heightSpeed)) +
                       " unit/sec");
  UndoKeys(*this);
  if (ShiftHeld()) heightSpeed = std::clamp(heightSpeed + mouseWheel / 30, 4, 256);
  if (CtrlHeld()) heightSize = std::clamp(heightSize + mouseWheel / 120, 1, 256);

  // A vertex drag ends with the left button, wherever the button went up (a release outside the
  // view, where this branch does not run, ends it on the next pass here), and whatever the tool
  // is now: a drag left over from before a tool change ends too.
  if (!ButtonHeld(kLeft)) heightmap.EndVertexDrag();
  if (heightTool == HeightTool::VertexDrag) {
    VertexDrag(*this, pick);
    return;
  }

  const bool leftPressed = ButtonPressed(kLeft);
  const bool rightPressed = ButtonPressed(kRight);
  if (leftPressed || rightPressed) heightmap.PushUndo();
  const bool left = ButtonHeld(kLeft);
  const bool right = ButtonHeld(kRight);
  if (!left && !right) return;

  int x = 0;
  int z = 0;
  if (!HeightCell(*this, pick, x, z)) return;
  int amount = static_cast<int>(static_cast<float>(heightSpeed >> 2) * static_cast<float>(dt));
  const bool rightOnly = right && !left;

  switch (heightTool) {
    case HeightTool::RaiseLower:
      if (rightOnly) amount = -amount;
      dirty = 1;
      RaiseLower(heightmap, heightShape, x, z, heightSize, amount);
      break;
    case HeightTool::Level:
      dirty = 1;
      if (rightOnly) {
        // The right button flattens to the height where it went down; the sample wraps as
        // the set tool's does.
        if (rightPressed) targetHeight = heightmap.Sample(x, z);
        SetHeight(heightmap, heightShape, x, z, heightSize, amount, targetHeight);
      } else {
        Level(heightmap, heightShape, x, z, heightSize, amount);
      }
      break;
    case HeightTool::Set:
      if (rightOnly) {
        // The right button only picks the target.
        targetHeight = heightmap.Sample(x, z);
        return;
      }
      dirty = 1;
      SetHeight(heightmap, heightShape, x, z, heightSize, amount, targetHeight);
      break;
    case HeightTool::Smooth:
      heightmap.SetSmoothingRadius(rightOnly ? 4.0f : 2.0f);
      dirty = 1;
      Smooth(heightmap, heightShape, x, z, heightSize, amount);
      break;
    default:
      return;
  }
  Rebuild(*this, x - heightSize, z - heightSize, x + heightSize, z + heightSize);
}

void EditorScene::UpdateMaterialMode(const CursorPick& pick) {
  footprintSize = materialSize;
  footprintShape = static_cast<std::int32_t>(materialShape);
  SetStatus(*this, "Size: " + std::to_string(static_cast<std::uint32_t>(materialSize)) +
                       "   Material: " + std::string(MaterialName(material)));
  if (CtrlHeld()) materialSize = std::clamp(materialSize + mouseWheel / 120, 1, 512);
  if (ShiftHeld()) {
    material += mouseWheel / 120;
    if (material < 0) material = kMaterialCount - 1;
    if (material > kMaterialCount - 1) material = 0;
  }
  UndoKeys(*this);

  const bool left = ButtonHeld(kLeft);
  const bool right = ButtonHeld(kRight);
  if (!left && !right) return;
  if (materialMap.Width() <= 0 || heightmap.Width() <= 0) return;

  // The material cell drawn at the picked vertex: the material map may be finer or coarser than
  // the heightmap. The 2D map gives heightmap cells, taken as they are.
  int x = 0;
  int z = 0;
  if (pick.onMap) {
    x = pick.mapCellX;
    z = pick.mapCellZ;
  } else {
    float fx = -1.0f;
    float fz = -1.0f;
    if (!heightmap.PickCell(pick.rayOrigin, pick.rayDirection, &fx, &fz)) return;
    const float k = static_cast<float>(materialMap.Width()) / static_cast<float>(heightmap.Width());
    x = static_cast<int>(fx * k + 0.5f) - 1;
    z = static_cast<int>(fz * k + 0.5f) - 1;
  }
  if (x <= 0 || z <= 0) return;

  if (right && !left) {
    // The eyedropper; the byte reads as signed, so a painted value above 127 comes back as the
    // same byte.
    material = static_cast<std::int8_t>(materialMap.Cell(x, z));
    return;
  }

  if (ButtonPressed(kLeft)) materialMap.PushUndo();
  dirty = 1;
  switch (materialShape) {
    case MaterialBrushShape::Dot:
      materialMap.PaintPoint(x, z, material);
      break;
    case MaterialBrushShape::Circle:
      materialMap.PaintCircle(x, z, materialSize, material);
      break;
    case MaterialBrushShape::Square:
      materialMap.PaintSquare(x, z, materialSize, material);
      break;
  }
  Rebuild(*this, x - materialSize, z - materialSize, x + materialSize, z + materialSize);
}
