#include "platform/image/BmpPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/image/ImageFile.h"

namespace image {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A BMP file with a 40-byte header (or the 12-byte OS/2 one) of `bits` a pixel, a palette of
// `colours` entries (colour i is grey 10 * i) right after the header, and then `pixels`.
Bytes Bmp(int bits, int colours, int width, int height, const Bytes& pixels, int header = 40) {
  const int entry = header == 12 ? 3 : 4;
  const std::size_t start = 14 + static_cast<std::size_t>(header + colours * entry);
  Bytes bytes(start + pixels.size(), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  Put32(bytes, 10, static_cast<std::uint32_t>(start));
  Put32(bytes, 14, static_cast<std::uint32_t>(header));
  if (header == 12) {
    bytes[18] = static_cast<std::uint8_t>(width);
    bytes[20] = static_cast<std::uint8_t>(height);
    bytes[22] = 1;
    bytes[24] = static_cast<std::uint8_t>(bits);
  } else {
    Put32(bytes, 18, static_cast<std::uint32_t>(width));
    Put32(bytes, 22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = static_cast<std::uint8_t>(bits);
  }
  for (int i = 0; i < colours; ++i) {
    for (int c = 0; c < 3; ++c)
      bytes[14 + header + i * entry + c] = static_cast<std::uint8_t>(10 * i);
  }
  for (std::size_t i = 0; i < pixels.size(); ++i) bytes[start + i] = pixels[i];
  return bytes;
}

// The 40-byte BMP the fuzzer found: 4 bits a pixel, its pixel offset inside the header, so the
// palette has no colour at all.
const Bytes kOffsetInsideHeader = {0x42, 0x4d, 0x4e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x33, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x02,
                                   0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00,
                                   0x02, 0x00, 0x00, 0xfd, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct Case {
  const char* name;
  Bytes file;
  bool covered;
};

TEST(BmpPalette, PixelsNamingColoursThePaletteLacksAreFound) {
  const Case cases[] = {
      {"not a BMP file", {'P', 'N', 'G', 0, 0, 0}, true},
      {"a full palette", Bmp(4, 16, 2, 2, {0xF0, 0, 0, 0, 0xEF, 0, 0, 0}), true},
      {"a short palette, indices within it", Bmp(4, 2, 2, 2, {0x10, 0, 0, 0, 0x01, 0, 0, 0}), true},
      {"4 bits, index 2 of 2 colours", Bmp(4, 2, 2, 2, {0x10, 0, 0, 0, 0x02, 0, 0, 0}), false},
      {"4 bits, an odd width leaves the last low half unused", Bmp(4, 2, 1, 1, {0x1F, 0, 0, 0}),
       true},
      {"8 bits, index 3 of 3 colours", Bmp(8, 3, 3, 1, {2, 0, 3, 0}), false},
      {"8 bits, indices 0 to 2 of 3 colours", Bmp(8, 3, 3, 1, {2, 0, 1, 0}), true},
      {"1 bit, a set bit with 1 colour", Bmp(1, 1, 8, 1, {0x01, 0, 0, 0}), false},
      {"1 bit, set bits past the width", Bmp(1, 1, 1, 1, {0x7F, 0, 0, 0}), true},
      {"row padding is not read as pixels", Bmp(8, 1, 1, 2, {0, 9, 9, 9, 0, 9, 9, 9}), true},
      {"missing pixels read as index 0", Bmp(8, 1, 4, 4, {0, 0}), true},
      {"a top-down image (negative height)", Bmp(4, 2, 2, -1, {0x03, 0, 0, 0}), false},
      // With this header the decoder reads four colours fewer than the file holds.
      {"12-byte header, index 4 of 8 colours", Bmp(8, 8, 1, 1, {4, 0, 0, 0}, 12), false},
      {"12-byte header, index 3 of 8 colours", Bmp(8, 8, 1, 1, {3, 0, 0, 0}, 12), true},
      {"12-byte header, 2 colours", Bmp(8, 2, 1, 1, {0, 0, 0, 0}, 12), false},
      {"a pixel offset inside the header: no palette", kOffsetInsideHeader, false},
      {"24 bits have no palette", Bmp(24, 0, 1, 1, {1, 2, 3, 0}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BmpPaletteCoversPixels(c.file), c.covered) << c.name;
    // What the check passes the decoder reads the same every time; a short palette reads.
    if (c.covered && c.file[0] == 'B') {
      const auto first = DecodeImage(c.file), again = DecodeImage(c.file);
      ASSERT_TRUE(first.ok()) << c.name << ": " << first.reason();
      EXPECT_EQ(first->pixels, again->pixels) << c.name;
    }
  }
}

TEST(BmpPalette, TheImageLoaderRefusesSuchAFileWithAReason) {
  const Bytes shortPalette = Bmp(4, 2, 2, 2, {0x10, 0, 0, 0, 0x01, 0, 0, 0});
  const auto image = DecodeImage(shortPalette);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->pixels,
            (std::vector<std::uint32_t>{0xFF000000u, 0xFF0A0A0Au, 0xFF0A0A0Au, 0xFF000000u}));

  for (const Bytes& file : {kOffsetInsideHeader, Bmp(4, 2, 2, 2, {0x10, 0, 0, 0, 0x05, 0, 0, 0})}) {
    const auto refused = DecodeImage(file);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.reason().find("palette"), std::string::npos) << refused.reason();
    EXPECT_FALSE(DecodeTexture(file).ok());
    EXPECT_FALSE(ReadImageSize(file).ok());
  }
}

}  // namespace
}  // namespace image
