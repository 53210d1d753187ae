#include "objects/ConquestManager.h"

#include <algorithm>

#include "objects/ObjectManager.h"

ConquestManager::ConquestManager(ObjectManager& objects) : objects_(objects) {
  objects_.conquest = this;
  objects_.conquestLists = {&controlPoints, &objectSpawners, &soldierSpawns};
  objects_.controlPointTemplateReleased = [this](const std::string& name) {
    controlPointTemplates.erase(name);
  };
}

ConquestManager::~ConquestManager() {
  if (objects_.conquest != this) return;
  ClearConquest();
  objects_.conquest = nullptr;
  objects_.conquestLists = {};
  objects_.controlPointTemplateReleased = nullptr;
}

void ConquestManager::ClearConquest() {
  // The selection refers to objects without owning them: none of these may stay in it.
  for (const InstanceList* list : {&controlPoints, &objectSpawners, &soldierSpawns}) {
    for (const auto& instance : *list) std::erase(objects_.selection, instance.get());
  }
  controlPointTemplates.clear();
  controlPoints.clear();
  objectSpawnerTemplates.clear();
  objectSpawners.clear();
  soldierSpawnTemplates.clear();
  soldierSpawns.clear();
  for (auto& lines : foreignBlocks) lines.clear();
  for (auto& file : unread_) file.reset();
}

namespace {

template <class Map>
auto Find(const Map& map, const std::string& name) {
  auto found = map.find(name);
  return found != map.end() ? found->second.get() : nullptr;
}

}  // namespace

ControlPointTemplate* ConquestManager::FindControlPointTemplate(const std::string& name) const {
  return Find(controlPointTemplates, name);
}

ObjectSpawnerTemplate* ConquestManager::FindObjectSpawnerTemplate(const std::string& name) const {
  return Find(objectSpawnerTemplates, name);
}

SoldierSpawnTemplate* ConquestManager::FindSoldierSpawnTemplate(const std::string& name) const {
  return Find(soldierSpawnTemplates, name);
}

void ControlPointLinks::Build(const ConquestManager& conquest, By by) {
  ends_.clear();
  for (const auto& point : conquest.controlPoints) {
    if (!point) continue;
    const ControlPointTemplate* t = conquest.FindControlPointTemplate(point->templateName);
    if (t == nullptr) continue;
    const std::int32_t id = by == By::ObjectSpawnerId ? t->objectSpawnerId : t->spawnGroupId;
    ends_[id] = End{point->position, t->radius};
  }
}

const ControlPointLinks::End* ControlPointLinks::Find(std::int32_t id) const {
  auto found = ends_.find(id);
  return found != ends_.end() ? &found->second : nullptr;
}

ConquestManager& GetConquestManager() {
  static ConquestManager manager(GetObjectManager());
  return manager;
}
