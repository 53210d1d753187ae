/*
 * Checks the steps that turn map data into the minimap picture, on bitmaps and vectors in memory
 * with no graphics device. ResolveMinimapArea picks the area, SampleMinimapArea turns it into one
 * map column per image column and one map row per image row, and TintWater and ComposeMinimap read
 * their maps through those tables. OutOfBoundMask works out hatch strengths from the material
 * cells, and ComposeMinimap takes both. Inputs are flat colours and simple shapes, so that
 * expected values can be worked out by hand; the passes that split work over threads must give the
 * same result for any split.
 */
#include "render/MinimapPasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image/Color.h"

namespace {

constexpr std::uint8_t kOutOfBound = 7;

std::uint8_t Red(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 16); }

// Settings whose water is one flat colour (channels of 200), so the noise plays no part and a
// pixel tinted over black holds opacity x 200.
MinimapSettings FlatWater() {
  MinimapSettings settings;
  settings.waterLevel = 100.0f;
  // With two equal colours, whatever mix the noise chooses comes out as 200 in each channel.
  settings.waterColor1 = settings.waterColor2 = 0xFFC8C8C8u;
  return settings;
}

// A one-pixel picture over one sample whose ground lies `depth` below a water level of 100
// (vertical scale 1: a sample is 256 units a world unit), tinted; its red byte.
int TintedRed(const MinimapSettings& settings, float depth, std::uint32_t ground = 0xFF000000u) {
  image::Bitmap picture(1, 1);
  picture.At(0, 0) = ground;
  // Inverts the height formula: a depth of 2 gives (100 - 2) x 256 = 25088, which reads back as 98
  // units. The level of 100 leaves room both ways, since a depth of -50 gives 38400 and still fits
  // 16 bits.
  const std::vector<std::uint16_t> heights{
      static_cast<std::uint16_t>((settings.waterLevel - depth) * 256.0f)};
  const MapSampling sampling{{0}, {0}};
  TintWater(picture, heights, 1, 1.0f, sampling, PerlinNoise{}, settings, 1);
  return Red(picture.At(0, 0));
}

// ---- Water ----

TEST(MinimapWaterTest, OpacityRampsWithDepthBetweenTheTwoDepths) {
  struct Case {
    float depth;
    int red;  // opacity x 200
  };
  // Defaults: 70 % at 1 unit and less, 95 % from 3 units on, 82.5 % halfway.
  for (const Case& c :
       {Case{0.5f, 140}, Case{1.0f, 140}, Case{2.0f, 165}, Case{3.0f, 190}, Case{5.0f, 190}}) {
    SCOPED_TRACE(c.depth);
    // At depth 2 the ramp is (2 - 1) / (3 - 1) = half way from 70 to 95 %, and 0.825 x 200 = 165.
    // Outside the two depths the opacity stays at 140 or 190.
    EXPECT_EQ(TintedRed(FlatWater(), c.depth), c.red);
  }
}

TEST(MinimapWaterTest, GroundAtOrAboveTheSurfaceKeepsItsPixel) {
  for (float depth : {0.0f, -1.0f, -50.0f}) {
    // A depth of 0 is ground exactly at the surface and counts as dry.
    EXPECT_EQ(TintedRed(FlatWater(), depth, 0xFF123456u), 0x12) << depth;
  }
}

TEST(MinimapWaterTest, EqualAndSwappedDepthsGiveDefinedOpacities) {
  struct Case {
    float shallowDepth;
    float deepDepth;
    float depth;
    int red;
  };
  // Equal depths: a step to the deep opacity at the shallow depth. Swapped: the ramp runs the
  // other way, still between the two opacities.
  const Case cases[] = {{2.0f, 2.0f, 1.0f, 140}, {2.0f, 2.0f, 2.0f, 190}, {2.0f, 2.0f, 9.0f, 190},
                        {3.0f, 1.0f, 0.5f, 190}, {3.0f, 1.0f, 2.0f, 165}, {3.0f, 1.0f, 5.0f, 140}};
  // For shallow 3 and deep 1, a depth of 0.5 gives (0.5 - 3) / (1 - 3) = 1.25, held at 1 for the
  // deep 190; a depth of 5 gives -1, held at 0 for the shallow 140. Equal depths would divide by
  // zero, which is why they are a step.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shallowDepth << " " << c.deepDepth << " " << c.depth);
    MinimapSettings settings = FlatWater();
    settings.shallowDepth = c.shallowDepth;
    settings.deepDepth = c.deepDepth;
    EXPECT_EQ(TintedRed(settings, c.depth), c.red);
  }
}

TEST(MinimapWaterTest, TypedExtremesOfOpacityStayWithinTheChannel) {
  MinimapSettings settings = FlatWater();
  settings.shallowOpacity = INT_MIN;
  settings.deepOpacity = INT_MAX;
  // 255 and not 200: the opacity may go past 100 %, and it is the resulting channel that is held
  // in range. Without that limit the byte would wrap.
  EXPECT_EQ(TintedRed(settings, 5.0f), 255) << "the deep opacity, far beyond 100 %";
  settings.shallowOpacity = INT_MAX;
  settings.deepOpacity = INT_MIN;
  EXPECT_EQ(TintedRed(settings, 2.0f), 0) << "lowered to the deep opacity, far below 0 %";
}

TEST(MinimapWaterTest, NorthWestBasinLandsTopLeft) {
  // A 64-cell level of 256 world units, high ground but for a basin at x < 16, z >= 48.
  constexpr int kSide = 64;
  // At 256 samples a unit, 20000 is about 78 units and 1000 about 3.9, on either side of the water
  // level of 10.
  std::vector<std::uint16_t> heights(kSide * kSide, 20000);
  for (int z = 48; z < kSide; ++z) {
    for (int x = 0; x < 16; ++x) heights[static_cast<std::size_t>(z * kSide + x)] = 1000;
  }
  MinimapSettings settings = FlatWater();
  settings.waterLevel = 10.0f;
  settings.worldSize = 256;
  settings.combatX1 = settings.combatZ1 = 256;
  const auto sampling =
      SampleMinimapArea(ResolveMinimapArea(settings, nullptr), 256, kSide, kSide, 128);
  ASSERT_TRUE(sampling.ok()) << sampling.reason();
  // The test counts on a new bitmap being all zero, so that a nonzero pixel is one the water
  // touched.
  image::Bitmap picture(128, 128);
  TintWater(picture, heights, kSide, 1.0f, *sampling, PerlinNoise{}, settings, 3);
  // Rows count from the bottom edge, so the basin's southern row shows on image row 32.
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Two pixels a cell: row 32 reads (128 - 32) / 2 = 48, the basin's first row, and row 33
      // reads 95 / 2 = 47, just outside. Columns 0 to 31 read cells 0 to 15.
      const bool basin = x < 32 && y <= 32;
      ASSERT_EQ(picture.At(x, y) != 0, basin) << x << ", " << y;
    }
  }
}

// ---- Where pixels read the maps ----

struct SamplingCase {
  const char* name;
  int mapSide;
  std::function<int(int)> column;  // of image column c
  std::function<int(int)> row;     // of image row r, r >= 1
};

TEST(MinimapSamplingTest, WholeAreaOfA512LevelReadsOneCellPerPixelAtAnySide) {
  // 0, 0, 2048, 2048 on a 512-cell level; material maps of the same, half and twice the side.
  const SamplingCase cases[] = {
      {"same", 512, [](int c) { return c; }, [](int r) { return 512 - r; }},
      {"half", 256, [](int c) { return c / 2; }, [](int r) { return (512 - r) / 2; }},
      {"twice", 1024, [](int c) { return 2 * c; }, [](int r) { return 2 * (512 - r); }},
  };
  for (const SamplingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 2048 world units over 512 pixels is 4 units a pixel, exactly one heightmap cell.
    const auto sampling = SampleMinimapArea({0, 0, 2048, 2048}, 2048, 512, c.mapSide, 512);
    ASSERT_TRUE(sampling.ok()) << sampling.reason();
    for (int p = 0; p < 512; ++p) {
      ASSERT_EQ(sampling->columns[static_cast<std::size_t>(p)], c.column(p)) << p;
      // Row 0 is left out because its distance from the bottom is the full 512, one past the last
      // row; it is checked on its own below.
      if (p > 0) {
        ASSERT_EQ(sampling->rows[static_cast<std::size_t>(p)], c.row(p)) << p;
      }
    }
    // The top row shows the map's last row, not the first one it would wrap to.
    EXPECT_EQ(sampling->rows[0], c.mapSide - 1);
  }
}

TEST(MinimapSamplingTest, HostileAreasReadInsideTheMapOrAreRefused) {
  struct Case {
    const char* name;
    MinimapArea area;
    std::int64_t worldSize;
    int heightmapSide;
    int mapSide;
    bool refused;
  };
  // World size 1 is refused here because a 512-cell heightmap has 512 / 64 = 8 tiles, and 1 / 8
  // leaves no whole world unit for a tile. The areas far outside the map are fine, as their cells
  // wrap.
  const Case cases[] = {
      {"world size 1", {0, 0, 1, 1}, 1, 512, 512, true},
      {"world size 0", {0, 0, 2048, 2048}, 0, 512, 512, true},
      {"negative world size", {0, 0, 2048, 2048}, -2048, 512, 512, true},
      {"no heightmap", {0, 0, 2048, 2048}, 2048, 0, 512, true},
      {"no map", {0, 0, 2048, 2048}, 2048, 512, 0, true},
      {"negative corners", {-3000, -5000, -1000, -10}, 2048, 512, 512, false},
      {"corners past the map", {5000, 9000, 70000, 90000}, 2048, 512, 256, false},
      {"extents near the limits", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 2048, 512, 1024, false},
      {"huge world", {0, 0, INT_MAX, INT_MAX}, INT_MAX, 32768, 32768, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sampling = SampleMinimapArea(c.area, c.worldSize, c.heightmapSide, c.mapSide, 512);
    if (c.refused) {
      EXPECT_FALSE(sampling.ok());
      EXPECT_FALSE(sampling.reason().empty());
      continue;
    }
    ASSERT_TRUE(sampling.ok()) << sampling.reason();
    for (const std::vector<int>* axis : {&sampling->columns, &sampling->rows}) {
      ASSERT_EQ(axis->size(), 512u);
      // Both ends are checked, since the C++ remainder of a negative number is negative and a lone
      // % would let negative corners read in front of the map.
      for (int v : *axis) ASSERT_TRUE(v >= 0 && v < c.mapSide) << v;
    }
  }
}

// Every pixel reads the cell its own distance from the area's corner gives: column c lies c
// pixels from the west edge, row y imageSide - y from the bottom (the top row one cell less),
// each distance scaled from the world to the map and cut toward zero, then wrapped into the map.
TEST(MinimapSamplingTest, EachPixelReadsTheCellOfItsOwnDistanceFromTheCorner) {
  struct Case {
    MinimapArea area;
    std::int64_t worldSize;
    int heightmapSide, mapSide, imageSide;
  };
  const Case cases[] = {
      {{0, 0, 2048, 2048}, 2048, 512, 512, 512},
      {{100, 300, 1900, 700}, 2048, 512, 192, 1024},
      {{-3000, -5000, -1000, -10}, 2048, 512, 512, 7},
      {{5000, 9000, 70000, 90000}, 4099, 640, 256, 512},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 2048, 512, 1024, 1024},
      {{0, 0, INT_MAX, 17}, INT_MAX, 32768, 2048, 512},
      {{-12345, 6789, 99999, 7000}, 3001, 192, 333, 1000},
      {{0, 0, 4096, 4096}, 4096, 128, 4095, 1024},
      // World units carried exactly, and a carried unit's cells making up a whole offset.
      {{0, 0, 3000, 3000}, 2000, 512, 1024, 512},
      {{0, 0, 200, 10}, 64, 64, 3, 4},
      {{-7, 11, 5, 12}, 64, 64, 64, 1},
      {{-7, 11, 5, 12}, 64, 64, 64, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageSide);
    const auto sampling =
        SampleMinimapArea(c.area, c.worldSize, c.heightmapSide, c.mapSide, c.imageSide);
    ASSERT_TRUE(sampling.ok()) << sampling.reason();
    const std::int64_t tiles = c.heightmapSide / 64;
    const std::int64_t perTile = c.worldSize / tiles;
    // The longer side scales both axes, so pixels stay square; a shorter side simply shows ground
    // beyond the area.
    const std::int64_t extent = std::max(c.area.x1 - c.area.x0, c.area.z1 - c.area.z0);
    auto cell = [&](std::int64_t corner, std::int64_t distance) {
      const double first = static_cast<double>(c.mapSide) *
                           (static_cast<double>(corner) / static_cast<double>(perTile)) /
                           static_cast<double>(tiles);
      // Each integer division cuts, so the order is part of the result. For the area 0, 0, 200, 10
      // with a world of 64, 3 cells and 4 pixels, column 3 gives 3 x 200 / 64 = 9, then 9 x 3 / 4
      // = 6, and 6 wraps to cell 0.
      const std::int64_t offset = ((distance * extent) / c.worldSize) * c.mapSide / c.imageSide;
      return static_cast<std::int64_t>(std::trunc(first + static_cast<double>(offset)));
    };
    auto wrap = [&](std::int64_t v) {
      return static_cast<int>(((v % c.mapSide) + c.mapSide) % c.mapSide);
    };
    for (int p = 0; p < c.imageSide; ++p) {
      const std::size_t i = static_cast<std::size_t>(p);
      ASSERT_EQ(sampling->columns[i], wrap(cell(c.area.x0, p))) << p;
      // The extra 1 for the top row comes off before wrapping. With the area -7, 11, 5, 12 and a
      // single pixel, the column is -7, wrapped to 57 of 64, and the row is 11 - 1 = 10.
      ASSERT_EQ(sampling->rows[i], wrap(cell(c.area.z0, c.imageSide - p) - (p == 0 ? 1 : 0))) << p;
    }
  }
}

TEST(MinimapSamplingTest, EmptyCombatAreaFallsBackToTheWholeLevel) {
  MinimapSettings settings;
  settings.worldSize = 1024;
  // One area has no width, one has its x corners swapped and one is all zeros. Each counts as
  // empty.
  for (auto corners : {std::vector<int>{100, 100, 100, 500}, std::vector<int>{300, 0, 200, 800},
                       std::vector<int>{0, 0, 0, 0}}) {
    settings.combatX0 = corners[0];
    settings.combatZ0 = corners[1];
    settings.combatX1 = corners[2];
    settings.combatZ1 = corners[3];
    std::string reason;
    const MinimapArea area = ResolveMinimapArea(settings, &reason);
    EXPECT_EQ(std::vector<std::int64_t>({area.x0, area.z0, area.x1, area.z1}),
              std::vector<std::int64_t>({0, 0, 1024, 1024}));
    EXPECT_NE(reason.find("empty"), std::string::npos);
  }
  // combatZ0 is still 0 from the last corners, so the area is 10, 0, 20, 5: small but not empty,
  // and it is kept with no reason given.
  settings.combatX0 = 10;
  settings.combatX1 = 20;
  settings.combatZ1 = 5;
  std::string reason;
  const MinimapArea kept = ResolveMinimapArea(settings, &reason);
  EXPECT_EQ(kept.x0, 10);
  EXPECT_TRUE(reason.empty());
}

// ---- Out-of-bound mask ----

// A square material map of `side` cells, out of bound where `inside` says.
template <class F>
std::vector<std::uint8_t> Cells(int side, F inside) {
  // 2 is just some value other than kOutOfBound. Cells are stored row by row, so cell (c, r) is at
  // r * side + c.
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(side) * side, 2);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      if (inside(c, r)) cells[static_cast<std::size_t>(r * side + c)] = kOutOfBound;
    }
  }
  return cells;
}

TEST(MinimapMaskTest, BlurWeighsTheCellItselfNothingAndItsFarthestTapsMost) {
  // The weight grows in a straight line with the distance in cells: 0 at the centre, 25 / 50 = 0.5
  // half way and 1 at 50, the farthest.
  EXPECT_EQ(OutOfBoundTap(0), 0.0f);
  EXPECT_FLOAT_EQ(OutOfBoundTap(25), 0.5f);
  EXPECT_FLOAT_EQ(OutOfBoundTap(50), 1.0f);
}

TEST(MinimapMaskTest, NoOutOfBoundCellsNoHatch) {
  const auto cells = Cells(128, [](int, int) { return false; });
  const auto mask = OutOfBoundMask(cells, 128, 15, 55, 4);
  // The mask has one value per cell even when none is hatched, so it can be indexed like the
  // material map.
  ASSERT_EQ(mask.size(), cells.size());
  EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](float v) { return v == 0.0f; }));
}

TEST(MinimapMaskTest, FifteenPercentDeepInsideUpToAboutThirtyFiveAtTheEdge) {
  // The east half out of bound: straight edges at columns 128 and (wrapping) 0.
  constexpr int kSide = 256;
  const auto cells = Cells(kSide, [](int c, int) { return c >= 128; });
  const auto mask = OutOfBoundMask(cells, kSide, 15, 55, 4);
  const auto at = [&](int c, int r) { return mask[static_cast<std::size_t>(r * kSide + c)]; };
  // Column 192 is 64 cells from the edge at 128 and from the wrapped edge at 256, out of the
  // blur's reach of 50, so it has the plain 15 %.
  EXPECT_FLOAT_EQ(at(192, 40), 0.15f) << "more than 50 cells from other ground";
  EXPECT_EQ(at(100, 40), 0.0f) << "other ground is never hatched";
  EXPECT_NEAR(at(128, 40), 0.35f, 0.001f);
  // Column 255 borders on column 0 by wrapping, so it is as much an edge as column 128. The 0.35
  // is 15 % plus half of the 40 between 15 and 55.
  EXPECT_NEAR(at(255, 200), 0.35f, 0.001f);
  EXPECT_LE(*std::max_element(mask.begin(), mask.end()), 0.3501f);
  // Closer to the edge, more of the other ground shows through.
  EXPECT_GT(at(140, 0), at(160, 0));
  EXPECT_GT(at(160, 0), at(192, 0));
}

TEST(MinimapMaskTest, SameValuesOnAnyNumberOfThreads) {
  const auto cells = Cells(192, [](int c, int r) { return (c * 7 + r * 3) % 11 < 4 || c > 150; });
  // The floats are compared exactly, so each cell's sum has to be taken in the same order however
  // the rows are shared out.
  EXPECT_EQ(OutOfBoundMask(cells, 192, 15, 55, 1), OutOfBoundMask(cells, 192, 15, 55, 8));
}

// ---- Composition ----

// A 512 x 512 picture of one colour.
image::Bitmap Plain(std::uint32_t argb) {
  image::Bitmap picture(512, 512);
  std::fill(picture.pixels.begin(), picture.pixels.end(), argb);
  return picture;
}

MinimapSettings Bare() {
  MinimapSettings settings;
  settings.drawBorders = false;
  settings.drawGridLines = false;
  return settings;
}

TEST(MinimapComposeTest, GridLinesFallEverySixtyFourPixels) {
  image::Bitmap picture = Plain(0xFF404040u);
  MinimapSettings settings = Bare();
  settings.drawGridLines = true;
  // No cells, a map side of 0, no mask and no sampling: this is composing without a material map,
  // and the hatch is then left out.
  ComposeMinimap(picture, {}, 0, {}, {}, settings, 4);
  const std::uint32_t plain = picture.At(5, 5);
  std::vector<int> lines;
  for (int c = 0; c < 512; ++c) {
    if (picture.At(c, 200) != plain) lines.push_back(c);
    // Row 200 and column 200 are not on a line themselves (200 = 3 x 64 + 8), so both scans cross
    // the grid and must meet lines at the same places.
    EXPECT_EQ(picture.At(c, 200) != plain, picture.At(200, c) != plain) << c;
  }
  EXPECT_EQ(lines, (std::vector<int>{0, 64, 128, 192, 256, 320, 384, 448}));
  EXPECT_GT(Red(picture.At(64, 200)), Red(plain));

  image::Bitmap without = Plain(0xFF404040u);
  ComposeMinimap(without, {}, 0, {}, {}, Bare(), 4);
  EXPECT_EQ(without.At(64, 200), plain);
  EXPECT_EQ(without.At(64, 200) >> 24, 0xFFu) << "opaque";
}

TEST(MinimapComposeTest, BorderIsThreeBlackPixelsWithAGreyLineInTheMiddle) {
  image::Bitmap picture = Plain(0xFF808080u);
  MinimapSettings settings = Bare();
  settings.drawBorders = true;
  ComposeMinimap(picture, {}, 0, {}, {}, settings, 2);
  const std::uint32_t black = 0xFF000000u;
  const std::uint32_t grey = 0xFF848070u;
  for (int i : {0, 100, 511}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(picture.At(0, 100), black);
    EXPECT_EQ(picture.At(2, i), black);
    EXPECT_EQ(picture.At(i, 509), black);
  }
  // The grey line runs from 1 to 510, inside the black pixels at 0 and 511. On the far side the
  // frame takes 509 to 511, with the grey at 510.
  for (int i : {1, 100, 510}) {
    EXPECT_EQ(picture.At(1, i), grey) << i;
    EXPECT_EQ(picture.At(510, i), grey) << i;
    EXPECT_EQ(picture.At(i, 1), grey) << i;
    EXPECT_EQ(picture.At(i, 510), grey) << i;
  }
  EXPECT_EQ(picture.At(1, 0), black) << "the grey line stops inside the frame";
  EXPECT_NE(picture.At(3, 100), black);
  EXPECT_NE(picture.At(508, 100), black);

  image::Bitmap open = Plain(0xFF808080u);
  ComposeMinimap(open, {}, 0, {}, {}, Bare(), 2);
  EXPECT_EQ(open.At(0, 0), open.At(256, 256)) << "without borders the image reaches the edges";
}

TEST(MinimapComposeTest, HatchFallsOnNineOfEveryFifteenDiagonals) {
  // All of a 512-cell map out of bound: 15 % of the hatch colour (200) over black.
  const auto cells = Cells(512, [](int, int) { return true; });
  const auto mask = OutOfBoundMask(cells, 512, 15, 55, 8);
  const auto sampling = SampleMinimapArea({0, 0, 2048, 2048}, 2048, 512, 512, 512);
  ASSERT_TRUE(sampling.ok());
  MinimapSettings settings = Bare();
  settings.outOfBoundColor = 0xFFC8C8C8u;
  image::Bitmap picture = Plain(0xFF000000u);
  ComposeMinimap(picture, cells, 512, mask, *sampling, settings, 4);
  for (int r : {0, 7, 300}) {
    for (int c = 0; c < 40; ++c) {
      // Remainders 6 to 14 are on, nine of fifteen. In row 0, 4096 % 15 = 1, so columns 5 to 13
      // are hatched and 14 is clear. Each row down moves the stripes two columns to the left. A
      // hatched pixel is 0.15 x 200 = 30.
      const bool on = (4096 + 2 * r + c) % 15 > 5;
      ASSERT_EQ(Red(picture.At(c, r)), on ? 30 : 0) << c << ", " << r;
    }
  }
}

TEST(MinimapComposeTest, SameBytesOnAnyNumberOfThreads) {
  const auto cells = Cells(256, [](int c, int r) { return c + r > 300; });
  const auto mask = OutOfBoundMask(cells, 256, 15, 55, 2);
  const auto sampling = SampleMinimapArea({0, 0, 1024, 1024}, 1024, 256, 256, 512);
  ASSERT_TRUE(sampling.ok());
  image::Bitmap one(512, 512);
  for (std::size_t i = 0; i < one.pixels.size(); ++i) {
    // The multiplication makes neighbouring pixels very different, so a row done twice, skipped or
    // read from the wrong place would change the result.
    one.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  }
  // The copy is made before composing, because ComposeMinimap changes the picture it is given.
  image::Bitmap many = one;
  ComposeMinimap(one, cells, 256, mask, *sampling, MinimapSettings{}, 1);
  ComposeMinimap(many, cells, 256, mask, *sampling, MinimapSettings{}, 8);
  EXPECT_EQ(one.pixels, many.pixels);
}

// ---- Labels ----

TEST(MinimapLabelsTest, LabelImageHasItsLayoutAndNoKeyColour) {
  const image::Bitmap labels = MakeMinimapLabels();
  ASSERT_EQ(labels.width, 64);
  ASSERT_EQ(labels.height, 64);
  EXPECT_EQ(std::count(labels.pixels.begin(), labels.pixels.end(), 0xFFFF00FFu), 0);
  // Every glyph cell holds light ink on dark grey; below row 18 there is only the grey.
  for (int k = 0; k < 8; ++k) {
    for (int top : {0, 9}) {
      int ink = 0;
      for (int y = top; y < top + 9; ++y) {
        // Glyphs are 7 x 9 texels, eight to a row: digits from row 0 and letters from row 9. A
        // texel that differs from the grey background counts as ink.
        for (int x = 7 * k; x < 7 * k + 7; ++x) ink += labels.At(x, y) != 0xFF404040u;
      }
      EXPECT_GT(ink, 5) << k << " " << top;
    }
  }
  EXPECT_EQ(labels.At(63, 63), 0xFF404040u);
  EXPECT_EQ(labels.At(0, 18), 0xFF404040u);
}

TEST(MinimapLabelsTest, LettersAlongTheTopDigitsDownTheLeftAsWholeBlocks) {
  const image::Bitmap labels = MakeMinimapLabels();
  image::Bitmap picture = Plain(0xFF102030u);
  DrawMinimapLabels(picture, labels);
  const auto block = [](const image::Bitmap& from, int x0, int y0) {
    std::vector<std::uint32_t> texels;
    for (int y = y0; y < y0 + 9; ++y) {
      for (int x = x0; x < x0 + 7; ++x) texels.push_back(from.At(x, y));
    }
    return texels;
  };
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // A block starts at 29 + 64 * k, so its seven pixels, 29 to 35, are centred on 32, the middle
    // of a 64-pixel grid square.
    EXPECT_EQ(block(picture, 29 + 64 * k, 3), block(labels, 7 * k, 9)) << "letter";
    EXPECT_EQ(block(picture, 3, 29 + 64 * k), block(labels, 7 * k, 0)) << "digit";
    // These four look just outside the blocks: left and right of a letter, below it, and right of
    // a digit, so a block one pixel too large would show.
    EXPECT_EQ(picture.At(28 + 64 * k, 3), 0xFF102030u);
    EXPECT_EQ(picture.At(36 + 64 * k, 3), 0xFF102030u);
    EXPECT_EQ(picture.At(29 + 64 * k, 12), 0xFF102030u);
    EXPECT_EQ(picture.At(10, 29 + 64 * k), 0xFF102030u);
  }
  const auto changed = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                     [](std::uint32_t v) { return v != 0xFF102030u; });
  // The count includes the grey behind the glyphs, as whole blocks are copied. It works because
  // the picture's colour differs from the texels of the labels; 16 x 63 = 1008.
  EXPECT_EQ(changed, 16 * 7 * 9) << "exactly sixteen 7 x 9 blocks";
}

}  // namespace
