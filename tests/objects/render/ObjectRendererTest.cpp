// The object renderer on the recording device: what each pass draws of a small level of the
// fixture game, with which states, textures and world transforms; the placeholder cube; resets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/render/ObjectRenderer.h"
#include "tests/objects/GameFixture.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// The place a draw's world transform gives the origin.
math::Vec3 Origin(const gfx::RecordedDraw& draw) {
  return math::TransformCoord(math::Vec3{}, draw.state.world);
}

void ExpectAt(const gfx::RecordedDraw& draw, math::Vec3 want, const std::string& what) {
  const math::Vec3 got = Origin(draw);
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Runs the renderer's passes over objects placed from script lines and checks the recorded draws
// in order. Place reads static objects as a level file would, Run records one pass, and the tests
// recognise what was drawn by the texture: the wall followed by the checkerboard is a house, the
// arrow is the placeholder cube. The helpers for the texture ids look the texture up at every
// call, so they stay right when the textures are made again.
class ObjectRendererTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    // The engine comes first, since the default texture and the renderer's own objects are created
    // on its device.
    RecordingEngineTest::SetUp();
    fresh.UseGame(game_fixture::Folder());
    fresh.textures.CreateDefaultTexture();
    fresh.meshes.LoadShaders(fresh.meshes.baseDirectory);
    const std::string objects = (game_fixture::Folder() / "Objects").string() + "/";
    fresh.geometries.LoadGeometryTemplates(objects);
    fresh.objects.LoadTemplates(objects);
    renderer.Init();
    // The limit is kept squared and compared with squared distances, so a view of 300 is stored as
    // 90,000.
    renderer.viewDistanceSquared = 300 * 300;
  }

  // Places static objects as the level's file would, committing their templates.
  void Place(const std::vector<std::string>& lines) {
    auto reader = LinesOf(lines);
    fresh.objects.ReadStaticObjectLines(reader);
  }

  ObjectInstance& Static(std::size_t k) { return *fresh.objects.staticObjects.at(k); }

  // Draws one pass inside a scene and returns its draws.
  template <class Pass>
  std::vector<gfx::RecordedDraw> Run(Pass pass) {
    recording->ClearRecords();
    EXPECT_TRUE(device->BeginScene());
    pass();
    device->EndScene();
    EXPECT_TRUE(device->Errors().empty()) << device->Errors().front();
    return recording->Draws();
  }

  // The texture has to be loaded already, as the result of Find is used unchecked. In these tests
  // that holds once a house has been committed.
  std::uint64_t Wall() { return fresh.textures.Find("buildings/wall")->Id(); }
  std::uint64_t Checker() { return fresh.textures.DefaultTexture()->Id(); }
  std::uint64_t Arrow() { return renderer.ArrowTexture()->Id(); }

  // What a pass must leave behind: no alpha test, an identity world transform, and no buffers
  // bound to the device.
  void ExpectPassEnded() {
    EXPECT_FALSE(device->GetRenderStates().alphaTestEnable);
    EXPECT_EQ(device->GetTransform(gfx::TransformType::World), math::Identity());
    EXPECT_EQ(device->GetBindings().stream, nullptr);
    EXPECT_EQ(device->GetBindings().indices, nullptr);
  }

  FreshObjects fresh;
  ConquestManager conquest{fresh.objects};
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
};

TEST_F(ObjectRendererTest, LitPassDrawsEachObjectsTreeNearTheCamera) {
  Place({"Object.create house", "Object.create village", "Object.absolutePosition 50/0/0",
         "Object.create camp", "Object.absolutePosition 0/0/50", "Object.create rock",
         "Object.absolutePosition 5/0/5", "Object.rotation 90/0/0",
         "Object.create no_such_template", "Object.absolutePosition -5/0/0", "Object.create house",
         "Object.absolutePosition 300/0/0"});
  const auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  // Two draws for the house, three for the village (two for its house, one for its pine), two for
  // the camp, and one cube each for the rock and the unknown template make nine. They follow the
  // order in which the objects were placed.
  ASSERT_EQ(draws.size(), 9u);

  // The house: its walls with their texture, its roof (no subshader) with the checkerboard.
  ExpectAt(draws[0], {0, 0, 0}, "house");
  EXPECT_EQ(draws[0].textures[0].id, Wall());
  EXPECT_EQ(draws[1].textures[0].id, Checker());
  // The village: its house 10 along x and its LodObject pine's first child, offset by (0, 1, 0).
  ExpectAt(draws[2], {60, 1, 0}, "village house");
  ExpectAt(draws[4], {40, 1, 5}, "village pine");
  EXPECT_EQ(draws[4].textures[0].id, Checker()) << "the bark's texture is missing";
  EXPECT_TRUE(draws[4].state.render.alphaBlendEnable) << "the bark is transparent";
  EXPECT_EQ(draws[4].state.render.alphaRef, 127u);
  // The kit: its own geometry only.
  ExpectAt(draws[5], {0, 0, 50}, "camp");
  ExpectAt(draws[6], {0, 0, 50}, "camp roof");
  // Nothing to draw: the arrow cube, turned with the object.
  ExpectAt(draws[7], {5, 0, 5}, "rock");
  EXPECT_EQ(draws[7].textures[0].id, Arrow());
  EXPECT_EQ(draws[7].primitiveCount, 12);
  // The first row is where +x goes, and its z of -1 shows the turn from +x to -z. The 90 in the
  // script is in degrees.
  EXPECT_NEAR(draws[7].state.world.m[0][2], -1.0f, 1e-6f) << "a quarter turn of yaw";
  ExpectAt(draws[8], {-5, 0, 0}, "missing template");
  EXPECT_EQ(draws[8].textures[0].id, Arrow());
  // The house at 300 is not strictly nearer than 300.

  for (const gfx::RecordedDraw& draw : draws) {
    // These states hold for the transparent bark and the cubes too. What the bark changes is the
    // blending and the alpha reference, which are checked apart.
    const gfx::DrawState& s = draw.state;
    EXPECT_TRUE(s.render.lighting);
    EXPECT_TRUE(s.render.alphaTestEnable);
    EXPECT_EQ(s.render.alphaFunc, gfx::Compare::GreaterEqual);
    EXPECT_EQ(s.render.cullMode, gfx::Cull::CounterClockwise);
    EXPECT_EQ(s.stages[0].colorOp, gfx::TextureOp::Modulate);
    EXPECT_EQ(s.stages[0].colorArg1, gfx::TextureArg::Texture);
    EXPECT_EQ(s.stages[0].colorArg2, gfx::TextureArg::Current);
    EXPECT_EQ(s.stages[0].alphaOp, gfx::TextureOp::SelectArg1);
    EXPECT_EQ(s.stages[0].addressU, gfx::Address::Wrap);
    EXPECT_EQ(s.stages[1].colorOp, gfx::TextureOp::Disable);
    EXPECT_EQ(s.vertexFormat, static_cast<gfx::VertexFormat>(kMeshFvf));
  }
  // After the transparent bark the pass's own states come back.
  EXPECT_FALSE(draws[5].state.render.alphaBlendEnable);
  EXPECT_EQ(draws[5].state.render.alphaRef, 102u);
  ExpectPassEnded();
}

TEST_F(ObjectRendererTest, SpawnerShowsTheObjectOfThePreviewedTeam) {
  auto spawner = std::make_unique<ObjectSpawnerTemplate>();
  spawner->name = "tanks";
  spawner->team1Template = "house";
  spawner->team2Template = "rock";
  conquest.objectSpawnerTemplates["tanks"] = std::move(spawner);
  // The house is committed by hand, because the spawners are put into the list directly and do not
  // pass through Place.
  fresh.objects.LookupByName("house")->Commit(fresh.objects);
  // The first instance has a spawner template. The second is named "house", for which there is no
  // spawner template, so it shows the object template of that name whatever the preview is.
  for (const char* name : {"tanks", "house"}) {
    conquest.objectSpawners.push_back(std::make_unique<ObjectInstance>());
    conquest.objectSpawners.back()->isObjectSpawner = true;
    conquest.objectSpawners.back()->templateName = name;
  }
  const struct {
    int preview;
    std::vector<std::uint64_t> textures;  // of the first spawner, then the second
  } cases[] = {{1, {Wall(), Checker(), Wall(), Checker()}},  // the house, then its own template
               {2, {Arrow(), Wall(), Checker()}},            // the rock has nothing: the cube
               {0, {Arrow(), Wall(), Checker()}}};
  for (const auto& c : cases) {
    renderer.teamPreview = c.preview;
    const auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
    std::vector<std::uint64_t> textures;
    // The textures in order are enough to tell the objects apart here: a house gives wall and
    // checkerboard, the cube gives the arrow.
    for (const gfx::RecordedDraw& draw : draws) textures.push_back(draw.textures[0].id);
    EXPECT_EQ(textures, c.textures) << "preview " << c.preview;
  }
}

// The squared distance is 60,000 * 60,000 = 3.6 billion, beyond a signed 32-bit integer. It must
// compare as more than 2.5 billion, so nothing is drawn, and as less than 4.9 billion, so the cube
// is.
TEST_F(ObjectRendererTest, ViewDistanceIsSquaredWithoutOverflow) {
  Place({"Object.create rock", "Object.absolutePosition 60000/0/0"});
  // The braces make the first factor 64 bits wide, so the product is computed in 64 bits too.
  renderer.viewDistanceSquared = std::int64_t{50000} * 50000;
  EXPECT_TRUE(Run([&] { renderer.DrawObjects(0, 0, 0); }).empty());
  renderer.viewDistanceSquared = std::int64_t{70000} * 70000;
  EXPECT_EQ(Run([&] { renderer.DrawObjects(0, 0, 0); }).size(), 1u);
}

TEST_F(ObjectRendererTest, SelectionIsAVeilOfEachSubmeshsOwnTexture) {
  Place({"Object.create house", "Object.create rock", "Object.create house",
         "Object.absolutePosition 9000/0/0"});
  // The selection lists the third object before the second, and the draws follow that order. The
  // first house is not selected and adds nothing.
  fresh.objects.selection = {&Static(2), &Static(1)};
  const auto draws = Run([&] { renderer.DrawSelection(0, 0, 0); });
  ASSERT_EQ(draws.size(), 3u);
  ExpectAt(draws[0], {9000, 0, 0}, "selected objects are drawn at any distance");
  EXPECT_EQ(draws[0].textures[0].id, Wall());
  EXPECT_EQ(draws[1].textures[0].id, Checker());
  EXPECT_EQ(draws[2].textures[0].id, Arrow());
  for (const gfx::RecordedDraw& draw : draws) {
    const gfx::DrawState& s = draw.state;
    // The top byte is the veil's opacity, 0x33 of 0xFF, which is one fifth.
    EXPECT_EQ(s.render.textureFactor, 0x33FFEE00u);
    EXPECT_TRUE(s.render.alphaBlendEnable);
    EXPECT_FALSE(s.render.lighting);
    EXPECT_TRUE(s.render.alphaTestEnable);
    EXPECT_EQ(s.render.alphaRef, 1u);
    // The second argument is the factor, so the colour is flat and the texture's own colour is
    // ignored.
    EXPECT_EQ(s.stages[0].colorOp, gfx::TextureOp::SelectArg2);
    EXPECT_EQ(s.stages[0].colorArg2, gfx::TextureArg::TextureFactor);
    // The texture's alpha scales the veil's, so a fully transparent texel, say in a leaf's
    // cut-out, gets no veil. This is why the submesh's own texture is still bound.
    EXPECT_EQ(s.stages[0].alphaOp, gfx::TextureOp::Modulate);
    EXPECT_EQ(s.stages[0].alphaArg1, gfx::TextureArg::Texture);
    EXPECT_EQ(s.stages[0].alphaArg2, gfx::TextureArg::TextureFactor);
  }
  ExpectPassEnded();
}

TEST_F(ObjectRendererTest, MinimapLeavesOutTreesAndPlaceholders) {
  Place({"Object.create village", "Object.create rock", "Object.create pine", "Object.create house",
         "Object.absolutePosition 5000/0/0"});
  // Set by the caller to a mode other than the one the lit pass uses, so that a pass that set its
  // own culling would show up in the draws.
  device->SetCullMode(gfx::Cull::Clockwise);
  const auto draws = Run([&] { renderer.DrawObjectsForMinimap(); });
  ASSERT_EQ(draws.size(), 4u) << "the village's house and the far house, without pines or cubes";
  ExpectAt(draws[0], {10, 1, 0}, "village house");
  // The house at 5000 is far beyond the view distance of 300, which does not apply to the minimap.
  ExpectAt(draws[2], {5000, 0, 0}, "far house");
  for (const gfx::RecordedDraw& draw : draws) {
    EXPECT_TRUE(draw.state.render.alphaBlendEnable);
    EXPECT_EQ(draw.state.render.cullMode, gfx::Cull::Clockwise) << "the pass sets no culling";
  }
  // The pass has to turn the flag off again, or the trees would be left out of the normal view as
  // well.
  EXPECT_FALSE(renderer.skipTrees);
  ExpectPassEnded();

  // The view shows the trees, and the cube: the village's house and pine, the rock, the pine.
  EXPECT_EQ(Run([&] { renderer.DrawObjects(0, 0, 0); }).size(), 5u);
}

TEST_F(ObjectRendererTest, ForcedDefaultMeshShowsEveryObjectAsTheCube) {
  Place({"Object.create house", "Object.create village"});
  // Makes sure the real mesh is in memory before the flag is set, so that the cubes are due to the
  // flag and not to a mesh that could not be found.
  ASSERT_NE(fresh.meshes.FindMesh("buildings/house"), nullptr) << "read for an earlier level";
  fresh.objects.forceDefaultMesh = true;
  const auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  // The village becomes one cube for the whole object, not one for each child.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].textures[0].id, Arrow());
  EXPECT_EQ(draws[1].textures[0].id, Arrow());
}

TEST_F(ObjectRendererTest, TemplateContainingItselfDrawsItsChildrenOnce) {
  Place({"Object.create mirror"});
  const auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  // The inner mention of the template itself is skipped, so its other child is drawn a single time
  // instead of once per level.
  EXPECT_EQ(draws.size(), 2u) << "the house's two submeshes";
}

TEST_F(ObjectRendererTest, WhatIsFoundForAnObjectFollowsTheTemplatesAsTheyAreNow) {
  Place({"Object.create house"});
  ASSERT_EQ(Run([&] { renderer.DrawObjects(0, 0, 0); }).size(), 2u);
  // The next level reads the templates again: the house's record is replaced by a new one.
  auto lines =
      LinesOf({"ObjectTemplate.create SimpleObject house", "ObjectTemplate.geometry pine_geo"});
  // The placed object is not touched: it keeps the name "house", which now leads to another
  // record. A renderer that held on to the old one would still draw two submeshes.
  fresh.objects.ReadTemplateLines(lines);
  // The new record has not been committed yet, although the old one was.
  fresh.objects.LookupByName("house")->Commit(fresh.objects);
  auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  ASSERT_EQ(draws.size(), 1u) << "the pine's one submesh";
  EXPECT_EQ(draws[0].textures[0].id, Checker());
  EXPECT_TRUE(draws[0].state.render.alphaBlendEnable) << "the bark is transparent";
  // The object is given another template.
  Static(0).templateName = "rock";
  // Nothing tells the renderer about the new name, so it has to notice the change during the pass.
  draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0].id, Arrow());
  // A shader script read again replaces the subshaders the meshes name.
  Static(0).templateName = "house";
  // The name "house" still leads to the pine's geometry, whose submesh uses the bark. The new
  // script gives the bark a texture that exists and does not call it transparent, so both the
  // texture and the blending must change.
  auto shaders = LinesOf({"subshader \"bark\"", "texture \"textures/buildings/wall\""});
  fresh.meshes.ReadShaderLines(shaders);
  // Loaded by hand, as reading the shader lines is followed by no commit that could bring the
  // texture in.
  fresh.textures.Load("buildings/wall");
  draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0].id, Wall());
  EXPECT_FALSE(draws[0].state.render.alphaBlendEnable) << "no longer transparent";
}

TEST_F(ObjectRendererTest, ManyObjectsRestartTheBuffersAndResetStartsAgain) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1500; ++i) {
    lines.push_back("Object.create house");
    // The remainder keeps the houses between x = 0 and x = 9, well inside the view distance, so
    // that none is left out.
    lines.push_back("Object.absolutePosition " + std::to_string(i % 10) + "/0/0");
  }
  Place(lines);
  const auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  ASSERT_EQ(draws.size(), 3000u);
  int restarts = 0;
  // Counts the draws that begin at the start of the buffer, leaving out the first, which starts
  // there anyway. The houses need 1500 * 24 = 36,000 vertices, more than one buffer of 32,768 but
  // less than two, so there is exactly one restart.
  for (std::size_t k = 1; k < draws.size(); ++k) restarts += draws[k].firstVertex == 0 ? 1 : 0;
  EXPECT_EQ(restarts, 1) << "24 vertices a house, 32768 in the buffer";

  // The device objects are released before the reset and created after it, and the reset has to
  // succeed in between.
  renderer.ReleaseDeviceObjects();
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  renderer.CreateDeviceObjects();
  // Two houses are enough for the second run and fit into the new buffer without a restart.
  fresh.objects.staticObjects.resize(2);
  const auto after = Run([&] { renderer.DrawObjects(0, 0, 0); });
  ASSERT_FALSE(after.empty());
  // The write position must start again with the new buffer instead of going on from where the old
  // one stopped.
  EXPECT_EQ(after[0].firstVertex, 0);
}

TEST_F(ObjectRendererTest, NewDeviceGetsTheCubeTextureAndBuffersAgain) {
  Place({"Object.create rock"});
  auto backend = std::make_unique<gfx::RecordingBackend>(640, 480);
  // Taken before the move, since the engine owns the backend afterwards. The fixture's pointers to
  // the backend and the device must both be replaced, as Run uses them.
  recording = backend.get();
  ASSERT_TRUE(engine.Create(window, std::move(backend)).ok());
  device = GetDevices()->device.get();
  // The test does not release or create the renderer's objects itself, so the new device alone
  // must lead to the cube's texture and buffers being there.
  const auto draws = Run([&] { renderer.DrawObjects(0, 0, 0); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0].id, Arrow());
  EXPECT_FALSE(renderer.ArrowTexture()->Dropped());
}

TEST(PlaceholderCubeTest, FacesOutwardWithTheArrowOnTopAndBottom) {
  const Mesh cube = ObjectRenderer::MakePlaceholderCube();
  ASSERT_EQ(cube.LodCount(), 1);
  const SubMesh& sub = cube.lods[0].subMeshes[0];
  // Twelve triangles with three vertices of their own each. Corners are not shared, because every
  // face needs its own normal and texture coordinates.
  EXPECT_EQ(sub.vertexCount, 36);
  EXPECT_EQ(sub.fvf, kMeshFvf);
  EXPECT_TRUE(sub.shaderName.empty());
  // Mirrors the byte layout of a mesh vertex: position, normal and two pairs of texture
  // coordinates, ten floats in all. The copy below depends on this order and on there being no
  // padding.
  struct V {
    math::Vec3 p, n;
    math::Vec2 t0, t1;
  };
  std::vector<V> v(36);
  std::memcpy(v.data(), sub.vertices.data(), sizeof(V) * 36);
  // The normals of the faces in the order they are stored, with two triangles to a face, so
  // triangle t belongs to face t / 2. Triangles 8 and 9, for example, are the top.
  const math::Vec3 order[6] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int t = 0; t < 12; ++t) {
    const V& a = v[3 * t];
    const V& b = v[3 * t + 1];
    const V& c = v[3 * t + 2];
    EXPECT_EQ(a.n, order[t / 2]) << "triangle " << t;
    // The cross product of two edges must point the same way as the normal. A triangle wound the
    // other way would give a negative value and be culled when seen from outside.
    EXPECT_GT(math::Dot(math::Cross(b.p - a.p, c.p - a.p), a.n), 0.0f) << "triangle " << t;
    EXPECT_EQ(sub.indices[static_cast<std::size_t>(3 * t)], 3 * t);
    for (const V* corner : {&a, &b, &c}) {
      // Each corner lies on the plane of its face, one unit from the centre, which makes the cube
      // two units wide.
      EXPECT_FLOAT_EQ(math::Dot(corner->p, a.n), 1.0f);
      // On the top and bottom x and z are mapped from -1..1 to 0..1, so the corner (1, 1, -1) gets
      // (1, 0). The four sides use the single point (0, 0) and show one plain colour.
      const bool capped = a.n.y != 0.0f;
      EXPECT_FLOAT_EQ(corner->t0.x, capped ? (corner->p.x + 1) / 2 : 0.0f);
      EXPECT_FLOAT_EQ(corner->t0.y, capped ? (corner->p.z + 1) / 2 : 0.0f);
    }
  }
  // The arrow points along +v: its tip is in the rows of large v, its tail's end is not.
  const image::Bitmap arrow = ObjectRenderer::ArrowTexels();
  // Row 100 is red in the middle and grey at column 40, while row 72 is red at column 40 as well:
  // the head narrows towards the larger rows. At row 30 the shaft no longer reaches column 40.
  EXPECT_EQ(arrow.At(64, 100), 0xFFD01818u);
  EXPECT_EQ(arrow.At(40, 100), 0xFFE6E6E6u);
  EXPECT_EQ(arrow.At(40, 72), 0xFFD01818u);
  EXPECT_EQ(arrow.At(40, 30), 0xFFE6E6E6u);
}

}  // namespace
