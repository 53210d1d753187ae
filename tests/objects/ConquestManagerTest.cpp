// The Conquest data as the object manager and placement see it: its lists attached for picking
// and deleting, the nearest control point, the ends of the link lines, clearing.

#include "objects/ConquestManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/objects/ObjectsTestSupport.h"

namespace {

class ConquestManagerTest : public testing::Test {
 protected:
  // A control point at `position`; with ids, a template of its own named after it.
  ObjectInstance* AddPoint(const std::string& name, math::Vec3 position,
                           std::optional<std::pair<int, int>> ids) {
    auto point = std::make_unique<ObjectInstance>();
    point->isControlPoint = true;
    point->templateName = name;
    point->position = position;
    if (ids) {
      auto t = std::make_unique<ControlPointTemplate>();
      t->name = name;
      t->objectSpawnerId = ids->first;
      t->spawnGroupId = ids->second;
      t->radius = 10.0f;
      conquest.controlPointTemplates[name] = std::move(t);
    }
    conquest.controlPoints.push_back(std::move(point));
    return conquest.controlPoints.back().get();
  }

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
  for (const auto& [x, ids] : c.points) AddPoint("cp" + std::to_string(k++), {x, 0, 0}, ids);
  const math::Vec3 at{c.at, 0, 0};
  EXPECT_EQ(conquest.NearestControlPointSpawnerId(at), c.spawnerId) << c.what;
  EXPECT_EQ(conquest.NearestControlPointGroupId(at), c.groupId) << c.what;
}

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
                    NearestCase{"a missing template is nearest but answers nothing",
                                {{0, std::nullopt}, {20, {{3, 4}}}},
                                1,
                                -1,
                                -1},
                    NearestCase{"after a missing one the earlier answer stays",
                                {{10, {{5, 6}}}, {1, std::nullopt}, {30, {{7, 8}}}},
                                0,
                                5,
                                6}));

TEST_F(ConquestManagerTest, LinkEndsAreTheLastPointOfEachIdWhoseTemplateExists) {
  AddPoint("first", {1, 2, 3}, {{7, 1}});
  AddPoint("orphan", {9, 9, 9}, std::nullopt);
  conquest.controlPointTemplates["orphan_other"] = std::make_unique<ControlPointTemplate>();
  AddPoint("second", {4, 5, 6}, {{7, 2}});
  ControlPointLinks bySpawner, byGroup;
  bySpawner.Build(conquest, ControlPointLinks::By::ObjectSpawnerId);
  byGroup.Build(conquest, ControlPointLinks::By::SpawnGroupId);
  ASSERT_NE(bySpawner.Find(7), nullptr);
  EXPECT_EQ(bySpawner.Find(7)->position, (math::Vec3{4, 5, 6})) << "the last with id 7";
  EXPECT_FLOAT_EQ(bySpawner.Find(7)->radius, 10.0f);
  EXPECT_EQ(bySpawner.Find(1), nullptr);
  ASSERT_NE(byGroup.Find(1), nullptr);
  EXPECT_EQ(byGroup.Find(1)->position, (math::Vec3{1, 2, 3}));
  EXPECT_EQ(byGroup.Find(0), nullptr) << "the orphan's template is not its own";
}

TEST_F(ConquestManagerTest, ItsListsArePickedAndDeletedWithTheStaticObjects) {
  ObjectInstance* point = AddPoint("cp", {0, 0, 0}, {{1, 1}});
  point->collisionVertices = {{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}};
  point->boundsMin = {-1, -1, 5};
  point->boundsMax = {1, 1, 5};
  EXPECT_EQ(fresh.objects.PickObject({0.2f, 0.5f, 0}, {0, 0, 1}), point);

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
    ConquestManager conquest(fresh.objects);
    EXPECT_EQ(fresh.objects.conquest, &conquest);
    EXPECT_EQ(fresh.objects.conquestLists[1], &conquest.objectSpawners);
  }
  EXPECT_EQ(fresh.objects.conquest, nullptr);
  EXPECT_EQ(fresh.objects.conquestLists[0], nullptr);
  EXPECT_FALSE(fresh.objects.controlPointTemplateReleased);
}

}  // namespace
