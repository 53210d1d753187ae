#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "TerrainTestSupport.h"
#include "platform/math/Ray.h"
#include "platform/system/Log.h"
#include "terrain/Heightmap.h"

namespace {

class HeightmapTest : public testing::Test {
 protected:
  // Loads a side x side map of the given samples through a raw file.
  template <class F>
  void LoadMap(int side, F sample) {
    const std::string path = folder.Write("Heightmap.raw", RawHeights(side, sample));
    ASSERT_TRUE(map.LoadRaw(path).ok());
  }

  TempDir folder;
  std::unique_ptr<gfx::Device> device = MakeTestDevice();
  Heightmap map;
};

// ---- Files ----

struct HeightmapLoadCase {
  const char* what;
  std::size_t bytes;        // file size; SIZE_MAX: no file at all
  int side;                 // 0: refused
  std::size_t ignored = 0;  // bytes beyond the square
};

class HeightmapLoadTest : public HeightmapTest,
                          public testing::WithParamInterface<HeightmapLoadCase> {};

TEST_P(HeightmapLoadTest, TakesTheSideFromTheFileSize) {
  const HeightmapLoadCase& c = GetParam();
  std::string path = folder.File("Heightmap.raw");
  if (c.bytes != SIZE_MAX)
    path = folder.Write("Heightmap.raw", std::vector<std::uint8_t>(c.bytes, 7));
  sys::LogCapture log;
  const sys::Status loaded = map.LoadRaw(path);
  EXPECT_EQ(loaded.ok(), c.side != 0) << (loaded.ok() ? "" : loaded.reason());
  EXPECT_EQ(map.Width(), c.side);
  EXPECT_EQ(map.Height(), c.side);
  EXPECT_EQ(map.Path(), path);
  const std::string ignoredLine = c.ignored == 0 ? std::string()
                                                 : "Bytes beyond the square map ignored : " + path +
                                                       " " + std::to_string(c.ignored) + "\n";
  EXPECT_EQ(log.Text(),
            ignoredLine + "Height map loaded from file : " + std::to_string(c.side) + "\n");
  if (!loaded.ok()) {
    EXPECT_NE(loaded.reason().find("Heightmap.raw"), std::string::npos) << loaded.reason();
    EXPECT_FALSE(map.CreateResources(device.get()).ok());
    float x = 0, z = 0;
    EXPECT_FALSE(map.PickCell({1, 100, 1}, {0, -1, 0}, &x, &z));
    EXPECT_EQ(map.HeightAt(3.5f, 2.0f), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HeightmapLoadTest,
    testing::Values(HeightmapLoadCase{"Missing", SIZE_MAX, 0}, HeightmapLoadCase{"Empty", 0, 0},
                    HeightmapLoadCase{"TwoBytes", 2, 0},
                    HeightmapLoadCase{"OddByte", 2 * 64 * 64 + 1, 64, 1},
                    HeightmapLoadCase{"NotASquare", 2'100'000, 1024, 2848},
                    HeightmapLoadCase{"TwoBytesMore", 2 * 1024 * 1024 + 2, 1024, 2},
                    HeightmapLoadCase{"SideNotAMultipleOf64", 2 * 1000 * 1000, 0},
                    HeightmapLoadCase{"Side64", 2 * 64 * 64, 64},
                    HeightmapLoadCase{"Side1024", 2 * 1024 * 1024, 1024}),
    [](const testing::TestParamInfo<HeightmapLoadCase>& info) {
      return std::string(info.param.what);
    });

TEST_F(HeightmapTest, SamplesAreLittleEndianAndRoundTripByteForByte) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(2 * 128 * 128);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  bytes[0] = 0x34;
  bytes[1] = 0x12;
  bytes[2 * 129] = 0xFF;
  bytes[2 * 129 + 1] = 0x00;
  const std::string path = folder.Write("Heightmap.raw", bytes);
  ASSERT_TRUE(map.LoadRaw(path).ok());
  EXPECT_EQ(map.Sample(0, 0), 0x1234);
  EXPECT_EQ(map.Sample(1, 1), 0x00FF);

  map.SetPath(folder.File("Copy.raw"));
  ASSERT_TRUE(map.SaveRaw().ok());
  EXPECT_EQ(TempDir::ReadBytes(folder.File("Copy.raw")), bytes);
}

TEST_F(HeightmapTest, FileSpelledOtherwiseOnDiskIsFoundAndKeepsItsSpelling) {
  folder.Write("heightmap.RAW", RawHeights(64, [](int x, int z) { return x + 100 * z; }));
  ASSERT_TRUE(map.LoadRaw(folder.File("Heightmap.raw")).ok());
  EXPECT_EQ(map.Sample(3, 2), 203);
  map.RaiseLowerPoint(3, 2, 5);
  ASSERT_TRUE(map.SaveRaw().ok());
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
    ++files;
  EXPECT_EQ(files, 1);
  const auto saved = TempDir::ReadBytes(folder.File("heightmap.RAW"));
  EXPECT_EQ(saved[2 * (2 * 64 + 3)], 208);
}

TEST_F(HeightmapTest, SavingAnEmptyMapIsRefusedAndKeepsTheFile) {
  const std::string path = folder.Write("Heightmap.raw", {1, 2, 3});
  ASSERT_FALSE(map.LoadRaw(path).ok());
  EXPECT_FALSE(map.SaveRaw().ok());
  EXPECT_EQ(TempDir::ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(HeightmapTest, SaveIntoAMissingFolderReportsTheFailure) {
  ASSERT_TRUE(map.CreateFlat(folder.File("missing/Heightmap.raw"), 64).ok());
  EXPECT_FALSE(map.SaveRaw().ok());
}

TEST_F(HeightmapTest, CreateFlatRefusesSidesThatAreNotMultiplesOf64) {
  for (int side : {0, -64, 1, 100, 500}) {
    EXPECT_FALSE(map.CreateFlat("Heightmap.raw", side).ok()) << side;
    EXPECT_EQ(map.Width(), 0);
  }
}

// ---- Display ----

TEST_F(HeightmapTest, NewLevelShowsRampEntry437) {
  ASSERT_TRUE(map.CreateFlat(folder.File("Heightmap.raw"), 512).ok());
  ASSERT_TRUE(map.CreateResources(device.get()).ok());
  for (std::uint16_t s : map.Heights()) ASSERT_EQ(s, 14000);
  const gfx::Texture* shown = map.DisplayTexture();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Desc().pool, gfx::Pool::Default);
  EXPECT_EQ(TexelAt(*shown, 0, 0), 0xFF0011FFu);
  EXPECT_EQ(TexelAt(*shown, 511, 300), 0xFF0011FFu);
  EXPECT_EQ(map.GetHeightWrapped(10, 10), 14000 * 0.6f / 256.0f);
}

TEST_F(HeightmapTest, RampEntries) {
  ASSERT_TRUE(map.CreateFlat("Heightmap.raw", 64).ok());
  ASSERT_TRUE(map.CreateResources(nullptr).ok());
  const std::pair<int, std::uint32_t> entries[] = {
      {0, 0xFF000000},    {409, 0xFF0000FE},  {410, 0xFF0000FF},
      {437, 0xFF0011FF},  {819, 0xFF00FEFF},  {1228, 0xFFFEFF00},
      {1638, 0xFFFF0000}, {2046, 0xFF010000}, {2047, 0xFF000000},
  };
  for (const auto& [entry, color] : entries) {
    EXPECT_EQ(map.RampColor(entry << 5), color) << entry;
    EXPECT_EQ(map.RampColor((entry << 5) + 31), color) << entry;
  }
  EXPECT_EQ(map.RampColor(65535), 0xFF000000u);
}

TEST_F(HeightmapTest, DisplayFollowsEditsAndSurvivesAReset) {
  LoadMap(64, [](int x, int z) { return (x + 64 * z) * 8; });
  ASSERT_TRUE(map.CreateResources(device.get()).ok());
  map.RaiseLowerPoint(5, 6, 32 * 100);
  const int sample = (5 + 64 * 6) * 8 + 3200;
  EXPECT_EQ(TexelAt(*map.DisplayTexture(), 5, 6), map.RampColor(sample));

  map.OnLostDevice();
  EXPECT_EQ(map.DisplayTexture(), nullptr);
  ASSERT_TRUE(device->Reset({}).ok());
  map.OnResetDevice();
  ASSERT_NE(map.DisplayTexture(), nullptr);
  EXPECT_EQ(TexelAt(*map.DisplayTexture(), 5, 6), map.RampColor(sample));
  EXPECT_EQ(TexelAt(*map.DisplayTexture(), 63, 63), map.RampColor((63 + 64 * 63) * 8));
}

// ---- Undo ----

TEST_F(HeightmapTest, UndoAndRedoFollowAPlainHistoryModel) {
  std::mt19937 random(11);
  for (int run = 0; run < 20; ++run) {
    ASSERT_TRUE(map.CreateFlat("Heightmap.raw", 64).ok());
    ASSERT_TRUE(map.CreateResources(nullptr).ok());
    using State = std::vector<std::uint16_t>;
    auto current = [&] { return State(map.Heights().begin(), map.Heights().end()); };
    std::vector<State> past;
    std::vector<State> future;
    for (int step = 0; step < 60; ++step) {
      switch (random() % 4) {
        case 0:  // a stroke: snapshot, then an edit
          map.PushUndo();
          past.push_back(current());
          if (past.size() > 10) past.erase(past.begin());
          future.clear();
          map.RaiseLowerSquare(int(random() % 64), int(random() % 64), 3, int(random() % 500));
          break;
        case 1:
          if (!past.empty()) {
            future.push_back(current());
            past.pop_back();
          }
          map.Undo();
          break;
        case 2:
          if (!future.empty()) {
            past.push_back(current());
            future.pop_back();
          }
          map.Redo();
          break;
        default:  // an edit inside the current stroke
          map.RaiseLowerPoint(int(random() % 64), int(random() % 64), 77);
          break;
      }
      ASSERT_EQ(map.UndoPosition(), static_cast<int>(past.size()));
      ASSERT_EQ(map.UndoCount(), static_cast<int>(past.size() + future.size()));
    }
    // Unwinding the whole history visits the model's states.
    while (!past.empty()) {
      const State before = past.back();
      map.Undo();
      ASSERT_EQ(current(), before);
      past.pop_back();
    }
  }
}

TEST_F(HeightmapTest, ElevenPushesKeepTheLastTen) {
  ASSERT_TRUE(map.CreateFlat("Heightmap.raw", 64).ok());
  ASSERT_TRUE(map.CreateResources(nullptr).ok());
  for (int edit = 1; edit <= 11; ++edit) {
    map.PushUndo();
    map.RaiseLowerPoint(0, 0, 1);  // sample (0, 0) counts the edits
  }
  EXPECT_EQ(map.UndoCount(), 10);
  for (int i = 0; i < 12; ++i) map.Undo();
  EXPECT_EQ(map.Sample(0, 0), 14001);  // the state before the second edit
  for (int i = 0; i < 12; ++i) map.Redo();
  EXPECT_EQ(map.Sample(0, 0), 14011);
}

TEST_F(HeightmapTest, AnEditAfterUndoDropsTheRedoStates) {
  ASSERT_TRUE(map.CreateFlat("Heightmap.raw", 64).ok());
  ASSERT_TRUE(map.CreateResources(nullptr).ok());
  map.PushUndo();
  map.RaiseLowerPoint(1, 1, 10);
  map.PushUndo();
  map.RaiseLowerPoint(1, 1, 10);
  map.Undo();
  map.PushUndo();
  map.RaiseLowerPoint(1, 1, 1);
  map.Redo();
  EXPECT_EQ(map.Sample(1, 1), 14011);
  EXPECT_EQ(map.UndoCount(), 2);
  map.Undo();
  map.Undo();
  EXPECT_EQ(map.Sample(1, 1), 14000);
}

// ---- Queries ----

TEST_F(HeightmapTest, HeightAtWrapsOnBothSides) {
  LoadMap(64, [](int x, int z) { return x == 63 ? 1000 : (x == 0 ? 3000 : 256 * z); });
  map.SetYScale(1.0f);
  const float between = 2000.0f / 256.0f;
  EXPECT_FLOAT_EQ(map.HeightAt(63.5f, 0.0f), between);
  EXPECT_FLOAT_EQ(map.HeightAt(-0.5f, 0.0f), between);
  EXPECT_FLOAT_EQ(map.HeightAt(-64.5f, 0.0f), between);
  EXPECT_FLOAT_EQ(map.HeightAt(127.5f, 0.0f), between);
  // Rows wrap the same way: row -0.5 blends row 63 with row 0.
  EXPECT_FLOAT_EQ(map.HeightAt(10.0f, -0.5f), (256.0f * 63 / 2) / 256.0f);
  EXPECT_FLOAT_EQ(map.HeightAt(10.25f, 2.0f), 2.0f);
  EXPECT_EQ(map.HeightAt(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
  EXPECT_EQ(map.HeightAt(1e30f, -1e30f), map.HeightAt(0.0f, 0.0f));
  EXPECT_EQ(map.GetHeightWrapped(-1, 0), 1000.0f / 256.0f);
  EXPECT_EQ(map.GetHeightWrapped(-65, -64), 1000.0f / 256.0f);
}

TEST_F(HeightmapTest, NormalsAndShadeFollowTheSlope) {
  LoadMap(64, [](int x, int) { return 10000 + 128 * (x % 32); });
  map.ComputeNormals();
  const std::size_t i = 5 * 64 + 10;
  const float gx = 256.0f / 512.0f;
  const math::Vec3 expected = math::Normalize(math::Vec3{-gx, 2.0f, 0.0f});
  EXPECT_FLOAT_EQ(map.Normals()[i].x, expected.x);
  EXPECT_FLOAT_EQ(map.Normals()[i].y, expected.y);
  EXPECT_FLOAT_EQ(map.Normals()[i].z, 0.0f);
  EXPECT_FLOAT_EQ(map.Shade()[i], 1.0f / std::sqrt(1.0f + gx * gx));
  // Column 0 takes column 63 as its western neighbour: (128 - 128 * 31) / 512.
  const float wrapped = (128.0f - 128.0f * 31) / 512.0f;
  EXPECT_FLOAT_EQ(map.Shade()[5 * 64], 1.0f / std::sqrt(1.0f + wrapped * wrapped));
}

// ---- Picking ----

// The nearest hit over every cell's two triangles, with the rule that inside one cell the
// second triangle wins only when nearer by a whole unit.
struct Reference {
  bool hit = false;
  float x = -1.0f;
  float z = -1.0f;
};

Reference BruteForcePick(const Heightmap& map, float worldSize, math::Vec3 origin,
                         math::Vec3 direction) {
  const int n = map.Width();
  const float cell = worldSize / static_cast<float>(n);
  auto corner = [&](int x, int z) {
    const float s = static_cast<float>(map.Sample(x, z));
    return math::Vec3{static_cast<float>(x) * cell, s * map.YScale() / 256.0f,
                      static_cast<float>(z) * cell};
  };
  Reference best;
  float bestT = std::numeric_limits<float>::max();
  for (int cz = 0; cz < n; ++cz) {
    for (int cx = 0; cx < n; ++cx) {
      std::optional<float> t;
      float x = 0, z = 0;
      const auto a = math::RayHitsTriangle(corner(cx, cz), corner(cx, cz + 1), corner(cx + 1, cz),
                                           origin, direction);
      const auto b = math::RayHitsTriangle(corner(cx + 1, cz + 1), corner(cx + 1, cz),
                                           corner(cx, cz + 1), origin, direction);
      if (a) {
        t = a->distance;
        x = cx + a->v;
        z = cz + a->u;
      }
      if (b && (!a || b->distance < std::floor(a->distance))) {
        t = b->distance;
        x = cx + 1 - b->v;
        z = cz + 1 - b->u;
      }
      if (t && *t < bestT) {
        bestT = *t;
        best = {true, x, z};
      }
    }
  }
  return best;
}

TEST_F(HeightmapTest, PickCellAgreesWithEveryTriangleTested) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int run = 0; run < 3; ++run) {
    const bool rough = run == 2;
    LoadMap(64, [&](int x, int z) {
      return rough ? int(random() % 65536)
                   : int(20000 + 8000 * std::sin(x * 0.3) * std::cos(z * 0.2) + random() % 2000);
    });
    const float worldSize = run == 1 ? 512.0f : 256.0f;
    map.SetWorldSize(worldSize);
    map.SetYScale(run == 1 ? 1.5f : 0.6f);
    int hits = 0;
    for (int ray = 0; ray < 150; ++ray) {
      const float top = map.YScale() * 256.0f;
      const math::Vec3 origin{unit(random) * worldSize, top * (0.4f + unit(random)),
                              unit(random) * worldSize};
      const math::Vec3 direction{unit(random) * 2.0f - 1.0f, -0.2f - unit(random),
                                 unit(random) * 2.0f - 1.0f};
      float x = 0, z = 0;
      const bool hit = map.PickCell(origin, direction, &x, &z);
      const Reference expected = BruteForcePick(map, worldSize, origin, direction);
      ASSERT_EQ(hit, expected.hit) << "run " << run << " ray " << ray;
      EXPECT_FLOAT_EQ(x, expected.x) << "run " << run << " ray " << ray;
      EXPECT_FLOAT_EQ(z, expected.z) << "run " << run << " ray " << ray;
      hits += hit;
    }
    EXPECT_GT(hits, 50);
  }
}

TEST_F(HeightmapTest, PickCellStraightDownFindsTheCell) {
  LoadMap(64, [](int, int) { return 12800; });
  map.SetWorldSize(256.0f);
  map.SetYScale(1.0f);
  float x = 0, z = 0;
  ASSERT_TRUE(map.PickCell({10.0f * 4 + 1.0f, 100.0f, 20.0f * 4 + 3.0f}, {0, -2, 0}, &x, &z));
  EXPECT_NEAR(x, 10.25f, 1e-5);
  EXPECT_NEAR(z, 20.75f, 1e-5);
  // The last cell reaches over to column and row 0 of the map.
  ASSERT_TRUE(map.PickCell({255.0f, 100.0f, 255.0f}, {0, -1, 0}, &x, &z));
  EXPECT_NEAR(x, 63.75f, 1e-5);
  EXPECT_NEAR(z, 63.75f, 1e-5);
}

TEST_F(HeightmapTest, PickCellMissesWriteMinusOne) {
  LoadMap(64, [](int x, int z) { return 1000 * (x % 7) + z; });
  map.SetWorldSize(256.0f);
  float x = 0, z = 0;
  // Above the highest possible sample, level, across the whole terrain.
  EXPECT_FALSE(map.PickCell({-10.0f, 200.0f, 128.0f}, {1, 0, 0}, &x, &z));
  EXPECT_EQ(x, -1.0f);
  EXPECT_EQ(z, -1.0f);
  // Pointing away from the terrain.
  EXPECT_FALSE(map.PickCell({128.0f, 200.0f, 128.0f}, {0, 1, 0}, &x, &z));
  // Beside the terrain.
  EXPECT_FALSE(map.PickCell({300.0f, 200.0f, 128.0f}, {0, -1, 0}, &x, &z));
  // No world size yet.
  map.SetWorldSize(0.0f);
  EXPECT_FALSE(map.PickCell({128.0f, 200.0f, 128.0f}, {0, -1, 0}, &x, &z));
  EXPECT_EQ(x, -1.0f);
}

}  // namespace
