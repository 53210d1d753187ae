/*
 * Checks the DXT1 encoder and decoder against each other and against hand-computed palettes. The
 * decoder tests come first because most encoder tests judge a block by decoding it. Colours built
 * with Expand5 and Expand6 survive 5:6:5 storage unchanged, which lets tests demand exact
 * equality; arbitrary colours are held to a reachable distance or an RMSE bound instead. The
 * rectangle tests then re-encode or decode part of a level and compare it with the whole.
 */
#include "platform/image/Dxt1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "TestImages.h"
#include "platform/image/Dxt1Kernel.h"

namespace image {
namespace {

using testing::Expand5;
using testing::Expand6;
using testing::Hash;

// Lays out a block by hand: both colours low byte first, then the 32 code bits low byte first, so
// texel 0 has the lowest two bits.
std::array<std::uint8_t, 8> Block(std::uint16_t c0, std::uint16_t c1, std::uint32_t codes) {
  std::array<std::uint8_t, 8> b{};
  b[0] = static_cast<std::uint8_t>(c0);
  b[1] = static_cast<std::uint8_t>(c0 >> 8);
  b[2] = static_cast<std::uint8_t>(c1);
  b[3] = static_cast<std::uint8_t>(c1 >> 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(codes >> (8 * i));
  return b;
}

// Texel p uses code p mod 4.
constexpr std::uint32_t kCodes0123 = 0xE4E4E4E4u;

TEST(Dxt1Decode, FourColourModeWhenColour0IsGreater) {
  const auto block = Block(0xF800, 0x001F, kCodes0123);
  std::uint32_t texels[16];
  DecodeDxt1Block(block.data(), texels);
  // Codes 2 and 3 are the one-third mixes: red in code 2 is 2 * 255 / 3 = 170 = 0xAA, and blue is
  // 255 / 3 = 85 = 0x55.
  const std::uint32_t palette[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
  for (int p = 0; p < 16; ++p) EXPECT_EQ(texels[p], palette[p % 4]) << p;
}

TEST(Dxt1Decode, ThreeColourModeWithTransparentBlackOtherwise) {
  std::uint32_t texels[16];
  const auto block = Block(0x001F, 0xF800, kCodes0123);
  DecodeDxt1Block(block.data(), texels);
  // The same two colours swapped select the other mode. Code 2 is now the midpoint, rounded down:
  // 255 / 2 = 127 = 0x7F.
  const std::uint32_t palette[4] = {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0x00000000u};
  for (int p = 0; p < 16; ++p) EXPECT_EQ(texels[p], palette[p % 4]) << p;

  // Equal colours are three-colour mode too.
  const auto equal = Block(0x07E0, 0x07E0, 0xFFFFFFFFu);
  DecodeDxt1Block(equal.data(), texels);
  EXPECT_EQ(texels[0], 0x00000000u);

  // The colour half of DXT3 and DXT5 blocks always has four colours.
  DecodeColourBlock(block.data(), texels);
  // This block has colour 0 below colour 1, yet code 3 must be (c0 + 2 c1) / 3 here, not
  // transparent black.
  EXPECT_EQ(texels[3], 0xFFAA0055u);
}

TEST(Dxt1Decode, ChannelsRepeatTheirTopBits) {
  std::uint32_t texels[16];
  // 0x0821 holds the value 1 in each channel. Five bits widen to 1 << 3 = 8 and six bits to 1 << 2
  // = 4, as the top bits repeated below are zero.
  const auto block = Block(0xFFFF, 0x0821, 0x55555554u);  // texel 0 colour 0, the rest colour 1
  DecodeDxt1Block(block.data(), texels);
  EXPECT_EQ(texels[0], 0xFFFFFFFFu);
  EXPECT_EQ(texels[1], 0xFF080408u);
}

// How near to v any endpoint pair comes, as colour 0 or as colour 2 = (2 c0 + c1) / 3.
int BestDistance(int v, bool six) {
  // An exhaustive search over ordered pairs, so (c0 + 2 c1) / 3 is covered by the swapped pair.
  // For v = 4 in five bits the endpoints 0 and 8 are both 4 away, but (2 * 8 + 0) / 3 = 5 is only
  // 1 away.
  int best = 1 << 30;
  const int top = six ? 63 : 31;
  for (int a = 0; a <= top; ++a) {
    for (int b = 0; b <= top; ++b) {
      const int ea = six ? Expand6(a) : Expand5(a), eb = six ? Expand6(b) : Expand5(b);
      best = std::min({best, std::abs(ea - v), std::abs((2 * ea + eb) / 3 - v)});
    }
  }
  return best;
}

TEST(Dxt1Encode, FlatBlocksDecodeToTheNearestReachableColour) {
  std::array<int, 256> best5{}, best6{};
  for (int v = 0; v < 256; ++v) {
    best5[v] = BestDistance(v, false);
    best6[v] = BestDistance(v, true);
  }
  for (int i = 0; i < 256 * 3; ++i) {
    // Greys first, then colours with independent channels.
    const int r = i < 256 ? i : static_cast<int>(Hash(i, 0, 1) & 0xFF);
    const int g = i < 256 ? i : static_cast<int>(Hash(i, 0, 2) & 0xFF);
    const int b = i < 256 ? i : static_cast<int>(Hash(i, 0, 3) & 0xFF);
    std::uint32_t texels[16];
    for (std::uint32_t& t : texels) t = testing::Rgb(r, g, b);
    std::uint8_t block[8];
    EncodeDxt1Block(texels, block);
    std::uint32_t decoded[16];
    DecodeDxt1Block(block, decoded);
    // A flat block must stay flat; after this, texel 0 stands for the whole block in the checks
    // below.
    for (int p = 0; p < 16; ++p) ASSERT_EQ(decoded[p], decoded[0]);
    ASSERT_EQ(decoded[0] >> 24, 0xFFu);
    // Each channel must reach its own optimum, although the three share one code per texel.
    EXPECT_EQ(std::abs(testing::Channel(decoded[0], 16) - r), best5[r]) << r;
    EXPECT_EQ(std::abs(testing::Channel(decoded[0], 8) - g), best6[g]) << g;
    EXPECT_EQ(std::abs(testing::Channel(decoded[0], 0) - b), best5[b]) << b;
  }
}

TEST(Dxt1Encode, BlocksOfTwoExactColoursAreExact) {
  // Every channel value here is representable in 5:6:5, otherwise no encoder could return it
  // exactly.
  const std::uint32_t colours[][2] = {
      {testing::Rgb(0, 0, 0), testing::Rgb(255, 255, 255)},
      {testing::Rgb(Expand5(9), Expand6(30), Expand5(4)),
       testing::Rgb(Expand5(10), Expand6(30), Expand5(4))},  // one step apart
      {testing::Rgb(Expand5(12), Expand6(40), Expand5(3)),
       testing::Rgb(Expand5(14), Expand6(37), Expand5(5))},
      {testing::Rgb(255, 0, 0), testing::Rgb(0, 0, 255)},
  };
  // These cover a lone texel at either end of the block, its complement, an even split by rows and
  // a mixed pattern.
  const std::uint32_t patterns[] = {0x0001, 0xFFFE, 0x00FF, 0xA5A5, 0x8000};  // bit p: texel p
  for (const auto& pair : colours) {
    for (const std::uint32_t pattern : patterns) {
      std::uint32_t texels[16];
      for (int p = 0; p < 16; ++p) texels[p] = pair[(pattern >> p) & 1];
      std::uint8_t block[8];
      EncodeDxt1Block(texels, block);
      std::uint32_t decoded[16];
      DecodeDxt1Block(block, decoded);
      for (int p = 0; p < 16; ++p) {
        ASSERT_EQ(decoded[p], texels[p]) << std::hex << pair[0] << " " << pair[1] << " " << pattern;
      }
    }
  }
}

// A block is opaque when it is in four-colour mode, or uses only colour 0.
void ExpectOpaque(const std::uint8_t* block) {
  // Equal colours select three-colour mode, where code 3 would be transparent, so that case passes
  // only with all codes zero.
  const int c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
  std::uint32_t codes;
  std::memcpy(&codes, block + 4, 4);
  EXPECT_TRUE(c0 > c1 || (c0 == c1 && codes == 0)) << c0 << " " << c1 << " " << codes;
}

TEST(Dxt1Encode, EveryBlockIsOpaque) {
  const Bitmap sources[] = {testing::Terrain(64, 64), testing::Noise(64, 64, 3)};
  for (const Bitmap& source : sources) {
    const Level level = EncodeDxt1(source);
    for (std::size_t at = 0; at < level.bytes.size(); at += 8) ExpectOpaque(&level.bytes[at]);
    for (const std::uint32_t texel : DecodeDxt1(level).pixels) ASSERT_EQ(texel >> 24, 0xFFu);
  }
}

TEST(Dxt1Encode, AlphaIsIgnored) {
  Bitmap source = testing::Terrain(16, 16);
  const Level opaque = EncodeDxt1(source);
  for (std::uint32_t& t : source.pixels) t &= 0x00FFFFFFu;
  EXPECT_EQ(EncodeDxt1(source).bytes, opaque.bytes);
}

// Error bounds a little above what the encoder reaches, well below a plain bounding-box fit.
TEST(Dxt1Encode, QualityOnImages) {
  struct Case {
    const char* name;
    Bitmap source;
    double bound;
  };
  Bitmap gradient(128, 128);
  for (int y = 0; y < 128; ++y) {
    // With x and y at most 127, the channels stay within 0 to 254 for red and green and 1 to 255
    // for blue, so nothing wraps.
    for (int x = 0; x < 128; ++x) gradient.At(x, y) = testing::Rgb(2 * x, 2 * y, 255 - x - y);
  }
  const Case cases[] = {{"terrain", testing::Terrain(256, 256), 1.9},
                        {"gradient", gradient, 2.0},
                        {"noise", testing::Noise(128, 128, 9), 55.0}};
  for (const Case& c : cases) {
    const double rmse = testing::Rmse(c.source, DecodeDxt1(EncodeDxt1(c.source)));
    EXPECT_LT(rmse, c.bound) << c.name;
  }
}

TEST(Dxt1Encode, WideKernelGivesTheSameBytes) {
  // The wide kernel uses AVX2 instructions, which a processor without them cannot execute.
  if (!detail::HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::vector<std::uint32_t> texels(16 * 8);
  for (int group = 0; group < 400; ++group) {
    for (int k = 0; k < 8; ++k) {
      // Mix flat, two-colour, smooth and random blocks within one group.
      const int kind = static_cast<int>(Hash(group, k, 7) % 4);
      const std::uint32_t a = 0xFF000000u | (Hash(group, k, 1) & 0xFFFFFF);
      const std::uint32_t b = 0xFF000000u | (Hash(group, k, 2) & 0xFFFFFF);
      for (int p = 0; p < 16; ++p) {
        std::uint32_t& t = texels[16 * k + p];
        if (kind == 0) t = a;
        // The hash leaves out k, so two-colour blocks of one group share a texel pattern but
        // differ in colours.
        if (kind == 1) t = (Hash(group, p, 3) & 1) ? a : b;
        // The XOR changes only the low two bits of each colour channel, which varies the ramp
        // between blocks and leaves alpha alone.
        if (kind == 2) t = testing::Rgb(p * 16, 255 - p * 9, (p * 37) & 0xFF) ^ (a & 0x030303);
        if (kind == 3) t = 0xFF000000u | (Hash(group * 16 + p, k, 4) & 0xFFFFFF);
      }
    }
    std::uint8_t narrow[64], wide[64];
    detail::EncodeBlocks4(texels.data(), narrow);
    // The second half starts 4 blocks on: 4 * 16 = 64 texels in, 4 * 8 = 32 bytes out.
    detail::EncodeBlocks4(texels.data() + 64, narrow + 32);
    detail::EncodeBlocks8Avx2(texels.data(), wide);
    ASSERT_EQ(0, std::memcmp(narrow, wide, 64)) << group;
  }
}

TEST(Dxt1Encode, ThreadCountDoesNotChangeTheBytes) {
  // This is 65 x 33 blocks, so rows do not divide into groups of 4 or 8, nor the 33 rows evenly
  // among 16 threads.
  const Bitmap source = testing::Terrain(260, 132);
  const Level one = EncodeDxt1(source, 1);
  EXPECT_EQ(EncodeDxt1(source, 3).bytes, one.bytes);
  EXPECT_EQ(EncodeDxt1(source, 16).bytes, one.bytes);
}

TEST(Dxt1Encode, LevelsSmallerThanABlockOrNotMultiplesOfFour) {
  const std::uint32_t a = testing::Rgb(Expand5(3), Expand6(50), Expand5(20));
  const std::uint32_t b = testing::Rgb(Expand5(30), Expand6(5), Expand5(9));
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {3, 5}, {6, 5}, {9, 1}}) {
    Bitmap source(w, h);
    for (int y = 0; y < h; ++y) {
      // Only two representable colours occur, so the texels inside the level must decode exactly,
      // whatever the encoder puts in the part of a block beyond the edge.
      for (int x = 0; x < w; ++x) source.At(x, y) = (x + y) % 2 ? a : b;
    }
    const Level level = EncodeDxt1(source);
    EXPECT_EQ(level.bytes.size(), LevelSize(Format::DXT1, w, h));
    EXPECT_EQ(DecodeDxt1(level).pixels, source.pixels) << w << " x " << h;
  }
}

TEST(Dxt1Rect, ReencodesOnlyTheBlocksTheRectangleTouches) {
  const std::uint32_t a = testing::Rgb(Expand5(3), Expand6(50), Expand5(20));
  const std::uint32_t b = testing::Rgb(Expand5(30), Expand6(5), Expand5(9));
  Level level = EncodeDxt1(testing::Terrain(64, 64));
  // Paint a flat square, then an unaligned rectangle inside it.
  Bitmap fill(32, 32);
  for (std::uint32_t& t : fill.pixels) t = a;
  // The square is aligned to blocks 4 to 11 both ways, so each is replaced whole and holds only
  // colour a.
  EncodeDxt1Rect(fill, level, Rect{16, 16, 48, 48});
  // Taken after the flat fill, so the comparison below sees only what the second call changes.
  const sys::BulkBytes before = level.bytes;

  const Rect rect{21, 25, 39, 30};
  Bitmap texels(rect.Width(), rect.Height());
  for (std::uint32_t& t : texels.pixels) t = b;
  EncodeDxt1Rect(texels, level, rect);

  const Bitmap decoded = DecodeDxt1(level);
  for (int y = 16; y < 48; ++y) {
    for (int x = 16; x < 48; ++x) {
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      // Blocks the rectangle cuts through must keep colour a in their uncovered texels, so the
      // encoder has to merge new texels with the block's old content.
      ASSERT_EQ(decoded.At(x, y), inside ? b : a) << x << ", " << y;
    }
  }
  for (int by = 0; by < 16; ++by) {
    for (int bx = 0; bx < 16; ++bx) {
      // Columns 21 to 38 lie in blocks 21 / 4 = 5 to 38 / 4 = 9, and rows 25 to 29 in blocks 6 to
      // 7. A block's offset is (by * 16 + bx) * 8, as 64 texels make 16 blocks a row.
      const bool touched = bx >= 5 && bx <= 9 && by >= 6 && by <= 7;
      const bool same =
          std::memcmp(&before[(by * 16 + bx) * 8], &level.bytes[(by * 16 + bx) * 8], 8) == 0;
      EXPECT_TRUE(touched || same) << bx << ", " << by;
    }
  }
}

TEST(Dxt1Rect, DecodesAnyRectangle) {
  const Level level = EncodeDxt1(testing::Terrain(20, 12));
  const Bitmap whole = DecodeDxt1(level);
  // No edge is a multiple of 4, so the rectangle cuts through blocks on all four sides.
  const Rect rect{3, 2, 17, 11};
  const Bitmap part = DecodeDxt1Rect(level, rect);
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      ASSERT_EQ(part.At(x - rect.left, y - rect.top), whole.At(x, y));
    }
  }
}

TEST(Dxt1Rect, RectanglesOutsideTheLevelAreProgrammingErrors) {
  Level level = EncodeDxt1(Bitmap(8, 8));
  // Each call breaks one rule alone: a right edge past the level, a negative left edge, then a
  // bitmap narrower than its otherwise valid rectangle.
  EXPECT_THROW(DecodeDxt1Rect(level, Rect{4, 4, 9, 8}), std::invalid_argument);
  EXPECT_THROW(EncodeDxt1Rect(Bitmap(4, 4), level, Rect{-1, 0, 3, 4}), std::invalid_argument);
  EXPECT_THROW(EncodeDxt1Rect(Bitmap(3, 4), level, Rect{0, 0, 4, 4}), std::invalid_argument);
}

}  // namespace
}  // namespace image
