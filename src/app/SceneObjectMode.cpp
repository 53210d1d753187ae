// Object mode: selecting, raising, moving, rotating and scaling placed objects with the mouse, and
// placing what a command armed where the terrain is clicked.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "app/EditorScene.h"
#include "app/frame/CommandIds.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Ascii.h"
#include "platform/system/CRand.h"

namespace {

namespace key = input::key;

// Rotations are held in radians and turned into degrees just for the status line.
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kTwoPi = 6.2831855f;
// The smallest scale a drag leaves on an axis: at 0 an object has no size (nothing to see or to
// pick), below it is turned inside out.
constexpr float kMinDragScale = 0.01f;
// A control point's capture radius never shrinks below this.
constexpr float kMinControlPointRadius = 1.0f;
// Counted in bytes; SetStatus cuts longer texts.
constexpr std::size_t kMaxStatusText = 255;
constexpr char kDegree[] = "\xB0";  // the degree sign in the view font's code page

// printf's "%.Nf" in the C locale.
std::string Fixed(float value, int decimals) {
  // The longest finite float has 39 digits before the point; with a sign, the point and the one or
  // two decimals used here that is at most 43 characters, so the conversion fits.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
  return std::string(buffer, result.ptr);
}

// Joins texts into one (a chain of + on strings trips a false alarm of the compiler).
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// Gives, for example, "[1.00;2.50;-3.00]".
std::string Triple(math::Vec3 v) {
  return Join({"[", Fixed(v.x, 2), ";", Fixed(v.y, 2), ";", Fixed(v.z, 2), "]"});
}

void SetStatus(EditorScene& scene, std::string text) {
  if (text.size() > kMaxStatusText) text.resize(kMaxStatusText);
  scene.statusText = std::move(text);
}

// The selection holds plain pointers and owns nothing: the instance must be kept alive by one of
// the object lists while it is selected.
void SelectOnly(ObjectManager& objects, ObjectInstance* instance) {
  objects.selection.clear();
  objects.selection.push_back(instance);
}

// The component of a rotation that an axis turns: yaw (x) unless X (pitch, y) or Z (roll, z).
float& RotationComponent(math::Vec3& rotation, ObjectAxis axis) {
  if (axis == ObjectAxis::X) return rotation.y;
  if (axis == ObjectAxis::Z) return rotation.z;
  return rotation.x;
}

// The component of a scale that Ctrl-scaling changes: x for X, z for Z, y otherwise.
float& ScaleComponent(math::Vec3& scale, ObjectAxis axis) {
  if (axis == ObjectAxis::X) return scale.x;
  if (axis == ObjectAxis::Z) return scale.z;
  return scale.y;
}

void FloorScale(float& component) {
  if (!(component >= kMinDragScale)) component = kMinDragScale;
}

}  // namespace

bool EditorScene::PlacementArmed() const {
  return !pendingTemplate.empty() || pendingControlPoint || pendingSpawner || pendingSoldierSpawn ||
         pendingForest != 0;
}

// Has to reset everything PlacementArmed tests; a field left set would keep UpdateObjectMode in
// its placement branch, where selecting and dragging are off.
void EditorScene::DisarmPlacement() {
  pendingTemplate.clear();
  pendingControlPoint.reset();
  pendingSpawner.reset();
  pendingSoldierSpawn.reset();
  pendingForest = 0;
}

// Disarming first matters because a click looks at the pending control point, spawner, soldier
// spawn and forest before the template name, so an older one would be placed instead.
void EditorScene::ArmStaticObject(const std::string& templateName) {
  DisarmPlacement();
  pendingTemplate = templateName;
}

// Works on the key, button and motion state that ReadInput stored. While a placement is armed the
// method returns before the selection work, so a click then places and does not select. Otherwise
// keys and wheel act on the selection first, then a left click changes it, and a right-button drag
// applies to the result.
void EditorScene::UpdateObjectMode(std::int32_t dt, const CursorPick& pick) {
  // Render passes this cell to the brush drawing, so Object mode shows no footprint.
  cursorCellX = cursorCellZ = -1;
  if (objectManager == nullptr) return;
  ObjectManager& objects = *objectManager;

  // A press the view saw starts a click of the user's own: no stale flag may swallow it.
  if (ButtonPressed(0)) ignoreNextClick = 0;

  // The transform keys work whatever else is held or armed.
  const struct {
    std::uint8_t key;
    ObjectTransform transform;
    int command;
  } transformKeys[] = {{key::Z, ObjectTransform::Move, command::MoveObject},
                       {key::X, ObjectTransform::Rotate, command::RotateObject},
                       {key::C, ObjectTransform::Scale, command::ScaleObject}};
  // The loop does not stop at a match: with Z and X released in the same pass both commands are
  // sent and Rotate, the later entry, stays set. The mode is set before the command goes out.
  for (const auto& k : transformKeys) {
    if (!KeyReleased(k.key)) continue;
    objectTransform = k.transform;
    if (frame) frame->OnCommand(k.command);
  }

  // The terrain under the cursor in fractional cells, whole cells while snapping; false when the
  // ray misses it.
  auto pickGround = [&](float& fx, float& fz) {
    // -1 marks a miss, so it is set before the pick and tested after it.
    fx = fz = -1.0f;
    heightmap.PickCell(pick.rayOrigin, pick.rayDirection, &fx, &fz);
    if (fx == -1.0f || fz == -1.0f) return false;
    if (snapToGrid) {
      // The cast drops the fraction, so adding a half first rounds to the nearest cell: 12.3
      // becomes 12 and 12.6 becomes 13.
      fx = static_cast<float>(static_cast<int>(fx + 0.5f));
      fz = static_cast<float>(static_cast<int>(fz + 0.5f));
    }
    return true;
  };
  const int width = heightmap.Width();
  const float worldSize = static_cast<float>(levelConfig.worldSize);
  // The ground needs a size to place or move anything on it.
  const bool sized = width > 0 && worldSize > 0.0f;

  if (PlacementArmed()) {
    if (KeyReleased(key::Escape)) {
      DisarmPlacement();
      return;
    }
    if (pendingTemplate.empty() && !pendingForest) {
      SetStatus(*this, Join({"Adding ", pendingTemplate, " - Please select a location"}));
    } else {
      SetStatus(*this, Join({"Left Click to add '", pendingTemplate,
                             "'. Right Click to cancel. Shift for random direction."}));
    }
    if (ButtonReleased(0)) {
      // Swallows one release whose press the view did not see; a press it saw has already cleared
      // the flag above.
      if (ignoreNextClick) {
        ignoreNextClick = 0;
        return;
      }
      float fx, fz;
      // A click that misses the terrain changes nothing and leaves the placement armed for another
      // try.
      if (!sized || !pickGround(fx, fz)) return;
      dirty = 1;
      const float w = static_cast<float>(width);
      // Cells become world units, while the height is looked up in cells. With 256 cells over a
      // world of 1024, cell 64 lies at 256.
      const math::Vec3 point{fx * worldSize / w, heightmap.HeightAt(fx, fz), fz * worldSize / w};
      ConquestManager* conquest = objects.conquest;
      if (pendingControlPoint && conquest != nullptr) {
        // The name is copied first because the next line gives the pending template away.
        const std::string name = pendingControlPoint->name;
        conquest->controlPointTemplates[name] = std::move(pendingControlPoint);
        auto instance = std::make_unique<ObjectInstance>();
        instance->position = point;
        instance->isControlPoint = true;
        instance->templateName = name;
        instance->UpdateCollision(objects);
        // A template name left here would keep PlacementArmed true after the control point is
        // placed.
        pendingTemplate.clear();
        SelectOnly(objects, instance.get());
        conquest->controlPoints.push_back(std::move(instance));
      } else if (pendingSpawner && conquest != nullptr) {
        std::unique_ptr<ObjectInstance> spawner = std::move(pendingSpawner);
        spawner->position = point;
        spawner->rotation = {};
        spawner->isObjectSpawner = true;
        spawner->UpdateCollision(objects);
        SelectOnly(objects, spawner.get());
        // The placeholder id can be resolved just now, because the nearest control point depends
        // on the position set above.
        if (spawner->osId == kNearestControlPointId) {
          spawner->osId = conquest->NearestControlPointSpawnerId(spawner->position);
        }
        conquest->objectSpawners.push_back(std::move(spawner));
      } else if (pendingSoldierSpawn && conquest != nullptr) {
        SoldierSpawnTemplate& spawnTemplate = *pendingSoldierSpawn;
        // Lowered before it serves as the map key, so that the key and the instance's templateName
        // agree.
        spawnTemplate.name = sys::ToLowerAscii(spawnTemplate.name);
        const std::string name = spawnTemplate.name;
        conquest->soldierSpawnTemplates[name] = std::move(pendingSoldierSpawn);
        auto instance = std::make_unique<ObjectInstance>();
        instance->position = point;
        instance->isSoldierSpawn = true;
        instance->templateName = name;
        instance->UpdateCollision(objects);
        SelectOnly(objects, instance.get());
        // The map owns the template by now; the reference still reaches it, since the move handed
        // over the pointer and not the object.
        if (spawnTemplate.group == kNearestControlPointId) {
          spawnTemplate.group = conquest->NearestControlPointGroupId(instance->position);
        }
        conquest->soldierSpawns.push_back(std::move(instance));
      } else if (pendingForest) {
        PlantForest(point.x, point.z);
      } else if (!pendingTemplate.empty()) {
        auto instance = std::make_unique<ObjectInstance>();
        instance->position = point;
        if (ShiftHeld()) {
          // A random yaw within one turn: a Rand of 16384 gives half a turn, about 3.14 radians.
          instance->rotation.x = static_cast<float>(sys::Rand()) * (1.0f / 32768.0f) * kTwoPi;
        }
        instance->templateName = pendingTemplate;
        // A name without a template is not refused; the object is placed without the Commit.
        if (ObjectTemplate* found = objects.LookupByName(instance->templateName)) {
          found->Commit(objects);
        }
        instance->UpdateCollision(objects);
        SelectOnly(objects, instance.get());
        // pendingTemplate is kept, so further clicks place more copies until Escape or a right
        // click disarms.
        objects.staticObjects.push_back(std::move(instance));
      }
      return;
    }
    if (ButtonReleased(1)) DisarmPlacement();
    return;
  }

  // ---- Selection work ----
  std::vector<ObjectInstance*>& selection = objects.selection;
  if (selection.size() == 1) {
    // The command may change the selection, which is why its size is tested again before front()
    // is used.
    if (KeyReleased(key::Return) && frame) frame->OnCommand(command::ObjectProperties);
    // The dialog may have renamed the object.
    if (selection.size() == 1) {
      SetStatus(*this, Join({"Selected : ", selection.front()->templateName}));
    }
  } else if (selection.empty()) {
    SetStatus(*this, "No selection");
  } else {
    SetStatus(*this, "Selected multiple objects");
  }

  // Delete runs before Insert, so if both keys come up in one pass the clone works on what the
  // deletion left.
  if (KeyReleased(key::Delete)) DeleteSelection();
  if (KeyReleased(key::Insert)) CloneSelection();

  auto raise = [&](float dy) {
    if (selection.empty()) return;
    for (ObjectInstance* object : selection) {
      object->position.y += dy;
      object->UpdateCollision(objects);
    }
    dirty = 1;
  };
  if (mouseWheel != 0) {
    // A wheel reading of 120 raises the selection by about 0.17, or by 0.024 with Shift.
    raise(static_cast<float>(mouseWheel) * (ShiftHeld() ? 0.0002f : 0.0014285714f));
  }
  const bool pageUp = KeyHeld(key::PageUp);
  if (pageUp || KeyHeld(key::PageDown)) {
    // Scaled by dt so the speed does not depend on the frame rate: a dt of 16 gives 0.16, or about
    // 0.011 with Shift. Page Up wins when both keys are held.
    const float step = static_cast<float>(dt) * (ShiftHeld() ? 0.00066666666f : 0.01f);
    raise(pageUp ? step : -step);
  }

  // A plain click selects the hit object alone, or clears the selection on a miss. With Ctrl a hit
  // is added or taken out, and a miss changes nothing.
  if (ButtonReleased(0)) {
    ObjectInstance* hit = objects.PickObject(pick.rayOrigin, pick.rayDirection);
    const bool ctrl = CtrlHeld();
    if (hit != nullptr && !ctrl) {
      SelectOnly(objects, hit);
    } else if (hit != nullptr) {
      auto at = std::find(selection.begin(), selection.end(), hit);
      if (at != selection.end()) {
        selection.erase(at);
      } else {
        selection.push_back(hit);
      }
    } else if (!ctrl) {
      selection.clear();
    }
  }

  // The drag code below calls front() and back(), which need at least one object.
  if (selection.empty()) return;

  // ---- Right-button drags ----
  if (ButtonPressed(1)) {
    dragAmount = 0.0f;
    dragging = 1;
    const ObjectInstance& first = *selection.front();
    switch (objectTransform) {
      case ObjectTransform::Rotate:
        dragStart = first.rotation;
        break;
      case ObjectTransform::Scale:
        dragStart = first.scale;
        break;
      case ObjectTransform::Move:
        dragStart = first.position;
        // With no previous ground point, the first pass of a move just records where the cursor
        // is, so the objects do not jump to it.
        moveGroundPrevious = {-1.0f, -1.0f};
        break;
    }
  }
  if (ButtonReleased(1)) dragging = 0;
  // The held button is not enough: one pressed while a placement was armed or nothing was selected
  // has set no dragStart, and must not drag.
  if (!ButtonHeld(1) || !dragging) return;

  const bool shift = ShiftHeld();
  const ObjectInstance& last = *selection.back();
  switch (objectTransform) {
    case ObjectTransform::Rotate: {
      // One count of mouse motion turns by one degree, or a tenth with Shift, and motion to
      // positive x lowers the angle.
      const float delta =
          static_cast<float>(mouseDeltaX) * (shift ? -0.0017453294f : -0.017453292f);
      dragAmount += delta;
      for (ObjectInstance* object : selection) {
        // The angle is not wrapped here: 350 degrees turned by 20 reads 370.
        RotationComponent(object->rotation, objectAxis) += delta;
        if (delta != 0.0f) object->UpdateCollision(objects);
      }
      if (delta != 0.0f) dirty = 1;
      // RotationComponent needs a reference it could change, hence the local copies of the start
      // and current rotation.
      math::Vec3 start = dragStart;
      const std::string amount = Fixed(dragAmount * kRadiansToDegrees, 1);
      if (selection.size() == 1) {
        math::Vec3 now = selection.front()->rotation;
        SetStatus(*this, Join({Fixed(RotationComponent(start, objectAxis) * kRadiansToDegrees, 1),
                               kDegree, " + (", amount, kDegree, ") -> ",
                               Fixed(RotationComponent(now, objectAxis) * kRadiansToDegrees, 1),
                               kDegree}));
      } else {
        SetStatus(*this, Join({" + (", amount, kDegree, ")"}));
      }
      break;
    }
    case ObjectTransform::Scale: {
      // Fifty counts change the scale by 1.0, or by 0.25 with Shift.
      const float delta = static_cast<float>(mouseDeltaY) * (shift ? 0.005f : 0.02f);
      dragAmount += delta;
      const bool oneAxis = CtrlHeld();
      for (ObjectInstance* object : selection) {
        if (object->isControlPoint) {
          // A control point shows its capture radius: the drag changes that instead.
          ConquestManager* conquest = objects.conquest;
          ControlPointTemplate* t = conquest != nullptr
                                        ? conquest->FindControlPointTemplate(object->templateName)
                                        : nullptr;
          if (t != nullptr) {
            // Ten counts give a delta of 0.2 and so a radius change of 4. The radius belongs to
            // the template, so control points naming the same template share it.
            t->radius += delta * 20.0f;
            if (t->radius < kMinControlPointRadius) t->radius = kMinControlPointRadius;
          }
          continue;
        }
        // Skipped without motion, which saves a collision update for each object while the button
        // is just held.
        if (delta == 0.0f) continue;
        if (oneAxis) {
          float& component = ScaleComponent(object->scale, objectAxis);
          component += delta;
          FloorScale(component);
        } else {
          // The same amount is added to each axis, not multiplied, so proportions shift: a scale
          // of 1, 2, 4 dragged by 0.5 becomes 1.5, 2.5, 4.5.
          for (float* component : {&object->scale.x, &object->scale.y, &object->scale.z}) {
            *component += delta;
            FloorScale(*component);
          }
        }
        object->UpdateCollision(objects);
      }
      if (delta != 0.0f) dirty = 1;
      const math::Vec3 change = last.scale - dragStart;
      if (selection.size() == 1) {
        SetStatus(*this,
                  Join({Triple(dragStart), " + (", Triple(change), ") -> ", Triple(last.scale)}));
      } else {
        SetStatus(*this, Join({" + ", Triple(change)}));
      }
      break;
    }
    case ObjectTransform::Move: {
      float fx, fz;
      // When the ray misses, the previous ground point stays as it was, so the objects catch up in
      // one step once the cursor is over terrain again.
      if (!sized || !pickGround(fx, fz)) break;
      const float w = static_cast<float>(width);
      const float wx = fx * worldSize / w;
      const float wz = fz * worldSize / static_cast<float>(heightmap.Height());
      float dx = 0.0f;
      float dz = 0.0f;
      if (moveGroundPrevious.x != -1.0f && moveGroundPrevious.y != -1.0f) {
        dx = wx - moveGroundPrevious.x;
        dz = wz - moveGroundPrevious.y;
      }
      moveGroundPrevious = {wx, wz};
      if (dx != 0.0f || dz != 0.0f) {
        // Objects keep their height above the ground.
        const float k = w / worldSize;
        for (ObjectInstance* object : selection) {
          math::Vec3& p = object->position;
          // Measured before x and z change: an object at 12 over ground at 10 is 2 above, and
          // lands at 17 where the ground is 15.
          const float above = p.y - heightmap.HeightAt(p.x * k, p.z * k);
          p.x += dx;
          p.z += dz;
          p.y = heightmap.HeightAt(p.x * k, p.z * k) + above;
          object->UpdateCollision(objects);
        }
        dirty = 1;
      }
      const math::Vec3 change = last.position - dragStart;
      if (selection.size() == 1) {
        SetStatus(*this, Join({Triple(dragStart), " + (", Triple(change), ") -> ",
                               Triple(last.position)}));
      } else {
        SetStatus(*this, Join({" + ", Triple(change)}));
      }
      break;
    }
  }
}
