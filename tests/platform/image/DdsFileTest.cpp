#include "platform/image/DdsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestImages.h"
#include "platform/image/Convert.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "tests/support/TempDir.h"

namespace image {
namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void Write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  std::memcpy(bytes.data() + at, &v, 4);
}

// An image whose bytes are all different, so that a swapped or shifted level shows.
Image Filled(Format format, int width, int height, int levels) {
  Image image = MakeImage(format, width, height, levels);
  std::uint32_t n = 0;
  for (Level& level : image.levels) {
    for (std::uint8_t& b : level.bytes) b = static_cast<std::uint8_t>(testing::Hash(n++, 0, 5));
  }
  return image;
}

void ExpectSame(const Image& a, const Image& b) {
  EXPECT_EQ(a.format, b.format);
  ASSERT_EQ(a.levels.size(), b.levels.size());
  for (std::size_t i = 0; i < a.levels.size(); ++i) {
    EXPECT_EQ(a.levels[i].width, b.levels[i].width);
    EXPECT_EQ(a.levels[i].height, b.levels[i].height);
    EXPECT_EQ(a.levels[i].bytes, b.levels[i].bytes) << "level " << i;
  }
}

// What the tile saver does to a written tile: sets the linear-size flag and the top level's size.
void PatchAsTileSaver(std::vector<std::uint8_t>& file, std::uint32_t width) {
  file[10] |= 0x08;
  Write32(file, kDdsPitchOrLinearSizeOffset, width * width / 2);
}

TEST(DdsWrite, Dxt1TileWithItsChain) {
  const Image tile = Filled(Format::DXT1, 1024, 1024, 0);
  std::vector<std::uint8_t> file = WriteDds(tile);
  ASSERT_EQ(file.size(), 128u + 524288 + 131072 + 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 * 3);
  EXPECT_EQ(0, std::memcmp(file.data(), "DDS ", 4));
  EXPECT_EQ(Read32(file, 4), 124u);
  EXPECT_EQ(Read32(file, 8), 0x00021007u);  // caps, height, width, pixel format, mip count
  EXPECT_EQ(Read32(file, 12), 1024u);
  EXPECT_EQ(Read32(file, 16), 1024u);
  EXPECT_EQ(Read32(file, 20), 0u);
  EXPECT_EQ(Read32(file, 28), 11u);
  EXPECT_EQ(Read32(file, 76), 32u);
  EXPECT_EQ(Read32(file, 80), 0x4u);
  EXPECT_EQ(0, std::memcmp(file.data() + 84, "DXT1", 4));
  EXPECT_EQ(Read32(file, 108), 0x00401008u);  // texture, complex, mipmap
  for (std::size_t at : {24u, 32u, 88u, 92u, 96u, 100u, 104u, 112u, 116u, 120u, 124u}) {
    EXPECT_EQ(Read32(file, at), 0u) << at;
  }

  const std::vector<std::uint8_t> before = file;
  PatchAsTileSaver(file, 1024);
  EXPECT_EQ(file[10], 0x0A);
  const std::uint8_t linearSize[4] = {0x00, 0x00, 0x08, 0x00};
  EXPECT_EQ(0, std::memcmp(file.data() + 20, linearSize, 4));
  for (std::size_t at = 0; at < file.size(); ++at) {
    if (at != 10 && (at < 20 || at >= 24)) {
      ASSERT_EQ(file[at], before[at]) << at;
    }
  }
  const sys::Result<Image> back = ReadDds(file);
  ASSERT_TRUE(back.ok()) << back.reason();
  ExpectSame(*back, tile);
}

TEST(DdsWrite, SingleLevelDxt1HasNoMipCount) {
  const Image minimap = Filled(Format::DXT1, 512, 512, 1);
  const std::vector<std::uint8_t> file = WriteDds(minimap);
  EXPECT_EQ(file.size(), 128u + 131072);
  EXPECT_EQ(Read32(file, 8), 0x00001007u);
  EXPECT_EQ(Read32(file, 28), 0u);
  EXPECT_EQ(Read32(file, 108), 0x00001000u);
  const sys::Result<Image> back = ReadDds(file);
  ASSERT_TRUE(back.ok()) << back.reason();
  ExpectSame(*back, minimap);
}

TEST(DdsWrite, A8R8G8B8HasItsPitchAndMasks) {
  const std::vector<std::uint8_t> file = WriteDds(Filled(Format::A8R8G8B8, 64, 32, 0));
  EXPECT_EQ(Read32(file, 8), 0x0002100Fu);
  EXPECT_EQ(Read32(file, 20), 256u);
  EXPECT_EQ(Read32(file, 28), 7u);
  EXPECT_EQ(Read32(file, 80), 0x41u);
  EXPECT_EQ(Read32(file, 84), 0u);
  EXPECT_EQ(Read32(file, 88), 32u);
  EXPECT_EQ(Read32(file, 92), 0x00FF0000u);
  EXPECT_EQ(Read32(file, 96), 0x0000FF00u);
  EXPECT_EQ(Read32(file, 100), 0x000000FFu);
  EXPECT_EQ(Read32(file, 104), 0xFF000000u);
}

class DdsRoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(DdsRoundTrip, KeepsFormatLevelsAndBytes) {
  for (const int levels : {1, 2, 0}) {
    const Image image = Filled(GetParam(), 8, 4, levels);
    const sys::Result<Image> back = ReadDds(WriteDds(image));
    ASSERT_TRUE(back.ok()) << back.reason();
    ExpectSame(*back, image);
  }
}

const char* FormatName(Format format) {
  static const char* const names[] = {"A8R8G8B8", "X8R8G8B8", "R5G6B5",   "X1R5G5B5", "A1R5G5B5",
                                      "A4R4G4B4", "A8",       "L8",       "DXT1",     "DXT3",
                                      "DXT5",     "R8G8B8",   "A8B8G8R8", "X8B8G8R8", "A8L8"};
  return names[static_cast<int>(format)];
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DdsRoundTrip,
                         ::testing::Values(Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5,
                                           Format::X1R5G5B5, Format::A1R5G5B5, Format::A4R4G4B4,
                                           Format::A8, Format::L8, Format::DXT1, Format::DXT3,
                                           Format::DXT5, Format::R8G8B8, Format::A8B8G8R8,
                                           Format::X8B8G8R8, Format::A8L8),
                         [](const auto& info) { return std::string(FormatName(info.param)); });

struct PixelCase {
  Format format;
  std::vector<std::uint8_t> bytes;  // one pixel
  std::uint32_t argb;
};

TEST(DdsRead, PixelsOfEachFormatDecodeToArgb) {
  const PixelCase cases[] = {
      {Format::A8R8G8B8, {0x11, 0x22, 0x33, 0x44}, 0x44332211u},
      {Format::X8R8G8B8, {0x11, 0x22, 0x33, 0x00}, 0xFF332211u},
      {Format::R5G6B5, {0x1F, 0xF8}, 0xFFFF00FFu},
      {Format::R5G6B5, {0x21, 0x08}, 0xFF080408u},
      {Format::X1R5G5B5, {0x00, 0x7C}, 0xFFFF0000u},
      {Format::A1R5G5B5, {0xE0, 0x03}, 0x0000FF00u},
      {Format::A1R5G5B5, {0xE0, 0x83}, 0xFF00FF00u},
      {Format::A4R4G4B4, {0x0A, 0x8F}, 0x88FF00AAu},
      {Format::A8, {0x40}, 0x40000000u},
      {Format::L8, {0x80}, 0xFF808080u},
      {Format::R8G8B8, {0x11, 0x22, 0x33}, 0xFF332211u},
      {Format::A8B8G8R8, {0x11, 0x22, 0x33, 0x44}, 0x44112233u},
      {Format::X8B8G8R8, {0x11, 0x22, 0x33, 0x44}, 0xFF112233u},
      {Format::A8L8, {0x80, 0x40}, 0x40808080u},
  };
  for (const PixelCase& c : cases) {
    Image image = MakeImage(c.format, 1, 1, 1);
    image.levels[0].bytes = c.bytes;
    const sys::Result<Image> back = ReadDds(WriteDds(image));
    ASSERT_TRUE(back.ok()) << back.reason();
    EXPECT_EQ(Decode(back->format, back->levels[0]).pixels[0], c.argb) << FormatName(c.format);
  }
}

TEST(DdsRead, AlphaOfDxt3AndDxt5Blocks) {
  const std::uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};  // red, all code 0
  Level dxt3{4, 4, std::vector<std::uint8_t>(16)};
  for (int p = 0; p < 16; p += 2) dxt3.bytes[p / 2] = static_cast<std::uint8_t>(p | ((p + 1) << 4));
  std::memcpy(dxt3.bytes.data() + 8, colour, 8);
  const Bitmap a = Decode(Format::DXT3, dxt3);
  for (int p = 0; p < 16; ++p)
    EXPECT_EQ(a.pixels[p], (static_cast<std::uint32_t>(p * 17) << 24) | 0xFF0000u);

  // Eight-level alpha (255 > 0): texel p uses code p mod 8.
  Level dxt5{4, 4, std::vector<std::uint8_t>(16)};
  dxt5.bytes[0] = 255;
  dxt5.bytes[1] = 0;
  std::uint64_t codes = 0;
  for (int p = 0; p < 16; ++p) codes |= static_cast<std::uint64_t>(p % 8) << (3 * p);
  for (int i = 0; i < 6; ++i) dxt5.bytes[2 + i] = static_cast<std::uint8_t>(codes >> (8 * i));
  std::memcpy(dxt5.bytes.data() + 8, colour, 8);
  const std::uint32_t eight[8] = {255, 0, 218, 182, 145, 109, 72, 36};
  Bitmap b = Decode(Format::DXT5, dxt5);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(b.pixels[p] >> 24, eight[p % 8]) << p;

  // Six-level alpha (0 <= 255) ends with 0 and 255.
  dxt5.bytes[0] = 0;
  dxt5.bytes[1] = 255;
  const std::uint32_t six[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  b = Decode(Format::DXT5, dxt5);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(b.pixels[p] >> 24, six[p % 8]) << p;
}

TEST(DdsRead, HeadersOfOtherWriters) {
  // The numeric format code in place of a four-character code.
  std::vector<std::uint8_t> file = WriteDds(Filled(Format::A8R8G8B8, 4, 4, 1));
  Write32(file, 80, 0x4);
  Write32(file, 84, 21);
  sys::Result<Image> image = ReadDds(file);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->format, Format::A8R8G8B8);

  // A mip count of 0, or a count without its flag, is one level; a partial chain is kept.
  file = WriteDds(Filled(Format::DXT1, 16, 16, 3));
  image = ReadDds(file);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->levels.size(), 3u);
  std::vector<std::uint8_t> zero = file;
  Write32(zero, 28, 0);
  image = ReadDds(zero);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->levels.size(), 1u);
  std::vector<std::uint8_t> unflagged = file;
  Write32(unflagged, 8, Read32(file, 8) & ~0x20000u);
  image = ReadDds(unflagged);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->levels.size(), 1u);

  // Bytes after the last level are ignored.
  file.push_back(0xAB);
  EXPECT_TRUE(ReadDds(file).ok());
}

// Uncompressed files as other programs write them, the header written here from the format: the
// format each is read as, and its pixels (3 x 2, row 1 the mirror of row 0) as 0xAARRGGBB.
struct WrittenCase {
  const char* name;
  testing::DdsPixelFormat pixelFormat;
  Format format;
  std::vector<std::uint8_t> row;    // row 0; row 1 holds its pixels in the other order
  std::vector<std::uint32_t> argb;  // of row 0
};

class DdsOfOtherWriters : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(DdsOfOtherWriters, AreReadInTheirOwnFormatAndDecode) {
  const WrittenCase& c = GetParam();
  const std::size_t unit = c.row.size() / 3;
  std::vector<std::uint8_t> pixels = c.row;
  for (int x = 2; x >= 0; --x) {
    pixels.insert(pixels.end(), c.row.begin() + x * unit, c.row.begin() + (x + 1) * unit);
  }
  const sys::Result<Image> image = ReadDds(testing::HandWrittenDds(3, 2, c.pixelFormat, pixels));
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->format, c.format);
  ASSERT_EQ(image->levels.size(), 1u);
  const Bitmap texels = Decode(image->format, image->levels[0]);
  ASSERT_EQ(texels.width, 3);
  ASSERT_EQ(texels.height, 2);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(texels.At(x, 0), c.argb[x]) << x;
    EXPECT_EQ(texels.At(2 - x, 1), c.argb[x]) << x;
  }

  // The same file naming its format by the numeric code in place of the masks.
  testing::DdsPixelFormat coded;
  coded.flags = 0x4;
  coded.fourCC = c.pixelFormat.fourCC;
  coded.bits = c.pixelFormat.bits;
  if (coded.fourCC != 0) {
    const sys::Result<Image> byCode = ReadDds(testing::HandWrittenDds(3, 2, coded, pixels));
    ASSERT_TRUE(byCode.ok()) << byCode.reason();
    EXPECT_EQ(byCode->format, c.format);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Uncompressed, DdsOfOtherWriters,
    ::testing::Values(
        // What an image program writes for an image without alpha and without compression.
        WrittenCase{"R8G8B8",
                    {0x40, 20, 24, 0xFF0000, 0xFF00, 0xFF, 0},
                    Format::R8G8B8,
                    {0x30, 0x20, 0x10, 0xFF, 0x00, 0x80, 0x01, 0x02, 0x03},
                    {0xFF102030u, 0xFF8000FFu, 0xFF030201u}},
        WrittenCase{"A8B8G8R8",
                    {0x41, 32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
                    Format::A8B8G8R8,
                    {0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00},
                    {0x80102030u, 0xFFFF0000u, 0x000000FFu}},
        WrittenCase{"X8B8G8R8",
                    {0x40, 33, 32, 0xFF, 0xFF00, 0xFF0000, 0},
                    Format::X8B8G8R8,
                    {0x10, 0x20, 0x30, 0x00, 0xFF, 0x00, 0x00, 0x7F, 0x00, 0x00, 0xFF, 0x00},
                    {0xFF102030u, 0xFFFF0000u, 0xFF0000FFu}},
        WrittenCase{"A8L8",
                    {0x20001, 51, 16, 0xFF, 0, 0, 0xFF00},
                    Format::A8L8,
                    {0x80, 0xFF, 0x20, 0x00, 0xFF, 0x40},
                    {0xFF808080u, 0x00202020u, 0x40FFFFFFu}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DdsRead, EveryTruncatedPrefixIsRefused) {
  const Image images[] = {Filled(Format::DXT1, 8, 8, 0),     Filled(Format::DXT5, 8, 8, 0),
                          Filled(Format::A8R8G8B8, 8, 4, 0), Filled(Format::R5G6B5, 5, 3, 1),
                          Filled(Format::L8, 3, 3, 2),       Filled(Format::R8G8B8, 5, 3, 2),
                          Filled(Format::A8L8, 3, 5, 0)};
  for (const Image& image : images) {
    const std::vector<std::uint8_t> file = WriteDds(image);
    ASSERT_TRUE(ReadDds(file).ok());
    for (std::size_t length = 0; length < file.size(); ++length) {
      // A copy of exactly `length` bytes, so the sanitizers see any read past it.
      const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + length);
      const sys::Result<Image> result = ReadDds(prefix);
      ASSERT_FALSE(result.ok()) << FormatName(image.format) << " at " << length;
      EXPECT_FALSE(result.reason().empty());
    }
  }
}

TEST(DdsRead, HostileHeadersAreRefused) {
  const std::vector<std::uint8_t> valid = WriteDds(Filled(Format::DXT1, 8, 8, 0));
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> mutate;
    const char* reason;
  };
  const Case cases[] = {
      {"magic", [](auto& f) { f[0] = 'X'; }, "not a DDS"},
      {"header size", [](auto& f) { Write32(f, 4, 0); }, "header"},
      {"pixel format size", [](auto& f) { Write32(f, 76, 0); }, "pixel format"},
      {"zero width", [](auto& f) { Write32(f, 16, 0); }, "out of range"},
      {"zero height", [](auto& f) { Write32(f, 12, 0); }, "out of range"},
      {"huge width", [](auto& f) { Write32(f, 16, 0xFFFFFFFFu); }, "out of range"},
      {"large width", [](auto& f) { Write32(f, 16, 40000); }, "out of range"},
      {"largest size",
       [](auto& f) {
         Write32(f, 16, 32768);
         Write32(f, 12, 32768);
       },
       "truncated"},
      {"too many levels", [](auto& f) { Write32(f, 28, 5); }, "mip count"},
      {"huge level count", [](auto& f) { Write32(f, 28, 0xFFFFFFFFu); }, "mip count"},
      {"unknown compression", [](auto& f) { std::memcpy(f.data() + 84, "ATI2", 4); }, "ATI2"},
      {"no pixel format flags", [](auto& f) { Write32(f, 80, 0); }, "unsupported"},
      {"odd masks",
       [](auto& f) {
         Write32(f, 80, 0x40);
         Write32(f, 88, 24);
       },
       "unsupported"},
      {"cube map", [](auto& f) { Write32(f, 112, 0x200); }, "cube"},
      {"volume",
       [](auto& f) {
         Write32(f, 8, Read32(f, 8) | 0x800000u);
         Write32(f, 24, 4);
       },
       "volume"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file = valid;
    c.mutate(file);
    const sys::Result<Image> result = ReadDds(file);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.reason().find(c.reason), std::string::npos)
        << c.name << ": " << result.reason();
  }

  // The largest A8R8G8B8 texture claimed by a file of a few bytes is refused before anything
  // of its size is allocated.
  std::vector<std::uint8_t> huge = WriteDds(Filled(Format::A8R8G8B8, 4, 4, 1));
  Write32(huge, 12, 32768);
  Write32(huge, 16, 32768);
  EXPECT_FALSE(ReadDds(huge).ok());
}

class DdsFiles : public ::testing::Test {
 protected:
  TempDir folder_;
};

TEST_F(DdsFiles, SaveAndLoad) {
  const Image image = Filled(Format::DXT1, 32, 16, 0);
  ASSERT_TRUE(SaveDdsFile(folder_.File("a.dds"), image).ok());
  const sys::Result<Image> back = LoadDdsFile(folder_.File("a.dds"));
  ASSERT_TRUE(back.ok()) << back.reason();
  ExpectSame(*back, image);

  const sys::Result<Image> missing = LoadDdsFile(folder_.File("missing.dds"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.reason().find("missing.dds"), std::string::npos);
  EXPECT_FALSE(SaveDdsFile(folder_.File("no/such/folder/a.dds"), image).ok());
}

bool HaveImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// An independent decoder reads the DXT1 files we write (with a chain, patched as the tile saver
// does, and as a single level) to within 2 per channel of our own decoder.
TEST_F(DdsFiles, ImageMagickReadsOurDxt1Files) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Image tile = MakeImage(Format::DXT1, 64, 64, 0);
  tile.levels[0] = EncodeDxt1(testing::Terrain(64, 64));
  BuildMipChain(tile);
  std::vector<std::uint8_t> patched = WriteDds(tile);
  PatchAsTileSaver(patched, 64);
  Image single = MakeImage(Format::DXT1, 64, 64, 1);
  single.levels[0] = EncodeDxt1(testing::Noise(64, 64, 4));
  const struct {
    std::string name;
    std::vector<std::uint8_t> file;
    const Level& top;
  } files[] = {{"chain.dds", WriteDds(tile), tile.levels[0]},
               {"patched.dds", patched, tile.levels[0]},
               {"single.dds", WriteDds(single), single.levels[0]}};
  for (const auto& f : files) {
    folder_.Write(f.name, f.file);
    const std::string raw = folder_.File(f.name + ".rgba");
    const std::string command =
        "convert '" + folder_.File(f.name) + "' -depth 8 'rgba:" + raw + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << f.name;
    const std::vector<std::uint8_t> rgba = TempDir::ReadBytes(raw);
    const Bitmap ours = DecodeDxt1(f.top);
    ASSERT_EQ(rgba.size(), ours.pixels.size() * 4) << f.name;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
      const std::uint32_t theirs = (static_cast<std::uint32_t>(rgba[4 * i + 3]) << 24) |
                                   (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
      ASSERT_LE(testing::MaxDifference(theirs, ours.pixels[i]), 2)
          << f.name << " texel " << i << std::hex << " " << theirs << " " << ours.pixels[i];
    }
  }
}

}  // namespace
}  // namespace image
