// What the Conquest dialogs show and store, without their windows: new objects' defaults, the
// control point combo boxes, "#" groups, "(Nearest)", refused and carried names, and OK storing
// only what the user changed.

#include "app/ConquestForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/EditorScene.h"
#include "objects/ConquestManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/system/Log.h"
#include "tests/objects/ObjectsTestSupport.h"

namespace {

class ConquestFormsTest : public testing::Test {
 protected:
  void SetUp() override { scene.objectManager = &fresh.objects; }

  // A placed control point at `position` with a template of its own.
  ObjectInstance* AddPoint(const std::string& key, const std::string& shownName,
                           std::int32_t spawnerId, std::int32_t groupId, math::Vec3 position = {}) {
    auto t = std::make_unique<ControlPointTemplate>();
    t->name = key;
    t->controlPointName = shownName;
    t->objectSpawnerId = spawnerId;
    t->spawnGroupId = groupId;
    conquest.controlPointTemplates[key] = std::move(t);
    auto point = std::make_unique<ObjectInstance>();
    point->isControlPoint = true;
    point->templateName = key;
    point->position = position;
    conquest.controlPoints.push_back(std::move(point));
    return conquest.controlPoints.back().get();
  }
  // A placed soldier spawn with its template.
  ObjectInstance* AddSpawn(const std::string& key, std::int32_t group, math::Vec3 position = {}) {
    auto t = std::make_unique<SoldierSpawnTemplate>();
    t->name = key;
    t->group = group;
    t->spawnId = 3;
    conquest.soldierSpawnTemplates[key] = std::move(t);
    auto spawn = std::make_unique<ObjectInstance>();
    spawn->isSoldierSpawn = true;
    spawn->templateName = key;
    spawn->position = position;
    conquest.soldierSpawns.push_back(std::move(spawn));
    return conquest.soldierSpawns.back().get();
  }
  ObjectInstance* AddSpawner(const std::string& templateName, std::int32_t osId, std::int32_t team,
                             math::Vec3 position = {}) {
    auto spawner = std::make_unique<ObjectInstance>();
    spawner->isObjectSpawner = true;
    spawner->templateName = templateName;
    spawner->osId = osId;
    spawner->team = team;
    spawner->position = position;
    conquest.objectSpawners.push_back(std::move(spawner));
    return conquest.objectSpawners.back().get();
  }
  ObjectSpawnerTemplate* AddSpawnerTemplate(const std::string& key) {
    auto t = std::make_unique<ObjectSpawnerTemplate>();
    t->name = key;
    ObjectSpawnerTemplate* kept = t.get();
    conquest.objectSpawnerTemplates[key] = std::move(t);
    return kept;
  }
  static std::vector<std::string> Texts(const std::vector<ControlPointChoice>& choices) {
    std::vector<std::string> texts;
    for (const ControlPointChoice& c : choices) texts.push_back(c.text);
    return texts;
  }

  FreshObjects fresh;
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
  ConquestManager conquest{fresh.objects};
  EditorScene scene;
};

// ---- Control point ----

TEST_F(ConquestFormsTest, ANewControlPointStartsWithFreeNamesAndTheNextIds) {
  ControlPointTemplate fresh1;
  InitNewControlPoint(fresh1, conquest);
  EXPECT_EQ(fresh1.controlPointName, "UnnamedControl");
  EXPECT_EQ(fresh1.name, "UnnamedControlTemplate");
  EXPECT_EQ(fresh1.objectSpawnerId, 1);
  EXPECT_EQ(fresh1.spawnGroupId, 1);
  EXPECT_EQ(fresh1.team, 0);
  EXPECT_EQ(fresh1.radius, 20.0f);
  EXPECT_EQ(fresh1.geometry, "flagbase_m1");
  EXPECT_EQ(fresh1.team1Geometry, "flagge_m1");
  EXPECT_EQ(fresh1.team2Geometry, "flagus_m1");
  EXPECT_TRUE(fresh1.canChangeTeam);
  EXPECT_EQ(fresh1.timeToGetControl, 10);
  EXPECT_EQ(fresh1.timeToLoseControl, 10);
  EXPECT_EQ(fresh1.onlyTakeableByTeam, 0);
  EXPECT_TRUE(fresh1.isNew);
  const ControlPointForm shown = ControlPointForm::Of(fresh1);
  EXPECT_EQ(shown.controlType, ControlType::Regular);
  EXPECT_EQ(shown.team, InitialTeam::Neutral);
  EXPECT_EQ(shown.objectSpawnerId, "1");

  AddPoint("unnamedcontroltemplate", "unnamedcontrol", 4, 7);
  ControlPointTemplate second;
  InitNewControlPoint(second, conquest);
  EXPECT_EQ(second.controlPointName, "UnnamedControl1") << "names are free whatever their case";
  EXPECT_EQ(second.name, "UnnamedControl1Template");
  EXPECT_EQ(second.objectSpawnerId, 8) << "one past the larger of 4 and 7";
  EXPECT_EQ(second.spawnGroupId, 8);
}

TEST_F(ConquestFormsTest, ANewControlPointIsNamedFromItsStoredName) {
  ControlPointTemplate t;
  InitNewControlPoint(t, conquest);
  ControlPointForm form = ControlPointForm::Of(t);
  form.name = "Hill \"North\" 2";
  form.controlType = ControlType::OnlyTeam2;
  form.team = InitialTeam::Team1;
  form.timeToGetControl = "30";
  ASSERT_TRUE(ApplyControlPoint(form, t, true, conquest));
  EXPECT_EQ(t.controlPointName, "Hill \"North\" 2");
  EXPECT_EQ(t.name, "Hill_North_2Template");
  EXPECT_TRUE(t.canChangeTeam);
  EXPECT_EQ(t.onlyTakeableByTeam, 2);
  EXPECT_EQ(t.team, 1);
  EXPECT_EQ(t.timeToGetControl, 30);

  for (const char* broken : {"Hill\nTop", "Hill\r"}) {
    ControlPointTemplate other = t;
    form.name = broken;
    EXPECT_FALSE(ApplyControlPoint(form, other, false, conquest)) << "a line break is refused";
    EXPECT_EQ(other.controlPointName, t.controlPointName);
  }
}

struct ShownCase {
  bool canChangeTeam;
  std::int32_t onlyTakeableByTeam;
  std::int32_t team;
  ControlType type;
  InitialTeam shownTeam;
};

class ControlPointShownTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ControlPointShownTest, ShowsTheControlTypeAndTeam) {
  const ShownCase& c = GetParam();
  ControlPointTemplate t;
  t.canChangeTeam = c.canChangeTeam;
  t.onlyTakeableByTeam = c.onlyTakeableByTeam;
  t.team = c.team;
  const ControlPointForm form = ControlPointForm::Of(t);
  EXPECT_EQ(form.controlType, c.type);
  EXPECT_EQ(form.team, c.shownTeam);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPointShownTest,
    testing::Values(ShownCase{true, 0, 0, ControlType::Regular, InitialTeam::Neutral},
                    ShownCase{false, 0, 1, ControlType::Uncapturable, InitialTeam::Team1},
                    ShownCase{true, 1, 2, ControlType::OnlyTeam1, InitialTeam::Team2},
                    ShownCase{true, 2, 3, ControlType::OnlyTeam2, InitialTeam::Neutral},
                    // A later condition that holds wins, as the buttons are checked in order.
                    ShownCase{false, 1, -1, ControlType::OnlyTeam1, InitialTeam::Neutral},
                    ShownCase{true, 3, 0, ControlType::None, InitialTeam::Neutral}));

TEST_F(ConquestFormsTest, OkOnAnExistingControlPointStoresOnlyWhatChanged) {
  AddPoint("hilltemplate", "Hill", 4, 5);
  ControlPointTemplate& t = *conquest.FindControlPointTemplate("hilltemplate");
  t.team = 3;
  t.canChangeTeam = false;
  t.onlyTakeableByTeam = 1;
  const ControlPointTemplate before = t;

  ASSERT_TRUE(ApplyControlPoint(ControlPointForm::Of(t), t, false, conquest));
  EXPECT_EQ(t.team, 3) << "a team the dialog cannot show survives an OK";
  EXPECT_FALSE(t.canChangeTeam);
  EXPECT_EQ(t.onlyTakeableByTeam, 1);

  ControlPointForm form = ControlPointForm::Of(t);
  form.name = "Hill Top";
  form.spawnGroupId = "-12";
  form.timeToLoseControl = "x9";  // pasted: not a number
  form.objectSpawnerId = "99999999999";
  form.team = InitialTeam::Team2;
  ASSERT_TRUE(ApplyControlPoint(form, t, false, conquest));
  EXPECT_EQ(t.controlPointName, "Hill Top");
  EXPECT_EQ(t.name, "hilltemplate") << "an existing control point keeps its template name";
  EXPECT_EQ(t.spawnGroupId, -12);
  EXPECT_EQ(t.timeToLoseControl, 0);
  EXPECT_EQ(t.objectSpawnerId, 0) << "beyond 32 bits reads as 0";
  EXPECT_EQ(t.team, 2);
  EXPECT_FALSE(t.canChangeTeam) << "the control type was not touched";
  EXPECT_EQ(t.timeToGetControl, before.timeToGetControl);

  form = ControlPointForm::Of(t);
  form.controlType = ControlType::Regular;
  ASSERT_TRUE(ApplyControlPoint(form, t, false, conquest));
  EXPECT_TRUE(t.canChangeTeam);
  EXPECT_EQ(t.onlyTakeableByTeam, 0);
}

// ---- The combo boxes ----

TEST_F(ConquestFormsTest, ChoicesListNearestAndThePlacedPointsWithoutRegardToCase) {
  AddPoint("a", "bravo", 1, 11);
  AddPoint("b", "Alpha", 2, 12);
  AddPoint("c", "!first", 3, 13);
  AddPoint("d", "alpha", 4, 14);
  auto lost = std::make_unique<ObjectInstance>();
  lost->templateName = "missing";
  conquest.controlPoints.push_back(std::move(lost));

  const std::vector<ControlPointChoice> choices = ControlPointChoices(conquest);
  EXPECT_EQ(Texts(choices),
            (std::vector<std::string>{"!first", "(Nearest)", "Alpha", "alpha", "bravo"}));
  EXPECT_TRUE(choices[1].nearest);
  EXPECT_EQ(choices[2].spawnGroupId, 12);
  EXPECT_EQ(choices[3].objectSpawnerId, 4) << "each entry carries its own control point";

  // New objects start on "(Nearest)", whatever sorts before it.
  SoldierSpawnTemplate spawn;
  EXPECT_EQ(SoldierSpawnForm::Of(spawn, nullptr, choices, conquest).controlPoint, "(Nearest)");
  ObjectInstance spawner;
  EXPECT_EQ(ObjectSpawnerForm::Of(spawner, true, "tanks", choices, conquest).choice, 1);

  EXPECT_EQ(ChoiceOfId(choices, conquest, 14, false), 3);
  EXPECT_EQ(ChoiceOfId(choices, conquest, 2, true), 2);
  EXPECT_EQ(ChoiceOfId(choices, conquest, 99, false), -1);
}

struct GroupCase {
  const char* text;
  bool isGroup;
  std::int32_t group;
};

class GroupNumberTest : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupNumberTest, ReadsHashNumbersModulo2To32) {
  const GroupCase& c = GetParam();
  std::int32_t group = 555;
  EXPECT_EQ(ReadGroupNumber(c.text, group), c.isGroup) << c.text;
  EXPECT_EQ(group, c.isGroup ? c.group : 555) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupNumberTest,
    testing::Values(GroupCase{"#12", true, 12}, GroupCase{"#4294967295", true, -1},
                    GroupCase{"#4294967296", true, 0}, GroupCase{"#4294967297", true, 1},
                    GroupCase{"#2147483648", true, INT32_MIN}, GroupCase{"#-1", true, -1},
                    // 10^39 is a multiple of 2^32.
                    GroupCase{"#1000000000000000000000000000000000000007", true, 7},
                    GroupCase{"#12abc", true, 12}, GroupCase{"#", true, 0},
                    GroupCase{"12", false, 0}, GroupCase{"", false, 0},
                    GroupCase{"(Nearest)", false, 0}));

// ---- Soldier spawn ----

TEST_F(ConquestFormsTest, ANewSoldierSpawnIsBoundToTheNearestPointUntilPlaced) {
  SoldierSpawnTemplate t;
  InitNewSoldierSpawn(t, conquest);
  EXPECT_EQ(t.group, kNearestControlPointId);
  EXPECT_EQ(t.spawnId, 1);
  EXPECT_EQ(t.name, "UnnamedSpawn");
  EXPECT_FALSE(t.spawnAsParaTrooper);

  AddSpawn("unnamedspawn", 0);
  AddPoint("p", "Hill", 1, 2);
  SoldierSpawnTemplate second;
  InitNewSoldierSpawn(second, conquest);
  EXPECT_EQ(second.name, "UnnamedSpawn1") << "case ignored";
  EXPECT_EQ(second.spawnId, 4);

  const auto choices = ControlPointChoices(conquest);
  SoldierSpawnForm form = SoldierSpawnForm::Of(second, nullptr, choices, conquest);
  EXPECT_EQ(form.controlPoint, "(Nearest)");
  EXPECT_EQ(form.choice, 0);
  form.name = "Gate Spawn";
  form.paratrooper = true;
  ASSERT_TRUE(ApplySoldierSpawn(form, choices, second, nullptr, conquest));
  EXPECT_EQ(second.group, kNearestControlPointId) << "resolved when placed";
  EXPECT_EQ(second.name, "Gate_Spawn");
  EXPECT_TRUE(second.spawnAsParaTrooper);
  EXPECT_FALSE(conquest.soldierSpawnTemplates.contains("Gate_Spawn")) << "placing adds it";
}

TEST_F(ConquestFormsTest, APlacedSpawnShowsItsPointOrItsGroupAsAnUnsignedNumber) {
  AddPoint("p1", "Hill", 1, 21);
  AddPoint("p2", "Hill", 2, 22);
  const std::vector<ControlPointChoice> choices = ControlPointChoices(conquest);
  const struct {
    std::int32_t group;
    const char* text;
    int choice;
    const char* key;
  } cases[] = {{22, "Hill", 2, "s1"},
               {21, "Hill", 1, "s2"},
               {-1, "#4294967295", -1, "s3"},
               {7, "#7", -1, "s4"}};
  for (const auto& c : cases) {
    ObjectInstance* spawn = AddSpawn(c.key, c.group);
    const SoldierSpawnForm form = SoldierSpawnForm::Of(
        *conquest.FindSoldierSpawnTemplate(spawn->templateName), spawn, choices, conquest);
    EXPECT_EQ(form.controlPoint, c.text) << c.group;
    EXPECT_EQ(form.choice, c.choice) << c.group;
  }
}

struct SpawnGroupCase {
  const char* what;
  const char* text;
  int choice;  // -1: typed
  std::int32_t group;
};

class SoldierSpawnGroupTest : public ConquestFormsTest,
                              public testing::WithParamInterface<SpawnGroupCase> {};

TEST_P(SoldierSpawnGroupTest, OkTakesTheGroupFromTheComboBox) {
  const SpawnGroupCase& c = GetParam();
  AddPoint("p1", "Hill", 1, 21, {0, 0, 0});
  AddPoint("p2", "Hill", 2, 22, {100, 0, 0});
  AddPoint("p3", "Farm", 3, 23, {50, 0, 0});
  ObjectInstance* spawn = AddSpawn("gate", 3, {90, 0, 0});  // a group no point carries
  const std::vector<ControlPointChoice> choices = ControlPointChoices(conquest);
  SoldierSpawnTemplate& t = *conquest.FindSoldierSpawnTemplate("gate");
  SoldierSpawnForm form = SoldierSpawnForm::Of(t, spawn, choices, conquest);
  if (c.text != nullptr) {
    form.controlPoint = c.text;
    form.choice = c.choice;
  }
  ASSERT_TRUE(ApplySoldierSpawn(form, choices, t, spawn, conquest));
  EXPECT_EQ(t.group, c.group) << c.what;
}

// Sorted entries: 0 "(Nearest)", 1 "Farm", 2 "Hill" (p1), 3 "Hill" (p2).
INSTANTIATE_TEST_SUITE_P(
    Cases, SoldierSpawnGroupTest,
    testing::Values(SpawnGroupCase{"unchanged: an odd group stays", nullptr, -1, 3},
                    SpawnGroupCase{"a hash number", "#12", -1, 12},
                    SpawnGroupCase{"a hash number past 32 bits", "#4294967295", -1, -1},
                    SpawnGroupCase{"the second of two points of one name", "Hill", 3, 22},
                    SpawnGroupCase{"the first of them", "Hill", 2, 21},
                    SpawnGroupCase{"(Nearest) chosen: resolved at once", "(Nearest)", 0, 22},
                    SpawnGroupCase{"(Nearest) typed in any case", "(NEAREST)", -1, 22},
                    SpawnGroupCase{"a name typed in another case", "farm", -1, 23},
                    SpawnGroupCase{"a name no point has: the group stays", "Mill", -1, 3}));

TEST_F(ConquestFormsTest, SoldierSpawnNamesAreRefusedWhenEmptyOrTakenAndRenamesCarry) {
  ObjectInstance* gate = AddSpawn("gate", 5);
  ObjectInstance* wall = AddSpawn("wall", 6);
  const auto choices = ControlPointChoices(conquest);
  SoldierSpawnTemplate& t = *conquest.FindSoldierSpawnTemplate("gate");

  for (const char* refused : {"", "\"\"", "WALL", "wall"}) {
    SoldierSpawnForm form = SoldierSpawnForm::Of(t, gate, choices, conquest);
    form.name = refused;
    form.spawnId = "77";
    EXPECT_FALSE(ApplySoldierSpawn(form, choices, t, gate, conquest)) << refused;
    EXPECT_EQ(t.spawnId, 3) << "nothing stored: " << refused;
    EXPECT_EQ(t.name, "gate");
  }
  SoldierSpawnTemplate fresh1;
  InitNewSoldierSpawn(fresh1, conquest);
  SoldierSpawnForm taken = SoldierSpawnForm::Of(fresh1, nullptr, choices, conquest);
  taken.name = "Gate";
  EXPECT_FALSE(ApplySoldierSpawn(taken, choices, fresh1, nullptr, conquest))
      << "a new spawn never takes a name in use";

  // Another spawn that names the same template follows the rename too.
  auto twin = std::make_unique<ObjectInstance>();
  twin->templateName = "gate";
  conquest.soldierSpawns.push_back(std::move(twin));
  SoldierSpawnForm form = SoldierSpawnForm::Of(t, gate, choices, conquest);
  form.name = "North Gate";
  ASSERT_TRUE(ApplySoldierSpawn(form, choices, t, gate, conquest));
  EXPECT_EQ(t.name, "North_Gate");
  EXPECT_EQ(conquest.FindSoldierSpawnTemplate("North_Gate"), &t);
  EXPECT_FALSE(conquest.soldierSpawnTemplates.contains("gate"));
  EXPECT_EQ(gate->templateName, "North_Gate");
  EXPECT_EQ(conquest.soldierSpawns.back()->templateName, "North_Gate");
  EXPECT_EQ(wall->templateName, "wall");

  form = SoldierSpawnForm::Of(t, gate, choices, conquest);
  form.name = "north_gate";
  ASSERT_TRUE(ApplySoldierSpawn(form, choices, t, gate, conquest)) << "its own name, recased";
  EXPECT_EQ(gate->templateName, "north_gate");
  EXPECT_EQ(conquest.soldierSpawnTemplates.size(), 2u);
}

// ---- Object spawner instance ----

TEST_F(ConquestFormsTest, ASpawnerShowsItsOwner) {
  AddPoint("p1", "Hill", 5, 1);
  const auto choices = ControlPointChoices(conquest);
  const struct {
    std::int32_t osId, team;
    SpawnerOwner owner;
    int choice;
  } cases[] = {{kUnsetId, 1, SpawnerOwner::Team1, -1},
               {kUnsetId, 2, SpawnerOwner::Team2, -1},
               {kUnsetId, 7, SpawnerOwner::None, -1},
               {5, 2, SpawnerOwner::ControlPoint, 1},
               {6, kUnsetId, SpawnerOwner::ControlPoint, -1}};
  for (const auto& c : cases) {
    ObjectInstance* spawner = AddSpawner("jeeps", c.osId, c.team);
    const ObjectSpawnerForm form =
        ObjectSpawnerForm::Of(*spawner, false, "ignored", choices, conquest);
    EXPECT_EQ(form.templateName, "jeeps");
    EXPECT_EQ(form.owner, c.owner) << c.osId << " " << c.team;
    EXPECT_EQ(form.choice, c.choice) << c.osId << " " << c.team;
  }
  ObjectInstance fresh1;
  const ObjectSpawnerForm form = ObjectSpawnerForm::Of(fresh1, true, "tanks", choices, conquest);
  EXPECT_EQ(form.templateName, "tanks");
  EXPECT_EQ(form.owner, SpawnerOwner::ControlPoint);
  EXPECT_EQ(form.choice, 0);
}

struct OwnerCase {
  const char* what;
  bool isNew;
  SpawnerOwner owner;
  int choice;  // -2: as shown
  std::int32_t osId, team;
};

class SpawnerOwnerTest : public ConquestFormsTest, public testing::WithParamInterface<OwnerCase> {};

TEST_P(SpawnerOwnerTest, OkBindsTheSpawner) {
  const OwnerCase& c = GetParam();
  AddPoint("p1", "Hill", 5, 1, {0, 0, 0});
  AddPoint("p2", "Farm", 6, 2, {100, 0, 0});
  const auto choices = ControlPointChoices(conquest);  // (Nearest), Farm, Hill
  // Placed: bound to Hill with an odd team beside it.
  ObjectInstance* spawner = c.isNew ? nullptr : AddSpawner("jeeps", 5, 9, {80, 0, 0});
  ObjectInstance fresh1;
  ObjectInstance& target = c.isNew ? fresh1 : *spawner;
  ObjectSpawnerForm form = ObjectSpawnerForm::Of(target, c.isNew, "jeeps", choices, conquest);
  form.owner = c.owner;
  if (c.choice != -2) form.choice = c.choice;
  sys::LogCapture log;
  ASSERT_TRUE(ApplyObjectSpawner(form, choices, target, c.isNew, conquest));
  EXPECT_EQ(target.osId, c.osId) << c.what;
  EXPECT_EQ(target.team, c.team) << c.what;
  EXPECT_EQ(target.templateName, "jeeps");
  EXPECT_EQ(log.Text(), "saved\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpawnerOwnerTest,
    testing::Values(
        OwnerCase{"unchanged: both values stay", false, SpawnerOwner::ControlPoint, -2, 5, 9},
        OwnerCase{"another point", false, SpawnerOwner::ControlPoint, 1, 6, kUnsetId},
        OwnerCase{"(Nearest) of a placed one", false, SpawnerOwner::ControlPoint, 0, 6, kUnsetId},
        OwnerCase{"no entry: the osId stays", false, SpawnerOwner::ControlPoint, -1, 5, kUnsetId},
        OwnerCase{"team 1 for good", false, SpawnerOwner::Team1, -2, kUnsetId, 1},
        OwnerCase{"team 2 for good", false, SpawnerOwner::Team2, -2, kUnsetId, 2},
        OwnerCase{"new, (Nearest)", true, SpawnerOwner::ControlPoint, -2, kNearestControlPointId,
                  kUnsetId},
        OwnerCase{"new, Hill", true, SpawnerOwner::ControlPoint, 2, 5, kUnsetId}));

TEST_F(ConquestFormsTest, ASpawnerNeedsATemplateNameAndGetsItsCollisionAgain) {
  ObjectInstance* spawner = AddSpawner("jeeps", kUnsetId, 1, {10, 0, 10});
  const auto choices = ControlPointChoices(conquest);
  ObjectSpawnerForm form = ObjectSpawnerForm::Of(*spawner, false, "", choices, conquest);
  for (const char* refused : {"", "  "}) {
    form.templateName = refused;
    EXPECT_FALSE(ApplyObjectSpawner(form, choices, *spawner, false, conquest)) << refused;
    EXPECT_EQ(spawner->templateName, "jeeps");
  }
  form.templateName = "Tanks";
  ASSERT_TRUE(ApplyObjectSpawner(form, choices, *spawner, false, conquest));
  EXPECT_EQ(spawner->templateName, "Tanks") << "as typed";
  EXPECT_FALSE(spawner->HasEmptyBox()) << "collision rebuilt";
}

// ---- Object spawner templates ----

TEST_F(ConquestFormsTest, SpawnerTemplatesStartWithTheDefaultsAndRefuseTakenNames) {
  AddSpawnerTemplate("unnamedspawner");
  ObjectSpawnerTemplate t;
  InitNewObjectSpawnerTemplate(t, conquest);
  EXPECT_EQ(t.name, "UnnamedSpawner1");
  EXPECT_EQ(t.minSpawnDelay, 25);
  EXPECT_EQ(t.maxSpawnDelay, 25);
  EXPECT_EQ(t.spawnDelayAtStart, 0);
  EXPECT_EQ(t.timeToLive, 45);
  EXPECT_EQ(t.damageWhenLost, 10);
  EXPECT_EQ(t.distance, 40);
  EXPECT_FALSE(t.teamOnVehicle);

  for (const char* refused : {"", "\"", "UnnamedSpawner", "a\nb"}) {
    ObjectSpawnerTemplateForm form = ObjectSpawnerTemplateForm::Of(t);
    form.name = refused;
    EXPECT_FALSE(ApplyObjectSpawnerTemplate(form, t, true, "", conquest)) << refused;
  }
  ObjectSpawnerTemplateForm form = ObjectSpawnerTemplateForm::Of(t);
  form.name = "Light Tanks";
  form.team1Template = "Tank_A";
  form.maxSpawnDelay = "40";
  form.teamOnVehicle = true;
  ASSERT_TRUE(ApplyObjectSpawnerTemplate(form, t, true, "", conquest));
  EXPECT_EQ(t.name, "Light_Tanks");
  EXPECT_EQ(t.team1Template, "Tank_A") << "as typed";
  EXPECT_EQ(t.minSpawnDelay, 25);
  EXPECT_EQ(t.maxSpawnDelay, 40);
  EXPECT_TRUE(t.teamOnVehicle);

  // An existing template: its own name in another case is no clash; odd values survive.
  ObjectSpawnerTemplate& old = *AddSpawnerTemplate("jeeps");
  old.distance = -3;
  old.timeToLive = 7;
  ObjectSpawnerTemplateForm edit = ObjectSpawnerTemplateForm::Of(old);
  edit.name = "Jeeps";
  edit.timeToLive = "8";
  ASSERT_TRUE(ApplyObjectSpawnerTemplate(edit, old, false, "jeeps", conquest));
  EXPECT_EQ(old.name, "Jeeps");
  EXPECT_EQ(old.timeToLive, 8);
  EXPECT_EQ(old.distance, -3);
}

TEST_F(ConquestFormsTest, SelectionListsAddsRenamesAndDeletesTemplates) {
  AddSpawnerTemplate("jeeps");
  AddSpawnerTemplate("Boats");
  AddSpawnerTemplate("apcs");
  EXPECT_EQ(ObjectSpawnerTemplateNames(conquest),
            (std::vector<std::string>{"apcs", "Boats", "jeeps"}));

  auto added = std::make_unique<ObjectSpawnerTemplate>();
  added->name = "Tanks";
  AddObjectSpawnerTemplate(scene, std::move(added));
  EXPECT_EQ(scene.dirty, 1);
  EXPECT_NE(conquest.FindObjectSpawnerTemplate("Tanks"), nullptr);

  ObjectInstance* user = AddSpawner("jeeps", 1, kUnsetId);
  ObjectInstance* other = AddSpawner("apcs", 1, kUnsetId);
  scene.pendingSpawner = std::make_unique<ObjectInstance>();
  scene.pendingSpawner->templateName = "jeeps";
  scene.dirty = 0;
  conquest.FindObjectSpawnerTemplate("jeeps")->name = "Fast_Jeeps";
  RekeyObjectSpawnerTemplate(scene, "jeeps");
  EXPECT_EQ(scene.dirty, 1);
  EXPECT_FALSE(conquest.objectSpawnerTemplates.contains("jeeps"));
  EXPECT_NE(conquest.FindObjectSpawnerTemplate("Fast_Jeeps"), nullptr);
  EXPECT_EQ(user->templateName, "Fast_Jeeps");
  EXPECT_EQ(scene.pendingSpawner->templateName, "Fast_Jeeps") << "the armed one too";
  EXPECT_EQ(other->templateName, "apcs");

  scene.dirty = 0;
  DeleteObjectSpawnerTemplate(scene, "Boats");
  EXPECT_EQ(scene.dirty, 1);
  EXPECT_EQ(ObjectSpawnerTemplateNames(conquest),
            (std::vector<std::string>{"apcs", "Fast_Jeeps", "Tanks"}));
}

TEST_F(ConquestFormsTest, DialogIntegersReadAsSignedDecimalOrZero) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"42", 42},
               {" 42 ", 42},
               {"-7", -7},
               {"+7", 7},
               {"", 0},
               {"4x", 0},
               {"2147483647", INT32_MAX},
               {"2147483648", 0},
               {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(ReadDialogInteger(c.text), c.value) << c.text;
}

}  // namespace
