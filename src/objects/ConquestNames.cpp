#include "objects/ConquestNames.h"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "objects/ConquestManager.h"
#include "platform/system/Ascii.h"

namespace {

// The first of base, base1, base2, ... whose lower-cased form `taken` lacks. The set is built
// once per call, so each candidate costs one lookup however many names share the base.
std::string FirstFree(std::string base, const std::unordered_set<std::string>& taken) {
  const std::string lowered = sys::ToLowerAscii(base);
  if (!taken.contains(lowered)) return base;
  std::string candidate;
  for (std::uint64_t counter = 1;; ++counter) {
    const std::string suffix = std::to_string(counter);
    candidate = lowered + suffix;
    if (!taken.contains(candidate)) return base + suffix;
  }
}

template <class Map, class Key>
std::unordered_set<std::string> LoweredKeys(const Map& map, Key key) {
  std::unordered_set<std::string> names;
  names.reserve(map.size());
  for (const auto& [name, t] : map) {
    if (t) names.insert(sys::ToLowerAscii(key(name, *t)));
  }
  return names;
}

auto ByName = [](const std::string& name, const auto&) -> const std::string& { return name; };

// One past the largest id; where that passes the 32-bit range, the smallest positive id unused.
std::int32_t NextId(const std::vector<std::int32_t>& ids) {
  std::int32_t largest = 0;
  for (std::int32_t id : ids) largest = std::max(largest, id);
  if (largest < std::numeric_limits<std::int32_t>::max()) return largest + 1;
  // At most ids.size() positive ids are taken, so one of 1 .. size+1 is free.
  std::vector<bool> used(ids.size() + 2, false);
  for (std::int32_t id : ids) {
    if (id > 0 && static_cast<std::size_t>(id) < used.size()) used[id] = true;
  }
  for (std::size_t id = 1; id < used.size(); ++id) {
    if (!used[id]) return static_cast<std::int32_t>(id);
  }
  return 1;  // not reached
}

}  // namespace

std::string PrepareControlPointTemplateName(std::string_view base) {
  std::string prepared;
  prepared.reserve(base.size());
  for (char c : base) {
    if (c == '"') continue;
    prepared += (c == ' ' || c == '\t') ? '_' : c;
  }
  return prepared;
}

std::string MakeUniqueControlPointName(const ConquestManager& conquest, std::string_view base) {
  return FirstFree(
      std::string(base),
      LoweredKeys(conquest.controlPointTemplates,
                  [](const std::string&, const ControlPointTemplate& t) -> const std::string& {
                    return t.controlPointName;
                  }));
}

std::string MakeUniqueControlPointTemplateName(const ConquestManager& conquest,
                                               std::string_view base) {
  return FirstFree(PrepareControlPointTemplateName(base),
                   LoweredKeys(conquest.controlPointTemplates, ByName));
}

std::string MakeUniqueObjectSpawnerTemplateName(const ConquestManager& conquest,
                                                std::string_view base) {
  return FirstFree(std::string(base), LoweredKeys(conquest.objectSpawnerTemplates, ByName));
}

std::string MakeUniqueSoldierSpawnTemplateName(const ConquestManager& conquest,
                                               std::string_view base) {
  return FirstFree(std::string(base), LoweredKeys(conquest.soldierSpawnTemplates, ByName));
}

std::int32_t NextControlPointId(const ConquestManager& conquest) {
  std::vector<std::int32_t> ids;
  for (const auto& point : conquest.controlPoints) {
    if (!point) continue;
    if (const ControlPointTemplate* t = conquest.FindControlPointTemplate(point->templateName)) {
      ids.push_back(t->objectSpawnerId);
      ids.push_back(t->spawnGroupId);
    }
  }
  return NextId(ids);
}

std::int32_t NextSoldierSpawnId(const ConquestManager& conquest) {
  std::vector<std::int32_t> ids;
  for (const auto& spawn : conquest.soldierSpawns) {
    if (!spawn) continue;
    if (const SoldierSpawnTemplate* t = conquest.FindSoldierSpawnTemplate(spawn->templateName)) {
      ids.push_back(t->spawnId);
    }
  }
  return NextId(ids);
}

template <class Field>
std::int32_t ConquestManager::Nearest(math::Vec3 position, Field field) const {
  // The nearest of all control points by the float distance, the earlier on a tie. The square
  // root never falls as its argument grows, so a point farther by its square than the best so far
  // cannot come nearer by the root: the root is taken only for the few that can.
  auto scan = [&](bool needTemplate, const ControlPointTemplate** found) {
    float best = 3.4028235e38f;
    float bestSquared = std::numeric_limits<float>::infinity();
    const ObjectInstance* nearest = nullptr;
    for (const auto& point : controlPoints) {
      if (!point) continue;
      const math::Vec3 d = point->position - position;
      const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
      if (squared > bestSquared) continue;
      const float distance = std::sqrt(squared);
      if (!(distance < best)) continue;  // on a tie the earlier one stays
      if (needTemplate) {
        const ControlPointTemplate* t = FindControlPointTemplate(point->templateName);
        if (t == nullptr) continue;
        *found = t;
      }
      best = distance;
      bestSquared = squared;
      nearest = point.get();
    }
    return nearest;
  };
  // A control point without its template has no ids to give: it neither answers nor hides a
  // farther one that can. When the nearest of all has its template it is also the nearest of
  // those that have one, so the templates are looked up only when it does not.
  const ControlPointTemplate* t = nullptr;
  const ObjectInstance* nearest = scan(false, &t);
  if (nearest == nullptr) return -1;
  t = FindControlPointTemplate(nearest->templateName);
  if (t == nullptr) {
    if (scan(true, &t) == nullptr) return -1;
  }
  return t->*field;
}

std::int32_t ConquestManager::NearestControlPointGroupId(math::Vec3 position) const {
  return Nearest(position, &ControlPointTemplate::spawnGroupId);
}

std::int32_t ConquestManager::NearestControlPointSpawnerId(math::Vec3 position) const {
  return Nearest(position, &ControlPointTemplate::objectSpawnerId);
}
