// Collision of placed objects: the triangles and the box that picking reads, built from the
// template trees of the fixture game, for spawners by the previewed team, and kept bounded on
// hostile meshes and templates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/render/ObjectRenderer.h"
#include "tests/objects/GameFixture.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// Builds the collision triangles and bounding box of objects and compares them with known shapes.
// SetUp reads the fixture game's shaders, geometry templates and object templates; a test may add
// templates of its own, and Place then commits the one it needs and has the instance rebuild its
// collision. The Conquest manager and the renderer are built on the same object manager, and
// UpdateCollision, which is handed that manager alone, still follows the renderer's teamPreview.
// Other tests call AppendMeshTriangles directly, to feed it meshes no template leads to.
class CollisionTest : public testing::Test {
 protected:
  void SetUp() override {
    fresh.UseGame(game_fixture::Folder());
    fresh.meshes.LoadShaders(fresh.meshes.baseDirectory);
    const std::string objects = (game_fixture::Folder() / "Objects").string() + "/";
    fresh.geometries.LoadGeometryTemplates(objects);
    fresh.objects.LoadTemplates(objects);
  }

  // Adds templates as an "objects.con" would.
  void Templates(const std::vector<std::string>& lines) {
    auto reader = LinesOf(lines);
    fresh.objects.ReadTemplateLines(reader);
  }

  // A placed object of `name`, its template committed, its collision built.
  ObjectInstance Place(const std::string& name, math::Vec3 position = {}, math::Vec3 rotation = {},
                       math::Vec3 scale = {1, 1, 1}) {
    // The transform is set before UpdateCollision, because the vertices and the box come out in
    // world coordinates: a house placed at x = 100 must give a box from 96 to 104.
    ObjectInstance instance;
    instance.templateName = name;
    instance.position = position;
    instance.rotation = rotation;
    instance.scale = scale;
    // The commit has to precede UpdateCollision, which builds from the template. A name without a
    // template skips the commit and still gets collision, in the shape of the cube.
    if (ObjectTemplate* t = fresh.objects.LookupByName(name)) t->Commit(fresh.objects);
    instance.UpdateCollision(fresh.objects);
    return instance;
  }

  // The order of these members matters, as C++ constructs them in the order declared: the later
  // ones take references to the object manager and the mesh store inside fresh, and the renderer
  // takes meshes as well.
  FreshObjects fresh;
  ConquestManager conquest{fresh.objects};
  MeshRenderer meshes{fresh.meshes};
  ObjectRenderer renderer{fresh.objects, meshes};
};

// Compares both corners of the box. The tolerance takes up the rounding of turned vertices.
void ExpectBox(const ObjectInstance& instance, math::Vec3 lo, math::Vec3 hi,
               const std::string& what) {
  const math::Vec3 got[2] = {instance.boundsMin, instance.boundsMax};
  const math::Vec3 want[2] = {lo, hi};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << what;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << what;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-4f) << what;
  }
}

// One row of the table below: the template to place, its transform, and the vertex count and box
// expected. Vertices are counted per triangle corner without sharing, so a box of twelve triangles
// counts 36.
struct TreeCase {
  const char* what;
  const char* name;
  math::Vec3 position;
  math::Vec3 rotation;
  math::Vec3 scale;
  std::size_t vertices;
  math::Vec3 lo;
  math::Vec3 hi;
};

// The fixture is built anew for each row, so templates added in one case do not reach the next.
class CollisionTreeTest : public CollisionTest, public testing::WithParamInterface<TreeCase> {};

TEST_P(CollisionTreeTest, CollidesAsItsTemplateTree) {
  const TreeCase& c = GetParam();
  // The name is created as "LodPair" and placed as "lodpair", and the children are spelled with
  // capitals too, so lookups must not depend on case.
  Templates({"ObjectTemplate.create LodObject LodPair", "ObjectTemplate.addTemplate House",
             "ObjectTemplate.addTemplate Pine_Hi"});
  const ObjectInstance object = Place(c.name, c.position, c.rotation, c.scale);
  EXPECT_EQ(object.collisionVertices.size(), c.vertices) << c.what;
  ExpectBox(object, c.lo, c.hi, c.what);
}

// A quarter turn in radians, used as the yaw, which is the first component of a rotation.
constexpr float kQuarterTurn = 1.5707964f;

// The ghost row traced: the cube reaches 1 each way, the scale makes that 2 along x, the yaw swaps
// x and z, so it reaches 1 in x and 2 in z, and moving by (5, 1, 2) gives (4, 0, 0) to (6, 2, 4).
// In the village the house stands at (10, 1, 0), covering x from 6 to 14, and the pine at (-10, 1,
// 5), covering x from -11 to -9 and y from 1 to 11. Their union is the expected box, and 36 + 36
// vertices make 72.
INSTANTIATE_TEST_SUITE_P(Templates, CollisionTreeTest,
                         testing::Values(
                             // The house is an 8 x 6 x 8 box on its origin, twelve triangles; the
                             // pine's post 2 x 10 x 2.
                             TreeCase{"a mesh, moved",
                                      "house",
                                      {100, 40, 100},
                                      {},
                                      {1, 1, 1},
                                      36,
                                      {96, 40, 96},
                                      {104, 46, 104}},
                             TreeCase{"wholly at negative coordinates",
                                      "house",
                                      {-100, -50, -100},
                                      {},
                                      {1, 1, 1},
                                      36,
                                      {-104, -50, -104},
                                      {-96, -44, -96}},
                             TreeCase{"a missing template: the cube, scaled and turned",
                                      "ghost",
                                      {5, 1, 2},
                                      {kQuarterTurn, 0, 0},
                                      {2, 1, 1},
                                      36,
                                      {4, 0, 0},
                                      {6, 2, 4}},
                             TreeCase{"a template without geometry: the cube",
                                      "rock",
                                      {0, 0, 0},
                                      {},
                                      {3, 3, 3},
                                      36,
                                      {-3, -3, -3},
                                      {3, 3, 3}},
                             TreeCase{"a kit's children collide though they are not drawn",
                                      "camp",
                                      {},
                                      {},
                                      {1, 1, 1},
                                      72,
                                      {-4, 0, -4},
                                      {4, 10, 4}},
                             TreeCase{"a LodObject collides with its first child only",
                                      "lodpair",
                                      {},
                                      {},
                                      {1, 1, 1},
                                      36,
                                      {-4, 0, -4},
                                      {4, 6, 4}},
                             TreeCase{"own and child offsets and turns",
                                      "village",
                                      {},
                                      {},
                                      {1, 1, 1},
                                      72,
                                      {-11, 1, -4},
                                      {14, 11, 6}},
                             TreeCase{"a template containing itself: its other child once",
                                      "mirror",
                                      {},
                                      {},
                                      {1, 1, 1},
                                      36,
                                      {-4, 0, -4},
                                      {4, 6, 4}}));

TEST_F(CollisionTest, WholeTrianglesOnlyAndNothingOutsideTheVertices) {
  // Ten indices: three whole triangles and one left over; the third triangle names a vertex the
  // submesh lacks.
  mesh_bytes::Mesh description;
  // The extra index is a valid one, so what keeps it out is that it does not complete a triangle.
  mesh_bytes::SubMesh sub = mesh_bytes::Triangles("", 3);
  sub.indices.push_back(0);
  description.lods = {{sub}};
  auto parsed = ParseMesh(mesh_bytes::Bytes(description));
  ASSERT_TRUE(parsed.ok()) << parsed.reason();
  Mesh mesh = std::move(parsed).value();
  SubMesh& inMemory = mesh.lods[0].subMeshes[0];
  ASSERT_EQ(inMemory.indexCount, 10);
  // Index 7 is the middle corner of the third triangle, made of indices 6, 7 and 8. It is changed
  // after parsing because a file with such an index would not get this far.
  inMemory.indices[7] = 40;  // what no file can say: the parser refuses it

  ObjectInstance object;
  renderer.AppendMeshTriangles(object, &mesh, math::Identity(), 0);
  // Ten indices hold three whole triangles, and the third is dropped entirely instead of losing
  // one corner, which leaves 2 * 3 = 6 vertices and keeps the count a multiple of three.
  EXPECT_EQ(object.collisionVertices.size(), 6u) << "two whole triangles of three";
  // Vertex 3 opens the second triangle. With the identity matrix it keeps the position it has in
  // the mesh.
  EXPECT_EQ(object.collisionVertices[3], (math::Vec3{1, 0, 0}));

  // Submeshes that hold no positions add nothing.
  for (auto spoil : std::vector<void (*)(SubMesh&)>{
           [](SubMesh& s) { s.vertexSize = 8; }, [](SubMesh& s) { s.stride = 11; },
           [](SubMesh& s) { s.vertices.resize(20); }, [](SubMesh& s) { s.indexCount = -3; },
           [](SubMesh& s) { s.vertexCount = 0; }}) {
    // Every round spoils its own copy, so the damages do not add up. The unspoilt mesh gives six
    // vertices, so an empty result is due to the one field changed. A stride of 11, for instance,
    // is one byte short of the three floats of a position.
    Mesh spoilt = mesh;
    spoil(spoilt.lods[0].subMeshes[0]);
    ObjectInstance other;
    renderer.AppendMeshTriangles(other, &spoilt, math::Identity(), 0);
    EXPECT_TRUE(other.collisionVertices.empty());
  }
  ObjectInstance none;
  // The mesh has level 0 alone, so level 1 is out of range. Both calls must leave the instance as
  // it was.
  renderer.AppendMeshTriangles(none, &mesh, math::Identity(), 1);
  renderer.AppendMeshTriangles(none, nullptr, math::Identity(), 0);
  EXPECT_TRUE(none.collisionVertices.empty()) << "no such level, no mesh";
}

TEST_F(CollisionTest, ObjectWhoseMeshGivesNoTriangleCollidesAsTheCube) {
  // The pine's geometry is there but its LodObject's first child has a missing mesh.
  Templates({"ObjectTemplate.create LodObject Barren", "ObjectTemplate.addTemplate Pine_Lo",
             "ObjectTemplate.addTemplate House"});
  // The LodObject does not fall back to its second child, although the house has a mesh. The cube
  // reaches 1 around (0, 5, 0), hence y from 4 to 6.
  const ObjectInstance object = Place("barren", {0, 5, 0});
  EXPECT_EQ(object.collisionVertices.size(), 36u);
  ExpectBox(object, {-1, 4, -1}, {1, 6, 1}, "the cube around the origin");
  EXPECT_FALSE(object.HasEmptyBox());
}

TEST_F(CollisionTest, ForcedDefaultMeshCollidesAsTheCubeItShows) {
  // This first placement is made before the flag is set, so that the mesh is already in memory and
  // the flag has to win over it.
  Place("house");  // its mesh read for an earlier level
  fresh.objects.forceDefaultMesh = true;
  const ObjectInstance object = Place("house", {10, 0, 0});
  EXPECT_EQ(object.collisionVertices.size(), 36u);
  // The box is the real check here: house and cube both have 36 vertices, but a house at x = 10
  // would span x from 6 to 14 and y from 0 to 6.
  ExpectBox(object, {9, -1, -1}, {11, 1, 1}, "the cube");
}

TEST_F(CollisionTest, SpawnerCollidesAsThePreviewedTeamsObject) {
  auto spawner = std::make_unique<ObjectSpawnerTemplate>();
  spawner->name = "tanks";
  spawner->team1Template = "house";
  spawner->team2Template = "pine";
  // The map's key and the template's name are the same string, and the instance below refers to
  // the spawner template by it.
  conquest.objectSpawnerTemplates["tanks"] = std::move(spawner);
  // The instance below does not go through Place, so the objects of both teams are committed by
  // hand.
  for (const char* name : {"house", "pine"})
    fresh.objects.LookupByName(name)->Commit(fresh.objects);

  ObjectInstance object;
  object.isObjectSpawner = true;
  object.templateName = "tanks";
  // The top of the box tells which shape was taken: the house is 6 high, the pine 10, and the cube
  // reaches 1. Preview 0 stands for neither team and gives the cube.
  const struct {
    int preview;
    float top;
  } cases[] = {{1, 6.0f}, {2, 10.0f}, {0, 1.0f}};
  for (const auto& c : cases) {
    renderer.teamPreview = c.preview;
    // The same instance is rebuilt each time, so UpdateCollision must start afresh. If the pine's
    // triangles stayed, the top would still be 10 in the last case, where 1 is expected.
    object.UpdateCollision(fresh.objects);
    EXPECT_FLOAT_EQ(object.boundsMax.y, c.top) << "preview " << c.preview;
  }
  renderer.teamPreview = 1;
  object.templateName = "house";  // a spawner template of that name does not exist
  // An object template named "house" does exist and is committed, yet a spawner's collision does
  // not use it in place of a spawner template.
  object.UpdateCollision(fresh.objects);
  EXPECT_FLOAT_EQ(object.boundsMax.y, 1.0f) << "no spawner template: the cube";
}

// Cuts each file after every possible number of bytes, from none to the whole. A prefix may be
// refused, but one that parses must yield whole triangles.
TEST_F(CollisionTest, EveryPrefixOfAMeshFileCollidesSafely) {
  for (const mesh_bytes::Mesh& description :
       {game_fixture::HouseMesh(), game_fixture::PineMesh()}) {
    const std::vector<std::uint8_t> bytes = mesh_bytes::Bytes(description);
    std::size_t read = 0;
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      auto parsed = ParseMesh(std::span(bytes.data(), n));
      if (!parsed.ok()) continue;
      ++read;
      ObjectInstance object;
      renderer.AppendMeshTriangles(object, &*parsed, math::Identity(), 0);
      EXPECT_EQ(object.collisionVertices.size() % 3, 0u);
    }
    // Keeps the loop from passing without having tested anything, as it would if every prefix were
    // refused.
    EXPECT_GE(read, 1u) << "the whole file at least";
  }
}

// A level whose meshes lie about themselves: each object collides with what its file truly
// holds, or as the cube when the file is refused.
TEST_F(CollisionTest, HostileMeshFilesCollideAsWhatTheyHoldOrAsTheCube) {
  TempDir folder;
  // The base directory is changed after SetUp has read the game's scripts from the fixture folder,
  // so from here on mesh files are looked for in the temporary one.
  fresh.meshes.baseDirectory = folder.path().string() + "/";
  struct Hostile {
    const char* name;
    void (*spoil)(mesh_bytes::Mesh&);
    // The expected count: 36 when the file is refused and the cube stands in, 6 when the two
    // triangles in the file are used. The two outcomes cannot be confused.
    std::size_t vertices;
  };
  // Each function spoils one description before it is turned into bytes, so the file contradicts
  // itself on disk. The vertex count 0x7FFFFFFF is the largest signed 32-bit value, so multiplying
  // it by a vertex size leaves that range. An odd vertex size of 13 alone does not spoil the
  // positions, and the triangles are kept.
  const Hostile cases[] = {
      {"huge_vertex_count", [](mesh_bytes::Mesh& m) { m.lods[0][0].vertexCount = 0x7FFFFFFF; }, 36},
      {"huge_index_count", [](mesh_bytes::Mesh& m) { m.lods[0][0].indexCount = 0x40000000; }, 36},
      {"negative_counts", [](mesh_bytes::Mesh& m) { m.lods[0][0].vertexCount = -5; }, 36},
      {"huge_lod_count", [](mesh_bytes::Mesh& m) { m.lodCount = 0x7FFFFFFF; }, 36},
      {"bad_index", [](mesh_bytes::Mesh& m) { m.lods[0][0].indices[4] = 999; }, 36},
      {"odd_vertex_size", [](mesh_bytes::Mesh& m) { m.lods[0][0].vertexSize = 13; }, 6},
      {"tiny_vertex_size",
       [](mesh_bytes::Mesh& m) {
         m.lods[0][0].vertexSize = 8;
         m.lods[0][0].format = 0x7;
       },
       36},
  };
  std::vector<std::string> geometry, objects;
  for (const Hostile& c : cases) {
    mesh_bytes::Mesh description;
    description.lods = {{mesh_bytes::Triangles("", 2)}};
    c.spoil(description);
    // The file is written with its extension, while the geometry script names it without one.
    folder.Write(std::string(c.name) + ".sm", mesh_bytes::Bytes(description));
    geometry.push_back(std::string("GeometryTemplate.create standardMesh ") + c.name + "_geo");
    geometry.push_back(std::string("GeometryTemplate.file ") + c.name);
    objects.push_back(std::string("ObjectTemplate.create SimpleObject ") + c.name);
    objects.push_back(std::string("ObjectTemplate.geometry ") + c.name + "_geo");
  }
  auto geometryLines = LinesOf(geometry);
  // The files and both kinds of templates are in place before the first object is placed, since
  // placing commits the template that leads to the file.
  fresh.geometries.ReadGeometryTemplateLines(geometryLines);
  Templates(objects);
  for (const Hostile& c : cases) {
    const ObjectInstance object = Place(c.name);
    EXPECT_EQ(object.collisionVertices.size(), c.vertices) << c.name;
    EXPECT_FALSE(object.HasEmptyBox()) << c.name;
  }
}

TEST_F(CollisionTest, TemplateCyclesChainsAndFanOutsStayBounded) {
  std::vector<std::string> lines = {
      "ObjectTemplate.create Bundle Ping", "ObjectTemplate.geometry House_Geo",
      "ObjectTemplate.addTemplate Pong",   "ObjectTemplate.create Bundle Pong",
      "ObjectTemplate.geometry House_Geo", "ObjectTemplate.addTemplate Ping"};
  // Each link carries a house and names the next one, and the last names a link that is not
  // created. Followed to its end, the walk would nest 10,000 deep.
  constexpr int kChain = 10000;
  for (int i = 0; i < kChain; ++i) {
    lines.push_back("ObjectTemplate.create Bundle Link" + std::to_string(i));
    lines.push_back("ObjectTemplate.geometry House_Geo");
    lines.push_back("ObjectTemplate.addTemplate Link" + std::to_string(i + 1));
  }
  // 300 children of 300 children each: 90,000 houses if nothing stopped the walk.
  lines.push_back("ObjectTemplate.create Bundle Wide");
  // The same child is added 300 times. Repeated siblings are separate visits, as none of them is
  // on the other's path, so the check for cycles does not limit this tree.
  for (int i = 0; i < 300; ++i) lines.push_back("ObjectTemplate.addTemplate Branch");
  lines.push_back("ObjectTemplate.create Bundle Branch");
  for (int i = 0; i < 300; ++i) lines.push_back("ObjectTemplate.addTemplate House");
  Templates(lines);

  // Ping adds its own house and Pong's, and Pong's child Ping is already on the path, so the walk
  // ends with 72 vertices.
  EXPECT_EQ(Place("ping").collisionVertices.size(), 2 * 36u) << "each of the pair once";
  EXPECT_EQ(Place("link0").collisionVertices.size(),
            static_cast<std::size_t>(kMaxTemplateDepth) * 36u)
      << "cut at the deepest level a walk reaches";
  const ObjectInstance wide = Place("wide");
  EXPECT_GT(wide.collisionVertices.size(), 0u);
  // An upper bound rather than an exact count: a visit adds at most one house of 36 vertices,
  // while visits to Wide and Branch use up the allowance without adding any.
  EXPECT_LE(wide.collisionVertices.size(), static_cast<std::size_t>(kMaxTemplateVisits) * 36u);
}

}  // namespace
