// What the object dialogs list, show and store, without their windows: the templates of the
// Add object list, the Object properties form and the Forest planter form.

#include "app/ObjectForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/EditorScene.h"
#include "config/EditorConfig.h"
#include "objects/render/ObjectRenderer.h"
#include "tests/objects/ObjectsTestSupport.h"

namespace {

class ObjectFormsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto lines = LinesOf(
        {"ObjectTemplate.create SimpleObject rock_big", "ObjectTemplate.create Bundle rock_pile",
         "ObjectTemplate.create PlayerControlObject tank",
         "ObjectTemplate.create playercontrolobject rock_crusher",
         "ObjectTemplate.create LodObject pine", "ObjectTemplate.create kit camp"});
    fresh.objects.ReadTemplateLines(lines);
  }

  FreshObjects fresh;
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
};

struct ListCase {
  const char* what;
  const char* filter;
  bool player, statics, fromList;
  bool withSettings;
  std::vector<std::string> list;  // the settings' template list
  std::vector<std::string> names;
};

class TemplateListTest : public ObjectFormsTest, public testing::WithParamInterface<ListCase> {};

TEST_P(TemplateListTest, ListsTheTemplatesOfTheCheckedKindsThatHoldTheFilter) {
  const ListCase& c = GetParam();
  EditorConfig settings;
  for (const std::string& name : c.list) settings.templateList[name] = "include";
  const auto rows = ListObjectTemplates(fresh.objects, c.filter, c.player, c.statics, c.fromList,
                                        c.withSettings ? &settings : nullptr);
  std::vector<std::string> names;
  for (const TemplateRow& row : rows) names.push_back(row.name);
  EXPECT_EQ(names, c.names) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateListTest,
    testing::Values(
        ListCase{"everything, sorted",
                 "",
                 true,
                 true,
                 false,
                 false,
                 {},
                 {"camp", "pine", "rock_big", "rock_crusher", "rock_pile", "tank"}},
        ListCase{"static kinds only",
                 "",
                 false,
                 true,
                 false,
                 false,
                 {},
                 {"camp", "pine", "rock_big", "rock_pile"}},
        ListCase{"player-controlled only, any case of the type word",
                 "",
                 true,
                 false,
                 false,
                 false,
                 {},
                 {"rock_crusher", "tank"}},
        ListCase{"a filter in small letters",
                 "rock",
                 true,
                 true,
                 false,
                 false,
                 {},
                 {"rock_big", "rock_crusher", "rock_pile"}},
        ListCase{"the same in capitals finds nothing", "ROCK", true, true, false, false, {}, {}},
        ListCase{"only from the list",
                 "",
                 true,
                 true,
                 true,
                 true,
                 {"tank", "pine", "ghost"},
                 {"pine", "tank"}},
        ListCase{"an empty list lets every kind shown through",
                 "",
                 false,
                 true,
                 true,
                 true,
                 {},
                 {"camp", "pine", "rock_big", "rock_pile"}},
        ListCase{"the list box unchecked",
                 "",
                 true,
                 true,
                 false,
                 true,
                 {"tank"},
                 {"camp", "pine", "rock_big", "rock_crusher", "rock_pile", "tank"}},
        ListCase{"no settings",
                 "",
                 true,
                 true,
                 true,
                 false,
                 {},
                 {"camp", "pine", "rock_big", "rock_crusher", "rock_pile", "tank"}}));

TEST_F(ObjectFormsTest, KindsGiveTheIcons) {
  EXPECT_EQ(KindOfTemplate("SimpleObject"), TemplateKind::Simple);
  EXPECT_EQ(KindOfTemplate("bundle"), TemplateKind::Bundle);
  EXPECT_EQ(KindOfTemplate("PLAYERCONTROLOBJECT"), TemplateKind::PlayerControlled);
  EXPECT_EQ(KindOfTemplate("LodObject"), TemplateKind::Other);
}

TEST_F(ObjectFormsTest, PropertiesShowDegreesAndStoreRadians) {
  ObjectInstance object;
  object.templateName = "tank";
  object.position = {1234.5f, -2, 0.00004f};
  object.rotation = {1.5707964f, 0, -0.7853982f};
  object.scale = {1, 2, 0.5f};
  ObjectPropertiesForm form = ObjectPropertiesForm::Of(object);
  EXPECT_EQ(form.templateName, "tank");
  EXPECT_EQ(form.position, (std::array<std::string, 3>{"1234.5000", "-2.0000", "0.0000"}));
  EXPECT_EQ(form.rotation, (std::array<std::string, 3>{"90.0000", "0.0000", "-45.0000"}));
  EXPECT_EQ(form.scale, (std::array<std::string, 3>{"1.0000", "2.0000", "0.5000"}));

  form.rotation[1] = "45";
  form.position[0] = " 17.25 ";
  form.templateName = "  Rock_Big ";
  auto applied = ApplyObjectProperties(form, object, fresh.objects);
  ASSERT_TRUE(applied.ok()) << applied.reason();
  EXPECT_TRUE(*applied);
  EXPECT_FLOAT_EQ(object.rotation.y, 0.7853982f);
  EXPECT_EQ(object.rotation.x, 1.5707964f) << "a field left as shown keeps its exact value";
  EXPECT_EQ(object.position.z, 0.00004f) << "though four decimals show it as 0";
  EXPECT_EQ(object.position.x, 17.25f);
  EXPECT_EQ(object.templateName, "rock_big");
  EXPECT_TRUE(fresh.objects.LookupByName("rock_big")->committed);
  EXPECT_NEAR((object.boundsMin.x + object.boundsMax.x) / 2, 17.25f, 1e-4f)
      << "the collision moved with it";

  // OK without a change changes nothing.
  applied = ApplyObjectProperties(ObjectPropertiesForm::Of(object), object, fresh.objects);
  ASSERT_TRUE(applied.ok());
  EXPECT_FALSE(*applied);
}

TEST_F(ObjectFormsTest, PropertiesRefuseABadFieldAndChangeNothing) {
  ObjectInstance object;
  object.templateName = "tank";
  object.position = {5, 6, 7};
  const struct {
    void (*edit)(ObjectPropertiesForm&);
    const char* named;
  } cases[] = {
      {[](ObjectPropertiesForm& f) { f.position[1] = "abc"; }, "Position Y is not a number"},
      {[](ObjectPropertiesForm& f) { f.rotation[2] = "1,5"; }, "Rotation Roll is not a number"},
      {[](ObjectPropertiesForm& f) { f.position[0] = "1e40"; }, "Position X is not a number"},
      {[](ObjectPropertiesForm& f) { f.scale[0] = "0"; }, "Scaling X must be more than 0"},
      {[](ObjectPropertiesForm& f) { f.scale[2] = "-1"; }, "Scaling Z must be more than 0"},
      {[](ObjectPropertiesForm& f) { f.templateName = "   "; }, "The template name is empty"},
  };
  for (const auto& c : cases) {
    ObjectPropertiesForm form = ObjectPropertiesForm::Of(object);
    form.position[2] = "70";  // a good change beside the bad one is not stored either
    c.edit(form);
    auto applied = ApplyObjectProperties(form, object, fresh.objects);
    ASSERT_FALSE(applied.ok()) << c.named;
    EXPECT_NE(applied.reason().find(c.named), std::string::npos) << applied.reason();
    EXPECT_EQ(object.position, (math::Vec3{5, 6, 7}));
    EXPECT_EQ(object.templateName, "tank");
  }
}

TEST_F(ObjectFormsTest, PlanterFormShowsAndStoresTheSettings) {
  EditorScene scene;
  scene.planterTemplates = {"eu_pine", "", "x", "", ""};
  scene.planterWeights = {20, 0, -1, 0, 5};
  scene.PlanterNumber = 25;
  scene.PlanterDepth = 0.25f;
  scene.PlanterSpread = 5.0f;
  ForestPlanterForm form = ForestPlanterForm::Of(scene);
  EXPECT_EQ(form.templates[0], "eu_pine");
  EXPECT_EQ(form.weights[2], "-1");
  EXPECT_EQ(form.number, "25");
  EXPECT_EQ(form.depth, "0.250");
  EXPECT_EQ(form.spread, "5.000");

  form.templates[0] = "EU_Oak";
  form.weights[2] = "30";
  form.number = "10000";
  form.depth = "-1.5";
  form.spread = "1000";
  ASSERT_TRUE(ApplyForestPlanter(form, scene).ok());
  EXPECT_EQ(scene.planterTemplates[0], "eu_oak");
  EXPECT_EQ(scene.planterWeights[2], 30);
  EXPECT_EQ(scene.PlanterNumber, 10000);
  EXPECT_FLOAT_EQ(scene.PlanterDepth, -1.5f);
  EXPECT_FLOAT_EQ(scene.PlanterSpread, 1000.0f);

  const struct {
    void (*edit)(ForestPlanterForm&);
    const char* named;
  } refused[] = {
      {[](ForestPlanterForm& f) { f.weights[1] = "-2"; }, "The weight of template 2"},
      {[](ForestPlanterForm& f) { f.weights[4] = "many"; }, "The weight of template 5"},
      {[](ForestPlanterForm& f) { f.number = "10001"; }, "Trees per planting"},
      {[](ForestPlanterForm& f) { f.number = "-1"; }, "Trees per planting"},
      {[](ForestPlanterForm& f) { f.spread = "1000.5"; }, "Spread range"},
      {[](ForestPlanterForm& f) { f.spread = "-0.1"; }, "Spread range"},
      {[](ForestPlanterForm& f) { f.spread = "nan"; }, "Spread range"},
      {[](ForestPlanterForm& f) { f.depth = "inf"; }, "Ground depth"},
  };
  for (const auto& c : refused) {
    ForestPlanterForm bad = ForestPlanterForm::Of(scene);
    bad.templates[1] = "changed";
    c.edit(bad);
    sys::Status stored = ApplyForestPlanter(bad, scene);
    ASSERT_FALSE(stored.ok()) << c.named;
    EXPECT_NE(stored.reason().find(c.named), std::string::npos) << stored.reason();
    EXPECT_EQ(scene.planterTemplates[1], "") << "nothing stored";
  }
}

TEST(ObjectFormsNumbersTest, NumbersAreReadWholeInTheCLocale) {
  ScopedCommaLocale comma;
  float value = 0;
  EXPECT_TRUE(ParseDecimal("0.5", value));
  EXPECT_EQ(value, 0.5f);
  EXPECT_TRUE(ParseDecimal("+3", value));
  EXPECT_EQ(value, 3.0f);
  for (const char* bad : {"0,5", "", " ", "1.5x", "nan", "inf", "--1", "+-1"}) {
    EXPECT_FALSE(ParseDecimal(bad, value)) << bad;
  }
  std::int32_t whole = 0;
  EXPECT_TRUE(ParseInteger(" -12 ", whole));
  EXPECT_EQ(whole, -12);
  EXPECT_FALSE(ParseInteger("2147483648", whole));
  EXPECT_FALSE(ParseInteger("1.5", whole));
  EXPECT_EQ(FormatFixed(1234.56789f, 4), "1234.5679");
}

}  // namespace
