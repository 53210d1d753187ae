#include "platform/image/Mips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "TestImages.h"
#include "platform/image/Convert.h"
#include "platform/image/Dxt1.h"

namespace image {
namespace {

TEST(BoxFilter, RoundedMeanOfEveryChannel) {
  Bitmap source(2, 2);
  source.pixels = {0x00000000u, 0x01010101u, 0x01000101u, 0xFF01FF01u};
  // Per channel (A, R, G, B): sums 0+1+1+255, 0+1+0+1, 0+1+1+255, 0+1+1+1, each (sum + 2) / 4.
  EXPECT_EQ(BoxFilter(source).pixels, std::vector<std::uint32_t>{0x40014001u});

  // Sums of 3, 2 and 1: three quarters and halves round up, a quarter rounds down.
  source.pixels = {0xFF000000u, 0xFF010000u, 0xFF010101u, 0xFF010100u};
  EXPECT_EQ(BoxFilter(source).pixels[0], 0xFF010100u);
}

TEST(BoxFilter, SidesOfOneRepeatTheirTexel) {
  Bitmap row(4, 1);
  row.pixels = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u};
  const Bitmap half = BoxFilter(row);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.pixels, (std::vector<std::uint32_t>{0xFF000080u, 0xFF00FF00u}));
}

TEST(BoxFilter, BandsOfRowsMakeTheWholeFilter) {
  Bitmap source(10, 7);
  for (std::size_t i = 0; i < source.pixels.size(); ++i) {
    source.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  }
  const Bitmap whole = BoxFilter(source);
  Bitmap banded(whole.width, whole.height);
  BoxFilterRows(source, banded, 2, 99);  // clipped to the rows there are
  BoxFilterRows(source, banded, 0, 2);
  EXPECT_EQ(banded.pixels, whole.pixels);
  Bitmap wrongSize(4, 3);
  EXPECT_THROW(BoxFilterRows(source, wrongSize, 0, 3), std::invalid_argument);
}

TEST(MipChain, A8R8G8B8LevelsAreFilteredFromTheLevelAbove) {
  Image image = MakeImage(Format::A8R8G8B8, 4, 4, 0);
  Bitmap top(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      top.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(16 * (4 * y + x));
  }
  image.levels[0] = ToLevel(top);
  BuildMipChain(image);
  ASSERT_EQ(image.levels.size(), 3u);
  // Level 1: means of 0, 16, 64, 80 and so on; level 2: the mean of those.
  EXPECT_EQ(Decode(Format::A8R8G8B8, image.levels[1]).pixels,
            (std::vector<std::uint32_t>{0xFF000028u, 0xFF000048u, 0xFF0000A8u, 0xFF0000C8u}));
  EXPECT_EQ(Decode(Format::A8R8G8B8, image.levels[2]).pixels[0], 0xFF000078u);
}

TEST(MipChain, Dxt1LevelsComeFromTheFilteredTexels) {
  // Quadrants of four greys that one block holds exactly (black, white and their two mixes), so
  // every level decodes exactly.
  const std::uint32_t colours[4] = {testing::Rgb(0, 0, 0), testing::Rgb(85, 85, 85),
                                    testing::Rgb(170, 170, 170), testing::Rgb(255, 255, 255)};
  Bitmap top(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) top.At(x, y) = colours[(y / 16) * 2 + x / 16];
  }
  Image image = MakeImage(Format::DXT1, 32, 32, 0);
  image.levels[0] = EncodeDxt1(top);
  BuildMipChain(image, 0, 2);
  ASSERT_EQ(image.levels.size(), 6u);
  for (int level = 1; level < 5; ++level) {
    const Bitmap texels = DecodeDxt1(image.levels[level]);
    const int half = texels.width / 2;
    for (int y = 0; y < texels.height; ++y) {
      for (int x = 0; x < texels.width; ++x) {
        ASSERT_EQ(texels.At(x, y), colours[(y / half) * 2 + x / half]) << level;
      }
    }
  }
  // The last level is the rounded mean of the four, which a block of one colour reaches.
  EXPECT_EQ(DecodeDxt1(image.levels[5]).pixels[0], testing::Rgb(128, 128, 128));
}

TEST(MipChain, OnlyTheFormatsThatCanBeFiltered) {
  Image image = MakeImage(Format::R5G6B5, 4, 4, 0);
  EXPECT_THROW(BuildMipChain(image), std::invalid_argument);
}

TEST(MipRect, ShiftsAndAlignsTheLevel0Rectangle) {
  struct Case {
    Rect level0;
    int level;
    int side;
    Rect expected;
  };
  const Case cases[] = {
      {{92, 92, 108, 108}, 1, 512, {44, 44, 56, 56}},
      {{92, 92, 108, 108}, 2, 256, {20, 20, 28, 28}},
      {{92, 92, 108, 108}, 6, 16, {0, 0, 4, 4}},
      {{1016, 0, 1024, 8}, 2, 256, {252, 0, 256, 4}},  // right limited to the level
      {{0, 1000, 12, 1024}, 6, 16, {0, 12, 4, 16}},
      {{0, 0, 4, 4}, 9, 2, {0, 0, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MipRect(c.level0, c.level, c.side, c.side), c.expected) << c.level;
  }
}

// Paints a rectangle of level 0 with its own colour and rebuilds the chain around it.
void Paint(Image& image, Rect rect, std::uint32_t colour) {
  Bitmap texels(rect.Width(), rect.Height());
  for (std::uint32_t& t : texels.pixels) t = colour;
  EncodeRect(texels, image.format, image.levels[0], rect);
  RebuildMipsInRect(image, rect);
}

TEST(RebuildMipsInRect, MatchesAWholeRebuildForA8R8G8B8) {
  Image image = MakeImage(Format::A8R8G8B8, 1024, 1024, 0);
  image.levels[0] = ToLevel(testing::Terrain(1024, 1024));
  BuildMipChain(image);
  Paint(image, Rect{92, 92, 108, 108}, 0xFF8040C0u);
  Paint(image, Rect{1000, 1016, 1024, 1024}, 0x80FFFFFFu);

  Image whole = image;
  BuildMipChain(whole);
  for (std::size_t level = 1; level < image.levels.size(); ++level) {
    EXPECT_EQ(image.levels[level].bytes, whole.levels[level].bytes) << level;
  }
}

TEST(RebuildMipsInRect, Dxt1KeepsEveryBlockOutsideTheRectangles) {
  Image image = MakeImage(Format::DXT1, 256, 256, 0);
  image.levels[0] = EncodeDxt1(testing::Terrain(256, 256));
  BuildMipChain(image);
  const Image before = image;
  const Rect rect{40, 60, 57, 66};
  Bitmap paint(rect.Width(), rect.Height());
  for (std::uint32_t& t : paint.pixels) t = 0xFF8040C0u;
  EncodeDxt1Rect(paint, image.levels[0], rect);
  RebuildMipsInRect(image, rect);

  for (std::size_t l = 1; l < image.levels.size(); ++l) {
    const Level& level = image.levels[l];
    const int index = static_cast<int>(l);
    const Rect r = index >= kWholeMipLevelFrom ? Rect{0, 0, level.width, level.height}
                                               : MipRect(rect, index, level.width, level.height);
    const int blocksX = (level.width + 3) / 4;
    for (int by = 0; by < (level.height + 3) / 4; ++by) {
      for (int bx = 0; bx < blocksX; ++bx) {
        const bool inside =
            bx * 4 >= r.left && bx * 4 < r.right && by * 4 >= r.top && by * 4 < r.bottom;
        const std::size_t at = (static_cast<std::size_t>(by) * blocksX + bx) * 8;
        if (!inside) {
          ASSERT_EQ(0, std::memcmp(&level.bytes[at], &before.levels[l].bytes[at], 8))
              << "level " << l << " block " << bx << ", " << by;
        }
      }
    }
    // Inside, the blocks are the encoding of the box filter of the level above as it is now
    // stored.
    const Rect source{2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom};
    Level expected = level;
    EncodeDxt1Rect(BoxFilter(DecodeDxt1Rect(image.levels[l - 1], source)), expected, r);
    EXPECT_EQ(expected.bytes, level.bytes) << "level " << l;
  }
}

}  // namespace
}  // namespace image
