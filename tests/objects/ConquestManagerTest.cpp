// The Conquest data as the object manager and placement see it: its lists attached for picking
// and deleting, the nearest control point, the ends of the link lines, clearing.

#include "objects/ConquestManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/objects/ObjectsTestSupport.h"

namespace {

// The fixture ties a ConquestManager to a fresh object manager, and AddPoint fills its lists and
// template map directly, so each test decides exactly which control points have templates. The
// tests then check the results through the manager's own queries, through ControlPointLinks, or
// through the object manager's picking, deletion and selection.
class ConquestManagerTest : public testing::Test {
 protected:
  // A control point at `position`; with ids, a template of its own named after it.
  ObjectInstance* AddPoint(const std::string& name, math::Vec3 position,
                           std::optional<std::pair<int, int>> ids) {
    auto point = std::make_unique<ObjectInstance>();
    point->isControlPoint = true;
    point->templateName = name;
    point->position = position;
    // Without ids no template is stored, so the point's templateName leads nowhere, which is the
    // missing-template case.
    if (ids) {
      auto t = std::make_unique<ControlPointTemplate>();
      t->name = name;
      t->objectSpawnerId = ids->first;
      t->spawnGroupId = ids->second;
      t->radius = 10.0f;
      // The map is keyed by name, so a second point of the same name would replace this template;
      // tests give each point its own name.
      conquest.controlPointTemplates[name] = std::move(t);
    }
    // The list owns the point from here on. The returned pointer stays usable when the list grows,
    // since only the unique_ptr moves, but it dangles once the point is deleted or cleared.
    conquest.controlPoints.push_back(std::move(point));
    return conquest.controlPoints.back().get();
  }

  // Must be declared before `conquest`, which takes fresh.objects when constructed and detaches
  // from it when destroyed; members are destroyed in reverse order, so the object manager outlives
  // it.
  FreshObjects fresh;
  ConquestManager conquest{fresh.objects};
};

struct NearestCase {
  const char* what;
  // Each point: x position, and (spawner id, group id) or none for a missing template.
  std::vector<std::pair<float, std::optional<std::pair<int, int>>>> points;
  float at;
  int spawnerId;
  int groupId;
};

class NearestTest : public ConquestManagerTest, public testing::WithParamInterface<NearestCase> {};

TEST_P(NearestTest, AnswersTheIdsOfTheNearestControlPoint) {
  const NearestCase& c = GetParam();
  int k = 0;
  // The counter gives names cp0, cp1 and so on, so every point with ids keeps a separate template.
  for (const auto& [x, ids] : c.points) AddPoint("cp" + std::to_string(k++), {x, 0, 0}, ids);
  const math::Vec3 at{c.at, 0, 0};
  EXPECT_EQ(conquest.NearestControlPointSpawnerId(at), c.spawnerId) << c.what;
  EXPECT_EQ(conquest.NearestControlPointGroupId(at), c.groupId) << c.what;
}

// Distances decide each case: seen from 8, the points at 0 and 10 are 8 and 2 away, so ids 3 and 4
// win. Seen from 0, the points at -3, 4 and 2.5 make the last one nearest. With no point at all,
// both ids are -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestTest,
    testing::Values(NearestCase{"no control point", {}, 0, -1, -1},
                    NearestCase{"the nearer wins", {{0, {{1, 2}}}, {10, {{3, 4}}}}, 8, 3, 4},
                    NearestCase{"the nearer, wherever it stands in the list",
                                {{-3, {{1, 2}}}, {4, {{3, 4}}}, {2.5f, {{5, 6}}}},
                                0,
                                5,
                                6},
                    NearestCase{
                        "a tie goes to the first", {{-5, {{1, 2}}}, {5, {{3, 4}}}}, 0, 1, 2},
                    NearestCase{"a missing template neither answers nor hides a farther one",
                                {{0, std::nullopt}, {20, {{3, 4}}}},
                                1,
                                3,
                                4},
                    NearestCase{"a missing template nearer than both is passed over",
                                {{30, {{7, 8}}}, {1, std::nullopt}, {10, {{5, 6}}}},
                                0,
                                5,
                                6}));

TEST_F(ConquestManagerTest, LinkEndsAreTheLastPointOfEachIdWhoseTemplateExists) {
  AddPoint("first", {1, 2, 3}, {{7, 1}});
  AddPoint("orphan", {9, 9, 9}, std::nullopt);
  // This name merely begins with "orphan", so a lookup that accepted a partial match would wrongly
  // give the orphan a template.
  conquest.controlPointTemplates["orphan_other"] = std::make_unique<ControlPointTemplate>();
  AddPoint("second", {4, 5, 6}, {{7, 2}});
  ControlPointLinks bySpawner, byGroup;
  bySpawner.Build(conquest, ControlPointLinks::By::ObjectSpawnerId);
  byGroup.Build(conquest, ControlPointLinks::By::SpawnGroupId);
  ASSERT_NE(bySpawner.Find(7), nullptr);
  EXPECT_EQ(bySpawner.Find(7)->position, (math::Vec3{4, 5, 6})) << "the last with id 7";
  EXPECT_FLOAT_EQ(bySpawner.Find(7)->radius, 10.0f);
  // 1 is a group id here, not a spawner id, so finding it would mean the two kinds of id had been
  // mixed.
  EXPECT_EQ(bySpawner.Find(1), nullptr);
  ASSERT_NE(byGroup.Find(1), nullptr);
  EXPECT_EQ(byGroup.Find(1)->position, (math::Vec3{1, 2, 3}));
  EXPECT_EQ(byGroup.Find(0), nullptr) << "the orphan's template is not its own";
}

TEST_F(ConquestManagerTest, ItsListsArePickedAndDeletedWithTheStaticObjects) {
  ObjectInstance* point = AddPoint("cp", {0, 0, 0}, {{1, 1}});
  // One triangle in the plane z = 5. The ray from (0.2, 0.5, 0) along +z meets that plane at (0.2,
  // 0.5, 5), inside both the triangle and the flat bounds set below.
  point->collisionVertices = {{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}};
  point->boundsMin = {-1, -1, 5};
  point->boundsMax = {1, 1, 5};
  EXPECT_EQ(fresh.objects.PickObject({0.2f, 0.5f, 0}, {0, 0, 1}), point);

  // The selection holds plain pointers while the list owns the point, so `point` must not be
  // dereferenced after the deletion.
  fresh.objects.selection = {point};
  fresh.objects.DeleteSelected();
  EXPECT_TRUE(conquest.controlPoints.empty());
  EXPECT_EQ(conquest.FindControlPointTemplate("cp"), nullptr)
      << "a control point's template goes with it";
}

TEST_F(ConquestManagerTest, ClearingTakesEveryConquestObjectOutOfTheSelection) {
  ObjectInstance* point = AddPoint("cp", {}, {{1, 1}});
  conquest.objectSpawnerTemplates["spawner"] = std::make_unique<ObjectSpawnerTemplate>();
  conquest.soldierSpawns.push_back(std::make_unique<ObjectInstance>());
  fresh.objects.staticObjects.push_back(std::make_unique<ObjectInstance>());
  // The statue belongs to the static objects, so clearing must leave it both alive and selected.
  ObjectInstance* statue = fresh.objects.staticObjects.back().get();
  fresh.objects.selection = {point, statue, conquest.soldierSpawns[0].get()};

  conquest.ClearConquest();
  EXPECT_TRUE(conquest.controlPoints.empty());
  EXPECT_TRUE(conquest.soldierSpawns.empty());
  EXPECT_TRUE(conquest.controlPointTemplates.empty());
  EXPECT_TRUE(conquest.objectSpawnerTemplates.empty());
  EXPECT_EQ(fresh.objects.selection, std::vector<ObjectInstance*>{statue});
}

TEST(ConquestManagerLifetimeTest, DetachesFromTheObjectManagerWhenDestroyed) {
  FreshObjects fresh;
  {
    // The inner scope ends the manager's life before the object manager's. The pointers it
    // registered lead to itself and its lists, so any left behind would dangle.
    ConquestManager conquest(fresh.objects);
    EXPECT_EQ(fresh.objects.conquest, &conquest);
    EXPECT_EQ(fresh.objects.conquestLists[1], &conquest.objectSpawners);
  }
  EXPECT_EQ(fresh.objects.conquest, nullptr);
  EXPECT_EQ(fresh.objects.conquestLists[0], nullptr);
  EXPECT_FALSE(fresh.objects.controlPointTemplateReleased);
}

// Lines come back as they were kept, in order, empty ones and blanks included.
TEST(KeptLinesTest, GiveBackEveryLineAsKept) {
  // No lines, one empty line and two empty lines are different cases, so the number of lines has
  // to survive even without any text. The 300-character line is too long for a length held in one
  // byte.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", ""},
      {"ObjectTemplate.hasCollisionPhysics 1"},
      {"rem", "", "  ", "\r", "a\rb", "\t\x01\xff", std::string(300, 'x'), ""},
  };
  for (const std::vector<std::string>& lines : cases) {
    KeptLines kept;
    for (const std::string& line : lines) kept.emplace_back(line);
    EXPECT_EQ(kept.empty(), lines.empty());
    std::vector<std::string> back;
    for (const std::string_view line : kept) back.emplace_back(line);
    EXPECT_EQ(back, lines);
    // Built separately from the same lines, so equality must compare contents rather than storage.
    KeptLines again;
    for (const std::string& line : lines) again.emplace_back(line);
    EXPECT_EQ(again, kept);
    kept.clear();
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(kept.begin(), kept.end());
  }
  EXPECT_NE(KeptLines{""}, KeptLines{}) << "one empty line is a line";
  // Both hold the same characters in total, so only the boundary between lines tells them apart.
  EXPECT_NE((KeptLines{"a", "b"}), KeptLines{"ab"});
}

// The map keeps the order of first insertion; names stay found (and only those) through
// replacing, erasing by name or by place, and re-inserting, with names too long to be held in
// place.
TEST(TemplateMapTest, FindsWhatItHoldsInInsertionOrderThroughEdits) {
  TemplateMap<SoldierSpawnTemplate> map;
  // A plain list edited in step with the map; check() compares the two, so every erase on the map
  // needs its match here.
  std::vector<std::pair<std::string, int>> model;  // name, spawn id
  auto put = [&](const std::string& name, int id) {
    auto t = std::make_unique<SoldierSpawnTemplate>();
    t->spawnId = id;
    map[name] = std::move(t);
    // A known name keeps its place and only its id changes, as replacing must not move an entry to
    // the end.
    auto at = std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == name; });
    if (at == model.end()) {
      model.emplace_back(name, id);
    } else {
      at->second = id;
    }
  };
  auto check = [&](const char* step) {
    std::vector<std::pair<std::string, int>> held;
    for (const auto& [name, t] : map) held.emplace_back(name, t->spawnId);
    EXPECT_EQ(held, model) << step;
    EXPECT_EQ(map.size(), model.size()) << step;
    for (const auto& [name, id] : model) {
      // ASSERT leaves the lambda on failure, so the find below never dereferences a missing entry.
      ASSERT_TRUE(map.contains(name)) << step << " " << name;
      EXPECT_EQ(map.find(name)->second->spawnId, id) << step << " " << name;
    }
  };
  const std::string longName(40, 'n');
  put("a", 1);
  put(longName, 2);
  // Shares its first 40 characters with longName, so the two names differ only at the very end.
  put(longName + "2", 3);
  put("b", 4);
  check("inserted");
  put(longName, 5);
  check("replaced");
  EXPECT_EQ(map.erase(longName), 1u);
  EXPECT_EQ(map.erase(longName), 0u);
  // longName was second, after "a", hence index 1.
  model.erase(model.begin() + 1);
  EXPECT_FALSE(map.contains(longName));
  check("erased by name");
  map.erase(map.find("a"));
  model.erase(model.begin());
  EXPECT_EQ(map.count("a"), 0u);
  check("erased by place");
  // An erased name counts as new, so both go to the end: the order becomes longName + "2", "b",
  // longName, "a".
  put(longName, 6);
  put("a", 7);
  check("inserted again");
  // A name given as the held key itself.
  const std::string first = map.begin()->first;
  // The argument refers to the key inside the entry being removed, so erase must not read it after
  // destroying that entry. The copy in `first` keeps the name for the check below.
  EXPECT_EQ(map.erase(map.begin()->first), 1u);
  model.erase(model.begin());
  EXPECT_FALSE(map.contains(first));
  check("erased by its own key");
  map.clear();
  model.clear();
  check("cleared");
  EXPECT_EQ(map.find("b"), map.end());
}

}  // namespace
