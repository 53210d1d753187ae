/*
 * Checks the text form of layer trees: the bytes each kind writes, the values that come back, what
 * the reader refuses, and saving into the library folder. Text built from a list of lines goes
 * through the reader to a tree, the tree is checked field by field, and it is often written again
 * and compared with the text it came from. The fixture owns a flat map and a link to it, because
 * height and slope selectors are bound to a terrain while they are read. The saving tests add a
 * temporary current folder and a scripted user interface that records each question and error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "layers/LayerFile.h"
#include "layers/LayerKinds.h"
#include "layers/ShadowLayer.h"
#include "platform/system/TextFile.h"
#include "terrain/Heightmap.h"
#include "tests/layers/PlainLayers.h"
#include "tests/layers/ScriptedLayerUi.h"
#include "tests/layers/SelectorGrid.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Puts CR LF after every line, the last one included, so a text made here ends with a complete
// line. Tests of missing values leave whole lines out, and the truncation test cuts the finished
// string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The tag line comes from here and the block from the layer's own Write, which recurses into the
// children without repeating the tag. The result can be compared byte for byte with a saved
// library file.
std::string Written(const Layer& layer) {
  std::ostringstream out;
  sys::LineWriter writer(out);
  writer.Line(kLayerFileTag);
  layer.Write(writer);
  return out.str();
}

// Borrows the layer: the unique_ptr keeps ownership, so the reference is good only as long as the
// pointer passed in holds the same layer.
template <class Kind>
Kind& As(const std::unique_ptr<Layer>& layer) {
  auto* kind = dynamic_cast<Kind*>(layer.get());
  EXPECT_NE(kind, nullptr);
  return *kind;
}

// Every child that a kind uses is there, down the whole tree.
bool Complete(const Layer& layer) {
  const std::string_view keyword = layer.Keyword();
  // Leaves use no child and the two modifying kinds use one; every other keyword falls into the
  // last branch and counts as a selector with two. A new kind with fewer children has to be named
  // here, or its trees will be called incomplete.
  const int uses = keyword == "color" || keyword == "texture"      ? 0
                   : keyword == "adjust" || keyword == "transform" ? 1
                                                                   : 2;
  // The null test comes before the recursion, so an absent child ends the walk instead of being
  // dereferenced. The first child is required of both one-child and two-child kinds.
  if (uses >= 1 && (!layer.child1 || !Complete(*layer.child1))) return false;
  if (uses >= 2 && (!layer.child2 || !Complete(*layer.child2))) return false;
  return true;
}

class LayerFileTest : public testing::Test {
 protected:
  // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
  // in a constructor.
  LayerFileTest() { EXPECT_TRUE(map.CreateFlat("Heightmap.raw", 64).ok()); }

  sys::Result<std::unique_ptr<Layer>> Read(const std::string& text) {
    return ReadLibraryText(text, terrain);
  }

  // The link below holds this map's address, so layers made or read in a test must not outlive the
  // fixture, and the map must stay where it is.
  Heightmap map;
  TerrainLink terrain{&map, 1024};
};

// ---- Blocks of every kind: exact bytes, and the values they read back ----

struct KindCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores only.
  const char* name;
  // Takes the terrain as an argument because the table is built before any fixture exists; the
  // link is supplied when the test runs.
  std::function<std::unique_ptr<Layer>(const TerrainLink&)> make;
  std::vector<std::string> lines;                            // the file after "layer.1.0"
  std::function<void(const std::unique_ptr<Layer>&)> check;  // of the layer read back
};

// Shared by the noise row of the table and the first saving test. It sets the noise parameters but
// does not generate the grid, since only the parameters go into the file.
std::unique_ptr<Layer> GrassMix(const TerrainLink&) {
  auto layer = std::make_unique<NoiseSelectorLayer>();
  layer->name = "Grass mix";
  layer->lowThreshold = 0.3f;
  layer->highThreshold = 0.7f;
  layer->noise.seed = 4711;
  layer->noise.firstOctave = 1;
  layer->noise.octaveCount = 9;
  layer->child1 = Plain(kBlack);
  layer->child2 = Plain(kWhite);
  return layer;
}

// Each row is used in both directions: the made layer must write exactly these lines, and these
// lines must read back to a layer that passes the check. Colours stand in the file as signed
// 32-bit decimals: 0xFFFFCC00 is 4294953984, less 4294967296 gives -13312.
const KindCase kKinds[] = {
    {"PlainColor",
     [](const TerrainLink&) {
       auto layer = Plain(0xFFFFCC00u);
       layer->name = "Sand";  // not kept in the library
       return layer;
     },
     {"color", "-13312"},
     [](const std::unique_ptr<Layer>& read) {
       EXPECT_EQ(As<PlainColorLayer>(read).color, 0xFFFFCC00u);
       // The name set above has no line in the block, so the layer read back is nameless and shows
       // its kind in brackets.
       EXPECT_EQ(read->GetDisplayName(), "(Plain color)");
     }},
    {"NoiseSelectorOfThePartsExample",
     GrassMix,
     {"noise", "Grass mix", "0.3", "0.7", "4711", "1", "9", "color", "-16777216", "color", "-1"},
     [](const std::unique_ptr<Layer>& read) {
       // Everything this reference reaches belongs to the tree in `read`, which outlives the
       // checks.
       const auto& noise = As<NoiseSelectorLayer>(read);
       EXPECT_EQ(noise.GetDisplayName(), "Grass mix");
       EXPECT_EQ(noise.lowThreshold, 0.3f);
       EXPECT_EQ(noise.noise.seed, 4711);
       // The grid is made after reading: 512 a side, cosine.
       EXPECT_EQ(noise.noise.size, 512);
       EXPECT_EQ(noise.noise.interpolation, static_cast<int>(NoiseInterpolation::Cosine));
       ExpectGridMade(noise);
       EXPECT_EQ(As<PlainColorLayer>(noise.child1).color, kBlack);
       EXPECT_EQ(As<PlainColorLayer>(noise.child2).color, kWhite);
     }},
    {"HeightSelector",
     [](const TerrainLink& terrain) {
       auto layer = std::make_unique<HeightSelectorLayer>(terrain);
       layer->name = "Hills";
       // Decimals are written in a short form that still reads back to the same float: 0.05f
       // appears as 0.05 and 256.0f as 256, without a point.
       layer->lowThreshold = 0.05f;
       layer->highThreshold = 256.0f;
       layer->thresholdWidth = 0.05f;
       layer->useGradation = true;
       layer->noise.seed = 7;
       layer->noise.firstOctave = 2;
       layer->noise.octaveCount = 5;
       layer->child1 = Plain(0xFF102030u);
       // An alpha below 0xFF survives as well: 0x80FFFFFF is 2164260863, less 4294967296 gives
       // -2130706433.
       layer->child2 = Plain(0x80FFFFFFu);
       return layer;
     },
     {"height", "Hills", "0.05", "256", "0.05", "1", "7", "2", "5", "color", "-15720400", "color",
      "-2130706433"},
     [](const std::unique_ptr<Layer>& read) {
       const auto& height = As<HeightSelectorLayer>(read);
       EXPECT_EQ(height.lowThreshold, 0.05f) << "the nearest float to 0.05";
       EXPECT_EQ(height.highThreshold, 256.0f);
       EXPECT_TRUE(height.useGradation);
       EXPECT_NE(height.terrain.heightmap, nullptr) << "bound to the reader's terrain";
       EXPECT_EQ(As<PlainColorLayer>(height.child2).color, 0x80FFFFFFu);
     }},
    {"SlopeSelector",
     [](const TerrainLink& terrain) {
       auto layer = std::make_unique<SlopeSelectorLayer>(terrain);
       layer->name = "Rocks";
       layer->lowThreshold = 0.5f;
       layer->highThreshold = 1.0f;
       layer->thresholdWidth = 0.1f;
       layer->useGradation = false;
       // The field is signed and holds 3000000000 - 4294967296 = -1294967296; the file shows the
       // same 32 bits as 3000000000.
       layer->noise.seed = 3000000000u - 4294967296ll;  // written unsigned
       layer->noise.firstOctave = 1;
       layer->noise.octaveCount = 9;
       layer->child1 = Plain(kBlack);
       layer->child2 = Plain(kWhite);
       return layer;
     },
     {"slope", "Rocks", "0.5", "1", "0.1", "0", "3000000000", "1", "9", "color", "-16777216",
      "color", "-1"},
     [](const std::unique_ptr<Layer>& read) {
       const auto& slope = As<SlopeSelectorLayer>(read);
       EXPECT_FALSE(slope.useGradation);
       // Cast back to unsigned, since the stored value is the negative number with the same bits.
       EXPECT_EQ(static_cast<std::uint32_t>(slope.noise.seed), 3000000000u);
     }},
    {"StripeSelector",
     [](const TerrainLink&) {
       auto layer = std::make_unique<StripeSelectorLayer>();
       layer->name = "Furrows";
       layer->lowThreshold = 0.0f;
       layer->highThreshold = 0.75f;
       // The stripe count and the strength stand between the thresholds and the noise values in
       // the file, so the order of lines differs from that of the plain noise selector.
       layer->stripeCount = 300;
       layer->strength = 5.0f;
       layer->noise.seed = 99;
       layer->noise.firstOctave = 1;
       layer->noise.octaveCount = 8;
       layer->child1 = Plain(kBlack);
       layer->child2 = Plain(kWhite);
       return layer;
     },
     {"stripe", "Furrows", "0", "0.75", "300", "5", "99", "1", "8", "color", "-16777216", "color",
      "-1"},
     [](const std::unique_ptr<Layer>& read) {
       const auto& stripe = As<StripeSelectorLayer>(read);
       EXPECT_EQ(stripe.stripeCount, 300);
       EXPECT_EQ(stripe.strength, 5.0f);
     }},
    {"ColorAdjust",
     [](const TerrainLink&) {
       auto layer = std::make_unique<ColorAdjustLayer>();
       layer->name = "Dim";
       // Contrast, brightness and saturation are written in this order, one line each, and a
       // single child block follows because this kind has no second child.
       layer->contrast = 1.5f;
       layer->brightness = 0.75f;
       layer->saturation = 0.0f;
       layer->child1 = Plain(0xFFFFCC00u);
       return layer;
     },
     {"adjust", "Dim", "1.5", "0.75", "0", "color", "-13312"},
     [](const std::unique_ptr<Layer>& read) {
       const auto& adjust = As<ColorAdjustLayer>(read);
       EXPECT_EQ(adjust.contrast, 1.5f);
       EXPECT_EQ(adjust.brightness, 0.75f);
       EXPECT_EQ(adjust.saturation, 0.0f);
     }},
    {"GeometryTransform",
     [](const TerrainLink&) {
       auto layer = std::make_unique<TransformLayer>();
       layer->name = "Turn";
       layer->translationX = -13.5f;
       // Large enough to be written with an exponent, 1e+06. The float rule reads that back whole,
       // unlike the integer rule, which would stop at the e.
       layer->translationY = 1000000.0f;
       layer->rotation = 90.0f;
       layer->scaleX = 1.0f;
       layer->scaleY = 0.000125f;
       layer->child1 = Plain(kWhite);
       return layer;
     },
     {"transform", "Turn", "-13.5", "1e+06", "90", "1", "0.000125", "color", "-1"},
     [](const std::unique_ptr<Layer>& read) {
       const auto& transform = As<TransformLayer>(read);
       EXPECT_EQ(transform.translationY, 1000000.0f);
       // The matrix is built once the values are read: turned a quarter, (0, 1) goes to
       // (-1, 0), and the translation turns with it.
       EXPECT_NEAR(transform.matrix(1, 0), -1.0f, 1e-6f);
       // Near a million, neighbouring floats lie 0.0625 apart, so a tolerance of 0.1 leaves room
       // for one rounding step and no more.
       EXPECT_NEAR(transform.matrix(3, 0), -1000000.0f, 0.1f);
     }},
};

class LayerKindFileTest : public LayerFileTest, public testing::WithParamInterface<KindCase> {};

// Three comparisons build on each other: the bytes written by the made layer, the values of the
// layer read from those bytes, and the bytes written by that second layer. The last one catches a
// value that the row's own check does not look at.
TEST_P(LayerKindFileTest, WritesItsBlockAndReadsItBack) {
  const KindCase& c = GetParam();
  // The tag is left out of the table rows and put in front here, once for all kinds.
  std::vector<std::string> lines{"layer.1.0"};
  lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  const std::string text = Lines(lines);
  EXPECT_EQ(Written(*c.make(terrain)), text);

  auto read = Read(text);
  // ASSERT, because the lines below dereference the result, which holds a layer only when reading
  // succeeded.
  ASSERT_TRUE(read.ok()) << read.reason();
  c.check(*read);
  EXPECT_EQ(Written(**read), text) << "every value reads back as it was written";
}

// The generator names each run after its row, so a failure shows the kind, for example PlainColor,
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, LayerKindFileTest, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The factory ----

TEST_F(LayerFileTest, CreateLayerTakesExactlyTheKeywordsOfItsKinds) {
  // Keywords must match in full: a different case, a space before or after, and the empty string
  // all give no layer.
  const struct {
    const char* keyword;
    // For a known keyword this is also the name shown while the layer has none of its own.
    const char* displayName;  // null: no layer
  } cases[] = {
      {"color", "(Plain color)"},
      {"noise", "(Noise selector)"},
      {"height", "(Height selector)"},
      {"slope", "(Slope selector)"},
      {"stripe", "(Stripe selector)"},
      {"adjust", "(Color adjust)"},
      {"transform", "(Geometry transform)"},
      {"Color", nullptr},
      {"color ", nullptr},
      {" color", nullptr},
      {"", nullptr},
      {"texture", "(Texture file)"},
      {"Texture", nullptr},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Layer> layer = CreateLayer(c.keyword, terrain);
    if (c.displayName == nullptr) {
      EXPECT_EQ(layer, nullptr) << c.keyword;
      continue;
    }
    ASSERT_NE(layer, nullptr) << c.keyword;
    EXPECT_EQ(layer->GetDisplayName(), c.displayName);
    EXPECT_EQ(layer->Keyword(), c.keyword);
    // CreateLayer gives a bare layer, without name or children; the reader or MakeNewLayer has to
    // fill it before it is a whole tree.
    EXPECT_TRUE(layer->name.empty());
    EXPECT_EQ(layer->child1, nullptr);
    // A name of its own replaces the bracketed one, whatever the kind.
    layer->name = "Rocks";
    EXPECT_EQ(layer->GetDisplayName(), "Rocks");
  }
  // Constructed directly, as no keyword in the table above leads to this kind.
  EXPECT_EQ(ShadowLayer(terrain).GetDisplayName(), "(Shadow layer)");
}

TEST_F(LayerFileTest, NewLayersHaveTheirDefaults) {
  // MakeNewLayer goes further than CreateLayer: it sets default values, makes the noise ready and
  // adds the children, so the result can be sampled at once.
  auto height = MakeNewLayer("height", terrain);
  const auto& h = As<HeightSelectorLayer>(height);
  EXPECT_EQ(h.highThreshold, 256.0f);
  EXPECT_EQ(h.thresholdWidth, 0.05f);
  EXPECT_TRUE(h.useGradation);
  EXPECT_NE(h.noise.seed, 0) << "the clock's seed is kept";
  ExpectGridMade(h);
  // The layer points at the fixture's own map and not at a copy, so later changes to the map are
  // seen by it.
  EXPECT_EQ(h.terrain.heightmap, &map);
  EXPECT_EQ(As<PlainColorLayer>(h.child1).color, kBlack);
  EXPECT_EQ(As<PlainColorLayer>(h.child2).color, kWhite);

  auto stripe = MakeNewLayer("stripe", terrain);
  const auto& s = As<StripeSelectorLayer>(stripe);
  EXPECT_EQ(s.highThreshold, 0.75f);
  EXPECT_EQ(s.stripeCount, 300);
  EXPECT_EQ(s.strength, 5.0f);
  EXPECT_EQ(s.noise.octaveCount, 8);

  auto transform = MakeNewLayer("transform", terrain);
  // An identity matrix means a new transform leaves its child where it is until someone changes a
  // value.
  EXPECT_EQ(As<TransformLayer>(transform).matrix, math::Identity()) << "the matrix is built";
  EXPECT_EQ(As<PlainColorLayer>(transform->child1).color, 0xFFFFCC00u);
  // The temporary layer lives until the end of the whole expression, long enough for its colour to
  // be compared.
  EXPECT_EQ(As<PlainColorLayer>(MakeNewLayer("color", terrain)).color, 0xFFFFCC00u);
  // An unknown keyword gives null here too, so callers have to test the result before using it.
  EXPECT_EQ(MakeNewLayer("Color", terrain), nullptr);

  // Every kind with children gets all of them; `color` is left out because it has none to check.
  for (const char* keyword : {"noise", "height", "slope", "stripe", "adjust", "transform"}) {
    EXPECT_TRUE(Complete(*MakeNewLayer(keyword, terrain))) << keyword;
  }
}

// ---- What the reader takes and what it refuses ----

TEST_F(LayerFileTest, ValuesMissingAtTheEndReadEmpty) {
  auto plain = Read(Lines({"layer.1.0", "color"}));
  ASSERT_TRUE(plain.ok()) << plain.reason();
  // The keyword alone is enough for a layer: its absent value line reads as an empty line, and an
  // empty line as 0.
  EXPECT_EQ(As<PlainColorLayer>(*plain).color, 0u);

  // Integers take the leading run of sign and digits; a float its leading number.
  auto stripe = Read(Lines({"layer.1.0", "stripe", "x", " .25e1junk", "abc", "-7.9", "5.5", "12",
                            "-5", "1000", "color", "1", "color", "2"}));
  ASSERT_TRUE(stripe.ok()) << stripe.reason();
  // Line by line: the name is x; " .25e1junk" skips the blank and stops at the j, giving 2.5;
  // "abc" has no number and gives 0; "-7.9" stops at the point and gives -7; "5.5" gives 5 by the
  // same rule; 12 is the seed.
  const auto& s = As<StripeSelectorLayer>(*stripe);
  EXPECT_EQ(s.lowThreshold, 2.5f);
  EXPECT_EQ(s.highThreshold, 0.0f);
  EXPECT_EQ(s.stripeCount, -7);
  EXPECT_EQ(s.strength, 5.0f) << "the strength reads by the integer rule";
  // Octaves outside what the generator uses are kept within 0 .. 10 by the generation.
  EXPECT_EQ(s.noise.firstOctave, 0);
  // The file asks for a first octave of -5 and 1000 octaves, and both are already brought to the
  // nearest end of the range when the read returns.
  EXPECT_EQ(s.noise.octaveCount, 10);
}

TEST_F(LayerFileTest, EveryStripeStrengthReadWritesBackAsItWasRead) {
  // The strength reads by the integer rule, so it is written in a form that rule reads back:
  // a float form such as "2e+06" would read back as 2.
  const struct {
    // The strength line as it stands in the file; the next two fields are the float it becomes and
    // the line written from that float.
    const char* line;
    float strength;
    const char* written;
  } cases[] = {{"5", 5.0f, "5"},
               {"-200", -200.0f, "-200"},
               {"2000000", 2000000.0f, "2000000"},
               {"16777217", 16777216.0f, "16777216"},
               {"99999999999", 2147483648.0f, "2147483647"},
               {"-99999999999", -2147483648.0f, "-2147483648"}};
  // The larger values show two separate limits. 16777217 is 2^24 + 1, which a float cannot hold,
  // so it becomes 16777216. 99999999999 is first held at the largest int, 2147483647, which rounds
  // to 2147483648 as a float, and writing brings it back within int range.
  for (const auto& c : cases) {
    const std::string text = Lines({"layer.1.0", "stripe", "s", "0", "1", "30", c.line, "1", "1",
                                    "3", "color", "-1", "color", "0"});
    auto read = Read(text);
    ASSERT_TRUE(read.ok()) << read.reason();
    EXPECT_EQ(As<StripeSelectorLayer>(*read).strength, c.strength) << c.line;
    const std::string written = Written(**read);
    // Searching for the stripe count 30 together with the line after it pins the match to the
    // strength, as the same digits could stand elsewhere in the file.
    EXPECT_NE(written.find("\r\n30\r\n" + std::string(c.written) + "\r\n"), std::string::npos)
        << c.line << ": " << written;
    // A second round must change nothing more: whatever the first read rounded or limited is
    // stable from then on.
    auto again = Read(written);
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(Written(**again), written) << c.line;
  }
  // A fraction set in code keeps the float form; it reads back whole.
  auto stripe = MakeNewLayer("stripe", terrain);
  // 2.5 is written with its fraction, and the integer rule stops at the point when reading, so 2
  // comes back.
  As<StripeSelectorLayer>(stripe).strength = 2.5f;
  auto read = Read(Written(*stripe));
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(As<StripeSelectorLayer>(*read).strength, 2.0f);
}

// Seeds wrap where the stripe strength is held at the ends of the int range: 4294967298 is 2^32 +
// 2 and gives 2, and -1 gives 4294967295. The twenty nines are 10^20 - 1, whose remainder modulo
// 2^32 is 1661992959, so the wrap also works for numbers wider than 64 bits.
TEST_F(LayerFileTest, SeedsReadModulo2To32) {
  const struct {
    const char* line;
    std::uint32_t seed;
  } cases[] = {{"4294967295", 4294967295u}, {"4294967298", 2u},
               {"4294967297", 1u},          {"-1", 4294967295u},
               {"+12 rest", 12u},           {"99999999999999999999", 1661992959u}};
  for (const auto& c : cases) {
    auto read = Read(
        Lines({"layer.1.0", "noise", "n", "0", "1", c.line, "1", "1", "color", "0", "color", "0"}));
    ASSERT_TRUE(read.ok()) << read.reason();
    // The field is a signed int, so it is compared through its unsigned bits.
    EXPECT_EQ(static_cast<std::uint32_t>(As<NoiseSelectorLayer>(*read).noise.seed), c.seed)
        << c.line;
  }
}

TEST_F(LayerFileTest, LongLinesAreCutWithoutShiftingTheValuesAfterThem) {
  // Far beyond the 1023 characters the reader keeps of a line. What is left over must be dropped
  // up to the line's end; otherwise it would be taken for the contrast and every later value would
  // move down.
  const std::string longName(5000, 'n');
  auto read = Read(Lines({"layer.1.0", "adjust", longName, "0.5", "2", "0.25", "color", "-1"}));
  ASSERT_TRUE(read.ok()) << read.reason();
  const auto& adjust = As<ColorAdjustLayer>(*read);
  EXPECT_EQ(adjust.name, std::string(1023, 'n'));
  EXPECT_EQ(adjust.contrast, 0.5f);
  EXPECT_EQ(adjust.brightness, 2.0f);
  EXPECT_EQ(adjust.saturation, 0.25f);
  EXPECT_EQ(As<PlainColorLayer>(adjust.child1).color, kWhite);
}

// A chain of `depth` adjust layers with a colour at the bottom, so the tree has depth + 1 levels.
// Each adjust takes five lines: keyword, empty name and three numbers.
std::string Nested(int depth) {
  std::string text = "layer.1.0\r\n";
  for (int i = 0; i < depth; ++i) text += "adjust\r\n\r\n1\r\n1\r\n1\r\n";
  return text + "color\r\n-1\r\n";
}

// Each reason is compared whole, because the line number and the quoted text are what a user has
// to find the mistake with. The reader stops at the first fault, so one file gives one reason.
TEST_F(LayerFileTest, HostileFilesAreRefusedWithTheLineAndWhatWasThere) {
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "line 1: the file is empty"},
      {"other version", Lines({"layer.1.1", "color", "-1"}),
       "line 1: \"layer.1.1\" where a layer file begins with \"layer.1.0\""},
      {"unknown keyword at depth 3",
       Lines({"layer.1.0", "adjust", "a", "1", "1", "1", "noise", "b", "0", "1", "1", "1", "1",
              "color", "-1", "Color", "-1"}),
       "line 16: \"Color\" is not a kind of layer"},
      {"image layer without its path line",
       Lines({"layer.1.0", "noise", "n", "0", "1", "1", "1", "1", "texture"}),
       "line 9: the file ends where a layer should begin"},
      {"missing child block", Lines({"layer.1.0", "noise", "n", "0", "1", "1", "1", "1", "color"}),
       "line 9: the file ends where a layer should begin"},
      {"infinite threshold", Lines({"layer.1.0", "noise", "n", "1e999", "1"}),
       "line 4: \"1e999\" is not a finite number"},
      {"beyond a float", Lines({"layer.1.0", "transform", "t", "0", "-4e38"}),
       "line 5: \"-4e38\" is not a finite number"},
      {"nested beyond the cap", Nested(100000), "line 1282: layers nested deeper than 256"},
  };
  for (const auto& c : cases) {
    auto read = Read(c.text);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_EQ(read.reason(), c.reason) << c.name;
  }
  // 255 adjusts and the colour make exactly 256 levels, the deepest tree accepted.
  auto deepest = Read(Nested(255));
  ASSERT_TRUE(deepest.ok()) << "256 levels are read: " << deepest.reason();
  EXPECT_TRUE(Complete(**deepest));
}

TEST_F(LayerFileTest, EveryTruncationIsRefusedOrACompleteTree) {
  // Four levels: an adjust over a height selector over a slope and a noise selector, over a
  // stripe, a transform and plain colours.
  const std::string text =
      Lines({"layer.1.0", "adjust",    "Top", "1",   "1",   "1",  "height", "h",  "0",
             "1",         "0.05",      "1",   "5",   "1",   "3",  "slope",  "s",  "0",
             "1",         "0.1",       "0",   "6",   "1",   "3",  "stripe", "st", "0",
             "0.75",      "30",        "5",   "8",   "1",   "3",  "color",  "-1", "color",
             "0",         "transform", "t",   "1",   "2",   "45", "1",      "1",  "color",
             "-16777216", "noise",     "n",   "0.2", "0.8", "9",  "1",      "3",  "color",
             "-13312",    "color",     "-1"});
  // Counts the cuts that still give a tree. The text ends with "color", CR LF, "-1", CR LF: the
  // cut right after the keyword and the six after each further character make 7. One character
  // earlier the keyword is "colo", which is no kind.
  int complete = 0;
  // Runs up to and including the full length, so the uncut text is one of the seven.
  for (std::size_t length = 0; length <= text.size(); ++length) {
    auto read = Read(text.substr(0, length));
    if (read.ok()) {
      EXPECT_TRUE(Complete(**read)) << "cut at " << length;
      ++complete;
    } else {
      EXPECT_FALSE(read.reason().empty());
      // Refusals at any cut must name a line, even when the file is empty or ends inside a
      // keyword.
      EXPECT_EQ(read.reason().rfind("line ", 0), 0u) << read.reason();
    }
  }
  // Only cuts after the last keyword, "color", leave a whole tree: its value reads 0 when it is
  // missing or cut.
  EXPECT_EQ(complete, 7);
}

// ---- Saving to the library ----

class SaveToLibraryTest : public LayerFileTest {
 protected:
  // Layers save under the current folder, which the fixture moves into the temporary one, so this
  // is where the files are expected.
  fs::path Library() const { return folder.path() / "library"; }

  // The order of these members matters: the current path is set from the folder and the scoped
  // interface refers to `ui`, so each is declared after what it uses. Destruction runs in reverse
  // and lets go of both before the things they refer to are gone.
  TempDir folder;
  ScopedCurrentPath inFolder{folder.path()};
  ScriptedLayerUi ui;
  ScopedLayerUi scopedUi{ui};
};

TEST_F(SaveToLibraryTest, WritesTheNamedFileAndOverwritesItWithoutAsking) {
  auto layer = GrassMix(terrain);
  layer->name = "Dirt";
  // Makes sure that the save itself creates the folder and does not find one left by the fixture.
  ASSERT_FALSE(fs::exists(Library()));
  ASSERT_TRUE(layer->SaveToLibrary().ok());
  EXPECT_EQ(TempDir::Read(Library() / "Dirt.txt"), Written(*layer)) << "the folder was made";

  // GrassMix returns the base type, so the cast is needed to reach the threshold; the object is
  // known to be a noise selector.
  static_cast<NoiseSelectorLayer&>(*layer).lowThreshold = 0.25f;
  ASSERT_TRUE(layer->SaveToLibrary().ok());
  EXPECT_EQ(TempDir::Read(Library() / "Dirt.txt"), Written(*layer));
  EXPECT_NE(TempDir::Read(Library() / "Dirt.txt").find("\r\n0.25\r\n"), std::string::npos);
  // An existing file with the same name is replaced silently, and a usable name raises no question
  // either.
  EXPECT_TRUE(ui.events.empty()) << "nothing asked";

  // Goes through the path-based reader, so the whole way from tree to disk and back is covered.
  auto back = ReadLibraryFile(Library() / "Dirt.txt", terrain);
  ASSERT_TRUE(back.ok()) << back.reason();
  EXPECT_EQ((*back)->GetDisplayName(), "Dirt");
}

TEST_F(SaveToLibraryTest, NamesAreAskedForAndMadeFitForAFile) {
  // Question texts are compared in full, with the "ask" mark that the scripted interface puts
  // before them.
  const std::string noName = "ask Warning: Layer has no name.\n\nName it 'NoName'?";
  const std::string badCharacters =
      "ask Warning: Layer name can't contain the following characters:\n\n  ! $ \\ / : * ? < > "
      "|\n\nWould you like to replace them by underscores?";
  // One question is expected per row. A yes renames the layer itself and saves under the new name;
  // a no leaves the name alone and writes nothing.
  const struct {
    const char* name;
    bool answer;
    const char* question;  // 0 no name, 1 bad characters
    const char* nameAfter;
    const char* file;  // null: nothing written
  } cases[] = {
      {"", true, "0", "NoName", "NoName.txt"},
      {"", false, "0", "", nullptr},
      {"a/b:c", true, "1", "a_b_c", "a_b_c.txt"},
      {"a/b:c", false, "1", "a/b:c", nullptr},
      {"!$\\/:*?<>|", true, "1", "__________", "__________.txt"},
  };
  for (const auto& c : cases) {
    // Events pile up across saves, so they are cleared for each row before the count of one is
    // checked.
    ui.events.clear();
    ui.answers = {c.answer};
    auto layer = Plain(kBlack);
    layer->name = c.name;
    // A declined question counts as a failed save, so the caller can tell that no file was
    // written.
    EXPECT_EQ(layer->SaveToLibrary().ok(), c.file != nullptr) << c.name;
    ASSERT_EQ(ui.events.size(), 1u) << c.name;
    EXPECT_EQ(ui.events[0], c.question[0] == '0' ? noName : badCharacters);
    EXPECT_EQ(layer->name, c.nameAfter);
    if (c.file != nullptr) {
      // The new name shows only in the file's name: a plain colour has no name line in its block.
      EXPECT_EQ(TempDir::Read(Library() / c.file), Lines({"layer.1.0", "color", "-16777216"}));
    }
  }
  // The accepted rows leave NoName, a_b_c and the ten underscores; the loop counts whatever else
  // might have been left behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Library())) ++files;
  EXPECT_EQ(files, 3u) << "the declined saves wrote nothing";
}

TEST_F(SaveToLibraryTest, FailuresAreReportedAndLeaveWhatWasThere) {
  auto layer = Plain(kWhite);

  // A name too long for a file name.
  layer->name = std::string(252, 'x');
  // With ".txt" the 252 letters make 256 bytes, one more than the usual 255-byte limit for a file
  // name.
  EXPECT_FALSE(layer->SaveToLibrary().ok());
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].rfind("error Error: ", 0), 0u);
  EXPECT_NE(ui.events[0].find("too long"), std::string::npos);
  layer->name = std::string(251, 'x');
  EXPECT_TRUE(layer->SaveToLibrary().ok()) << "255 bytes with the extension";

  // A folder in the place of the file: the write fails, the folder and what it holds stay.
  folder.Write("library/Dirt.txt/keep", "old");
  // Back to a short name, so that the folder standing at Dirt.txt is the one reason for the
  // failure.
  layer->name = "Dirt";
  ui.events.clear();
  EXPECT_FALSE(layer->SaveToLibrary().ok());
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_NE(ui.events[0].find("The layer \"Dirt\" was not saved to the library."),
            std::string::npos)
      << ui.events[0];
  // The failed save must not clear the way for itself by removing what stands there.
  EXPECT_EQ(TempDir::Read(Library() / "Dirt.txt" / "keep"), "old");

  // A folder that does not let the file be replaced (only without the powers that ignore it).
  folder.Write("library/Stone.txt", "old stone");
  // The superuser may write regardless of the permission bits, so the failure could not be
  // provoked.
  if (geteuid() != 0) {
    // Replacing a file needs write permission on the folder that holds it, whatever the file's own
    // permissions are.
    fs::permissions(Library(), fs::perms::owner_write, fs::perm_options::remove);
    layer->name = "Stone";
    ui.events.clear();
    EXPECT_FALSE(layer->SaveToLibrary().ok());
    EXPECT_EQ(ui.events.size(), 1u);
    // Given back at once, because the steps below and the removal of the temporary folder have to
    // delete entries here.
    fs::permissions(Library(), fs::perms::owner_write, fs::perm_options::add);
  }
  // Stands outside the branch: the old content must be there whether or not the save was tried.
  EXPECT_EQ(TempDir::Read(Library() / "Stone.txt"), "old stone");

  // A file in the place of the library folder.
  fs::remove_all(Library());
  // With a plain file called library the folder can be neither made nor opened, whichever name the
  // layer has by now.
  folder.Write("library", "a file");
  ui.events.clear();
  EXPECT_FALSE(layer->SaveToLibrary().ok());
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_NE(ui.events[0].find("library"), std::string::npos);
}

}  // namespace
