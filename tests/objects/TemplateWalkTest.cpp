// The world matrix of a placed object, and the walk through a template's children that drawing
// and collision share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/TemplateWalk.h"
#include "tests/objects/ObjectsTestSupport.h"

namespace {

// Checks how a placed object's world matrix is composed, and which templates a walk visits, in
// what order and where. The fixture reads a small script of templates into its own object manager
// before each test, and Walk turns the walk's callbacks into a list of names and origins for the
// tests to compare. The depth test adds a long chain to that same manager. Points are compared
// within 1e-4, because quarter turns are not exact in floats.
void ExpectPoint(math::Vec3 got, math::Vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Traced for (1, 0, 0): the scale gives (2, 0, 0), the yaw (0, 0, -2), the position (10, 0, -2),
// and the matrix passed in lifts it to (10, 100, -2). Another order of steps would give other
// numbers. For (0, 0, 1) the doubled x scale has no effect, and the yaw takes +z to +x.
TEST(BuildWorldMatrixTest, ScalesThenTurnsThenMovesThenCarries) {
  const math::Vec3 position{10, 0, 0};
  const math::Vec3 rotation{1.5707964f, 0, 0};  // a quarter turn of yaw: +x goes to -z
  const math::Vec3 scale{2, 1, 1};
  math::Matrix matrix = math::Translation(0, 100, 0);
  BuildWorldMatrix(matrix, &position, &rotation, &scale);
  ExpectPoint(math::TransformCoord(math::Vec3{1, 0, 0}, matrix), {10, 100, -2}, "x axis");
  ExpectPoint(math::TransformCoord(math::Vec3{0, 0, 1}, matrix), {11, 100, 0}, "z axis");

  // A null part is left out, and zero offsets and turns with a scale of one change nothing. Both
  // are compared exactly, not within a tolerance.
  math::Matrix untouched = math::Translation(1, 2, 3);
  BuildWorldMatrix(untouched, nullptr, nullptr, nullptr);
  EXPECT_EQ(untouched, math::Translation(1, 2, 3));
  const math::Vec3 zero{};
  const math::Vec3 ones{1, 1, 1};
  BuildWorldMatrix(untouched, &zero, &zero, &ones);
  EXPECT_EQ(untouched, math::Translation(1, 2, 3));
}

class TemplateWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    // A setPosition or setRotation after a create belongs to that template, and one after an
    // addTemplate belongs to the child just added. Children are named before they are created, so
    // the walk has to find them by name once the whole script is read. Angles here are in degrees,
    // while the matrix test uses radians.
    auto lines = LinesOf({"ObjectTemplate.create Bundle village",
                          "ObjectTemplate.setPosition 0/1/0",
                          "ObjectTemplate.addTemplate house",
                          "ObjectTemplate.setPosition 10/0/0",
                          "ObjectTemplate.addTemplate nosuch",
                          "ObjectTemplate.addTemplate tree",
                          "ObjectTemplate.setPosition 0/0/5",
                          "ObjectTemplate.setRotation 90/0/0",
                          "ObjectTemplate.create SimpleObject house",
                          "ObjectTemplate.create LodObject tree",
                          "ObjectTemplate.addTemplate hi",
                          "ObjectTemplate.addTemplate lo",
                          "ObjectTemplate.create SimpleObject hi",
                          "ObjectTemplate.setPosition 1/0/0",
                          "ObjectTemplate.create SimpleObject lo",
                          "ObjectTemplate.create KIT camp",
                          "ObjectTemplate.addTemplate house",
                          "ObjectTemplate.create LodObject bare",
                          "ObjectTemplate.create Bundle loop",
                          "ObjectTemplate.addTemplate house",
                          "ObjectTemplate.addTemplate inner",
                          "ObjectTemplate.create Bundle inner",
                          "ObjectTemplate.addTemplate loop",
                          "ObjectTemplate.addTemplate inner",
                          "ObjectTemplate.addTemplate house"});
    fresh.objects.ReadTemplateLines(lines);
  }

  struct Visit {
    std::string name;
    math::Vec3 origin;  // where the template's geometry origin lands
  };

  // The root's lookup is dereferenced unchecked, so root must name a template that has been read.
  std::vector<Visit> Walk(const std::string& root, TemplateChildren rule,
                          const math::Matrix& matrix = math::Identity()) {
    std::vector<Visit> visits;
    WalkTemplate(fresh.objects, *fresh.objects.LookupByName(root), matrix, rule,
                 [&](const ObjectTemplate& t, const math::Matrix& m) {
                   // Transforming the zero vector leaves just the matrix's translation.
                   visits.push_back({t.name, math::TransformCoord(math::Vec3{}, m)});
                 });
    return visits;
  }

  static std::vector<std::string> Names(const std::vector<Visit>& visits) {
    std::vector<std::string> names;
    for (const Visit& visit : visits) names.push_back(visit.name);
    return names;
  }

  FreshObjects fresh;
};

// The undefined child "nosuch" yields no visit and does not stop its later siblings. The LodObject
// tree passes on "hi" but not "lo".
TEST_F(TemplateWalkTest, ChildrenAreVisitedInOrderAtTheirOffsets) {
  const auto visits = Walk("village", TemplateChildren::Drawn, math::Translation(100, 0, 0));
  ASSERT_EQ(Names(visits), (std::vector<std::string>{"village", "house", "tree", "hi"}));
  ExpectPoint(visits[0].origin, {100, 1, 0}, "the village's own offset");
  ExpectPoint(visits[1].origin, {110, 1, 0}, "house");
  ExpectPoint(visits[2].origin, {100, 1, 5}, "tree");
  // hi's own offset (1, 0, 0) turned a quarter by the tree's rotation: along -z.
  ExpectPoint(visits[3].origin, {100, 1, 4}, "the LodObject's first child");
}

// The child rule matters for the kit alone: a LodObject gives its first child when collided with,
// as it does when drawn.
TEST_F(TemplateWalkTest, KitChildrenCollideButAreNotDrawn) {
  EXPECT_EQ(Names(Walk("camp", TemplateChildren::Drawn)), std::vector<std::string>{"camp"});
  EXPECT_EQ(Names(Walk("camp", TemplateChildren::Collided)),
            (std::vector<std::string>{"camp", "house"}));
  EXPECT_EQ(Names(Walk("tree", TemplateChildren::Collided)),
            (std::vector<std::string>{"tree", "hi"}));
  EXPECT_EQ(Names(Walk("bare", TemplateChildren::Drawn)), std::vector<std::string>{"bare"})
      << "a LodObject without children has no child to draw";
}

// Inside inner, both loop and inner are already on the path and are skipped. The house is visited
// a second time, because the rule looks at the path from the root and not at what was visited
// before.
TEST_F(TemplateWalkTest, TemplateOnItsOwnPathIsNotEnteredAgain) {
  EXPECT_EQ(Names(Walk("loop", TemplateChildren::Drawn)),
            (std::vector<std::string>{"loop", "house", "inner", "house"}));
}

// The chain has ten templates more than the limit, so the walk ends at the limit and not at the
// undefined last child. The root counts as the first level, hence exactly kMaxTemplateDepth
// visits.
TEST_F(TemplateWalkTest, DeepChainsStopAtTheDepthLimit) {
  std::vector<std::string> lines;
  for (int i = 0; i < kMaxTemplateDepth + 10; ++i) {
    lines.push_back("ObjectTemplate.create Bundle c" + std::to_string(i));
    lines.push_back("ObjectTemplate.addTemplate c" + std::to_string(i + 1));
  }
  auto reader = LinesOf(lines);
  fresh.objects.ReadTemplateLines(reader);
  EXPECT_EQ(Walk("c0", TemplateChildren::Drawn).size(),
            static_cast<std::size_t>(kMaxTemplateDepth));
}

}  // namespace
