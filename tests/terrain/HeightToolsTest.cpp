#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "TerrainTestSupport.h"
#include "terrain/Brush.h"
#include "terrain/Heightmap.h"

namespace {

using Offsets = std::set<std::pair<int, int>>;

class HeightToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(map.CreateFlat("Heightmap.raw", kSide).ok());
    ASSERT_TRUE(map.CreateResources(device.get()).ok());
  }

  void SetSample(int x, int z, int value) { map.RaiseLowerPoint(x, z, value - map.Sample(x, z)); }

  std::vector<std::uint16_t> Samples() const {
    return {map.Heights().begin(), map.Heights().end()};
  }

  // The samples that differ from `before`, as offsets from (cx, cz) on the wrapping map.
  Offsets Changed(const std::vector<std::uint16_t>& before, int cx, int cz) const {
    Offsets changed;
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        if (map.Heights()[z * kSide + x] == before[z * kSide + x]) continue;
        int dx = x - cx, dz = z - cz;
        if (dx > kSide / 2) dx -= kSide;
        if (dx < -kSide / 2) dx += kSide;
        if (dz > kSide / 2) dz -= kSide;
        if (dz < -kSide / 2) dz += kSide;
        changed.insert({dx, dz});
      }
    }
    return changed;
  }

  static constexpr int kSide = 64;
  std::unique_ptr<gfx::Device> device = MakeTestDevice();
  Heightmap map;
};

// The samples a brush of a shape and radius reaches, as offsets from its centre.
Offsets Footprint(int shape, int r) {
  Offsets offsets;
  for (int v = -r; v <= r; ++v) {
    for (int u = -r; u <= r; ++u) {
      const bool inside = shape == 1   ? (u == 0 && v == 0)
                          : shape == 5 ? (std::abs(u) < r && std::abs(v) < r)
                                       : (u * u + v * v < r * r);
      if (inside) offsets.insert({u, v});
    }
  }
  return offsets;
}

using Tool = std::function<void(Heightmap&, int x, int z, int r)>;

struct FootprintCase {
  const char* name;
  int shape;
  Tool tool;
};

class HeightToolFootprintTest : public HeightToolsTest,
                                public testing::WithParamInterface<FootprintCase> {};

TEST_P(HeightToolFootprintTest, ReachesTheShapeAndWrapsAtTheEdges) {
  const FootprintCase& c = GetParam();
  for (int r = 1; r <= 6; ++r) {
    for (auto [x, z] : {std::pair{30, 31}, std::pair{1, 62}}) {
      ASSERT_TRUE(map.CreateFlat("Heightmap.raw", kSide).ok());
      const auto before = Samples();
      c.tool(map, x, z, r);
      EXPECT_EQ(Changed(before, x, z), Footprint(c.shape, r)) << "r " << r << " at " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HeightToolFootprintTest,
    testing::Values(
        FootprintCase{"RaisePoint", 1,
                      [](Heightmap& m, int x, int z, int) { m.RaiseLowerPoint(x, z, 10000); }},
        FootprintCase{"RaiseCone", 2,
                      [](Heightmap& m, int x, int z, int r) { m.RaiseLowerCone(x, z, r, 10000); }},
        FootprintCase{"RaiseBell", 3,
                      [](Heightmap& m, int x, int z, int r) { m.RaiseLowerBell(x, z, r, 10000); }},
        FootprintCase{"RaiseCircle", 4,
                      [](Heightmap& m, int x, int z, int r) { m.RaiseLowerCircle(x, z, r, 5); }},
        FootprintCase{"RaiseSquare", 5,
                      [](Heightmap& m, int x, int z, int r) { m.RaiseLowerSquare(x, z, r, -5); }},
        FootprintCase{
            "SetPoint", 1,
            [](Heightmap& m, int x, int z, int) { m.SetHeightPoint(x, z, 10000, 30000); }},
        FootprintCase{
            "SetCone", 2,
            [](Heightmap& m, int x, int z, int r) { m.SetHeightCone(x, z, r, 10000, 30000); }},
        FootprintCase{
            "SetBell", 3,
            [](Heightmap& m, int x, int z, int r) { m.SetHeightBell(x, z, r, 10000, 30000); }},
        FootprintCase{
            "SetCircle", 4,
            [](Heightmap& m, int x, int z, int r) { m.SetHeightCircle(x, z, r, 10, 30000); }},
        FootprintCase{
            "SetSquare", 5,
            [](Heightmap& m, int x, int z, int r) { m.SetHeightSquare(x, z, r, 10, 0); }}),
    [](const testing::TestParamInfo<FootprintCase>& info) { return std::string(info.param.name); });

TEST_F(HeightToolsTest, CircleCountsMatchTheBrushSizes) {
  const std::pair<int, std::size_t> counts[] = {{1, 1}, {2, 9}, {3, 25}, {4, 45}, {5, 69}};
  for (const auto& [r, count] : counts) EXPECT_EQ(Footprint(4, r).size(), count) << r;
}

TEST_F(HeightToolsTest, RaiseLowerPointWrapsToTheLastSampleOfTheRow) {
  map.RaiseLowerPoint(-1, 0, 7);
  EXPECT_EQ(map.Sample(kSide - 1, 0), 14007);
  map.RaiseLowerPoint(kSide, kSide, 3);
  EXPECT_EQ(map.Sample(0, 0), 14003);
}

TEST_F(HeightToolsTest, EditsLeavingTheRangeKeepTheSample) {
  SetSample(10, 10, 65500);
  SetSample(20, 20, 30);
  map.RaiseLowerPoint(10, 10, 100);
  map.RaiseLowerPoint(20, 20, -100);
  EXPECT_EQ(map.Sample(10, 10), 65500);
  EXPECT_EQ(map.Sample(20, 20), 30);
  map.RaiseLowerSquare(10, 10, 2, 100);
  EXPECT_EQ(map.Sample(10, 10), 65500);
  EXPECT_EQ(map.Sample(11, 10), 14100);
  // A target beyond the range is never stored, not even by a snap.
  map.SetHeightSquare(40, 40, 2, 60000, 70000);
  EXPECT_EQ(map.Sample(40, 40), 14000);
}

TEST_F(HeightToolsTest, SetConeMovesByTheWeightedStep) {
  map.SetHeightCone(30, 30, 5, 100, 20000);
  EXPECT_EQ(map.Sample(30, 30), 14100);
  EXPECT_EQ(map.Sample(32, 30), 14060);  // distance 2: weight 0.6
  EXPECT_EQ(map.Sample(30, 28), 14060);
  EXPECT_EQ(map.Sample(33, 34), 14000);  // distance 5
  EXPECT_EQ(map.Sample(25, 30), 14000);
  // Closer than the step: the sample snaps to the target.
  map.SetHeightCone(30, 30, 5, 100, 14150);
  EXPECT_EQ(map.Sample(30, 30), 14150);
  EXPECT_EQ(map.Sample(32, 30), 14120);
  // Downward.
  map.SetHeightSquare(30, 30, 1, 50, 10000);
  EXPECT_EQ(map.Sample(30, 30), 14100);
}

TEST_F(HeightToolsTest, LevelFollowsTheCentreEvenWithNoiseOn) {
  PerlinNoise noise{64, 3, 1, 1, 5, {}};
  noise.Generate();
  map.SetNoise(&noise);
  map.SetUseNoise(true);
  SetSample(30, 30, 15000);
  map.LevelSquare(30, 30, 3, 400);
  EXPECT_EQ(map.Sample(30, 30), 15000);
  EXPECT_EQ(map.Sample(28, 32), 14400);
  map.LevelCircle(30, 30, 3, 4000);
  EXPECT_EQ(map.Sample(28, 32), 15000);
}

TEST_F(HeightToolsTest, SetFollowsTheNoiseWhenAsked) {
  PerlinNoise noise{32, 4, 1, 2, 9, {}};
  noise.Generate();
  map.SetNoise(&noise);
  map.SetUseNoise(true);
  map.SetHeightSquare(40, 20, 4, 65535, 0);
  for (int v = -3; v <= 3; ++v) {
    for (int u = -3; u <= 3; ++u) {
      EXPECT_EQ(map.Sample(40 + u, 20 + v), int(noise.Get(40 + u, 20 + v) * 65535.0f));
    }
  }
  map.SetHeightPoint(5, 6, 65535, 0);
  EXPECT_EQ(map.Sample(5, 6), int(noise.Get(5, 6) * 65535.0f));
  map.SetUseNoise(false);
  map.SetHeightPoint(5, 6, 65535, 123);
  EXPECT_EQ(map.Sample(5, 6), 123);
}

TEST_F(HeightToolsTest, LocalAverageWeighsTheNeighbours) {
  SetSample(31, 30, 15000);
  // Centre 1, direct neighbours 0.5, diagonal ones 0.197, 3.789 in all.
  EXPECT_EQ(map.LocalAverage(31, 30), 14264);  // 14000 + 1000 / 3.789
  EXPECT_EQ(map.LocalAverage(30, 30), 14132);  // 14000 + 1000 x 0.5 / 3.789
  EXPECT_EQ(map.LocalAverage(32, 30), 14132);
  EXPECT_EQ(map.LocalAverage(32, 31), 14052);  // 14000 + 1000 x 0.197 / 3.789
  EXPECT_EQ(map.LocalAverage(33, 30), 14000);
  // The wider radius of the right button reaches farther.
  map.SetSmoothingRadius(4.0f);
  EXPECT_GT(map.LocalAverage(33, 30), 14000);
  EXPECT_EQ(map.LocalAverage(35, 30), 14000);
}

TEST_F(HeightToolsTest, SmoothingFlatGroundLeavesItFlat) {
  for (std::uint16_t level : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{14000},
                              std::uint16_t{33333}, std::uint16_t{65535}}) {
    for (float radius : {2.0f, 4.0f}) {
      ASSERT_TRUE(map.CreateFlat("Heightmap.raw", kSide).ok());
      map.SetHeightSquare(32, 32, 40, 65535, level);
      ASSERT_EQ(map.Sample(5, 60), level);
      map.SetSmoothingRadius(radius);
      const auto before = Samples();
      map.SmoothPoint(3, 3, 100);
      map.SmoothCone(10, 10, 8, 100);
      map.SmoothBell(63, 0, 8, 100);
      map.SmoothCircle(40, 40, 6, 100);
      map.SmoothSquare(20, 50, 9, 100);
      EXPECT_EQ(Samples(), before) << "level " << level << " radius " << radius;
    }
  }
}

TEST_F(HeightToolsTest, SmoothingPullsASpikeDown) {
  SetSample(30, 30, 24000);
  map.SmoothPoint(30, 30, 100);
  EXPECT_EQ(map.Sample(30, 30), 23900);
  map.SmoothSquare(30, 30, 1, 100000);
  EXPECT_EQ(map.Sample(30, 30), 16613);  // 14000 + 9900 / 3.789
  // Bell weights 0 at distance r, yet a sample there within the step of its average snaps.
  SetSample(25, 30, 14050);
  map.SmoothBell(30, 30, 5, 60);
  // Its average sees the samples of the row above, already smoothed in this call: (25, 29)
  // rose to 14007 and (26, 29), after it, to 14004, so 14000 + (50 + 7 x 0.5 + 4 x 0.197) / 3.789.
  EXPECT_EQ(map.Sample(25, 29), 14007);
  EXPECT_EQ(map.Sample(26, 29), 14004);
  EXPECT_EQ(map.Sample(25, 30), 14014);
}

// The smooth pass of the height tools, one sample after another in the brush's order, each
// moved toward the bell-weighted average of the samples around it as they are at that moment,
// summed in a double in the taps' order (rows of offsets v from -R, offsets u from -R within a
// row): what every smooth must give, to the last sample.
std::vector<std::uint16_t> SmoothOneByOne(std::vector<std::uint16_t> h, int side, float radius,
                                          int x, int z, int r, int shape, int step) {
  const auto at = [&](int px, int pz) -> std::uint16_t& {
    return h[static_cast<std::size_t>(((pz % side + side) % side) * side +
                                      (px % side + side) % side)];
  };
  const auto average = [&](int px, int pz) {
    double sum = 0.0;
    double total = 0.0;
    for (float v = -radius; v < radius; v += 1.0f) {
      for (float u = -radius; u < radius; u += 1.0f) {
        const float w = BellWeight(ConeWeight(u, v, radius));
        sum += static_cast<double>(at(px - static_cast<int>(u), pz - static_cast<int>(v))) *
               static_cast<double>(w);
        total += static_cast<double>(w);
      }
    }
    return static_cast<int>(sum / total + 0.5);
  };
  for (float v = static_cast<float>(-r); v < static_cast<float>(r); v += 1.0f) {
    for (float u = static_cast<float>(-r); u < static_cast<float>(r); u += 1.0f) {
      float w = 1.0f;
      if (shape == 2) w = ConeWeight(u, v, static_cast<float>(r));
      if (shape == 3) w = BellWeight(ConeWeight(u, v, static_cast<float>(r)));
      if (shape == 4 && u * u + v * v >= static_cast<float>(r * r)) continue;
      if (shape == 5 && (u == static_cast<float>(-r) || v == static_cast<float>(-r))) continue;
      std::uint16_t& sample = at(x + static_cast<int>(u), z + static_cast<int>(v));
      const int target = average(x + static_cast<int>(u), z + static_cast<int>(v));
      const int a =
          shape == 2 || shape == 3 ? static_cast<int>(static_cast<float>(step) * w) : step;
      const int d = sample - target;
      const int moved = std::abs(d) < step ? target : d > 0 ? sample - a : sample + a;
      if (moved >= 0 && moved <= 65535) sample = static_cast<std::uint16_t>(moved);
    }
  }
  return h;
}

struct SmoothCase {
  const char* name;
  int side;
  float radius;
  int x, z, r;
  int step;
};

class SmoothPassTest : public HeightToolsTest, public testing::WithParamInterface<SmoothCase> {
 protected:
  TempDir folder;
};

TEST_P(SmoothPassTest, EverySampleIsTheOneOfTheSamplesSmoothedOneAfterAnother) {
  const SmoothCase& c = GetParam();
  // Rough ground with cliffs, flats and both ends of the range, so that samples snap, move and
  // meet the range's ends.
  std::mt19937 random(11);
  std::vector<std::uint16_t> ground(static_cast<std::size_t>(c.side) * c.side);
  for (std::size_t i = 0; i < ground.size(); ++i) {
    const int x = static_cast<int>(i) % c.side;
    const int z = static_cast<int>(i) / c.side;
    int value = 20000 + 90 * x - 70 * z + static_cast<int>(random() % 3000);
    if ((x / 9 + z / 7) % 5 == 0) value = 14000;
    if ((x + 3 * z) % 23 == 0) value = static_cast<int>(random() % 2) * 65535;
    ground[i] = static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
  }
  for (int shape = 2; shape <= 5; ++shape) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    ASSERT_TRUE(
        map.LoadRaw(folder
                        .Write("Heightmap.raw",
                               RawHeights(c.side,
                                          [&](int x, int z) {
                                            return ground[static_cast<std::size_t>(z * c.side + x)];
                                          }))
                        .string())
            .ok());
    ASSERT_TRUE(map.CreateResources(device.get()).ok());
    map.SetSmoothingRadius(c.radius);
    std::vector<std::uint16_t> expected = ground;
    // Two passes, the second over the first's result.
    for (int pass = 0; pass < 2; ++pass) {
      expected = SmoothOneByOne(expected, c.side, c.radius, c.x, c.z, c.r, shape, c.step);
      switch (shape) {
        case 2:
          map.SmoothCone(c.x, c.z, c.r, c.step);
          break;
        case 3:
          map.SmoothBell(c.x, c.z, c.r, c.step);
          break;
        case 4:
          map.SmoothCircle(c.x, c.z, c.r, c.step);
          break;
        default:
          map.SmoothSquare(c.x, c.z, c.r, c.step);
          break;
      }
    }
    const std::vector<std::uint16_t> got(map.Heights().begin(), map.Heights().end());
    ASSERT_EQ(got.size(), expected.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    if (c.step > 0) {
      EXPECT_NE(got, ground) << "the pass changed something";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SmoothPassTest,
    testing::Values(
        // The editor's two radii, inside the map and across its edges and corner.
        SmoothCase{"Middle2", 128, 2.0f, 60, 70, 20, 300},
        SmoothCase{"Middle4", 128, 4.0f, 60, 70, 20, 300},
        SmoothCase{"Corner4", 128, 4.0f, 2, 125, 17, 2000},
        SmoothCase{"EastEdge2", 128, 2.0f, 127, 40, 9, 40},
        SmoothCase{"SmallSteps4", 64, 4.0f, 30, 1, 6, 1},
        SmoothCase{"NoStep4", 64, 4.0f, 30, 30, 6, 0},
        // Brushes whose rows just fit the map, and ones that meet themselves across the wrap.
        SmoothCase{"RowJustFits4", 128, 4.0f, 64, 64, 62, 500},
        SmoothCase{"RowMeetsItself4", 128, 4.0f, 64, 64, 63, 500},
        SmoothCase{"WiderThanTheMap2", 64, 2.0f, 10, 10, 40, 800},
        // Other radii, whose sums may not be exact: the same samples all the same.
        SmoothCase{"Radius3", 128, 3.0f, 64, 64, 12, 300},
        SmoothCase{"Radius2And1Half", 128, 2.5f, 64, 64, 12, 300},
        SmoothCase{"Radius9", 128, 9.0f, 64, 64, 12, 300}),
    [](const testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.name); });

TEST_F(HeightToolsTest, RadiusZeroChangesNothing) {
  const auto before = Samples();
  map.RaiseLowerCone(5, 5, 0, 100);
  map.SetHeightSquare(5, 5, -3, 100, 0);
  map.SmoothCircle(5, 5, 0, 100);
  map.LevelBell(5, 5, 0, 100);
  EXPECT_EQ(Samples(), before);
}

TEST_F(HeightToolsTest, VertexDragMovesTheKernelAndDraggingBackRestores) {
  SetSample(30, 30, 20000);
  const auto before = Samples();
  Brush brush;
  brush.size = 10;
  brush.shape = 2;
  brush.BuildKernel();
  map.PushUndo();
  map.BeginVertexDrag(brush, 30, 30);
  EXPECT_TRUE(map.Dragging());
  EXPECT_EQ(map.DragCenterX(), 30);
  map.DragVertices(300);
  map.DragVertices(700);
  Offsets moved = Changed(before, 30, 30);
  for (const auto& [u, v] : moved) {
    EXPECT_TRUE(std::abs(u) <= 4 && std::abs(v) <= 4) << u << "," << v;
  }
  EXPECT_FALSE(moved.empty());
  // Kernel row i, column j lands on (30 - 5 + j, 30 - 5 + i); the peak cells move by 1000 x 1.
  EXPECT_EQ(map.Sample(30, 30), 21000);  // the kernel's peak weighs 1
  EXPECT_EQ(map.Sample(28, 31), int(1000.0f * brush.Weight(6, 3) + 14000.0f));

  const auto dragged = Samples();
  map.DragVertices(0);
  EXPECT_EQ(Samples(), dragged);
  map.DragVertices(-1000);
  EXPECT_EQ(Samples(), before);
  map.DragVertices(1000);
  map.EndVertexDrag();
  EXPECT_FALSE(map.Dragging());
  map.DragVertices(500);  // no drag runs
  EXPECT_EQ(Samples(), dragged);
  map.Undo();
  EXPECT_EQ(Samples(), before);
  map.Redo();
  EXPECT_EQ(Samples(), dragged);
}

TEST_F(HeightToolsTest, DotDragAsSquareOfTwoMovesOneSample) {
  Brush brush;
  brush.size = 2;
  brush.shape = 5;
  brush.BuildKernel();
  const auto before = Samples();
  map.BeginVertexDrag(brush, 0, 0);
  map.DragVertices(-500);
  EXPECT_EQ(Changed(before, 0, 0), (Offsets{{0, 0}}));
  EXPECT_EQ(map.Sample(0, 0), 13500);
  // A drag past the range leaves the samples where they were.
  map.DragVertices(-20000);
  EXPECT_EQ(map.Sample(0, 0), 13500);
}

}  // namespace
