#include "app/ConquestForms.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/EditorScene.h"
#include "objects/ConquestManager.h"
#include "objects/ConquestNames.h"
#include "objects/ObjectManager.h"
#include "objects/ObjectTemplate.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Stores `text` read as an integer into `field` when `store`.
void StoreInteger(bool store, const std::string& text, std::int32_t& field) {
  if (store) field = ReadDialogInteger(text);
}

// Whether the caseless `name` is the key of a template of `map` other than `ownKey`.
template <class Map>
bool UsedByAnother(const Map& map, const std::string& name, const std::string* ownKey) {
  for (const auto& [key, t] : map) {
    if (ownKey != nullptr && key == *ownKey) continue;
    if (sys::EqualsNoCase(key, name)) return true;
  }
  return false;
}

// A typed template name prepared as the control point template names are, or the reason it is
// refused: empty, a line break, or the key of another template of `map` (case ignored).
template <class Map>
sys::Result<std::string> PreparedFreeName(const std::string& typed, const Map& map,
                                          const std::string* ownKey, const char* kind) {
  if (HasLineBreak(typed)) return sys::Fail("A template name cannot hold a line break.");
  std::string name = PrepareControlPointTemplateName(typed);
  if (name.empty()) return sys::Fail("The template name is empty.");
  if (UsedByAnother(map, name, ownKey)) {
    return sys::Fail(std::string("Another ") + kind + " template is named \"" + name +
                     "\" already.");
  }
  return name;
}

// Moves the template under `oldKey` to `newKey` (to the end of the map's order); false, with
// nothing moved, when another template holds `newKey`.
template <class Map>
bool RenameTemplate(Map& map, const std::string& oldKey, const std::string& newKey) {
  if (oldKey == newKey) return true;
  if (map.contains(newKey)) return false;
  auto found = map.find(oldKey);
  if (found == map.end()) return false;
  auto t = std::move(found->second);
  map.erase(found);
  map[newKey] = std::move(t);
  return true;
}

bool ValidChoice(const std::vector<ControlPointChoice>& choices, int choice,
                 const std::string& text) {
  return choice >= 0 && static_cast<std::size_t>(choice) < choices.size() &&
         choices[static_cast<std::size_t>(choice)].text == text;
}

}  // namespace

ConquestManager* ConquestOf(const EditorScene& scene) {
  return scene.objectManager != nullptr ? scene.objectManager->conquest : nullptr;
}

std::int32_t ReadDialogInteger(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return 0;
  }
  return value;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// ---- Control point ----

void InitNewControlPoint(ControlPointTemplate& t, const ConquestManager& conquest) {
  t = ControlPointTemplate{};
  t.controlPointName = MakeUniqueControlPointName(conquest, "UnnamedControl");
  t.name = MakeUniqueControlPointTemplateName(conquest, t.controlPointName + "Template");
  t.objectSpawnerId = t.spawnGroupId = NextControlPointId(conquest);
  t.team = 0;
  t.radius = 20.0f;
  t.geometry = "flagbase_m1";
  t.team1Geometry = "flagge_m1";
  t.team2Geometry = "flagus_m1";
  t.canChangeTeam = true;
  t.timeToLoseControl = 10;
  t.timeToGetControl = 10;
  t.onlyTakeableByTeam = 0;
  t.isNew = true;
}

ControlPointForm ControlPointForm::Of(const ControlPointTemplate& t) {
  ControlPointForm form;
  form.name = t.controlPointName;
  form.objectSpawnerId = std::to_string(t.objectSpawnerId);
  form.spawnGroupId = std::to_string(t.spawnGroupId);
  form.timeToGetControl = std::to_string(t.timeToGetControl);
  form.timeToLoseControl = std::to_string(t.timeToLoseControl);
  // The conditions are tried in the buttons' order, and a later one that holds wins.
  form.controlType = ControlType::None;
  if (t.canChangeTeam && t.onlyTakeableByTeam == 0) form.controlType = ControlType::Regular;
  if (!t.canChangeTeam) form.controlType = ControlType::Uncapturable;
  if (t.onlyTakeableByTeam == 1) form.controlType = ControlType::OnlyTeam1;
  if (t.onlyTakeableByTeam == 2) form.controlType = ControlType::OnlyTeam2;
  form.team = t.team == 1   ? InitialTeam::Team1
              : t.team == 2 ? InitialTeam::Team2
                            : InitialTeam::Neutral;
  return form;
}

sys::Status ApplyControlPoint(const ControlPointForm& form, ControlPointTemplate& t, bool isNew,
                              const ConquestManager& conquest) {
  if (HasLineBreak(form.name)) return sys::Fail("A control point name cannot hold a line break.");
  const ControlPointForm shown = ControlPointForm::Of(t);
  if (isNew || form.name != shown.name) t.controlPointName = form.name;
  StoreInteger(isNew || form.objectSpawnerId != shown.objectSpawnerId, form.objectSpawnerId,
               t.objectSpawnerId);
  StoreInteger(isNew || form.spawnGroupId != shown.spawnGroupId, form.spawnGroupId, t.spawnGroupId);
  StoreInteger(isNew || form.timeToGetControl != shown.timeToGetControl, form.timeToGetControl,
               t.timeToGetControl);
  StoreInteger(isNew || form.timeToLoseControl != shown.timeToLoseControl, form.timeToLoseControl,
               t.timeToLoseControl);
  if (isNew || form.controlType != shown.controlType) {
    switch (form.controlType) {
      case ControlType::Regular:
        t.canChangeTeam = true;
        t.onlyTakeableByTeam = 0;
        break;
      case ControlType::Uncapturable:
        t.canChangeTeam = false;
        t.onlyTakeableByTeam = 0;
        break;
      case ControlType::OnlyTeam1:
        t.canChangeTeam = true;
        t.onlyTakeableByTeam = 1;
        break;
      case ControlType::OnlyTeam2:
        t.canChangeTeam = true;
        t.onlyTakeableByTeam = 2;
        break;
      case ControlType::None:
        break;
    }
  }
  if (isNew || form.team != shown.team) t.team = static_cast<std::int32_t>(form.team);
  if (isNew) {
    t.name = MakeUniqueControlPointTemplateName(conquest, t.controlPointName + "Template");
  }
  return {};
}

// ---- The control point combo boxes ----

std::vector<ControlPointChoice> ControlPointChoices(const ConquestManager& conquest) {
  std::vector<ControlPointChoice> choices;
  choices.push_back({std::string(kNearest), true, nullptr, 0, 0});
  for (const auto& point : conquest.controlPoints) {
    if (!point) continue;
    const ControlPointTemplate* t = conquest.FindControlPointTemplate(point->templateName);
    if (t == nullptr) continue;
    choices.push_back(
        {t->controlPointName, false, point.get(), t->spawnGroupId, t->objectSpawnerId});
  }
  std::stable_sort(choices.begin(), choices.end(),
                   [](const ControlPointChoice& a, const ControlPointChoice& b) {
                     return sys::ToLowerAscii(a.text) < sys::ToLowerAscii(b.text);
                   });
  return choices;
}

int ChoiceOfId(const std::vector<ControlPointChoice>& choices, const ConquestManager& conquest,
               std::int32_t id, bool bySpawnerId) {
  const ObjectInstance* wanted = nullptr;
  for (const auto& point : conquest.controlPoints) {
    if (!point) continue;
    const ControlPointTemplate* t = conquest.FindControlPointTemplate(point->templateName);
    if (t != nullptr && (bySpawnerId ? t->objectSpawnerId : t->spawnGroupId) == id) {
      wanted = point.get();
    }
  }
  if (wanted == nullptr) return -1;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].point == wanted) return static_cast<int>(i);
  }
  return -1;
}

int NearestChoice(const std::vector<ControlPointChoice>& choices) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].nearest) return static_cast<int>(i);
  }
  return -1;
}

// ---- Soldier spawn ----

void InitNewSoldierSpawn(SoldierSpawnTemplate& t, const ConquestManager& conquest) {
  t.group = kNearestControlPointId;
  t.spawnAsParaTrooper = false;
  t.spawnId = NextSoldierSpawnId(conquest);
  t.name = MakeUniqueSoldierSpawnTemplateName(conquest, "UnnamedSpawn");
}

SoldierSpawnForm SoldierSpawnForm::Of(const SoldierSpawnTemplate& t, const ObjectInstance* instance,
                                      const std::vector<ControlPointChoice>& choices,
                                      const ConquestManager& conquest) {
  SoldierSpawnForm form;
  form.name = t.name;
  form.spawnId = std::to_string(t.spawnId);
  form.paratrooper = t.spawnAsParaTrooper;
  form.choice =
      instance == nullptr ? NearestChoice(choices) : ChoiceOfId(choices, conquest, t.group, false);
  if (form.choice >= 0) {
    form.controlPoint = choices[static_cast<std::size_t>(form.choice)].text;
  } else {
    form.controlPoint = "#" + std::to_string(static_cast<std::uint32_t>(t.group));
  }
  return form;
}

bool ReadGroupNumber(std::string_view text, std::int32_t& group) {
  if (text.empty() || text.front() != '#') return false;
  text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Unsigned arithmetic wraps: the number is taken modulo 2^32 however long it is.
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  if (negative) value = 0u - value;
  group = static_cast<std::int32_t>(value);
  return true;
}

sys::Status ApplySoldierSpawn(const SoldierSpawnForm& form,
                              const std::vector<ControlPointChoice>& choices,
                              SoldierSpawnTemplate& t, ObjectInstance* instance,
                              ConquestManager& conquest) {
  const bool isNew = instance == nullptr;
  const std::string oldKey = isNew ? std::string() : instance->templateName;
  const SoldierSpawnForm shown = SoldierSpawnForm::Of(t, instance, choices, conquest);

  std::string name = t.name;
  if (isNew || form.name != shown.name) {
    sys::Result<std::string> prepared = PreparedFreeName(
        form.name, conquest.soldierSpawnTemplates, isNew ? nullptr : &oldKey, "soldier spawn");
    if (!prepared) return prepared.error();
    name = *prepared;
  }

  StoreInteger(isNew || form.spawnId != shown.spawnId, form.spawnId, t.spawnId);
  if (isNew || form.paratrooper != shown.paratrooper) t.spawnAsParaTrooper = form.paratrooper;

  if (isNew || form.controlPoint != shown.controlPoint || form.choice != shown.choice) {
    auto nearest = [&] {
      return isNew ? kNearestControlPointId
                   : conquest.NearestControlPointGroupId(instance->position);
    };
    std::int32_t number = 0;
    if (ValidChoice(choices, form.choice, form.controlPoint)) {
      const ControlPointChoice& entry = choices[static_cast<std::size_t>(form.choice)];
      t.group = entry.nearest ? nearest() : entry.spawnGroupId;
    } else if (ReadGroupNumber(form.controlPoint, number)) {
      t.group = number;
    } else if (sys::EqualsNoCase(form.controlPoint, kNearest)) {
      t.group = nearest();
    } else {
      for (const auto& [key, point] : conquest.controlPointTemplates) {
        if (point && sys::EqualsNoCase(point->controlPointName, form.controlPoint)) {
          t.group = point->spawnGroupId;
        }
      }
    }
  }

  t.name = name;
  // The map and every spawn that named the template follow a rename (the name was refused above
  // when another template holds it).
  if (!isNew && name != oldKey && RenameTemplate(conquest.soldierSpawnTemplates, oldKey, name)) {
    for (const auto& spawn : conquest.soldierSpawns) {
      if (spawn && spawn->templateName == oldKey) spawn->templateName = name;
    }
  }
  return {};
}

// ---- Object spawner instance ----

ObjectSpawnerForm ObjectSpawnerForm::Of(const ObjectInstance& spawner, bool isNew,
                                        const std::string& templateName,
                                        const std::vector<ControlPointChoice>& choices,
                                        const ConquestManager& conquest) {
  ObjectSpawnerForm form;
  if (isNew) {
    form.templateName = templateName;
    form.owner = SpawnerOwner::ControlPoint;
    form.choice = NearestChoice(choices);
    return form;
  }
  form.templateName = spawner.templateName;
  if (spawner.osId == kUnsetId) {
    form.owner = spawner.team == 1   ? SpawnerOwner::Team1
                 : spawner.team == 2 ? SpawnerOwner::Team2
                                     : SpawnerOwner::None;
    form.choice = -1;
  } else {
    form.owner = SpawnerOwner::ControlPoint;
    form.choice = ChoiceOfId(choices, conquest, spawner.osId, true);
  }
  return form;
}

sys::Status ApplyObjectSpawner(const ObjectSpawnerForm& form,
                               const std::vector<ControlPointChoice>& choices,
                               ObjectInstance& spawner, bool isNew, ConquestManager& conquest) {
  if (TrimBlanks(form.templateName).empty()) {
    return sys::Fail("The object spawner template name is empty.");
  }
  if (HasLineBreak(form.templateName)) {
    return sys::Fail("A template name cannot hold a line break.");
  }
  const ObjectSpawnerForm shown =
      ObjectSpawnerForm::Of(spawner, isNew, form.templateName, choices, conquest);
  if (isNew || form.templateName != shown.templateName) spawner.templateName = form.templateName;

  const bool ownerChanged =
      isNew || form.owner != shown.owner ||
      (form.owner == SpawnerOwner::ControlPoint && form.choice != shown.choice);
  if (ownerChanged) {
    switch (form.owner) {
      case SpawnerOwner::Team1:
      case SpawnerOwner::Team2:
        spawner.team = static_cast<std::int32_t>(form.owner);
        spawner.osId = kUnsetId;
        break;
      case SpawnerOwner::ControlPoint:
        spawner.team = kUnsetId;
        if (form.choice >= 0 && static_cast<std::size_t>(form.choice) < choices.size()) {
          const ControlPointChoice& entry = choices[static_cast<std::size_t>(form.choice)];
          if (!entry.nearest) {
            spawner.osId = entry.objectSpawnerId;
          } else {
            spawner.osId = isNew ? kNearestControlPointId
                                 : conquest.NearestControlPointSpawnerId(spawner.position);
          }
        }
        break;
      case SpawnerOwner::None:
        break;
    }
  }
  // A new spawner gets its collision where it is placed.
  if (!isNew) spawner.UpdateCollision(conquest.Objects());
  sys::GetLog().Line("saved");
  return {};
}

// ---- Object spawner templates ----

void InitNewObjectSpawnerTemplate(ObjectSpawnerTemplate& t, const ConquestManager& conquest) {
  t.name = MakeUniqueObjectSpawnerTemplateName(conquest, "UnnamedSpawner");
  t.team1Template.clear();
  t.team2Template.clear();
  t.minSpawnDelay = 25;
  t.maxSpawnDelay = 25;
  t.spawnDelayAtStart = 0;
  t.timeToLive = 45;
  t.damageWhenLost = 10;
  t.distance = 40;
  t.teamOnVehicle = false;
}

ObjectSpawnerTemplateForm ObjectSpawnerTemplateForm::Of(const ObjectSpawnerTemplate& t) {
  ObjectSpawnerTemplateForm form;
  form.name = t.name;
  form.team1Template = t.team1Template;
  form.team2Template = t.team2Template;
  form.minSpawnDelay = std::to_string(t.minSpawnDelay);
  form.maxSpawnDelay = std::to_string(t.maxSpawnDelay);
  form.spawnDelayAtStart = std::to_string(t.spawnDelayAtStart);
  form.timeToLive = std::to_string(t.timeToLive);
  form.distance = std::to_string(t.distance);
  form.damageWhenLost = std::to_string(t.damageWhenLost);
  form.teamOnVehicle = t.teamOnVehicle;
  return form;
}

sys::Status ApplyObjectSpawnerTemplate(const ObjectSpawnerTemplateForm& form,
                                       ObjectSpawnerTemplate& t, bool isNew, const std::string& key,
                                       const ConquestManager& conquest) {
  const ObjectSpawnerTemplateForm shown = ObjectSpawnerTemplateForm::Of(t);
  std::string name = t.name;
  if (isNew || form.name != shown.name) {
    sys::Result<std::string> prepared = PreparedFreeName(form.name, conquest.objectSpawnerTemplates,
                                                         isNew ? nullptr : &key, "object spawner");
    if (!prepared) return prepared.error();
    name = *prepared;
  }
  for (const std::string* team : {&form.team1Template, &form.team2Template}) {
    if (HasLineBreak(*team)) return sys::Fail("A template name cannot hold a line break.");
  }
  t.name = name;
  if (isNew || form.team1Template != shown.team1Template) t.team1Template = form.team1Template;
  if (isNew || form.team2Template != shown.team2Template) t.team2Template = form.team2Template;
  StoreInteger(isNew || form.minSpawnDelay != shown.minSpawnDelay, form.minSpawnDelay,
               t.minSpawnDelay);
  StoreInteger(isNew || form.maxSpawnDelay != shown.maxSpawnDelay, form.maxSpawnDelay,
               t.maxSpawnDelay);
  StoreInteger(isNew || form.spawnDelayAtStart != shown.spawnDelayAtStart, form.spawnDelayAtStart,
               t.spawnDelayAtStart);
  StoreInteger(isNew || form.timeToLive != shown.timeToLive, form.timeToLive, t.timeToLive);
  StoreInteger(isNew || form.distance != shown.distance, form.distance, t.distance);
  StoreInteger(isNew || form.damageWhenLost != shown.damageWhenLost, form.damageWhenLost,
               t.damageWhenLost);
  if (isNew || form.teamOnVehicle != shown.teamOnVehicle) t.teamOnVehicle = form.teamOnVehicle;
  // The spawned objects are drawn from their templates' meshes, which load when committed.
  ObjectManager& objects = conquest.Objects();
  for (const std::string* team : {&t.team1Template, &t.team2Template}) {
    if (ObjectTemplate* found = objects.LookupByName(*team)) found->Commit(objects);
  }
  return {};
}

std::vector<std::string> ObjectSpawnerTemplateNames(const ConquestManager& conquest) {
  std::vector<std::string> names;
  names.reserve(conquest.objectSpawnerTemplates.size());
  for (const auto& [key, t] : conquest.objectSpawnerTemplates) names.push_back(key);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = sys::ToLowerAscii(a), lb = sys::ToLowerAscii(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

void AddObjectSpawnerTemplate(EditorScene& scene, std::unique_ptr<ObjectSpawnerTemplate> t) {
  ConquestManager* conquest = ConquestOf(scene);
  if (conquest == nullptr || !t) return;
  const std::string name = t->name;
  conquest->objectSpawnerTemplates[name] = std::move(t);
  scene.dirty = 1;
}

void RekeyObjectSpawnerTemplate(EditorScene& scene, const std::string& oldKey) {
  ConquestManager* conquest = ConquestOf(scene);
  if (conquest == nullptr) return;
  scene.dirty = 1;
  ObjectSpawnerTemplate* t = conquest->FindObjectSpawnerTemplate(oldKey);
  if (t == nullptr || t->name == oldKey) return;
  const std::string name = t->name;
  if (!RenameTemplate(conquest->objectSpawnerTemplates, oldKey, name)) {
    // The dialog refuses a name in use; should one slip through, nothing is replaced.
    t->name = oldKey;
    return;
  }
  for (const auto& spawner : conquest->objectSpawners) {
    if (spawner && spawner->templateName == oldKey) spawner->templateName = name;
  }
  if (scene.pendingSpawner && scene.pendingSpawner->templateName == oldKey) {
    scene.pendingSpawner->templateName = name;
  }
}

void DeleteObjectSpawnerTemplate(EditorScene& scene, const std::string& key) {
  ConquestManager* conquest = ConquestOf(scene);
  if (conquest == nullptr) return;
  if (conquest->objectSpawnerTemplates.erase(key) != 0) scene.dirty = 1;
}
