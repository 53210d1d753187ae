// The Conquest markers on the recording device: the shapes in the marker buffer, a control
// point's shell seen from outside and from inside, the cylinders of spawners and soldier spawns
// and their lines to the control points they belong to.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/render/ObjectRenderer.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using Vertex = ObjectRenderer::MarkerVertex;

void ExpectNear(math::Vec3 got, math::Vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Compares element by element with a tolerance, since the expected matrices are products of floats
// too.
void ExpectMatrix(const math::Matrix& got, const math::Matrix& want, const std::string& what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what;
  }
}

// Puts Conquest templates and instances straight into the manager's maps and lists, without a game
// folder, and reads the result from the recording device. A test adds its points and spawners,
// runs one pass through Run, then checks the draws in order: the vertex range tells the shape, the
// fill mode wireframe from solid, and the texture factor the colour and opacity.
class MarkerTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    // The base class goes first, as it sets up the recording device on which Init creates the
    // marker buffer.
    RecordingEngineTest::SetUp();
    renderer.Init();
  }

  // Files the template under its name and places an instance of that name. The spawner id and the
  // group id are what lines from spawners and soldier spawns are matched against.
  ObjectInstance* AddPoint(const std::string& name, math::Vec3 at, float radius, int spawnerId,
                           int groupId) {
    auto t = std::make_unique<ControlPointTemplate>();
    t->name = name;
    t->radius = radius;
    t->objectSpawnerId = spawnerId;
    t->spawnGroupId = groupId;
    conquest.controlPointTemplates[name] = std::move(t);
    return AddInstance(conquest.controlPoints, name, at);
  }
  ObjectInstance* AddInstance(InstanceList& list, const std::string& name, math::Vec3 at) {
    auto instance = std::make_unique<ObjectInstance>();
    instance->templateName = name;
    instance->position = at;
    // The kind of instance follows from which of the manager's three lists was passed, compared by
    // address. A list from elsewhere would leave all three flags false.
    instance->isControlPoint = &list == &conquest.controlPoints;
    instance->isObjectSpawner = &list == &conquest.objectSpawners;
    instance->isSoldierSpawn = &list == &conquest.soldierSpawns;
    // Comes after the position and the flags, because the box is built from them. A test that
    // changes the box afterwards keeps its change, as nothing rebuilds it.
    instance->UpdateCollision(fresh.objects);
    list.push_back(std::move(instance));
    // The list owns the instance through a unique_ptr, so this pointer stays valid when the list
    // grows.
    return list.back().get();
  }

  template <class Pass>
  std::vector<gfx::RecordedDraw> Run(Pass pass) {
    // Drops what earlier passes recorded, so that a test can index the draws from zero.
    recording->ClearRecords();
    EXPECT_TRUE(device->BeginScene());
    pass();
    device->EndScene();
    // The message is evaluated when the check fails and not otherwise, so front() is not called on
    // an empty list.
    EXPECT_TRUE(device->Errors().empty()) << device->Errors().front();
    return recording->Draws();
  }

  // The states every marker draw shares, and what a pass leaves behind.
  void ExpectMarkerStates(const std::vector<gfx::RecordedDraw>& draws) {
    for (const gfx::RecordedDraw& draw : draws) {
      const gfx::DrawState& s = draw.state;
      EXPECT_FALSE(s.render.zWriteEnable);
      EXPECT_TRUE(s.render.alphaBlendEnable);
      // Colour comes from the texture factor alone, and opacity is the vertex's alpha times the
      // factor's. The vertices thus carry the shape's fade, and one factor per draw tints and dims
      // it without touching the buffer.
      EXPECT_EQ(s.stages[0].colorOp, gfx::TextureOp::SelectArg1);
      EXPECT_EQ(s.stages[0].colorArg1, gfx::TextureArg::TextureFactor);
      EXPECT_EQ(s.stages[0].alphaOp, gfx::TextureOp::Modulate);
      EXPECT_EQ(s.stages[0].alphaArg1, gfx::TextureArg::Current);
      EXPECT_EQ(s.stages[0].alphaArg2, gfx::TextureArg::TextureFactor);
      EXPECT_EQ(s.stages[1].colorOp, gfx::TextureOp::Disable);
      EXPECT_EQ(s.vertexFormat, gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse);
      // Three floats of position and four bytes of colour.
      EXPECT_EQ(draw.stride, 16);
    }
    // Read from the device after the pass, not from a draw: depth writes must be on again and the
    // world transform back to identity.
    EXPECT_TRUE(device->GetRenderStates().zWriteEnable);
    EXPECT_EQ(device->GetTransform(gfx::TransformType::World), math::Identity());
  }

  // One expected draw: where its shape starts in the marker buffer, counted in vertices, and how
  // many triangles follow.
  struct Shape {
    int first;
    int triangles;
    gfx::Fill fill;
    std::uint32_t factor;
  };
  void ExpectShapes(const std::vector<gfx::RecordedDraw>& draws, const std::vector<Shape>& want,
                    const std::string& what) {
    // A failed ASSERT leaves this helper but not the test that called it, so a caller that indexes
    // the draws later has to check the size itself.
    ASSERT_EQ(draws.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const gfx::RecordedDraw& draw = draws[i];
      EXPECT_EQ(draw.firstVertex, want[i].first) << what << " draw " << i;
      EXPECT_EQ(draw.primitiveCount, want[i].triangles) << what << " draw " << i;
      EXPECT_EQ(draw.primitive, gfx::Primitive::TriangleList) << what << " draw " << i;
      EXPECT_EQ(draw.state.render.fillMode, want[i].fill) << what << " draw " << i;
      EXPECT_EQ(draw.state.render.textureFactor, want[i].factor)
          << what << " draw " << i << std::hex << " got 0x" << draw.state.render.textureFactor;
    }
  }

  FreshObjects fresh;
  ConquestManager conquest{fresh.objects};
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
};

TEST_F(MarkerTest, BufferHoldsTheThreeShapesAndIsFilledAtEveryCreation) {
  const std::vector<Vertex> shapes = ObjectRenderer::MarkerVertices();
  // The sphere's 1024 triangles take vertices 0 to 3071, the cylinder's 256 take 3072 to 3839, and
  // the thin cylinder's 128 take 3840 to 4223. The draws in the other tests start at these
  // offsets.
  ASSERT_EQ(shapes.size(), 4224u);
  const struct {
    std::size_t index;
    math::Vec3 position;
    std::uint32_t color;
  } samples[] = {
      {0, {0, -1, 0}, 0x0000D900u},  // the sphere's south pole, transparent
      {2, {-0.1913417f, -0.9807853f, -0.0380602f}, 0x2000D900u},  // band 1 of 16
      {43, {-1, 0, 0}, 0xFF00D900u},                              // the equator, opaque
      {3072, {-1, -1, 0}, 0x0000D900u},                           // the cylinder's bottom
      {3073, {-1, -0.75f, 0}, 0x4000D900u},
      {3842, {-0.7071068f, -0.75f, -0.7071068f}, 0x4000D900u},  // the thin cylinder
  };
  // The alpha in the top byte grows from the ends towards the middle. The sphere has eight bands
  // from pole to equator, so one band up is an eighth of 0xFF, about 0x20. The cylinder is a
  // quarter of the way from its end to its middle at y = -0.75, hence 0x40.
  for (const auto& sample : samples) {
    const Vertex& v = shapes[sample.index];
    ExpectNear({v.x, v.y, v.z}, sample.position, "vertex " + std::to_string(sample.index));
    EXPECT_EQ(v.color, sample.color) << "vertex " << sample.index;
  }

  // The second round sees a buffer made after a release, which must be filled again with the same
  // bytes.
  for (int round = 0; round < 2; ++round) {
    const gfx::VertexBuffer* buffer = renderer.MarkerBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Size(), ObjectRenderer::kMarkerBufferBytes);
    EXPECT_EQ(std::memcmp(buffer->Bytes().data(), shapes.data(), shapes.size() * sizeof(Vertex)),
              0);
    renderer.ReleaseDeviceObjects();
    EXPECT_EQ(renderer.MarkerBuffer(), nullptr);
    renderer.CreateDeviceObjects();
  }
}

TEST_F(MarkerTest, ControlPointShowsItsShellFromOutsideThenFromInside) {
  AddPoint("flag", {10, 0, 0}, 20.0f, 1, 1);
  AddInstance(conquest.controlPoints, "no_template", {0, 0, 0});  // draws nothing
  // The unit sphere is scaled to the capture radius before it is moved. In the other order the
  // position would be scaled as well.
  const math::Matrix sphere = math::Scaling(20, 20, 20) * math::Translation(10, 0, 0);
  // Narrows the thin cylinder first and then applies the sphere's matrix, so the pole is 0.07 * 20
  // = 1.4 in radius and spans the sphere's full height.
  const math::Matrix pole = math::Scaling(0.07f, 1, 0.07f) * sphere;
  constexpr auto W = gfx::Fill::Wireframe;
  constexpr auto S = gfx::Fill::Solid;

  // 200 away: the shell shows from outside (near 0.5); the inside has faded out.
  auto far = Run([&] { renderer.DrawControlPoints(210, 0, 0); });
  // At a nearness of 0.5 the outside's alphas are half of 200 and 80, the values the inside has
  // when it shows whole: 0x64 is 100 and 0x28 is 40. The faded inside is still drawn, with alpha
  // 0, so the number of draws does not depend on the distance.
  ExpectShapes(far,
               {{0, 1024, W, 0x64FFCC00u},
                {0, 1024, S, 0x28FFCC00u},
                {0, 1024, W, 0x00FFCC00u},
                {0, 1024, S, 0x00FFCC00u},
                {3840, 128, W, 0x64FF7700u},
                {3840, 128, S, 0x25FF7700u}},
               "from far away");
  ExpectMarkerStates(far);
  ASSERT_EQ(far.size(), 6u);
  // The outside and the pole cull one winding, the inside the other, so the inside's draws show
  // the faces that look inward. The pole comes last, so the first mode has to be set again for it.
  for (int i : {0, 1, 4, 5}) EXPECT_EQ(far[i].state.render.cullMode, gfx::Cull::CounterClockwise);
  for (int i : {2, 3}) EXPECT_EQ(far[i].state.render.cullMode, gfx::Cull::Clockwise);
  ExpectMatrix(far[0].state.world, sphere, "the sphere of the capture radius");
  ExpectMatrix(far[4].state.world, pole, "the pole");

  // 10 away, inside the radius: the inside shows whole, the outside at its floor.
  auto inside = Run([&] { renderer.DrawControlPoints(20, 0, 0); });
  // The camera is at x = 20 and the centre at x = 10, less than the radius of 20. The same six
  // draws come in the same order, with other alphas.
  ExpectShapes(inside,
               {{0, 1024, W, 0x30FFCC00u},
                {0, 1024, S, 0x17FFCC00u},
                {0, 1024, W, 0xC8FFCC00u},
                {0, 1024, S, 0x50FFCC00u},
                {3840, 128, W, 0xC3FF7700u},
                {3840, 128, S, 0x49FF7700u}},
               "from inside");
}

TEST_F(MarkerTest, SpawnerCylinderHoldsItsBoxAndLinksToItsControlPoint) {
  AddPoint("east", {30, 0, 0}, 20.0f, 7, 1);
  AddPoint("west", {-30, 0, 0}, 10.0f, 7, 2);  // the last with id 7: the line's end
  AddInstance(conquest.controlPoints, "lost", {0, 0, 90});
  ObjectInstance* spawner = AddInstance(conquest.objectSpawners, "unknown", {0, 5, 0});
  // The id that picks the control point belongs to the instance and not to a template; "unknown"
  // has no spawner template, and the line is drawn all the same.
  spawner->osId = 7;
  ObjectInstance* alone = AddInstance(conquest.objectSpawners, "unknown", {0, 5, 0});
  alone->osId = 99;
  // Set after AddInstance has built the box, so the value stands when the pass reads it.
  alone->boundsMax.x = 900;  // a box too wide to be its own: radius 5

  auto draws = Run([&] { renderer.DrawObjectSpawners(0, 5, 100); });
  ASSERT_EQ(draws.size(), 5u) << "two shapes each, one line";
  ExpectMarkerStates(draws);
  for (const gfx::RecordedDraw& draw : draws) {
    EXPECT_EQ(draw.state.render.cullMode, gfx::Cull::None);
  }
  // The cube's box reaches sqrt(2) from the spawner and 1 above it; near = 0.5.
  const float r = 1.4142135f + 0.5f;
  ExpectShapes(
      {draws[0], draws[1]},
      {{3072, 256, gfx::Fill::Wireframe, 0x4B009900u}, {3072, 256, gfx::Fill::Solid, 0x3E009900u}},
      "spawner");
  // The height is the cube's reach of 1 plus the same 0.5 of nearness that widens the radius.
  ExpectMatrix(draws[0].state.world, math::Scaling(r, 1.5f, r) * math::Translation(0, 5, 0),
               "spawner cylinder");

  const gfx::RecordedDraw& line = draws[2];
  EXPECT_EQ(line.primitive, gfx::Primitive::LineList);
  EXPECT_EQ(line.primitiveCount, 1);
  // The line's two ends are passed from memory in world coordinates instead of coming from the
  // marker buffer, which is why its world transform is the identity.
  EXPECT_TRUE(line.userMemory);
  EXPECT_EQ(line.state.render.textureFactor, 0xBB009900u);
  EXPECT_EQ(line.state.world, math::Identity());
  // The west point lies at (-30, 0, 0) with radius 10, so the line starts at y = 10. East has the
  // same id but comes earlier in the list, and the later match wins.
  ExpectNear(line.Vertex(0).position, {-30, 10, 0}, "the control point, at its radius above it");
  // The line is faint at the control point and strong at the spawner; both alphas are further
  // multiplied by the factor's 0xBB.
  EXPECT_EQ(line.Vertex(0).diffuse >> 24, 0x33u);
  ExpectNear(line.Vertex(1).position, {0, 5, 0}, "the spawner");
  EXPECT_EQ(line.Vertex(1).diffuse >> 24, 0xFFu);

  // The fallback radius of 5 grows by the same 0.5 to 5.5. The height still comes from the box,
  // whose y was left alone.
  ExpectMatrix(draws[3].state.world, math::Scaling(5.5f, 1.5f, 5.5f) * math::Translation(0, 5, 0),
               "a spawner without a control point: its cylinder and no line");
}

// Both control points share spawner id 3, so only the group can decide which one the line goes to.
TEST_F(MarkerTest, SoldierSpawnWithoutATemplateLinksToGroupMinusOne) {
  AddPoint("home", {0, 0, 40}, 5.0f, 3, -1);
  AddPoint("other", {0, 0, -40}, 5.0f, 3, 4);
  AddInstance(conquest.soldierSpawns, "missing", {0, 0, 0});
  auto draws = Run([&] { renderer.DrawSoldierSpawns(0, 0, 100); });
  ASSERT_EQ(draws.size(), 3u);
  ExpectMarkerStates(draws);
  ExpectShapes(
      {draws[0], draws[1]},
      {{3072, 256, gfx::Fill::Wireframe, 0x32FF3300u}, {3072, 256, gfx::Fill::Solid, 0x23FF3300u}},
      "soldier spawn");
  // The spawn stands at the origin, so the matrix is the scale alone.
  ExpectMatrix(draws[0].state.world, math::Scaling(1.6f, 5.0f, 1.6f), "soldier spawn cylinder");
  EXPECT_EQ(draws[2].state.render.textureFactor, 0xBBFF3300u);
  ExpectNear(draws[2].Vertex(0).position, {0, 5, 40}, "group -1's control point");

  // With a template, its group decides.
  auto spawn = std::make_unique<SoldierSpawnTemplate>();
  spawn->name = "missing";
  spawn->group = 4;
  // The instance is not touched between the two passes, so the template must be looked up while
  // drawing.
  conquest.soldierSpawnTemplates["missing"] = std::move(spawn);
  draws = Run([&] { renderer.DrawSoldierSpawns(0, 0, 100); });
  ASSERT_EQ(draws.size(), 3u);
  ExpectNear(draws[2].Vertex(0).position, {0, 5, -40}, "group 4's control point");
}

}  // namespace
