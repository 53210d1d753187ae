#include "render/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "platform/image/DdsFile.h"
#include "render/DetailTexture.h"
#include "terrain/Heightmap.h"
#include "terrain/MaterialMap.h"
#include "terrain/TerrainColorTexture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/terrain/TerrainTestSupport.h"

namespace {

// A sample that differs along both axes, so a vertex shows which sample it took.
int Sample(int x, int z) { return 1000 + 5 * x + 200 * z; }
int Cell(int x, int z) { return (x + 2 * z) % 16; }

constexpr float kYScale = 0.6f;

// A square level of `side` samples, four world units a cell, with one 1024-texel tile at block
// (1, 1), drawn by a renderer on the recording device.
class TerrainRendererTest : public RecordingEngineTest {
 protected:
  void MakeLevel(int side) {
    ASSERT_TRUE(heightmap.LoadRaw(folder.Write("Heightmap.raw", RawHeights(side, Sample))).ok());
    heightmap.SetYScale(kYScale);
    ASSERT_TRUE(heightmap.CreateResources(device).ok());
    std::vector<std::uint8_t> cells;
    for (int z = 0; z < side; ++z) {
      for (int x = 0; x < side; ++x) cells.push_back(static_cast<std::uint8_t>(Cell(x, z)));
    }
    ASSERT_TRUE(materialMap.LoadRaw(folder.Write("Materialmap.raw", cells), side).ok());
    ASSERT_TRUE(materialMap.CreateResources(device).ok());
    colorTexture.SetHeightmap(&heightmap);
    ASSERT_TRUE(colorTexture.InitScratch(device).ok());
    ASSERT_TRUE(colorTexture.CreateTiles(1, 1).ok());
    Configure(renderer);
    renderer.Init();
    renderer.UseDefaultTextures();
  }
  void Configure(TerrainRenderer& r) {
    r.heightmap = &heightmap;
    r.materialMap = &materialMap;
    r.colorTexture = &colorTexture;
    r.rows = r.columns = heightmap.Width();
    r.worldSize = heightmap.Width() * 4;
    r.heightScale = kYScale;
    r.levelFolder = folder.path().string() + "/";
  }
  const gfx::VertexBuffer& Patch(int column, int row) const {
    return *renderer.patchBuffers[static_cast<std::size_t>(row * renderer.patchCount + column)];
  }
  std::vector<const gfx::RecordedDraw*> DrawNear() {
    recording->ClearRecords();
    device->BeginScene();
    renderer.DrawNear();
    device->EndScene();
    std::vector<const gfx::RecordedDraw*> draws;
    for (const gfx::RecordedDraw& draw : recording->Draws()) draws.push_back(&draw);
    return draws;
  }

  TempDir folder;
  Heightmap heightmap;
  MaterialMap materialMap;
  TerrainColorTexture colorTexture;
  TerrainRenderer renderer;
};

// ---- Vertices ----

TEST_F(TerrainRendererTest, PatchesAreStripsOfSixtyFourRowsOverTheirSamples) {
  MakeLevel(128);
  ASSERT_EQ(renderer.patchCount, 2);
  ASSERT_EQ(renderer.patchBuffers.size(), 4u);
  const gfx::VertexBuffer& patch = Patch(1, 0);
  EXPECT_EQ(patch.Size(), 270336u);
  EXPECT_EQ(patch.Desc().pool, gfx::Pool::Default);
  EXPECT_EQ(patch.Format(), kTerrainVertexFormat);
  EXPECT_EQ(static_cast<std::uint32_t>(kTerrainVertexFormat), 0x242u);

  struct Expected {
    int index;  // vertex in the strip
    int x, z;   // sample it stands on
  };
  // Row k of the strip starts at 132 k: pairs (x, k), (x, k + 1), then the two degenerates.
  for (const Expected& e : std::vector<Expected>{{0, 64, 0},
                                                 {1, 64, 1},
                                                 {2, 65, 0},
                                                 {128, 128, 0},
                                                 {129, 128, 1},
                                                 {130, 128, 1},
                                                 {131, 64, 1},
                                                 {132, 64, 1},
                                                 {133, 64, 2},
                                                 {8447, 64, 64}}) {
    SCOPED_TRACE(e.index);
    const TerrainVertex v = TerrainVertexAt(patch, e.index);
    EXPECT_FLOAT_EQ(v.x, 4.0f * e.x);
    EXPECT_FLOAT_EQ(v.z, 4.0f * e.z);
    // The far column and row repeat the heights of column and row 0.
    const float height = static_cast<float>(Sample(e.x % 128, e.z % 128)) * kYScale / 256.0f;
    EXPECT_FLOAT_EQ(v.y, height);
  }
}

TEST_F(TerrainRendererTest, TextureSetsAndColoursByGridAndMode) {
  MakeLevel(128);
  struct Case {
    bool grid;
    int mode;
    std::uint32_t color;
  };
  const int x = 70;
  const int z = 65;
  const float a = 1.0f;  // patch column and row
  const float b = 1.0f;
  const int sample = Sample(x, z);
  const std::vector<Case> cases = {
      {false, 1, 0xFF888888u},
      {false, 4, 0xFF888888u},
      {true, 1, heightmap.RampColor(sample)},
      // The cell whose far corner the vertex is.
      {true, 4, MaterialMap::PaletteColor(Cell(x - 1, z - 1))},
      {true, 2, 0xFF000000u},
      {true, 3, 0xFF000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grid " << c.grid << " mode " << c.mode);
    renderer.editMode = c.mode;
    renderer.SetGrid(c.grid);
    TerrainVertex v;
    renderer.BuildVertex(v, x, z, a, b, false);
    EXPECT_EQ(v.diffuse, c.color);
    if (c.grid) {
      // The grid repeats once a cell; the tile spans the patch on set 1.
      EXPECT_FLOAT_EQ(v.u0, 70.0f);
      EXPECT_FLOAT_EQ(v.v0, 65.0f);
      EXPECT_FLOAT_EQ(v.u1, 6.0f / 64.0f);
      EXPECT_FLOAT_EQ(v.v1, 1.0f / 64.0f);
    } else {
      // The tile spans the patch on set 0; the detail repeats every 4 samples on set 1.
      EXPECT_FLOAT_EQ(v.u0, 6.0f / 64.0f);
      EXPECT_FLOAT_EQ(v.v0, 1.0f / 64.0f);
      EXPECT_FLOAT_EQ(v.u1, 17.5f);
      EXPECT_FLOAT_EQ(v.v1, 16.25f);
    }
    // The patch buffer holds the same vertex: row k = 1, pair i = 6, first of the pair.
    const TerrainVertex stored = TerrainVertexAt(Patch(1, 1), 132 * 1 + 2 * 6);
    EXPECT_EQ(stored.diffuse, v.diffuse);
    EXPECT_FLOAT_EQ(stored.u0, v.u0);
    EXPECT_FLOAT_EQ(stored.u1, v.u1);
  }
  // Material colours wrap to the far cell for vertices on the map's first line.
  renderer.editMode = 4;
  TerrainVertex corner;
  renderer.BuildVertex(corner, 0, 0, 0.0f, 0.0f, false);
  EXPECT_EQ(corner.diffuse, MaterialMap::PaletteColor(Cell(127, 127)));

  TerrainVertex brush;
  renderer.BuildVertex(brush, -3, 200, 0.25f, 0.75f, true);
  EXPECT_EQ(brush.diffuse, 0xFFFFCC00u);
  EXPECT_FLOAT_EQ(brush.u0, 0.25f);
  EXPECT_FLOAT_EQ(brush.u1, 0.25f);
  EXPECT_FLOAT_EQ(brush.v0, 0.75f);
  EXPECT_FLOAT_EQ(brush.v1, 0.75f);
  EXPECT_FLOAT_EQ(brush.x, -12.0f) << "the position does not wrap";
  EXPECT_FLOAT_EQ(brush.y, static_cast<float>(Sample(125, 72)) * kYScale / 256.0f);
}

// ---- Refilling ----

TEST_F(TerrainRendererTest, ChangedRectangleRefillsEveryPatchHoldingItsSamples) {
  MakeLevel(256);  // 4 x 4 patches
  struct Case {
    SampleRect rect;
    std::vector<int> patches;
  };
  const std::vector<Case> cases = {
      {{10, 10, 20, 20}, {0}},
      {{65, 70, 120, 100}, {5}},
      // Column 64 is patch 0's last and patch 1's first.
      {{64, 10, 70, 20}, {0, 1}},
      {{60, 10, 64, 20}, {0, 1}},
      // Sample 0 is also the last column and row of the patches across the wrap.
      {{0, 0, 5, 5}, {0, 3, 12, 15}},
      {{-3, 100, 2, 100}, {4, 7}},
      {{250, 127, 256, 129}, {4, 7, 8, 11}},
      {{-1000, 10, 1000, 20}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rect.x0 << "," << c.rect.z0 << " - " << c.rect.x1 << "," << c.rect.z1);
    EXPECT_EQ(renderer.PatchesFor(&c.rect), c.patches);
  }
  EXPECT_EQ(renderer.PatchesFor(nullptr).size(), 16u);
}

TEST_F(TerrainRendererTest, EditsOnSharedSamplesLeaveNoCrack) {
  MakeLevel(256);
  // Raise single samples on patch boundaries, across the wrap too, and refill only their
  // rectangles: every patch then holds what a full refill would give.
  struct Edit {
    int x, z;
  };
  for (const Edit& edit : {Edit{64, 30}, Edit{128, 192}, Edit{0, 0}, Edit{255, 0}}) {
    SCOPED_TRACE(testing::Message() << edit.x << "," << edit.z);
    heightmap.RaiseLowerPoint(edit.x, edit.z, 500);
    const SampleRect rect{edit.x, edit.z, edit.x, edit.z};
    renderer.RebuildPatches(&rect);
  }
  TerrainRenderer fresh;
  Configure(fresh);
  fresh.Init();
  ASSERT_EQ(fresh.patchBuffers.size(), renderer.patchBuffers.size());
  for (std::size_t i = 0; i < fresh.patchBuffers.size(); ++i) {
    EXPECT_TRUE(
        std::ranges::equal(fresh.patchBuffers[i]->Bytes(), renderer.patchBuffers[i]->Bytes()))
        << "patch " << i;
  }
}

// The patches are filled on several threads, each from the maps alone: every vertex is the one a
// single thread writes, in every colouring and after a refill of a rectangle across the wrap.
TEST_F(TerrainRendererTest, AnyThreadCountFillsThePatchesAlike) {
  MakeLevel(256);
  const auto patches = [](const TerrainRenderer& r) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const auto& buffer : r.patchBuffers) {
      bytes.emplace_back(buffer->Bytes().begin(), buffer->Bytes().end());
    }
    return bytes;
  };
  struct Look {
    bool grid;
    int mode;
  };
  for (const Look look : {Look{false, 2}, Look{true, 1}, Look{true, 4}}) {
    SCOPED_TRACE(testing::Message() << "grid " << look.grid << " mode " << look.mode);
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;
    for (int threads : {1, 2, 3, 8, 32}) {
      auto& r = *renderers.emplace_back(std::make_unique<TerrainRenderer>());
      Configure(r);
      r.editMode = look.mode;
      r.SetThreads(threads);
      r.Init(look.grid);
    }
    // An edit across the map's corner, refilled as a rectangle.
    heightmap.RaiseLowerBell(250, 3, 20, 900);
    const SampleRect rect{230, -17, 269, 22};
    const auto one = patches(*renderers.front());
    for (auto& r : renderers) {
      EXPECT_TRUE(patches(*r) == one);
      r->RebuildPatches(&rect);
    }
    const auto edited = patches(*renderers.front());
    EXPECT_FALSE(edited == one);
    for (auto& r : renderers) EXPECT_TRUE(patches(*r) == edited);
  }
}

// ---- Drawing the near ring ----

TEST_F(TerrainRendererTest, NearRingIsFiveByFivePatchesInsideTheMap) {
  MakeLevel(512);  // 8 x 8 patches, world 2048
  struct Case {
    int cameraX, cameraZ;
    int draws;
  };
  const std::vector<Case> cases = {
      {1024, 1024, 25}, {10, 10, 9},       // corner: patches 0 .. 2 each way
      {2047, 1024, 15}, {-100, 1024, 15},  // toward zero: still counted as column 0
      {-1000, 1024, 0}, {1024, 50000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameraX << "," << c.cameraZ);
    renderer.cameraX = c.cameraX;
    renderer.cameraZ = c.cameraZ;
    const auto draws = DrawNear();
    ASSERT_EQ(static_cast<int>(draws.size()), c.draws);
    for (const gfx::RecordedDraw* draw : draws) {
      EXPECT_EQ(draw->primitive, gfx::Primitive::TriangleStrip);
      EXPECT_EQ(draw->primitiveCount, 8444);
      EXPECT_EQ(draw->stride, 32);
    }
  }
  EXPECT_EQ(device->GetBindings().stream, nullptr) << "stream 0 cleared";
  EXPECT_TRUE(device->Errors().empty());
}

TEST_F(TerrainRendererTest, PatchesShowTheirTileOrTheDefaultTileWithDetailOrGrid) {
  MakeLevel(128);  // the only tile covers patch (1, 1)
  renderer.cameraX = renderer.cameraZ = 256;
  const std::uint64_t tile = colorTexture.Tile(0)->Id();
  const std::uint64_t blank = renderer.defaultTileTexture->Id();

  // A new level's textures: no details.
  auto draws = DrawNear();
  ASSERT_EQ(draws.size(), 4u);
  for (const gfx::RecordedDraw* draw : draws) {
    const gfx::VertexData first = draw->Vertex(0);
    const bool tilePatch = first.position.x == 256.0f && first.position.z == 256.0f;
    EXPECT_EQ(draw->textures[0].id, tilePatch ? tile : blank);
    const gfx::StageState& s0 = draw->state.stages[0];
    EXPECT_EQ(s0.colorOp, gfx::TextureOp::SelectArg1);
    EXPECT_EQ(s0.colorArg1, gfx::TextureArg::Texture);
    EXPECT_EQ(s0.addressU, gfx::Address::Clamp);
    EXPECT_EQ(s0.minFilter, gfx::Filter::Linear);
    EXPECT_EQ(s0.mipFilter, gfx::Filter::Linear);
    EXPECT_EQ(draw->state.stages[1].colorOp, gfx::TextureOp::Disable);
    EXPECT_EQ(draw->state.stages[2].colorOp, gfx::TextureOp::Disable);
    EXPECT_FALSE(draw->state.render.alphaBlendEnable);
    EXPECT_EQ(draw->state.vertexFormat, kTerrainVertexFormat);
  }

  // Details on: added signed on stage 1, wrapping.
  renderer.detailOn = true;
  draws = DrawNear();
  const gfx::StageState& detail = draws[0]->state.stages[1];
  EXPECT_EQ(detail.colorOp, gfx::TextureOp::AddSigned);
  EXPECT_EQ(detail.colorArg1, gfx::TextureArg::Texture);
  EXPECT_EQ(detail.colorArg2, gfx::TextureArg::Current);
  EXPECT_EQ(detail.addressU, gfx::Address::Wrap);
  EXPECT_EQ(draws[0]->textures[1].id, renderer.detailTexture->Id());

  // The grid: line colour where the grid is opaque, the tile on stage 1 elsewhere; no details.
  renderer.SetGrid(true);
  draws = DrawNear();
  for (const gfx::RecordedDraw* draw : draws) {
    EXPECT_EQ(draw->textures[0].id, renderer.gridTexture->Id());
    const gfx::StageState& s0 = draw->state.stages[0];
    EXPECT_EQ(s0.colorArg1, gfx::TextureArg::Current);
    EXPECT_EQ(s0.alphaOp, gfx::TextureOp::SelectArg1);
    EXPECT_EQ(s0.alphaArg1, gfx::TextureArg::Texture);
    EXPECT_EQ(s0.addressU, gfx::Address::Wrap);
    const gfx::StageState& s1 = draw->state.stages[1];
    EXPECT_EQ(s1.colorOp, gfx::TextureOp::BlendCurrentAlpha);
    EXPECT_EQ(s1.colorArg2, gfx::TextureArg::Texture);
    EXPECT_EQ(s1.addressU, gfx::Address::Clamp);
    const gfx::VertexData first = draw->Vertex(0);
    const bool tilePatch = first.position.x == 256.0f && first.position.z == 256.0f;
    EXPECT_EQ(draw->textures[1].id, tilePatch ? tile : blank);
  }
}

TEST_F(TerrainRendererTest, DrawAllDrawsEveryPatchWithDetailAndKeepsTheGrid) {
  MakeLevel(512);
  renderer.SetGrid(true);
  ASSERT_FALSE(renderer.detailOn);
  recording->ClearRecords();
  device->BeginScene();
  renderer.DrawAll();
  device->EndScene();
  ASSERT_EQ(recording->Draws().size(), 64u);
  const gfx::RecordedDraw& draw = recording->Draws()[9];  // row 1, column 1
  EXPECT_EQ(draw.state.stages[1].colorOp, gfx::TextureOp::AddSigned);
  EXPECT_EQ(draw.textures[1].id, renderer.detailTexture->Id());
  EXPECT_EQ(draw.textures[0].id, colorTexture.Tile(0)->Id());
  EXPECT_EQ(draw.Vertex(0).diffuse, 0xFF888888u) << "drawn without the grid";
  EXPECT_TRUE(renderer.GetGrid()) << "the grid is back";
  EXPECT_EQ(TerrainVertexAt(Patch(3, 3), 0).diffuse, heightmap.RampColor(Sample(192, 192)));
}

// ---- The brush footprint ----

TEST_F(TerrainRendererTest, FootprintCoversTheBrushWithItsOutline) {
  MakeLevel(1024);
  struct Case {
    int size, shape;
    int cells;  // per side
    int segments;
    const char* outline;
  };
  const std::vector<Case> cases = {
      {1, 3, 2, 2, "disc"},
      {9, 1, 2, 2, "disc"},
      {5, 3, 8, 8, "ring"},
      {5, 5, 8, 8, "square"},
      {128, 4, 254, 254, "ring"},
      // Larger than the buffer holds: fewer, wider segments over the same cells.
      {129, 3, 256, 255, "ring"},
      {256, 5, 510, 255, "square"},
      {512, 2, 1022, 255, "ring"},
  };
  const int x = 300;
  const int z = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " shape " << c.shape);
    recording->ClearRecords();
    device->BeginScene();
    const BrushFootprint footprint{c.size, c.shape};
    renderer.DrawBrush(x, z, &footprint);
    device->EndScene();
    ASSERT_EQ(recording->Draws().size(), 1u);
    const gfx::RecordedDraw& draw = recording->Draws()[0];
    const int vertices = c.segments * (2 * c.segments + 4);
    EXPECT_LE(vertices, TerrainRenderer::kBrushVertices);
    EXPECT_EQ(draw.primitive, gfx::Primitive::TriangleStrip);
    EXPECT_EQ(draw.primitiveCount, vertices - 2);
    const gfx::Texture* outline = std::string(c.outline) == "disc"   ? renderer.discTexture.get()
                                  : std::string(c.outline) == "ring" ? renderer.ringTexture.get()
                                                                     : renderer.squareTexture.get();
    EXPECT_EQ(draw.textures[0].id, outline->Id());
    EXPECT_TRUE(draw.state.render.alphaBlendEnable);
    EXPECT_FALSE(draw.state.render.alphaTestEnable);
    EXPECT_EQ(draw.state.stages[0].alphaOp, gfx::TextureOp::SelectArg2);
    EXPECT_EQ(draw.state.stages[1].colorOp, gfx::TextureOp::Disable);
    // From the first cell's near corner to the last cell's far one, following the ground.
    const int first = c.cells == 2 ? 1 : c.size - 1;
    float left = 1e9f, right = -1e9f, near = 1e9f, far = -1e9f;
    for (int k = 0; k < draw.VertexCount(); ++k) {
      const gfx::VertexData v = draw.Vertex(k);
      left = std::min(left, v.position.x);
      right = std::max(right, v.position.x);
      near = std::min(near, v.position.z);
      far = std::max(far, v.position.z);
      EXPECT_EQ(v.diffuse, 0xFFFFCC00u);
    }
    EXPECT_FLOAT_EQ(left, 4.0f * (x - first));
    EXPECT_FLOAT_EQ(right, 4.0f * (x - first + c.cells));
    EXPECT_FLOAT_EQ(near, 4.0f * (z - first));
    EXPECT_FLOAT_EQ(far, 4.0f * (z - first + c.cells));
    const gfx::VertexData v0 = draw.Vertex(0);
    const int cellX = x - first;
    const int cellZ = z - first;
    EXPECT_FLOAT_EQ(v0.position.y, static_cast<float>(static_cast<std::uint16_t>(
                                       Sample((cellX + 1024) % 1024, (cellZ + 1024) % 1024))) *
                                       kYScale / 256.0f);
    EXPECT_FLOAT_EQ(v0.tex[0].x, 0.0f);
    EXPECT_EQ(device->GetTexture(0), nullptr) << "stage 0 cleared";
  }
  EXPECT_TRUE(device->Errors().empty());
}

TEST_F(TerrainRendererTest, NoFootprintWithoutACursorCell) {
  MakeLevel(128);
  const BrushFootprint footprint{5, 3};
  device->BeginScene();
  renderer.DrawBrush(-1, -1, &footprint);
  renderer.DrawBrush(10, -1, &footprint);
  renderer.DrawBrush(10, 10, nullptr);
  const BrushFootprint empty{0, 3};
  renderer.DrawBrush(10, 10, &empty);
  device->EndScene();
  EXPECT_TRUE(recording->Draws().empty());
}

// ---- Textures and device resets ----

TEST_F(TerrainRendererTest, GridAndOutlineTextures) {
  MakeLevel(128);
  ASSERT_EQ(renderer.gridTexture->Width(), 128);
  EXPECT_EQ(renderer.gridTexture->LevelCount(), 8) << "full chain";
  EXPECT_EQ(renderer.gridTexture->Desc().pool, gfx::Pool::Managed);
  // Lines 8 texels wide centred on the edges: texels 0 .. 3 and 124 .. 127.
  for (int i : {0, 3, 124, 127}) EXPECT_EQ(TexelAt(*renderer.gridTexture, i, 60), 0xFF000000u) << i;
  for (int i : {4, 64, 123}) EXPECT_EQ(TexelAt(*renderer.gridTexture, i, 60), 0x00000000u) << i;
  EXPECT_EQ(TexelAt(*renderer.gridTexture, 60, 126), 0xFF000000u);

  auto alpha = [](const gfx::Texture& texture, int x, int y) {
    return TexelAt(texture, x, y) >> 24;
  };
  EXPECT_EQ(renderer.discTexture->Width(), 256);
  EXPECT_EQ(TexelAt(*renderer.discTexture, 128, 128), 0xFFFFFFFFu);
  EXPECT_EQ(alpha(*renderer.discTexture, 128 + 30, 128), 0u);
  const std::uint32_t edge = alpha(*renderer.discTexture, 128 + 25, 128);
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u) << "a smooth edge";
  EXPECT_EQ(alpha(*renderer.ringTexture, 128, 128), 0u);
  EXPECT_EQ(alpha(*renderer.ringTexture, 128 + 122, 128), 255u);
  EXPECT_EQ(alpha(*renderer.ringTexture, 128 + 100, 128), 0u);
  EXPECT_EQ(alpha(*renderer.squareTexture, 9, 128), 255u);
  EXPECT_EQ(alpha(*renderer.squareTexture, 10, 128), 0u);
  EXPECT_EQ(alpha(*renderer.squareTexture, 128, 247), 255u);
  EXPECT_EQ(alpha(*renderer.squareTexture, 128, 246), 0u);
}

// Every texel of the disc and the ring: white, its alpha the count of its 16 x 16 sub-samples
// inside the shape, at most 255.
TEST_F(TerrainRendererTest, OutlineAlphasCountTheSubSamplesInsideTheShape) {
  MakeLevel(128);
  int edges = 0;
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) {
      const int u = column - 128;
      const int t = row - 128;
      std::uint32_t disc = 0;
      std::uint32_t ring = 0;
      for (int l = 0; l < 16; ++l) {
        for (int k = 0; k < 16; ++k) {
          const float su = static_cast<float>(u) + static_cast<float>(k) / 16.0f;
          const float st = static_cast<float>(t) + static_cast<float>(l) / 16.0f;
          const float d = su * su + st * st;
          disc += d < 655.36f ? 1u : 0u;
          ring += d > 13689.0f && d < 16129.0f ? 1u : 0u;
        }
      }
      edges += (disc > 0 && disc < 256) || (ring > 0 && ring < 256) ? 1 : 0;
      ASSERT_EQ(TexelAt(*renderer.discTexture, column, row), std::min(disc, 255u) << 24 | 0xFFFFFFu)
          << column << "," << row;
      ASSERT_EQ(TexelAt(*renderer.ringTexture, column, row), std::min(ring, 255u) << 24 | 0xFFFFFFu)
          << column << "," << row;
    }
  }
  EXPECT_GT(edges, 1000) << "both shapes have soft edges";
}

TEST_F(TerrainRendererTest, LevelTexturesFromItsFolderOrBuiltIn) {
  MakeLevel(128);
  EXPECT_FALSE(renderer.detailOn) << "a new level shows no details";
  EXPECT_EQ(renderer.detailTexture->Width(), 512);
  EXPECT_EQ(renderer.detailTexture->LevelCount(), 8);
  EXPECT_EQ(renderer.defaultTileTexture->Width(), 256);
  EXPECT_EQ(renderer.defaultTileTexture->Format(), image::Format::DXT1);

  // A loaded level without the files gets the same.
  renderer.LoadTextures();
  EXPECT_EQ(renderer.detailTexture->Pixels().levels[0].bytes,
            detail_texture::Image().levels[0].bytes);
  EXPECT_EQ(renderer.defaultTileTexture->Width(), 256);

  // The level's own files, named in another case, as a level copied from Windows has them.
  image::Image detail = image::MakeImage(image::Format::A8R8G8B8, 64, 64, 1);
  image::Image blank = image::MakeImage(image::Format::DXT1, 128, 128, 0);
  folder.Write("TEXTURES/Detail.DDS", image::WriteDds(detail));
  folder.Write("TEXTURES/terraindefault.dds", image::WriteDds(blank));
  renderer.LoadTextures();
  EXPECT_EQ(renderer.detailTexture->Width(), 64);
  EXPECT_EQ(renderer.defaultTileTexture->Width(), 128);
}

TEST_F(TerrainRendererTest, DeviceResetRemakesAndRefillsTheBuffers) {
  MakeLevel(128);
  const std::vector<std::uint8_t> before(Patch(1, 1).Bytes().begin(), Patch(1, 1).Bytes().end());
  renderer.OnLostDevice();
  EXPECT_EQ(renderer.patchBuffers[0], nullptr);
  EXPECT_EQ(renderer.brushBuffer, nullptr);
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  renderer.OnResetDevice();
  ASSERT_NE(renderer.brushBuffer, nullptr);
  EXPECT_TRUE(std::ranges::equal(Patch(1, 1).Bytes(), before));
  renderer.cameraX = renderer.cameraZ = 256;
  EXPECT_EQ(DrawNear().size(), 4u);
  EXPECT_TRUE(device->Errors().empty());

  renderer.Release();
  EXPECT_TRUE(renderer.patchBuffers.empty());
  EXPECT_EQ(renderer.brushBuffer, nullptr);
  EXPECT_TRUE(DrawNear().empty());
}

}  // namespace
