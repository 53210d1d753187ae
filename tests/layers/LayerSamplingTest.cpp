/*
 * Checks the colours that layers give at single texels, in rows and at scattered points. The first
 * tests put known noise, heights and colours into one kind at a time and compare with blends
 * worked out by hand, and others cover the stripes, the transforms, the editing calls and the
 * lighting root. The last two compare ways of sampling: rows against single texels in random
 * trees, and noise made on demand against a whole grid, from several threads. Maps are loaded from
 * a raw file and need their normals computed before slopes and light mean anything, which the
 * fixture's loader does.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "layers/LayerFile.h"
#include "layers/LayerKinds.h"
#include "layers/Sampling.h"
#include "layers/ShadowLayer.h"
#include "platform/system/Parallel.h"
#include "terrain/Heightmap.h"
#include "tests/layers/PlainLayers.h"
#include "tests/layers/ScriptedLayerUi.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u;  // black and white mixed half and half
constexpr float kHalfPi = 1.5707964f;

// A child whose colour tells where it was sampled: x in the red and green bytes' low 12 bits, y
// in the rest, both taken modulo 4096.
class WhereLayer final : public Layer {
 public:
  // Reading and writing do nothing, as this layer exists only inside the tests and never goes
  // through a file.
  void Write(sys::LineWriter&) const override {}
  sys::Status Read(LayerReader&) override { return {}; }
  // The masks also wrap negative texels: x = -1 gives 4095. Texel (25, 23) gives 0xFF019017, with
  // 0x019 for x and 0x017 for y.
  std::uint32_t Sample(int x, int y) const override {
    return 0xFF000000u | (static_cast<std::uint32_t>(x & 0xFFF) << 12) |
           static_cast<std::uint32_t>(y & 0xFFF);
  }
  std::string_view Keyword() const override { return "where"; }
  // The colour expected when a parent should have sampled this texel, so tests can state a texel
  // and not a colour.
  static std::uint32_t At(int x, int y) { return WhereLayer().Sample(x, y); }
};

// A 512 grid with every value `v`.
void FlatNoise(PerlinNoise& noise, float v) {
  // The values are set directly and not generated, so the blend at each texel can be worked out by
  // hand.
  noise.size = 512;
  noise.values.assign(512u * 512u, v);
}

float& NoiseAt(PerlinNoise& noise, int x, int y) {
  // Row by row, 512 values each. Unlike the layers, it does not wrap, so x and y must lie within 0
  // .. 511.
  return noise.values[static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)];
}

class LayerSamplingTest : public testing::Test {
 protected:
  // A map of `side` cells from `sample`, with its normals and shade.
  void LoadMap(int side, const std::function<int(int, int)>& sample) {
    // The samples go through a real file, so the map is filled by the same loader that the
    // program's raw files use.
    folder.Write("Heightmap.raw", RawHeights(side, sample));
    ASSERT_TRUE(map.LoadRaw(folder.File("Heightmap.raw")).ok());
    // Loading alone leaves the normals empty; without this step slopes would read 0 and the sun
    // would count at its floor.
    map.ComputeNormals();
  }

  template <class Kind>
  std::unique_ptr<Kind> Selector(float low, float high) {
    // Black below and white above turn the result into a gauge: each colour byte is the blend
    // value times 255, rounded.
    auto layer = std::make_unique<Kind>();
    layer->lowThreshold = low;
    layer->highThreshold = high;
    layer->child1 = Plain(kBlack);
    layer->child2 = Plain(kWhite);
    return layer;
  }
  template <class Kind>
  std::unique_ptr<Kind> TerrainSelector(float low, float high, bool gradation, float width) {
    // Unlike the plain selectors, these are built with the terrain link, since they look up
    // heights or shade at every texel.
    auto layer = std::make_unique<Kind>(terrain);
    layer->lowThreshold = low;
    layer->highThreshold = high;
    layer->useGradation = gradation;
    layer->thresholdWidth = width;
    layer->child1 = Plain(kBlack);
    layer->child2 = Plain(kWhite);
    return layer;
  }

  TempDir folder;
  // The link below and each layer made from it point here, so a test can load the map before or
  // after making its layers.
  Heightmap map;
  TerrainLink terrain{&map, 1024};
};

// ---- The selectors ----

// The transforms' texel arithmetic, four at a time, gives what it gives texel by texel, also
// for values outside the int range (a hostile scale), NaN, and at the edges of the range.
TEST(FloorTexels, FourAtOnceAsOneByOne) {
  // Chosen around the places where a conversion to int goes wrong: -2147483904 is the first float
  // below the int range and 2147483520 the last one within it. There are 18 values, so after four
  // groups of four two are left over and the remainder is covered too.
  const float values[] = {0.0f,  -0.5f,          0.5f,          -1.0f,          1.0f,
                          -2.5f, 2.5f,           1e12f,         -1e12f,         3e9f,
                          -3e9f, -2147483648.0f, 2147483648.0f, -2147483904.0f, 2147483520.0f,
                          NAN,   INFINITY,       -INFINITY};
  constexpr int kCount = static_cast<int>(std::size(values));
  std::vector<float> ones(kCount, 1.0f);
  // 511 wraps to a 512 grid, while -1 keeps every bit and shows the unwrapped texel.
  for (const int mask : {511, -1}) {
    std::vector<int> out(kCount);
    layers::FloorTexels(values, ones.data(), 1.0f, 0.0f, 0.0f, 0.0f, mask, kCount, out.data());
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(out[static_cast<std::size_t>(i)], layers::FloorToInt(values[i]) & mask)
          << values[i] << " mask " << mask;
    }
  }
  // Rounds down and not towards zero, which would give -2 and make the texels around 0 twice as
  // wide.
  EXPECT_EQ(layers::FloorToInt(-2.5f), -3);
  // A value beyond the int range gives the smallest int; wrapped with 511 that becomes texel 0.
  EXPECT_EQ(layers::FloorToInt(-1e12f), std::numeric_limits<int>::min());
}

TEST_F(LayerSamplingTest, ThresholdBlendsBetweenTheChildren) {
  // The blend is t = (noise - low) / (high - low). For 0.59 that is 0.19 / 0.2 = 0.95, and 0.95 x
  // 255 + 0.5 = 242.75 is cut to 242, or 0xF2.
  auto noise = Selector<NoiseSelectorLayer>(0.4f, 0.6f);
  FlatNoise(noise->noise, 0.0f);
  NoiseAt(noise->noise, 0, 0) = 0.4f;
  NoiseAt(noise->noise, 1, 0) = 0.6f;
  NoiseAt(noise->noise, 2, 0) = 0.5f;
  NoiseAt(noise->noise, 3, 0) = 0.59f;
  EXPECT_EQ(noise->Sample(0, 0), kBlack) << "at the lower threshold: child1";
  EXPECT_EQ(noise->Sample(1, 0), kWhite) << "at the upper threshold: child2";
  // Halfway in single precision: t = 0.09999999 / 0.20000002, just below one half.
  EXPECT_EQ(noise->Sample(2, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(noise->Sample(3, 0), 0xFFF2F2F2u);
  EXPECT_EQ(noise->Sample(2 + 512, -512), 0xFF7F7F7Fu) << "the noise repeats every 512 texels";

  // These thresholds and the noise are exact in binary, so t is exactly one half, unlike the case
  // before.
  auto exact = Selector<NoiseSelectorLayer>(0.25f, 0.75f);
  FlatNoise(exact->noise, 0.5f);
  EXPECT_EQ(exact->Sample(0, 0), kGrey) << "t = 0.5: 127.5 + 0.5 truncates to 128";

  // With both thresholds alike the blend would divide by zero, so the selector has to turn into a
  // plain step at that value.
  auto equal = Selector<NoiseSelectorLayer>(0.5f, 0.5f);
  FlatNoise(equal->noise, 0.5f);
  NoiseAt(equal->noise, 1, 0) = 0.50001f;
  EXPECT_EQ(equal->Sample(0, 0), kBlack) << "never divides: 0.5 gives child1";
  EXPECT_EQ(equal->Sample(1, 0), kWhite) << "anything above gives child2";
}

TEST_F(LayerSamplingTest, TerrainSelectorsOnFlatGround) {
  LoadMap(64, [](int, int) { return 32768; });
  // Without gradation the height itself blends, whatever the thresholds; the slope (shade 1 on
  // flat ground) blends between its thresholds.
  EXPECT_EQ(TerrainSelector<HeightSelectorLayer>(0.9f, 0.95f, false, 0.0f)->Sample(5, 9), kGrey);
  // Shade 1 lies at the upper threshold, so t is 1. In the next check the threshold is 1.5, so t
  // is 2/3 and each byte becomes 170, or 0xAA.
  EXPECT_EQ(TerrainSelector<SlopeSelectorLayer>(0.0f, 1.0f, false, 0.0f)->Sample(5, 9), kWhite);
  EXPECT_EQ(TerrainSelector<SlopeSelectorLayer>(0.0f, 1.5f, false, 0.0f)->Sample(5, 9),
            0xFFAAAAAAu);

  // With gradation and the height below the band (t = 0, width 0.05): child1 only where the noise
  // is 0, child2 from 0.05 on, reversed from the blend without gradation.
  auto graded = TerrainSelector<HeightSelectorLayer>(0.6f, 1.0f, true, 0.05f);
  FlatNoise(graded->noise, 0.05f);
  NoiseAt(graded->noise, 1, 0) = 0.0f;
  // Half of the width: 0.025 / 0.05 gives the even mixture.
  NoiseAt(graded->noise, 2, 0) = 0.025f;
  EXPECT_EQ(graded->Sample(0, 0), kWhite);
  EXPECT_EQ(graded->Sample(1, 0), kBlack);
  EXPECT_EQ(graded->Sample(2, 0), kGrey);

  // A new height selector (upper threshold 256) has t = v / 256, about 0.002: child2 almost
  // everywhere.
  auto fresh = MakeNewLayer("height", terrain);
  auto& height = static_cast<HeightSelectorLayer&>(*fresh);
  height.child1 = Plain(kBlack);
  height.child2 = Plain(kWhite);
  FlatNoise(height.noise, 0.06f);
  // Just under the upper end of the band, 0.00195 + 0.05 = 0.05195, so a little of child1 still
  // shows.
  NoiseAt(height.noise, 1, 0) = 0.0515f;
  EXPECT_EQ(height.Sample(0, 0), kWhite) << "above tHigh = 0.5 / 256 + 0.05";
  EXPECT_NE(height.Sample(1, 0), kWhite);
}

TEST_F(LayerSamplingTest, HeightLookupTakesTheCellsAroundTheTexelAndWraps) {
  const int cells = 64;
  // Each row gives a texel, the tile width and the two cells it lies between, with the weight of
  // the second. A 1024 tile puts 16 texels on a cell: texel 17 is 17 / 16 = 1.0625, so cells 1 and
  // 2 with 0.0625, and texel 1023 is 63.9375, so cell 63 and, around the edge, cell 0.
  const struct {
    int texel;
    int tileWidth;
    layers::CellPair pair;
  } cases[] = {
      {17, 1024, {1, 2, 0.0625f}},
      {16, 1024, {1, 2, 0.0f}},
      {16 * cells, 1024, {0, 1, 0.0f}},  // texel W is texel 0 again
      {16 * cells - 1, 1024, {63, 0, 0.9375f}},
      {-1, 1024, {63, 0, 0.9375f}},  // texel -1 is texel W - 1, not an extrapolation
      {-16 * cells - 1, 1024, {63, 0, 0.9375f}},
      {8, 512, {1, 2, 0.0f}},                 // 8 texels a cell on 512-texel tiles
      {-2147483647 - 1, 1024, {0, 1, 0.0f}},  // any int
      {5, 16, {20, 21, 0.0f}},                // 4 cells a texel on 16-texel tiles
  };
  for (const auto& c : cases) {
    const layers::CellPair pair = layers::LocateTexel(c.texel, cells, c.tileWidth);
    EXPECT_EQ(pair.c0, c.pair.c0) << c.texel;
    EXPECT_EQ(pair.c1, c.pair.c1) << c.texel;
    // Compared exactly: the fractions used here are sums of powers of two, which a float holds
    // without rounding.
    EXPECT_EQ(pair.f, c.pair.f) << c.texel;
  }
}

TEST_F(LayerSamplingTest, TexelsBeforeTheMapAndOnHalfSizeTilesSeeTheSameGround) {
  // Uneven in both directions, so that a swapped axis or a lookup one cell off gives another
  // height.
  LoadMap(64, [](int x, int z) { return 1000 + 700 * x + 300 * z + (x * z % 17) * 500; });
  // The map's width in texels, 64 cells of 16 each, after which the ground repeats.
  const int w = 64 * 16;
  auto height = TerrainSelector<HeightSelectorLayer>(0.0f, 1.0f, false, 0.0f);
  auto slope = TerrainSelector<SlopeSelectorLayer>(0.5f, 1.0f, false, 0.0f);
  ShadowLayer root(terrain);
  // Slanted along x and z, so the lit colour depends on the whole normal and not just on its
  // upward part.
  root.sunDirection = {0.3f, 0.8f, -0.5f};
  root.child1 = Plain(kWhite);
  // The casts give the list one element type, which a loop over a braced list needs.
  for (const Layer* layer :
       {static_cast<const Layer*>(height.get()), static_cast<const Layer*>(slope.get()),
        static_cast<const Layer*>(&root)}) {
    for (int y : {0, 37, 500}) {
      // Texel -1 must be the last texel of the map, first along x and then along y; a lookup that
      // reached past the edge would differ.
      EXPECT_EQ(layer->Sample(-1, y), layer->Sample(w - 1, y));
      EXPECT_EQ(layer->Sample(y, -1), layer->Sample(y, w - 1));
      EXPECT_EQ(layer->Sample(-17, y), layer->Sample(w - 17, y));
    }
  }
  // Half-size tiles put half as many texels on a cell: texel k there is texel 2k here.
  auto half = std::make_unique<HeightSelectorLayer>(TerrainLink{&map, 512});
  // Black and white again, so that the two selectors differ in their tile width alone.
  half->child1 = Plain(kBlack);
  half->child2 = Plain(kWhite);
  // Includes a negative texel: -5 here is -10 on the full tiles, on both sides of the wrap.
  for (int k : {0, 3, 100, 511, -5})
    EXPECT_EQ(half->Sample(k, k + 9), height->Sample(2 * k, 2 * k + 18));
}

TEST_F(LayerSamplingTest, StripesRepeatEvery512Texels) {
  auto stripe = Selector<StripeSelectorLayer>(0.2f, 0.8f);
  stripe->stripeCount = 37;
  stripe->strength = 5.0f;
  stripe->noise.seed = 3;
  stripe->noise.firstOctave = 1;
  stripe->noise.octaveCount = 8;
  // The size and the octaves have to be set before Generate, which fills the grid from them.
  stripe->noise.size = 512;
  stripe->noise.Generate();
  std::set<std::uint32_t> seen;
  // Steps of 7 visit rows all over the period without testing each of the 512.
  for (int y = 0; y < 512; y += 7) {
    const std::uint32_t here = stripe->Sample(11, y);
    seen.insert(here);
    EXPECT_EQ(stripe->Sample(11 + 512, y + 512), here);
    // Shifted by whole periods the colour must stay the same: -1024 is two of them, and -536870912
    // in the next check is 2^29, or 1048576 of them.
    EXPECT_EQ(stripe->Sample(11 - 1024, y - 512), here);
    EXPECT_EQ(stripe->Sample(11 - 536870912, y - 536870912), here) << "below -2^29 as well";
  }
  // Guards against a stripe of one colour, which would pass all the comparisons above without
  // proving anything.
  EXPECT_GT(seen.size(), 3u) << "the stripes change along y";
}

// ---- Colour adjust and geometry transform ----

TEST_F(LayerSamplingTest, ColourAdjustAndTransformEdgeCases) {
  // Samples a single texel, as the adjustment depends on the child's colour and not on the place.
  auto adjust = [](float saturation, float contrast, float brightness, std::uint32_t color) {
    ColorAdjustLayer layer;
    layer.saturation = saturation;
    layer.contrast = contrast;
    layer.brightness = brightness;
    layer.child1 = Plain(color);
    return layer.Sample(0, 0);
  };
  EXPECT_EQ(adjust(0.0f, 1.0f, 1.0f, 0xFFFF0000u), 0xFF363636u) << "grey 0.2125 x 255";
  // Brightness scales all four bytes: alpha 255 x 0.5 + 0.5 gives 128, or 0x80, and 0x20, 0x40 and
  // 0x60 are halved. Contrast and saturation leave alpha alone.
  EXPECT_EQ(adjust(1.0f, 1.0f, 0.5f, 0xFF204060u), 0x80102030u) << "brightness halves alpha";
  EXPECT_EQ(adjust(1.0f, 0.0f, 1.0f, 0xFF204060u), 0xFF808080u) << "contrast 0: middle grey";
  // Neutral values must give back each byte unchanged, a low alpha included.
  EXPECT_EQ(adjust(1.0f, 1.0f, 1.0f, 0x12345678u), 0x12345678u);

  auto transform = [](float tx, float ty, float rotation, float sx, float sy) {
    auto layer = std::make_unique<TransformLayer>();
    layer->translationX = tx;
    layer->translationY = ty;
    layer->rotation = rotation;
    layer->scaleX = sx;
    layer->scaleY = sy;
    layer->child1 = std::make_unique<WhereLayer>();
    // Has to follow the assignments: sampling uses the matrix and not the single values.
    layer->BuildMatrix();
    return layer;
  };
  const struct {
    const char* name;
    std::unique_ptr<TransformLayer> layer;
    // The texel asked of the transform; the next pair is the one its child must be asked for,
    // after rounding and wrapping to 512.
    int x, y;
    int u, v;  // the child's texel
  } cases[] = {
      {"translation wraps", transform(10, 0, 0, 1, 1), 505, 3, 3, 3},
      {"quarter turn: (x, y) to (-y, x)", transform(0, 0, 90, 1, 1), 5, 7, 512 - 7, 5},
      {"scaled", transform(0, 0, 0, 2, 0.5f), 300, 9, 600 - 512, 5},          // 4.5 rounds up
      {"halves round up at 0", transform(0, 0, 0, 0.5f, 0.5f), -1, 1, 0, 1},  // -0.5, 0.5
      {"below 0 rounds down", transform(0, 0, 0, 0.4f, 1), -3, 0, 511, 0},    // -0.7 to -1
      {"no number gives 0", transform(NAN, 0, 0, 1, 1), 4, 4, 0, 0},
      {"beyond int", transform(3e9f, 0, 0, 1, 1), 4, 4, 0, 4},  // the smallest int
  };
  // The child's texel is floor(v + 0.5), wrapped. 505 + 10 = 515 wraps to 3. -3 x 0.4 = -1.2, plus
  // 0.5 is -0.7, which goes down to -1 and wraps to 511. A coordinate of 3e9 becomes the smallest
  // int, whose low nine bits are 0.
  for (const auto& c : cases) {
    EXPECT_EQ(c.layer->Sample(c.x, c.y), WhereLayer::At(c.u, c.v)) << c.name;
  }
}

TEST_F(LayerSamplingTest, PlainColourChooserKeepsAlphaOpaqueAndBringsTheParentBack) {
  ScriptedLayerUi ui;
  ScopedLayerUi scoped(ui);
  ColorAdjustLayer parent;
  PlainColorLayer plain;
  plain.color = 0x80123456u;
  // The script answers the first choice with a colour that has no alpha and the second with
  // nothing, which stands for a cancelled dialog.
  ui.colors = {0x00ABCDEFu, std::nullopt};
  plain.Edit(&parent);
  EXPECT_EQ(plain.color, 0xFFABCDEFu);
  plain.Edit(&parent);  // cancelled
  EXPECT_EQ(plain.color, 0xFFABCDEFu);
  plain.Edit(nullptr);  // no parent
  // The chooser is offered the present colour without its alpha, 123456 first and ABCDEF
  // afterwards. The parent is shown again after a choice and after a cancel alike, and the call
  // without a parent adds no such event.
  EXPECT_EQ(ui.events,
            (std::vector<std::string>{"choose 123456", "show (Color adjust)", "choose ABCDEF",
                                      "show (Color adjust)", "choose ABCDEF"}));
  // The other kinds open their editor windows through the seam.
  parent.Edit(nullptr);
  TransformLayer transform;
  transform.rotation = 90.0f;
  transform.scaleX = transform.scaleY = 1.0f;
  transform.ShowEditor();
  // Here x goes to y: a quarter turn takes (1, 0) to (0, 1). ShowEditor was the only call since
  // the values were set, so it must have built the matrix.
  EXPECT_NEAR(transform.matrix(0, 1), 1.0f, 1e-6f) << "the matrix is built first";
  EXPECT_EQ(ui.events.back(), "show (Geometry transform)");
  // The line before the last belongs to the parent's Edit, called without a parent of its own.
  EXPECT_EQ(ui.events[ui.events.size() - 2], "open (Color adjust) parent none");
}

// ---- The lighting root ----

TEST_F(LayerSamplingTest, RootLightsTheChildWithTheSun) {
  LoadMap(64, [](int, int) { return 14000; });  // flat: normals (0, 1, 0)
  // The light is ambient + sunFactor x (normal . sun), with the dot product held at 0.01 or more.
  // With the sun below that is 0.6 + 0.4 x 0.01 = 0.604, and 0.604 x 255 + 0.5 = 154.52 gives
  // 0x9A.
  const struct {
    const char* name;
    float ambient, sunFactor;
    math::Vec3 sun;
    std::uint32_t child, lit;
  } cases[] = {
      {"full light keeps the colour", 0.6f, 0.4f, {0, 1, 0}, 0xFF336699u, 0xFF336699u},
      {"sun below: 0.604", 0.6f, 0.4f, {0, -1, 0}, kWhite, 0xFF9A9A9Au},
      {"alpha passes", 0.6f, 0.4f, {0, -1, 0}, 0x40FFFFFFu, 0x409A9A9Au},
      {"light above 1 saturates", 1.0f, 0.4f, {0, 1, 0}, 0xFF80FF10u, 0xFFB3FF16u},
      {"the sun's length counts", 0.0f, 0.5f, {0, 2, 0}, 0xFF808080u, 0xFF808080u},
  };
  // In the saturating row the light is 1.4: 0x80 becomes 179, or 0xB3, and 0x10 becomes 22, or
  // 0x16, while 0xFF stays at the top. In the last row a sun of length 2 makes up for the factor
  // of 0.5.
  for (const auto& c : cases) {
    ShadowLayer root(terrain);
    root.ambient = c.ambient;
    root.sunFactor = c.sunFactor;
    root.sunDirection = c.sun;
    root.child1 = Plain(c.child);
    EXPECT_EQ(root.Sample(100, 200), c.lit) << c.name;
  }
}

// A map whose normals and shade were never computed (one just loaded) lights and selects as one
// whose normals and shade are all zero: the sun's term at its floor of 0.01, the slope 0.
TEST_F(LayerSamplingTest, AMapWithoutNormalsIsLitAndSelectedAsZeros) {
  // Loaded without the fixture's helper, which would compute the normals that have to be missing
  // here.
  folder.Write("Heightmap.raw", RawHeights(64, [](int x, int z) { return 14000 + 90 * x * z; }));
  ASSERT_TRUE(map.LoadRaw(folder.File("Heightmap.raw")).ok());
  // Confirms the starting point: the checks below mean something only while the map has no
  // normals.
  ASSERT_TRUE(map.Normals().empty());
  ShadowLayer root(terrain);
  root.ambient = 0.5f;
  root.sunFactor = 0.4f;
  root.sunDirection = {0.0f, 1.0f, 0.0f};
  root.child1 = Plain(kWhite);
  // 1.0 x (0.5 + 0.01 x 0.4) = 0.504, packed as 0.504 x 255 + 0.5 = 129.02.
  EXPECT_EQ(root.Sample(100, 200), 0xFF818181u);
  EXPECT_EQ(root.Sample(900, 30), 0xFF818181u);
  auto slope = TerrainSelector<SlopeSelectorLayer>(0.0f, 1.0f, false, 0.0f);
  // Slope 0 sits at the lower threshold, so child1 shows everywhere, however steep the ground is.
  EXPECT_EQ(slope->Sample(5, 9), kBlack);
  EXPECT_EQ(slope->Sample(700, 333), kBlack);
}

TEST_F(LayerSamplingTest, RoadTransformFollowsTheBrush) {
  ShadowLayer root(terrain);
  // Lets the test read from the colour which texel the road matrix led to.
  root.child1 = std::make_unique<WhereLayer>();
  root.sunDirection = {0, 1, 0};
  root.roadMode = true;
  // Before any road step the matrix is the identity.
  EXPECT_EQ(root.roadMatrix, math::Identity());

  root.roadYaw = kHalfPi;  // phi = 0
  root.brushSize = 20;
  root.roadX = 100;
  root.roadY = 200;
  // The brush position and yaw take effect only through this call, which builds the matrix and
  // remembers the point for the next step.
  root.UpdateRoadTransform();
  EXPECT_EQ(root.roadDistance, 0.0f) << "no previous point";
  EXPECT_EQ(root.previousX, 100.0f);
  // Ambient 1 and no sun leave the child's colour untouched, so the texel can be read from it.
  root.ambient = 1.0f;
  root.sunFactor = 0.0f;
  // The texel is taken relative to the brush and moved by its size: 105 - 100 + 20 = 25 and 203 -
  // 200 + 20 = 23.
  EXPECT_EQ(root.Sample(105, 203), WhereLayer::At(25, 23));
  std::uint32_t row[3];
  root.SampleRow(105, 203, 3, row);
  // The third texel of the row is x = 107, so it must match the same matrix at 27.
  EXPECT_EQ(row[2], WhereLayer::At(27, 23));

  root.roadX = 103;
  root.roadY = 204;
  root.UpdateRoadTransform();
  EXPECT_EQ(root.roadDistance, 5.0f) << "3 right and 4 down";
  // Set close to the end of the 512 period: the next step adds 5, and 515 wraps to 3, so the
  // distance stays small on a long road.
  root.roadDistance = 510.0f;
  root.roadX = 106;
  root.roadY = 208;
  root.UpdateRoadTransform();
  EXPECT_EQ(root.roadDistance, 3.0f);

  root.roadYaw = -0.5f;
  root.UpdateRoadTransform();
  // A negative yaw is brought into one full turn by adding 2 pi.
  EXPECT_FLOAT_EQ(root.roadYaw, 6.2831855f - 0.5f);
  root.roadMode = false;
  root.roadYaw = -0.5f;
  root.UpdateRoadTransform();
  EXPECT_EQ(root.roadYaw, -0.5f) << "not wrapped out of road mode";

  // A previous point on the first row or column counts.
  root.roadDistance = 0.0f;
  // Zero has to be a real coordinate and not a mark for a missing point. From (0, 7) to (6, 15) is
  // 6 right and 8 down, so 10; the distance is measured out of road mode too.
  root.previousX = 0.0f;
  root.previousY = 7.0f;
  root.roadX = 6.0f;
  root.roadY = 15.0f;
  root.UpdateRoadTransform();
  EXPECT_EQ(root.roadDistance, 10.0f);
}

// ---- Rows are the texels, bit for bit ----

// A random tree of every kind, `depth` levels below this one at most.
std::unique_ptr<Layer> RandomTree(std::mt19937& random, const TerrainLink& terrain, int depth) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // At depth 0 the range shrinks to 6 alone, the default branch below, so every path ends in a
  // leaf.
  std::uniform_int_distribution<int> kind(depth > 0 ? 0 : 6, 6);
  auto threshold = [&](SelectorLayer& layer) {
    layer.lowThreshold = unit(random) * 1.2f - 0.1f;
    // One time in five, on average, both thresholds are equal, to reach the step that must not
    // divide. The others range over -0.1 .. 1.1 and may stand in reverse order.
    layer.highThreshold = unit(random) < 0.2f ? layer.lowThreshold : unit(random) * 1.2f - 0.1f;
    layer.noise.seed = static_cast<int>(random() % 1000) + 1;
    layer.noise.firstOctave = 1 + static_cast<int>(random() % 3);
    layer.noise.octaveCount = 2 + static_cast<int>(random() % 5);
    layer.noise.size = 512;
    layer.noise.interpolation = 2;
    // Runs once all the parameters are set, since the grid is made from them.
    layer.noise.Generate();
    layer.child1 = RandomTree(random, terrain, depth - 1);
    layer.child2 = RandomTree(random, terrain, depth - 1);
  };
  auto terrainValues = [&](TerrainSelectorLayer& layer) {
    threshold(layer);
    layer.useGradation = unit(random) < 0.6f;
    layer.thresholdWidth = unit(random) * 0.3f;
  };
  switch (kind(random)) {
    case 0: {
      auto layer = std::make_unique<NoiseSelectorLayer>();
      threshold(*layer);
      return layer;
    }
    case 1: {
      auto layer = std::make_unique<HeightSelectorLayer>(terrain);
      terrainValues(*layer);
      return layer;
    }
    case 2: {
      auto layer = std::make_unique<SlopeSelectorLayer>(terrain);
      terrainValues(*layer);
      // The shade is 1 on flat ground, so thresholds around 0 .. 1 are raised to about 0.7 .. 1.9,
      // nearer to where slopes lie.
      layer->lowThreshold += 0.8f;
      layer->highThreshold += 0.8f;
      return layer;
    }
    case 3: {
      auto layer = std::make_unique<StripeSelectorLayer>();
      threshold(*layer);
      layer->stripeCount = static_cast<int>(random() % 400);
      layer->strength = static_cast<float>(random() % 30);
      return layer;
    }
    case 4: {
      auto layer = std::make_unique<ColorAdjustLayer>();
      layer->saturation = unit(random) * 2.0f;
      layer->contrast = unit(random) * 2.0f;
      layer->brightness = unit(random) * 2.0f;
      layer->child1 = RandomTree(random, terrain, depth - 1);
      return layer;
    }
    case 5: {
      auto layer = std::make_unique<TransformLayer>();
      // About half of the transforms only shift, so that rows meet the unturned, unscaled matrix
      // as well as the general one.
      const bool plainShift = unit(random) < 0.5f;
      layer->translationX = unit(random) * 2000.0f - 1000.0f;
      layer->translationY = unit(random) * 2000.0f - 1000.0f;
      layer->rotation = plainShift ? 0.0f : unit(random) * 360.0f;
      layer->scaleX = plainShift ? 1.0f : unit(random) * 3.0f - 1.5f;
      layer->scaleY = plainShift ? 1.0f : unit(random) * 3.0f - 1.5f;
      layer->BuildMatrix();
      layer->child1 = RandomTree(random, terrain, depth - 1);
      return layer;
    }
    default:
      // The second kind of leaf gives away any texel that a parent got wrong, which a plain colour
      // would hide.
      return unit(random) < 0.5f ? Plain(static_cast<std::uint32_t>(random()))
                                 : std::unique_ptr<Layer>(std::make_unique<WhereLayer>());
  }
}

TEST_F(LayerSamplingTest, RowsGiveTheTexelsOfRandomTrees) {
  LoadMap(64, [](int x, int z) { return (x * 977 + z * 131 + x * z * 7) % 60000; });
  // A fixed seed, so a failing tree number can be run again with the same tree.
  std::mt19937 random(20240611);
  for (int tree = 0; tree < 24; ++tree) {
    ShadowLayer root(TerrainLink{&map, tree % 3 == 2 ? 16 : 1024});
    // The trees take turns with tile widths of 1024, 512 and 16. The width must be settled before
    // the tree is made, because its terrain selectors are given this same link.
    root.terrain.tileWidth = tree % 3 == 1 ? 512 : root.terrain.tileWidth;
    root.sunDirection = {0.4f, 0.7f, -0.6f};
    root.child1 = RandomTree(random, root.terrain, 4);
    // Every fourth tree is sampled through the road matrix, with a yaw that differs from tree to
    // tree.
    if (tree % 4 == 3) {
      root.roadMode = true;
      root.roadX = 700.0f;
      root.roadY = 33.0f;
      root.roadYaw = static_cast<float>(tree);
      root.brushSize = 40;
      root.UpdateRoadTransform();
    }
    // Rows work the same with tables made and without (values changed since).
    if (tree % 2 == 0) root.PrepareSampling();
    // Rows and starts lie on both sides of 0 and of the multiples of 512, where the coordinates
    // wrap.
    const int rows[] = {-1, 0, 37, 511, 512, 1023, -600};
    const int starts[] = {-700, -1, 0, 300, 1000, 1020};
    // As long as the longest count below; SampleRow writes into it and the shorter rows use only
    // its beginning.
    std::vector<std::uint32_t> line(1100);
    for (int y : rows) {
      for (int x : starts) {
        // 1100 texels run past two periods in one call, while 131 leaves a remainder for code that
        // works on several texels at a time.
        const int count = (x + y) % 2 == 0 ? 1100 : 131;
        root.SampleRow(x, y, count, line.data());
        for (int i = 0; i < count; ++i) {
          // Stops at the first difference, as a wrong row would otherwise report hundreds.
          ASSERT_EQ(line[static_cast<std::size_t>(i)], root.Sample(x + i, y))
              << "tree " << tree << " at (" << x + i << ", " << y << ")";
        }
      }
    }
  }
}

// A selector whose grid is made where it is sampled gives, rows and points, from several threads at
// once, the colours of the same selector with its whole grid generated; the stripe table gives the
// stripe's own blend values.
TEST_F(LayerSamplingTest, SelectorsSampleTheirWholeGridWhenMadeWhereSampled) {
  LoadMap(64, [](int x, int z) { return (x * 977 + z * 131 + x * z * 7) % 60000; });
  int seed = 4711;
  for (const char* keyword : {"noise", "height", "slope", "stripe"}) {
    SCOPED_TRACE(keyword);
    // Two layers of the same kind: one makes its noise where it is sampled, and the other has the
    // full grid.
    std::unique_ptr<Layer> made[2] = {MakeNewLayer(keyword, terrain),
                                      MakeNewLayer(keyword, terrain)};
    for (std::unique_ptr<Layer>& layer : made) {
      auto& selector = static_cast<SelectorLayer&>(*layer);
      // Both get the same seed, since each new layer brings one of its own from the clock.
      selector.noise.seed = seed;
      selector.noise.firstOctave = 1;
      selector.noise.octaveCount = 9;
      // A narrow band around the middle, so that many texels lie on the blend and small
      // differences in the noise become visible.
      selector.lowThreshold = 0.45f;
      selector.highThreshold = 0.55f;
    }
    ++seed;
    auto& onDemand = static_cast<SelectorLayer&>(*made[0]);
    auto& whole = static_cast<SelectorLayer&>(*made[1]);
    onDemand.GenerateNoise();
    whole.noise.Generate();
    // Makes sure that the first layer really has no finished grid; otherwise the test would
    // compare two equal paths.
    ASSERT_TRUE(onDemand.noise.values.empty());
    onDemand.PrepareSampling();
    whole.PrepareSampling();

    // Counted atomically, as the rows run on different threads; the expectation comes after all of
    // them are done.
    std::atomic<int> wrong{0};
    // The range is longer than one period, so rows such as -2 and 510 need the same part of the
    // noise and may ask for it at the same time.
    sys::ParallelFor(-2, 520, 4, [&](int y) {
      const int count = 530;
      // Local to each call, so no two threads write into the same buffer.
      std::vector<std::uint32_t> got(count), expected(count);
      onDemand.SampleRow(-7, y, count, got.data());
      whole.SampleRow(-7, y, count, expected.data());
      for (int i = 0; i < count; ++i) {
        wrong += got[static_cast<std::size_t>(i)] != expected[static_cast<std::size_t>(i)];
        // Also compares the row with single texels of the same layer, which must agree while other
        // threads are still filling in noise.
        wrong += got[static_cast<std::size_t>(i)] != onDemand.Sample(i - 7, y);
      }
      std::vector<int> xs(count), ys(count);
      for (int i = 0; i < count; ++i) {
        // Jumps about, with negative coordinates among them, so the points do not follow one
        // another as those of a row do.
        xs[static_cast<std::size_t>(i)] = (i * 389 + y * 17) % 1500 - 700;
        ys[static_cast<std::size_t>(i)] = (y * 31 + i) % 1100 - 300;
      }
      onDemand.SamplePoints(xs.data(), ys.data(), count, got.data());
      whole.SamplePoints(xs.data(), ys.data(), count, expected.data());
      for (int i = 0; i < count; ++i) {
        wrong += got[static_cast<std::size_t>(i)] != expected[static_cast<std::size_t>(i)];
      }
    });
    EXPECT_EQ(wrong.load(), 0);
  }
}

}  // namespace
