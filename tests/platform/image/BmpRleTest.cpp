// Run-length encoded BMP files, written here from the file format: the runs, escapes and
// padding of RLE8 and RLE4, and the refusal of every file the runs or the header do not fit.

#include "platform/image/BmpRle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/ImageFile.h"

namespace image {
namespace {

// Opaque colours of the palettes, as 0xAARRGGBB.
constexpr std::uint32_t kRleColours[] = {0xFF000080u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                         0xFF102030u};
constexpr std::uint32_t kNone = 0xFF000000u;  // a pixel no run reaches

// A BMP file written from the format: the 14-byte file header, a 40-byte information header for
// `width` x `height` pixels of `bits` (RLE8 for 8, RLE4 for 4), a palette of `colours` entries of
// kRleColours (blue, green, red, spare byte), then the run-length `data`.
struct RleFile {
  RleFile(std::int32_t w, std::int32_t h, int b, std::uint32_t c, std::vector<std::uint8_t> d)
      : width(w), height(h), bits(b), colours(c), data(std::move(d)) {}

  std::int32_t width;
  std::int32_t height;
  int bits;
  std::uint32_t colours;
  std::vector<std::uint8_t> data;
  // What a damaged file says instead.
  std::uint32_t compression = 0;           // 0: the one the bits need
  std::int64_t pixelsAt = -1;              // -1: right after the palette
  std::uint32_t colourCount = UINT32_MAX;  // in the header; UINT32_MAX: `colours`
  std::uint16_t planes = 1;

  RleFile& WithCompression(std::uint32_t value) {
    compression = value;
    return *this;
  }
  RleFile& WithPixelsAt(std::int64_t value) {
    pixelsAt = value;
    return *this;
  }
  RleFile& WithColourCount(std::uint32_t value) {
    colourCount = value;
    return *this;
  }
  RleFile& WithPlanes(std::uint16_t value) {
    planes = value;
    return *this;
  }

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    auto put16 = [&out](std::uint32_t v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
      put16(v & 0xFFFF);
      put16(v >> 16);
    };
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    out.push_back('B');
    out.push_back('M');
    put32(offset + static_cast<std::uint32_t>(data.size()));
    put32(0);
    put32(pixelsAt < 0 ? offset : static_cast<std::uint32_t>(pixelsAt));
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(planes);
    put16(static_cast<std::uint32_t>(bits));
    put32(compression != 0 ? compression : bits == 8 ? 1 : 2);
    put32(static_cast<std::uint32_t>(data.size()));
    put32(2835);
    put32(2835);
    put32(colourCount == UINT32_MAX ? colours : colourCount);
    put32(0);
    for (std::uint32_t i = 0; i < colours; ++i) {
      const std::uint32_t c = kRleColours[i % std::size(kRleColours)];
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

// Rows of colours from the top row down.
std::vector<std::uint32_t> Rows(std::initializer_list<std::vector<std::uint32_t>> rows) {
  std::vector<std::uint32_t> out;
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

struct DecodeCase {
  const char* name;
  RleFile file;
  std::vector<std::uint32_t> pixels;  // top row first
};

class RleBmpDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(RleBmpDecodeTest, FillsTheRowsFromTheBottomUp) {
  const DecodeCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = c.file.Bytes();
  ASSERT_TRUE(IsRleBmp(bytes));
  const sys::Result<Bitmap> decoded = DecodeRleBmp(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.reason();
  EXPECT_EQ(decoded->width, c.file.width);
  EXPECT_EQ(decoded->height, c.file.height);
  EXPECT_EQ(decoded->pixels, c.pixels);

  // The image files' own entry reads it the same way, its size first.
  const sys::Result<ImageSize> size = ReadImageSize(bytes);
  ASSERT_TRUE(size.ok()) << size.reason();
  EXPECT_EQ(size->width, c.file.width);
  EXPECT_EQ(size->height, c.file.height);
  const sys::Result<Bitmap> image = DecodeImage(bytes);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->pixels, c.pixels);
}

const std::uint32_t k0 = kRleColours[0], k1 = kRleColours[1], k2 = kRleColours[2],
                    k3 = kRleColours[3];

INSTANTIATE_TEST_SUITE_P(
    Runs, RleBmpDecodeTest,
    testing::Values(
        // A run, an end of row; three literal indices padded to four bytes, a run of one, an end
        // of row; a jump two pixels right, a run of two, the end of the image.
        DecodeCase{"Rle8", RleFile(4, 3, 8, 5, {4, 1, 0, 0,                    // row 0
                                                0, 3, 2, 0, 1, 0, 1, 2, 0, 0,  // row 1
                                                0, 2, 2, 0, 2, 3, 0, 1}),      // row 2
                   Rows({{kNone, kNone, k3, k3}, {k2, k0, k1, k2}, {k1, k1, k1, k1}})},
        // The two indices of a byte in turn; a jump up over row 1; three literal indices in two
        // bytes (no padding); and no end-of-image mark once the top row is done.
        DecodeCase{"Rle4",
                   RleFile(5, 3, 4, 4,
                           {5, 0x12, 0, 0,                      // row 0
                            0, 2, 0, 1,                         // from row 1 up to row 2
                            0, 3, 0x30, 0x10, 2, 0x22, 0, 0}),  // row 2
                   Rows({{k3, k0, k1, k2, k2},
                         {kNone, kNone, kNone, kNone, kNone},
                         {k1, k2, k1, k2, k1}})},
        // Five literal indices in RLE4: three bytes, padded to four.
        DecodeCase{"Rle4OddLiteral", RleFile(5, 1, 4, 4, {0, 5, 0x01, 0x23, 0x10, 0, 0, 1}),
                   Rows({{k0, k1, k2, k3, k1}})},
        // Runs past the row's end are cut there; what follows the top row is not read.
        DecodeCase{"RunsPastTheEdges",
                   RleFile(2, 2, 8, 5, {200, 1, 0, 0, 0, 3, 2, 3, 0, 0, 9, 3, 0, 0, 7, 1}),
                   Rows({{k2, k3}, {k1, k1}})},
        // A jump out of the image ends it.
        DecodeCase{"JumpOutOfTheImage", RleFile(2, 2, 8, 5, {1, 2, 0, 2, 0, 255}),
                   Rows({{kNone, kNone}, {k2, kNone}})},
        // A palette count of 0 in the header means every colour the bits allow.
        DecodeCase{"PaletteOfEveryColour", RleFile(1, 1, 4, 16, {1, 0xF0, 0, 1}).WithColourCount(0),
                   Rows({{kRleColours[15 % std::size(kRleColours)]}})}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  RleFile file;
  const char* reason;
};

class RleBmpRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RleBmpRefusedTest, IsRefusedWithItsReason) {
  const RefusedCase& c = GetParam();
  const sys::Result<Bitmap> decoded = DecodeRleBmp(c.file.Bytes());
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.reason().find(c.reason), std::string::npos) << decoded.reason();
  // The image files' entry gives the same reason, and so does its size for a bad header.
  const sys::Result<Bitmap> image = DecodeImage(c.file.Bytes());
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.reason(), "unreadable image (" + decoded.reason() + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, RleBmpRefusedTest,
    testing::Values(
        RefusedCase{"DataEndsBeforeTheImage", RleFile(2, 2, 8, 5, {2, 1, 0, 0}),
                    "ends before its image"},
        RefusedCase{"DataEndsInARun", RleFile(2, 1, 8, 5, {1}), "ends before its image"},
        RefusedCase{"LiteralCut", RleFile(4, 1, 8, 5, {0, 4, 1, 2}), "ends inside a run"},
        RefusedCase{"JumpCut", RleFile(4, 1, 8, 5, {0, 2, 1}), "ends inside a jump"},
        RefusedCase{"IndexPastThePalette", RleFile(2, 1, 8, 3, {2, 3, 0, 1}),
                    "names colour 3 of a palette of 3"},
        RefusedCase{"LiteralIndexPastThePalette", RleFile(4, 1, 4, 2, {0, 3, 0x01, 0x20, 0, 1}),
                    "names colour 2 of a palette of 2"},
        RefusedCase{"TopRowFirst", RleFile(2, -2, 8, 5, {0, 1}), "top first"},
        RefusedCase{"BitsOfTheOtherCompression", RleFile(2, 2, 4, 5, {0, 1}).WithCompression(1),
                    "RLE8 needs 8"},
        RefusedCase{"TwoPlanes", RleFile(2, 2, 8, 5, {0, 1}).WithPlanes(2), "2 planes"},
        RefusedCase{"NoWidth", RleFile(0, 2, 8, 5, {0, 1}), "0 x 2"},
        RefusedCase{"HugeWidth", RleFile(INT32_MAX, 1, 8, 5, {0, 1}), "2147483647 x 1"},
        RefusedCase{"PixelsPastTheFile", RleFile(2, 2, 8, 5, {0, 1}).WithPixelsAt(100000),
                    "starts at 100000"},
        RefusedCase{"PixelsInsideThePalette", RleFile(2, 2, 8, 5, {0, 1}).WithPixelsAt(60),
                    "starts at 60"},
        RefusedCase{"PaletteBeyondTheFile",
                    RleFile(1, 1, 8, 0, {}).WithPixelsAt(54).WithColourCount(200),
                    "inside its palette"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(RleBmp, EveryCutOfAFileIsRefusedOrReadWithinIt) {
  const RleFile file(4, 3, 8, 5,
                     {4, 1, 0, 0, 0, 3, 2, 0, 1, 0, 1, 2, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1});
  const std::vector<std::uint8_t> whole = file.Bytes();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // A copy of exactly `size` bytes, so the sanitizers see any read past it.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + size);
    if (!IsRleBmp(cut)) continue;
    const sys::Result<Bitmap> decoded = DecodeRleBmp(cut);
    if (decoded.ok()) {
      EXPECT_EQ(decoded->pixels.size(), 12u) << size;
    } else {
      EXPECT_FALSE(decoded.reason().empty()) << size;
    }
  }
  // Without its end-of-image mark the top row is not finished: refused.
  EXPECT_FALSE(DecodeRleBmp(std::vector<std::uint8_t>(whole.begin(), whole.end() - 2)).ok());
}

TEST(RleBmp, OtherBmpFilesAreNotItsOwn) {
  RleFile file(2, 2, 8, 5, {0, 1});
  file.compression = 3;  // bit fields
  EXPECT_FALSE(IsRleBmp(file.Bytes()));
  std::vector<std::uint8_t> os2 = RleFile(2, 2, 8, 5, {0, 1}).Bytes();
  os2[14] = 12;  // the old 12-byte header has no compression field
  EXPECT_FALSE(IsRleBmp(os2));
  EXPECT_FALSE(IsRleBmp(std::vector<std::uint8_t>(40, 'B')));
}

}  // namespace
}  // namespace image
