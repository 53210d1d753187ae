// Names and ids for new Conquest templates, and the nearest control point, over one table of
// small levels.

#include "objects/ConquestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "objects/ConquestManager.h"
#include "tests/objects/ObjectsTestSupport.h"

namespace {

// An id at this value has no successor that fits the type, so the cases that use it check that the
// search turns to unused ids from the bottom instead of adding one.
constexpr std::int32_t kMaxId = std::numeric_limits<std::int32_t>::max();

// One piece of a small level, added to the manager.
using LevelPiece = std::function<void(ConquestManager&)>;

// A control point placed at x, with a template of its own named after it.
LevelPiece Point(std::string name, float x, std::int32_t spawnerId, std::int32_t groupId,
                 std::string shownName = "") {
  // Captured by copy, because the piece runs only when a test builds its level, long after the
  // arguments of this call are gone.
  return [=](ConquestManager& conquest) {
    auto instance = std::make_unique<ObjectInstance>();
    instance->isControlPoint = true;
    instance->templateName = name;
    instance->position = {x, 0, 0};
    conquest.controlPoints.push_back(std::move(instance));
    auto t = std::make_unique<ControlPointTemplate>();
    t->name = name;
    t->objectSpawnerId = spawnerId;
    t->spawnGroupId = groupId;
    // Kept apart from the template's name, so that a case can have a shown name taken while the
    // template itself is called just "a" or "b".
    t->controlPointName = shownName;
    // The key equals the instance's templateName, which is the only tie between the placed point
    // and its ids. Two pieces of one name in a level would share the later template.
    conquest.controlPointTemplates[name] = std::move(t);
  };
}
// The instance names a template that this piece does not add, so the ids of the point cannot be
// found unless another piece supplies them.
LevelPiece PointWithoutTemplate(std::string name, float x) {
  return [=](ConquestManager& conquest) {
    auto instance = std::make_unique<ObjectInstance>();
    instance->isControlPoint = true;
    instance->templateName = name;
    instance->position = {x, 0, 0};
    conquest.controlPoints.push_back(std::move(instance));
  };
}
LevelPiece SpawnerTemplate(std::string name) {
  return [=](ConquestManager& conquest) {
    // The template's own fields keep their defaults; the key alone has to make the name count as
    // taken.
    conquest.objectSpawnerTemplates[name] = std::make_unique<ObjectSpawnerTemplate>();
  };
}
// A soldier spawn with its template; not placed, only the template.
LevelPiece SoldierSpawn(std::string name, std::int32_t spawnId, bool placed = true) {
  return [=](ConquestManager& conquest) {
    auto t = std::make_unique<SoldierSpawnTemplate>();
    t->name = name;
    t->spawnId = spawnId;
    conquest.soldierSpawnTemplates[name] = std::move(t);
    // The template is already in the map here, and only the instance is left out. With placed ids
    // 3 and 9 and an unplaced 500 the next id is therefore 10, not 501.
    if (!placed) return;
    auto instance = std::make_unique<ObjectInstance>();
    instance->isSoldierSpawn = true;
    instance->templateName = name;
    conquest.soldierSpawns.push_back(std::move(instance));
  };
}

// One row of the table: the pieces build a level, ask puts one question to it, and the answer is
// compared as text, so that names, ids and pairs of ids can share one test body.
struct NameCase {
  const char* what;
  std::vector<LevelPiece> level;
  std::function<std::string(const ConquestManager&)> ask;
  std::string expected;
};

class ConquestNamesTest : public testing::TestWithParam<NameCase> {
 protected:
  FreshObjects fresh;
  // Built on the manager inside fresh, so fresh has to stay declared above it: members are
  // constructed in the order of declaration and destroyed in reverse.
  ConquestManager conquest{fresh.objects};
};

TEST_P(ConquestNamesTest, Answers) {
  // The order of the pieces is also the order of the points in controlPoints, which the tie case
  // depends on.
  for (const LevelPiece& piece : GetParam().level) piece(conquest);
  EXPECT_EQ(GetParam().ask(conquest), GetParam().expected) << GetParam().what;
}

// The lambda keeps the bare pointer, so base must outlive the case. The string literals in the
// table do; a temporary string's characters would not. The same holds for the three helpers below.
auto SoldierName(const char* base) {
  return [base](const ConquestManager& c) { return MakeUniqueSoldierSpawnTemplateName(c, base); };
}
auto SpawnerName(const char* base) {
  return [base](const ConquestManager& c) { return MakeUniqueObjectSpawnerTemplateName(c, base); };
}
auto PointTemplateName(const char* base) {
  return [base](const ConquestManager& c) { return MakeUniqueControlPointTemplateName(c, base); };
}
auto PointName(const char* base) {
  return [base](const ConquestManager& c) { return MakeUniqueControlPointName(c, base); };
}
std::string PointId(const ConquestManager& c) { return std::to_string(NextControlPointId(c)); }
std::string SpawnId(const ConquestManager& c) { return std::to_string(NextSoldierSpawnId(c)); }
// Both nearest answers at x, as "spawner/group".
auto Nearest(float x) {
  // Both queries get the same place, so the joined answer shows that spawner and group come from
  // one and the same point. For points at -5 and 5 asked at 0, both are 5 away and the first one's
  // ids give "1/2".
  return [x](const ConquestManager& c) {
    return std::to_string(c.NearestControlPointSpawnerId({x, 0, 0})) + "/" +
           std::to_string(c.NearestControlPointGroupId({x, 0, 0}));
  };
}

// Some rows traced: quotes are dropped while a blank or a tab becomes an underscore, so the quoted
// Hill Top, a tab and Template give Hill_Top_Template. Point ids 4 and 7 lead to 8. With the
// largest id, 1, 2 and 4 in use, the smallest free id is 3. In the last row the point at 0 is
// nearest but has no template, so the one at 10 answers, not the one at 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConquestNamesTest,
    testing::Values(
        // Names: case is ignored by all four.
        NameCase{"a free base is itself", {}, SoldierName("UnnamedSpawn"), "UnnamedSpawn"},
        NameCase{"the base in small letters is taken",
                 {SoldierSpawn("unnamedspawn", 1)},
                 SoldierName("UnnamedSpawn"),
                 "UnnamedSpawn1"},
        NameCase{"counting goes on past the names taken, the suffix added once",
                 {SpawnerTemplate("UnnamedSpawner"), SpawnerTemplate("UnnamedSpawner1")},
                 SpawnerName("UnnamedSpawner"),
                 "UnnamedSpawner2"},
        NameCase{"a spawner name in small letters is taken too",
                 {SpawnerTemplate("unnamedspawner")},
                 SpawnerName("UnnamedSpawner"),
                 "UnnamedSpawner1"},
        NameCase{"a point template name loses its quotes and blanks",
                 {},
                 PointTemplateName("\"Hill Top\"\tTemplate"),
                 "Hill_Top_Template"},
        NameCase{"a point template name is compared prepared, case ignored",
                 {Point("hill_toptemplate", 0, 1, 1)},
                 PointTemplateName("Hill TopTemplate"),
                 "Hill_TopTemplate1"},
        NameCase{"the shown names of control points, case ignored",
                 {Point("a", 0, 1, 1, "unnamedcontrol"), Point("b", 0, 2, 2, "UnnamedControl1")},
                 PointName("UnnamedControl"),
                 "UnnamedControl2"},
        // Ids.
        NameCase{"an empty level starts at 1", {}, PointId, "1"},
        NameCase{"one past the larger of a point's two ids", {Point("a", 0, 4, 7)}, PointId, "8"},
        NameCase{"points without their template do not count",
                 {Point("a", 0, 2, 2), PointWithoutTemplate("b", 0)},
                 PointId,
                 "3"},
        NameCase{"past the largest id, the smallest unused positive one",
                 {Point("a", 0, kMaxId, 1), Point("b", 0, 2, 4)},
                 PointId,
                 "3"},
        NameCase{"soldier spawns without any start at 1", {}, SpawnId, "1"},
        NameCase{"templates not placed do not count",
                 {SoldierSpawn("a", 3), SoldierSpawn("b", 9), SoldierSpawn("c", 500, false)},
                 SpawnId,
                 "10"},
        NameCase{"soldier spawn ids never overflow",
                 {SoldierSpawn("a", kMaxId), SoldierSpawn("b", 1)},
                 SpawnId,
                 "2"},
        // The nearest control point.
        NameCase{"no control point", {}, Nearest(0), "-1/-1"},
        NameCase{"a tie goes to the first in the list",
                 {Point("a", -5, 1, 2), Point("b", 5, 3, 4)},
                 Nearest(0),
                 "1/2"},
        NameCase{"a point without its template neither answers nor blocks",
                 {Point("a", 20, 1, 2), PointWithoutTemplate("b", 0), Point("c", 10, 5, 6)},
                 Nearest(0),
                 "5/6"}));

TEST(ConquestNamesAlone, UniqueNameAmongManyOfOneBaseIsTheNextCounter) {
  FreshObjects fresh;
  ConquestManager conquest(fresh.objects);
  conquest.objectSpawnerTemplates["tank"] = std::make_unique<ObjectSpawnerTemplate>();
  // The plain name and the counters 1 to 9999 leave no gap, so 10000 is the first free one. The
  // names are stored in small letters while the base asked for has a capital, which the result
  // must keep.
  for (int k = 1; k < 10000; ++k) {
    conquest.objectSpawnerTemplates["tank" + std::to_string(k)] =
        std::make_unique<ObjectSpawnerTemplate>();
  }
  EXPECT_EQ(MakeUniqueObjectSpawnerTemplateName(conquest, "Tank"), "Tank10000");
}

}  // namespace
