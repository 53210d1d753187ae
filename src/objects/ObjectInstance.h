#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Vector.h"

class ObjectManager;
class ObjectTemplate;
ObjectManager& GetObjectManager();

// A team or OS id that is not set (and not written).
inline constexpr std::int32_t kUnsetId = static_cast<std::int32_t>(0xDEADBEEFu);
// A new object spawner or soldier spawn to be bound to the nearest control point when placed.
inline constexpr std::int32_t kNearestControlPointId = static_cast<std::int32_t>(0xDEAFCAFEu);

// The Conquest kind of a placed object; an object without one is a static object.
enum class ConquestKind : std::int32_t { ControlPoint = 1, ObjectSpawner = 2, SoldierSpawn = 3 };

// One object placed in a level: a static object, or a Conquest control point, object spawner or
// soldier spawn. Picking reads its collision triangles and their box, which UpdateCollision
// rebuilds after every change of template, position, rotation or scale.
class ObjectInstance {
 public:
  // Rebuilds collisionVertices and the box with `manager`'s collision builder; without one the
  // object has no triangles (and is never picked).
  void UpdateCollision(ObjectManager& manager = GetObjectManager());

  // Whether `box` holds no point (as a new instance's).
  bool HasEmptyBox() const { return boundsMin.x > boundsMax.x; }

  std::string templateName;  // lower-cased when read from a file
  math::Vec3 position;       // world, y up
  math::Vec3 rotation;       // radians: yaw, pitch, roll
  math::Vec3 scale{1.0f, 1.0f, 1.0f};
  std::uint32_t color = 0;  // 0xAARRGGBB; 0: none
  std::int32_t team = kUnsetId;
  std::int32_t osId = kUnsetId;
  std::vector<math::Vec3> collisionVertices;  // world space, three per triangle
  math::Vec3 boundsMin{FLT_MAX, FLT_MAX, FLT_MAX};
  math::Vec3 boundsMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  bool isControlPoint = false;
  bool isObjectSpawner = false;
  bool isSoldierSpawn = false;

  // The template drawing last found for templateName, with the object manager's stamp then (see
  // ObjectManager::TemplateOf).
  mutable const ObjectTemplate* seenTemplate = nullptr;
  mutable std::uint64_t seenTemplates = 0;
};

// An ordered list of placed objects that owns them.
using InstanceList = std::vector<std::unique_ptr<ObjectInstance>>;
