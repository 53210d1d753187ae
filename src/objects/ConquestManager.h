#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "objects/ObjectInstance.h"
#include "platform/math/Vector.h"

class ObjectManager;

// A control point's template: the capture area the two teams fight over. Each placed control point
// has one of its own, under the instance's templateName.
struct ControlPointTemplate {
  std::string name;                  // map key
  std::string controlPointName;      // shown in the dialogs; case kept
  std::int32_t objectSpawnerId = 0;  // object spawners of this point carry it as their osId
  std::int32_t spawnGroupId = 0;     // soldier spawns of this point carry it as their group
  std::int32_t team = 0;             // 1 or 2; anything else neutral
  float radius = 0.0f;               // world units: the marker sphere's radius
  std::string geometry;
  std::string team1Geometry;
  std::string team2Geometry;
  bool canChangeTeam = true;
  std::int32_t timeToLoseControl = 0;
  std::int32_t timeToGetControl = 0;
  std::int32_t onlyTakeableByTeam = 0;  // 0 any team; 1 or 2 only that one
  bool isNew = false;                   // made in the editor
  std::vector<std::string> extraLines;  // lines of the block the editor does not read, verbatim
};

// An object spawner's template: the object template spawned for each team. Placed spawners share
// templates.
struct ObjectSpawnerTemplate {
  std::string name;           // map key
  std::string team1Template;  // object template names
  std::string team2Template;
  std::int32_t minSpawnDelay = 0;
  std::int32_t maxSpawnDelay = 0;
  std::int32_t spawnDelayAtStart = 0;
  std::int32_t timeToLive = 0;
  std::int32_t damageWhenLost = 0;
  std::int32_t distance = 0;
  bool teamOnVehicle = false;
  std::vector<std::string> extraLines;
};

// A soldier spawn's template; each placed soldier spawn has one of its own.
struct SoldierSpawnTemplate {
  std::string name;        // map key
  std::int32_t group = 0;  // the spawnGroupId of its control point; kNearestControlPointId until
                           // a new spawn is placed
  std::int32_t spawnId = 0;
  bool spawnAsParaTrooper = false;
  std::vector<std::string> extraLines;
};

// The level's Conquest setup: three template maps and the placed control points, object spawners
// and soldier spawns, which it owns. The maps compare names with case; a lookup of a missing name
// finds nothing and adds nothing. It attaches its three lists to an object manager, which picks,
// deletes and builds collision over them after the static objects, and drops a control point's
// template when its last control point is deleted. Main thread only.
class ConquestManager {
 public:
  // Attaches to `objects` (whose lists it then also visits) until destroyed.
  explicit ConquestManager(ObjectManager& objects);
  ~ConquestManager();
  ConquestManager(const ConquestManager&) = delete;
  ConquestManager& operator=(const ConquestManager&) = delete;

  // Destroys every template and instance. The selection must not refer to a Conquest instance
  // then; the ones it still holds are taken out of it first.
  void ClearConquest();

  // Lookups by name; null when the map has no entry.
  ControlPointTemplate* FindControlPointTemplate(const std::string& name) const;
  ObjectSpawnerTemplate* FindObjectSpawnerTemplate(const std::string& name) const;
  SoldierSpawnTemplate* FindSoldierSpawnTemplate(const std::string& name) const;

  // The spawnGroupId (or objectSpawnerId) of the control point nearest to `position`, in three
  // dimensions; -1 without control points. On equal distances the earlier in the list wins; a
  // control point whose template is missing still counts as the nearest, and then answers -1
  // unless an earlier one answered.
  std::int32_t NearestControlPointGroupId(math::Vec3 position) const;
  std::int32_t NearestControlPointSpawnerId(math::Vec3 position) const;

  ObjectManager& Objects() const { return objects_; }

  std::unordered_map<std::string, std::unique_ptr<ControlPointTemplate>> controlPointTemplates;
  InstanceList controlPoints;
  std::unordered_map<std::string, std::unique_ptr<ObjectSpawnerTemplate>> objectSpawnerTemplates;
  InstanceList objectSpawners;
  std::unordered_map<std::string, std::unique_ptr<SoldierSpawnTemplate>> soldierSpawnTemplates;
  InstanceList soldierSpawns;

 private:
  template <class Field>
  std::int32_t Nearest(math::Vec3 position, Field field) const;

  ObjectManager& objects_;
};

// Where the link lines of object spawners and soldier spawns end: for each id, the last control
// point in list order whose template exists and carries that id (its objectSpawnerId, or its
// spawnGroupId). Built once for a whole pass, so that each spawner finds its control point
// without a scan of them all.
class ControlPointLinks {
 public:
  enum class By { ObjectSpawnerId, SpawnGroupId };
  struct End {
    math::Vec3 position;  // the control point's
    float radius = 0.0f;  // its template's
  };

  void Build(const ConquestManager& conquest, By by);
  // The end for `id`; null when no control point carries it.
  const End* Find(std::int32_t id) const;

 private:
  std::unordered_map<std::int32_t, End> ends_;
};

// The process-wide Conquest data, attached to the process-wide object manager.
ConquestManager& GetConquestManager();
