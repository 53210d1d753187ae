#include "platform/image/PngChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/ImageFile.h"
#include "tests/support/TempDir.h"

namespace image {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture() {
  return TempDir::ReadBytes(std::string(MORVANTA_FIXTURES) + "/platform/image/rgba4x2.png");
}

// Where the chunk of `type` starts (its length field).
std::size_t ChunkAt(const Bytes& png, const char* type) {
  const auto found = std::search(png.begin(), png.end(), type, type + 4);
  return static_cast<std::size_t>(found - png.begin()) - 4;
}

Bytes WithLength(Bytes png, const char* type, std::uint32_t length) {
  const std::size_t at = ChunkAt(png, type);
  for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  return png;
}

TEST(PngChunks, ChunksRunningPastTheEndOfTheFileAreFound) {
  const Bytes png = Fixture();
  Bytes afterEnd = png;
  afterEnd.insert(afterEnd.end(), {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't'});
  const struct {
    const char* name;
    Bytes file;
    bool fits;
  } cases[] = {
      {"a whole file", png, true},
      {"not a PNG file", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true},
      {"image data claiming 1 GB", WithLength(png, "IDAT", 0x40000000), false},
      {"image data one byte longer than the file",
       WithLength(png, "IDAT", static_cast<std::uint32_t>(png.size() - ChunkAt(png, "IDAT") - 7)),
       false},
      {"the file cut inside the image data",
       Bytes(png.begin(), png.begin() + static_cast<long>(ChunkAt(png, "IDAT")) + 10), false},
      {"a chunk after the end chunk is not read", afterEnd, true},
  };
  for (const auto& c : cases) EXPECT_EQ(PngChunksFit(c.file), c.fits) << c.name;
}

// The decoder takes a header whose bit depth its colour type cannot have and then reads pixel
// rows it never filled, so such a file reads differently from one time to the next.
TEST(PngChunks, BitDepthsAColourTypeCannotHaveAreRefused) {
  auto withHeader = [](int depth, int colourType) {
    Bytes png = Fixture();
    png[24] = static_cast<std::uint8_t>(depth);
    png[25] = static_cast<std::uint8_t>(colourType);
    return png;
  };
  const struct {
    int colourType;
    std::vector<int> fits;  // of the depths 1, 2, 4, 8, 16
  } cases[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& c : cases) {
    for (const int depth : {1, 2, 4, 8, 16}) {
      const bool fits = std::find(c.fits.begin(), c.fits.end(), depth) != c.fits.end();
      EXPECT_EQ(PngBitDepthFitsColourType(withHeader(depth, c.colourType)), fits)
          << "colour type " << c.colourType << ", depth " << depth;
    }
  }
  EXPECT_TRUE(PngBitDepthFitsColourType(Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  const Bytes png = Fixture();
  EXPECT_TRUE(PngBitDepthFitsColourType(Bytes(png.begin(), png.begin() + 20)));  // no whole header

  const Bytes rgbOfOneBit = withHeader(1, 2);
  const auto image = DecodeImage(rgbOfOneBit);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.reason().find("bit depth"), std::string::npos) << image.reason();
  EXPECT_FALSE(DecodeTexture(rgbOfOneBit).ok());
  EXPECT_FALSE(ReadImageSize(rgbOfOneBit).ok());
}

TEST(PngChunks, TheImageLoaderRefusesSuchAFileWithAReason) {
  ASSERT_TRUE(DecodeImage(Fixture()).ok());
  const Bytes claims = WithLength(Fixture(), "IDAT", 0x7FFFFFF0);
  const auto image = DecodeImage(claims);
  ASSERT_FALSE(image.ok());
  EXPECT_NE(image.reason().find("PNG chunk"), std::string::npos) << image.reason();
  EXPECT_FALSE(DecodeTexture(claims).ok());
  EXPECT_FALSE(ReadImageSize(claims).ok());
}

// Image data chunks of no bytes, wherever they stand, decode as the file without them; the
// decoder would copy the first of them into a buffer it has not made yet.
TEST(PngChunks, EmptyImageDataChunksAreLeftOut) {
  const Bytes png = Fixture();
  const Bytes empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  auto withEmpty = [&](std::vector<const char*> before) {
    Bytes file = png;
    for (const char* type : before) {
      file.insert(file.begin() + static_cast<long>(ChunkAt(file, type)), empty.begin(),
                  empty.end());
    }
    return file;
  };
  EXPECT_TRUE(PngWithoutEmptyDataChunks(png).empty()) << "nothing to leave out";
  EXPECT_TRUE(PngWithoutEmptyDataChunks(Bytes{'G', 'I', 'F', '8', '9', 'a'}).empty());
  const auto expected = DecodeImage(png);
  ASSERT_TRUE(expected.ok());
  for (const auto& before : std::vector<std::vector<const char*>>{
           {"IDAT"}, {"IEND"}, {"IDAT", "IEND"}, {"IDAT", "IDAT"}}) {
    const Bytes file = withEmpty(before);
    EXPECT_EQ(PngWithoutEmptyDataChunks(file), png) << before.size();
    const auto decoded = DecodeImage(file);
    ASSERT_TRUE(decoded.ok()) << decoded.reason();
    EXPECT_EQ(decoded->pixels, expected->pixels);
  }
  // The file cut right after an empty first data chunk: refused, with a reason.
  Bytes cut = withEmpty({"IDAT"});
  cut.resize(ChunkAt(cut, "IDAT") + empty.size());
  const auto refused = DecodeImage(cut);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.reason().find("unreadable image"), std::string::npos) << refused.reason();
}

}  // namespace
}  // namespace image
