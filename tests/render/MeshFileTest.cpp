// Reading ".sm" mesh files: the layout by version, the vertex slots, and the refusal of every
// short or hostile file.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "render/MeshLibrary.h"
#include "tests/render/MeshBytes.h"

namespace {

using mesh_bytes::Vertex;

// The vertex in slot `k` of a submesh as floats: position, normal, two coordinate pairs.
std::vector<float> Slot(const SubMesh& sub, int k) {
  std::vector<float> floats(10);
  std::memcpy(floats.data(), sub.vertices.data() + static_cast<std::size_t>(k) * kMeshStride, 40);
  return floats;
}

// Two levels of two submeshes each, with blocks before them.
mesh_bytes::Mesh TwoLevels() {
  mesh_bytes::Mesh mesh;
  mesh.blocks = {{1, 2, 3}, {}};
  mesh.lods = {{mesh_bytes::Triangles("Wood", 2), mesh_bytes::Triangles("Leaves", 1, 10.0f)},
               {mesh_bytes::Triangles("Wood", 1), mesh_bytes::Triangles("Bark", 1)}};
  mesh.lods[0][1].format = 0x411;
  mesh.lods[0][1].vertexSize = 32;
  return mesh;
}

TEST(MeshFileTest, ReadsEveryLevelWithItsSubmeshesAndWidensThe32ByteFormat) {
  const auto bytes = mesh_bytes::Bytes(TwoLevels());
  std::vector<std::int32_t> counts;
  static std::vector<std::int32_t>* seen;
  seen = &counts;
  auto mesh = ParseMesh(bytes, [](std::int32_t count) { seen->push_back(count); });
  ASSERT_TRUE(mesh.ok()) << mesh.reason();
  EXPECT_EQ(counts, std::vector<std::int32_t>{2});
  ASSERT_EQ(mesh->LodCount(), 2);
  ASSERT_EQ(mesh->lods[0].SubMeshCount(), 2);
  ASSERT_EQ(mesh->lods[1].SubMeshCount(), 2);

  const SubMesh& wood = mesh->lods[0].subMeshes[0];
  EXPECT_EQ(wood.shaderName, "wood");
  EXPECT_EQ(wood.fvf, kMeshFvf);
  EXPECT_EQ(wood.stride, 40);
  EXPECT_EQ(wood.vertexCount, 6);
  EXPECT_EQ(wood.indexCount, 6);
  EXPECT_EQ(Slot(wood, 1), (std::vector<float>{0, 0, 1, 0, 1, 0, 0, 1, 0.5f, 0.5f}));

  // 0x411: 32 file bytes in a 40-byte slot, the second pair zero.
  const SubMesh& leaves = mesh->lods[0].subMeshes[1];
  EXPECT_EQ(leaves.fvf, kMeshFvf);
  EXPECT_EQ(leaves.vertexSize, 32);
  EXPECT_EQ(leaves.vertices.size(), 3u * 40u);
  EXPECT_EQ(Slot(leaves, 2), (std::vector<float>{11, 0, 0, 0, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(leaves.indices, (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(mesh->lods[1].subMeshes[1].shaderName, "bark");
}

TEST(MeshFileTest, HeaderLengthFollowsTheVersion) {
  for (std::int32_t version : {10, 9, 8, 0}) {
    mesh_bytes::Mesh described;
    described.version = version;
    described.lods = {{mesh_bytes::Triangles("a", 1)}};
    auto mesh = ParseMesh(mesh_bytes::Bytes(described));
    ASSERT_TRUE(mesh.ok()) << "version " << version << ": " << mesh.reason();
    EXPECT_EQ(mesh->lods[0].subMeshes[0].vertexCount, 3) << "version " << version;
  }
}

// How a vertex size and format become a slot: what is kept, and whether the submesh draws.
struct SlotCase {
  std::int32_t format;
  std::int32_t vertexSize;
  bool drawable;
  std::vector<float> slot0;
};

class MeshSlotTest : public testing::TestWithParam<SlotCase> {};

TEST_P(MeshSlotTest, KeepsWhatTheFormatHoldsAndSkipsTheRest) {
  const SlotCase& c = GetParam();
  mesh_bytes::Mesh described;
  mesh_bytes::SubMesh sub = mesh_bytes::Triangles("s", 1, 5.0f);
  sub.format = c.format;
  sub.vertexSize = c.vertexSize;
  described.lods = {{sub, mesh_bytes::Triangles("t", 1)}};
  auto mesh = ParseMesh(mesh_bytes::Bytes(described));
  ASSERT_TRUE(mesh.ok()) << mesh.reason();
  const SubMesh& read = mesh->lods[0].subMeshes[0];
  EXPECT_EQ(read.fvf, c.drawable ? kMeshFvf : 0);
  EXPECT_EQ(Slot(read, 0), c.slot0);
  // The next submesh is read in step: the skipped bytes were skipped.
  EXPECT_EQ(Slot(mesh->lods[0].subMeshes[1], 2)[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MeshSlotTest,
    testing::Values(SlotCase{0x411, 32, true, {5, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
                    SlotCase{0x411, 33, true, {5, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
                    SlotCase{0x411, 20, false, {5, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
                    SlotCase{0x2411, 40, true, {5, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f}},
                    SlotCase{0x2411, 41, true, {5, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f}},
                    SlotCase{0x2411, 33, false, {5, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
                    SlotCase{0x112, 40, false, {5, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f}},
                    SlotCase{0x112, 12, false, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));

TEST(MeshFileTest, LongShaderNameIsCutAndWhollySkipped) {
  mesh_bytes::Mesh described;
  described.lods = {{mesh_bytes::Triangles(std::string(1030, 'N'), 1)}};
  auto mesh = ParseMesh(mesh_bytes::Bytes(described));
  ASSERT_TRUE(mesh.ok()) << mesh.reason();
  EXPECT_EQ(mesh->lods[0].subMeshes[0].shaderName, std::string(1023, 'n'));
  EXPECT_EQ(mesh->lods[0].subMeshes[0].vertexCount, 3);
}

TEST(MeshFileTest, EveryTruncatedPrefixIsRefusedWithAReason) {
  const auto bytes = mesh_bytes::Bytes(TwoLevels());
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    auto mesh = ParseMesh(std::span(bytes).first(size));
    ASSERT_FALSE(mesh.ok()) << "prefix of " << size << " bytes";
    EXPECT_FALSE(mesh.reason().empty());
  }
  EXPECT_TRUE(ParseMesh(bytes).ok());
}

// Five submeshes whose data sizes add up to exactly 2^64: four of (2^31 - 1)^2 vertex bytes and
// 2 (2^31 - 1) index bytes, that is 2^62 - 1 bytes each, and one of the 4 bytes the file holds.
// A sum of the sizes wraps to 0 and fits any file; every size on its own does not.
std::vector<std::uint8_t> SizesSummingTo2Pow64() {
  mesh_bytes::Mesh described;
  std::vector<mesh_bytes::SubMesh> subs(5);
  for (int s = 0; s < 4; ++s) {
    subs[s].vertexSize = INT_MAX;
    subs[s].vertexCount = INT_MAX;
    subs[s].indexCount = INT_MAX;
  }
  subs[0].shader = "a";
  subs[4].vertexSize = 4;
  subs[4].vertices.resize(1);
  described.lods = {subs};
  return mesh_bytes::Bytes(described);
}

TEST(MeshFileTest, SizesThatWrapWhenAddedAreRefused) {
  const std::vector<std::uint8_t> bytes = SizesSummingTo2Pow64();
  ASSERT_EQ(bytes.size(), 250u);
  auto mesh = ParseMesh(bytes);
  ASSERT_FALSE(mesh.ok());
  EXPECT_EQ(mesh.reason().rfind("level 0, submesh 0: its vertices and indices need "
                                "4611686018427387903 bytes of data",
                                0),
            0u)
      << mesh.reason();

  // Sizes that fit one after the other are read; one byte short of the last is not.
  mesh_bytes::Mesh described;
  described.lods = {{mesh_bytes::Triangles("a", 2), mesh_bytes::Triangles("b", 1)}};
  std::vector<std::uint8_t> fits = mesh_bytes::Bytes(described);
  ASSERT_TRUE(ParseMesh(fits).ok());
  fits.pop_back();
  mesh = ParseMesh(fits);
  ASSERT_FALSE(mesh.ok());
  EXPECT_NE(mesh.reason().find("level 0, submesh 1: "), std::string::npos) << mesh.reason();
}

// A file whose header lies, and a word the reason must hold.
struct HostileCase {
  const char* name;
  void (*lie)(mesh_bytes::Mesh&);
  const char* reason;
};

class HostileMeshTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileMeshTest, IsRefusedBeforeAnythingIsMade) {
  mesh_bytes::Mesh described = TwoLevels();
  GetParam().lie(described);
  auto mesh = ParseMesh(mesh_bytes::Bytes(described));
  ASSERT_FALSE(mesh.ok());
  EXPECT_NE(mesh.reason().find(GetParam().reason), std::string::npos) << mesh.reason();
}

INSTANTIATE_TEST_SUITE_P(
    Lies, HostileMeshTest,
    testing::Values(
        HostileCase{"NegativeBlocks", [](mesh_bytes::Mesh& m) { m.blockCount = -1; }, "block"},
        HostileCase{"HugeBlocks", [](mesh_bytes::Mesh& m) { m.blockCount = INT_MAX; }, "block"},
        HostileCase{"NegativeLevels", [](mesh_bytes::Mesh& m) { m.lodCount = -5; }, "level count"},
        HostileCase{"HugeLevels", [](mesh_bytes::Mesh& m) { m.lodCount = INT_MAX; }, "level count"},
        HostileCase{"NegativeSubmeshes", [](mesh_bytes::Mesh& m) { m.subMeshCount = -1; },
                    "submesh count"},
        HostileCase{"HugeSubmeshes", [](mesh_bytes::Mesh& m) { m.subMeshCount = 1 << 30; },
                    "submesh count"},
        HostileCase{"NameLengthMinusOne", [](mesh_bytes::Mesh& m) { m.lods[0][0].nameLength = -1; },
                    "name length"},
        HostileCase{"NameLengthMax", [](mesh_bytes::Mesh& m) { m.lods[0][0].nameLength = INT_MAX; },
                    "name length"},
        HostileCase{"NameLength1024", [](mesh_bytes::Mesh& m) { m.lods[1][1].nameLength = 1024; },
                    "name length"},
        HostileCase{"NegativeVertices", [](mesh_bytes::Mesh& m) { m.lods[0][1].vertexCount = -3; },
                    "negative"},
        HostileCase{"NegativeVertexSize",
                    [](mesh_bytes::Mesh& m) { m.lods[0][1].vertexSize = -40; }, "negative"},
        HostileCase{"ZeroVertexSize",
                    [](mesh_bytes::Mesh& m) {
                      m.lods[0][0].vertexSize = 0;
                      m.lods[0][0].vertexCount = INT_MAX;
                    },
                    "0 bytes"},
        HostileCase{"CountTimesSizeOverflows",
                    [](mesh_bytes::Mesh& m) {
                      m.lods[0][0].vertices.clear();  // only the header tells of them
                      m.lods[0][0].vertexSize = INT_MAX;
                      m.lods[0][0].vertexCount = INT_MAX;
                    },
                    "bytes of data"},
        HostileCase{"HugeIndices", [](mesh_bytes::Mesh& m) { m.lods[1][0].indexCount = INT_MAX; },
                    "bytes of data"},
        HostileCase{"IndexAtVertexCount", [](mesh_bytes::Mesh& m) { m.lods[1][1].indices[2] = 3; },
                    "past its 3 vertices"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
