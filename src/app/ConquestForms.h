#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

class ConquestManager;
class EditorScene;
class ObjectInstance;
struct ControlPointTemplate;
struct ObjectSpawnerTemplate;
struct SoldierSpawnTemplate;

// The work of the five Conquest dialogs without their windows: what each shows, what its OK
// stores, and the template list of the spawner selection. The windows in app/frame only show
// these texts and hand them back.
//
// OK on something that exists stores only what the user changed (a field whose text, or a group
// whose choice, differs from what the dialog showed), so values the dialogs cannot show (team 3,
// an uncapturable point that only one team may take) survive an OK. OK on something new stores
// everything. Integers are shown in signed decimal; a text that is not one reads as 0.

// The Conquest data of the scene's object manager; null when it has none.
ConquestManager* ConquestOf(const EditorScene& scene);

// A signed decimal integer as the dialogs read it: leading blanks, a sign, digits to the end;
// anything else, or a value outside 32 bits, gives 0.
std::int32_t ReadDialogInteger(std::string_view text);

// Whether `text` holds a line break, which no name written into a line of a file may hold.
bool HasLineBreak(std::string_view text);

// ---- Control point ----

enum class ControlType : int {
  None = -1,  // no button checked (a value the dialog has no button for)
  Regular = 0,
  Uncapturable = 1,
  OnlyTeam1 = 2,
  OnlyTeam2 = 3,
};
enum class InitialTeam : int { Neutral = 0, Team1 = 1, Team2 = 2 };

// Fills a new control point's empty template: a free name and template name, the next free
// ids, radius 20, the flag geometries, capture and lose times 10, regular, neutral, isNew.
void InitNewControlPoint(ControlPointTemplate& t, const ConquestManager& conquest);

struct ControlPointForm {
  std::string name;  // controlPointName
  std::string objectSpawnerId;
  std::string spawnGroupId;
  std::string timeToGetControl;   // "Capture"
  std::string timeToLoseControl;  // "Lose"
  ControlType controlType = ControlType::Regular;
  InitialTeam team = InitialTeam::Neutral;

  static ControlPointForm Of(const ControlPointTemplate& t);
};

// OK of "Control point" on `t` (in the map unless `isNew`). Refuses a name with a line break.
// A new template then gets its template name from the stored name followed by "Template"; an
// existing one keeps its own.
sys::Status ApplyControlPoint(const ControlPointForm& form, ControlPointTemplate& t, bool isNew,
                              const ConquestManager& conquest);

// ---- The control point combo boxes ----

inline constexpr std::string_view kNearest = "(Nearest)";

// One entry of a control point combo box: "(Nearest)", or a placed control point with the ids of
// its template, so that two points of one name stay apart.
struct ControlPointChoice {
  std::string text;
  bool nearest = false;
  const ObjectInstance* point = nullptr;
  std::int32_t spawnGroupId = 0;
  std::int32_t objectSpawnerId = 0;
};

// "(Nearest)" and each placed control point whose template exists, sorted by text without regard
// to case (equal texts in list order).
std::vector<ControlPointChoice> ControlPointChoices(const ConquestManager& conquest);

// The "(Nearest)" entry, which new spawners and soldier spawns start on (a control point whose
// name sorts before it, an unnamed one say, is never chosen unasked); -1 without one.
int NearestChoice(const std::vector<ControlPointChoice>& choices);

// The entry of the control point whose template carries `id` (spawnGroupId, or objectSpawnerId
// with `bySpawnerId`), the last such point in list order; -1 when none does.
int ChoiceOfId(const std::vector<ControlPointChoice>& choices, const ConquestManager& conquest,
               std::int32_t id, bool bySpawnerId);

// ---- Soldier spawn ----

// Fills a new spawn's empty template: bound to the nearest control point when placed, no
// paratroopers, the next free spawn id and a free name.
void InitNewSoldierSpawn(SoldierSpawnTemplate& t, const ConquestManager& conquest);

struct SoldierSpawnForm {
  std::string name;
  std::string spawnId;
  bool paratrooper = false;
  // The combo box: its text, and the entry selected (-1: none, or a text typed).
  std::string controlPoint;
  int choice = -1;

  // For a new spawn (`instance` null) "(Nearest)"; for a placed one the entry of its
  // group's control point, else "#" and the group as an unsigned number.
  static SoldierSpawnForm Of(const SoldierSpawnTemplate& t, const ObjectInstance* instance,
                             const std::vector<ControlPointChoice>& choices,
                             const ConquestManager& conquest);
};

// The group a combo text names: "#" and a number (taken modulo 2^32, so "#4294967295" is -1);
// else false, and the caller looks the text up.
bool ReadGroupNumber(std::string_view text, std::int32_t& group);

// OK of "Soldier spawn" on `t`: for a placed spawn (`instance`) the template under its
// templateName, for a new one a template outside the map. Refuses, with nothing stored, a name
// that is empty once prepared, holds a line break or is used by another soldier spawn template
// (case ignored). The group: "#" and a number; a combo entry's control point; "(Nearest)" (the
// placeholder for a new spawn, the nearest control point of a placed one); another text names a
// control point (case ignored), or leaves the group. A placed spawn's rename moves its template
// to the new key and renames every spawn that named the old one.
sys::Status ApplySoldierSpawn(const SoldierSpawnForm& form,
                              const std::vector<ControlPointChoice>& choices,
                              SoldierSpawnTemplate& t, ObjectInstance* instance,
                              ConquestManager& conquest);

// ---- Object spawner instance ----

enum class SpawnerOwner : int { None = -1, ControlPoint = 0, Team1 = 1, Team2 = 2 };

struct ObjectSpawnerForm {
  std::string templateName;
  SpawnerOwner owner = SpawnerOwner::ControlPoint;
  int choice = -1;  // the combo box's selected entry; -1 none

  // A new spawner (`isNew`): `templateName`, a control point, "(Nearest)". A placed one: its
  // template; its team for good when its osId is unset, else its osId's control point.
  static ObjectSpawnerForm Of(const ObjectInstance& spawner, bool isNew,
                              const std::string& templateName,
                              const std::vector<ControlPointChoice>& choices,
                              const ConquestManager& conquest);
};

// OK of "Object Spawner Instance": refuses an empty template name. A team for good sets the team
// and unsets the osId; a control point unsets the team and binds the osId to the entry's point
// ("(Nearest)": the placeholder for a new spawner, the nearest control point of a placed one;
// no entry: the osId stays). A placed spawner's collision is rebuilt. Logs "saved".
sys::Status ApplyObjectSpawner(const ObjectSpawnerForm& form,
                               const std::vector<ControlPointChoice>& choices,
                               ObjectInstance& spawner, bool isNew, ConquestManager& conquest);

// ---- Object spawner templates ----

// Fills a new template: a free name, no team templates, delays 25 and 25, 0 at start, 45 to
// live, 10 damage, distance 40, any team.
void InitNewObjectSpawnerTemplate(ObjectSpawnerTemplate& t, const ConquestManager& conquest);

struct ObjectSpawnerTemplateForm {
  std::string name;
  std::string team1Template;
  std::string team2Template;
  std::string minSpawnDelay;
  std::string maxSpawnDelay;
  std::string spawnDelayAtStart;
  std::string timeToLive;
  std::string distance;
  std::string damageWhenLost;
  bool teamOnVehicle = false;

  static ObjectSpawnerTemplateForm Of(const ObjectSpawnerTemplate& t);
};

// OK of "Object spawner template" on `t`, which is in the map under `key` unless `isNew`.
// Refuses, with nothing stored, a name that is empty once prepared, holds a line break or is
// used by another object spawner template (case ignored). The caller re-keys a rename.
sys::Status ApplyObjectSpawnerTemplate(const ObjectSpawnerTemplateForm& form,
                                       ObjectSpawnerTemplate& t, bool isNew, const std::string& key,
                                       const ConquestManager& conquest);

// The spawner selection's list: every object spawner template's name, sorted without regard to
// case.
std::vector<std::string> ObjectSpawnerTemplateNames(const ConquestManager& conquest);

// The selection's Add...: stores `t` under its name (the dialog refused names in use) and marks
// the level changed.
void AddObjectSpawnerTemplate(EditorScene& scene, std::unique_ptr<ObjectSpawnerTemplate> t);
// After Edit... of the template under `oldKey`: stores it under its name when that changed, and
// every spawner that named the old one (the armed one too) now names the new one. Marks the
// level changed.
void RekeyObjectSpawnerTemplate(EditorScene& scene, const std::string& oldKey);
// The selection's Delete: the template goes; spawners that name it keep the name.
void DeleteObjectSpawnerTemplate(EditorScene& scene, const std::string& key);

// The Delete question of the spawner selection.
inline constexpr std::string_view kDeleteSpawnerTemplateQuestion =
    "If spawners are using this template,\nthey will no longer work.\n\nAre you sure you want to "
    "delete this template?";
