#include "platform/image/ImageFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestImages.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "tests/support/TempDir.h"

namespace image {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(MORVANTA_FIXTURES) + "/platform/image/" + name;
}

// The 4 x 2 fixtures hold red, green, blue, white / black, grey, yellow, (10, 20, 30); the PNG
// adds alpha 255, 128, 0, 64 to the first row.
const std::uint32_t kColours[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
                                   0xFF000000u, 0xFF808080u, 0xFFFFFF00u, 0xFF0A141Eu};

class LosslessImageFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(LosslessImageFiles, DecodeToArgbWithOpaqueAlpha) {
  const sys::Result<Bitmap> image = LoadImageFile(Fixture(GetParam()));
  ASSERT_TRUE(image.ok()) << image.reason();
  ASSERT_EQ(image->width, 4);
  ASSERT_EQ(image->height, 2);
  EXPECT_EQ(image->pixels, std::vector<std::uint32_t>(std::begin(kColours), std::end(kColours)));
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessImageFiles,
                         ::testing::Values("rgb4x2.bmp", "rgb4x2.tga", "rgb4x2.gif"));

TEST(ImageFiles, PngKeepsItsAlpha) {
  const sys::Result<Bitmap> image = LoadImageFile(Fixture("rgba4x2.png"));
  ASSERT_TRUE(image.ok()) << image.reason();
  std::vector<std::uint32_t> expected(std::begin(kColours), std::end(kColours));
  expected[1] = 0x8000FF00u;
  expected[2] = 0x000000FFu;
  expected[3] = 0x40FFFFFFu;
  EXPECT_EQ(image->pixels, expected);
}

TEST(ImageFiles, JpegDecodesNearItsColour) {
  const sys::Result<Bitmap> image = LoadImageFile(Fixture("flat16.jpg"));
  ASSERT_TRUE(image.ok()) << image.reason();
  ASSERT_EQ(image->pixels.size(), 256u);
  for (const std::uint32_t p : image->pixels) {
    EXPECT_LE(testing::MaxDifference(p, testing::Rgb(200, 120, 40)), 3);
  }
}

TEST(ImageFiles, DdsGivesItsTopLevel) {
  Image dds = MakeImage(Format::DXT1, 8, 8, 0);
  dds.levels[0] = EncodeDxt1(testing::Terrain(8, 8));
  const std::vector<std::uint8_t> file = WriteDds(dds);
  const sys::Result<Bitmap> image = DecodeImage(file);
  ASSERT_TRUE(image.ok()) << image.reason();
  EXPECT_EQ(image->pixels, DecodeDxt1(dds.levels[0]).pixels);

  const sys::Result<Image> texture = DecodeTexture(file);
  ASSERT_TRUE(texture.ok()) << texture.reason();
  EXPECT_EQ(texture->format, Format::DXT1);
  EXPECT_EQ(texture->levels.size(), 4u);
}

TEST(ImageFiles, OtherImagesBecomeA8R8G8B8Textures) {
  const std::vector<std::uint8_t> bytes = TempDir::ReadBytes(Fixture("rgb4x2.bmp"));
  const sys::Result<Image> full = DecodeTexture(bytes);
  ASSERT_TRUE(full.ok()) << full.reason();
  EXPECT_EQ(full->format, Format::A8R8G8B8);
  ASSERT_EQ(full->levels.size(), 3u);  // 4 x 2, 2 x 1, 1 x 1
  EXPECT_EQ(full->levels[2].width, 1);
  const sys::Result<Image> one = DecodeTexture(bytes, 1);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->levels.size(), 1u);
  const sys::Result<Image> many = DecodeTexture(bytes, 20);
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(many->levels.size(), 3u);
}

TEST(ImageFiles, UnreadableFilesAreRefusedWithAReason) {
  const sys::Result<Bitmap> missing = LoadImageFile(Fixture("missing.png"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.reason().find("missing.png"), std::string::npos);

  EXPECT_FALSE(DecodeImage({}).ok());
  const std::vector<std::uint8_t> garbage(100, 0x5A);
  EXPECT_FALSE(DecodeImage(garbage).ok());
  EXPECT_FALSE(DecodeTexture(garbage).ok());

  // A truncated PNG and a DDS file cut short.
  std::vector<std::uint8_t> png = TempDir::ReadBytes(Fixture("rgba4x2.png"));
  png.resize(png.size() / 2);
  EXPECT_FALSE(DecodeImage(png).ok());
  std::vector<std::uint8_t> dds = WriteDds(MakeImage(Format::DXT1, 8, 8, 0));
  dds.resize(dds.size() - 1);
  const sys::Result<Bitmap> cut = DecodeImage(dds);
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.reason().find("truncated"), std::string::npos);
}

TEST(ImageFiles, DataAFileLacksDecodesTheSameEveryTime) {
  // A damaged 16 x 16 JPEG (a scan of a few bytes, Huffman tables of one code each) that the
  // decoder reads without writing every sample of its buffers. It must not show what the
  // memory held before, here the buffers of another 16 x 16 JPEG decoded in between.
  const std::vector<std::uint8_t> damaged = TempDir::ReadBytes(Fixture("missing-scan.jpg"));
  const sys::Result<Bitmap> first = DecodeImage(damaged);
  ASSERT_TRUE(first.ok()) << first.reason();
  ASSERT_TRUE(LoadImageFile(Fixture("flat16.jpg")).ok());
  const sys::Result<Bitmap> again = DecodeImage(damaged);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->pixels, first->pixels);
  EXPECT_EQ(first->pixels, std::vector<std::uint32_t>(first->pixels.size(), first->pixels[0]));
}

// The 18-byte header of an uncompressed 24-bit TGA file, with no pixels after it.
std::vector<std::uint8_t> TgaHeader(int width, int height) {
  std::vector<std::uint8_t> header(18, 0);
  header[2] = 2;  // true colour, uncompressed
  header[12] = static_cast<std::uint8_t>(width);
  header[13] = static_cast<std::uint8_t>(width >> 8);
  header[14] = static_cast<std::uint8_t>(height);
  header[15] = static_cast<std::uint8_t>(height >> 8);
  header[16] = 24;
  return header;
}

TEST(ImageFiles, ImagesPastTheSizeLimitOrWithoutPixelsAreRefused) {
  // A header alone can claim an image of gigabytes, which would be decoded as black.
  for (const auto& [width, height] : {std::pair{8193, 8192}, std::pair{16385, 1}}) {
    const std::vector<std::uint8_t> file = TgaHeader(width, height);
    const sys::Result<Bitmap> image = DecodeImage(file);
    ASSERT_FALSE(image.ok()) << width << " x " << height;
    EXPECT_FALSE(DecodeTexture(file).ok());
  }
  EXPECT_NE(DecodeImage(TgaHeader(8193, 8192)).reason().find("8193 x 8192"), std::string::npos);
  // A BMP file of 0 x 2 pixels.
  std::vector<std::uint8_t> bmp = TempDir::ReadBytes(Fixture("rgb4x2.bmp"));
  bmp[18] = 0;  // width, bytes 18 .. 21
  const sys::Result<Bitmap> empty = DecodeImage(bmp);
  ASSERT_FALSE(empty.ok());
  EXPECT_NE(empty.reason().find("0 x 2"), std::string::npos) << empty.reason();
  EXPECT_FALSE(DecodeTexture(bmp).ok());
  // Within the limit a header without its pixels still reads, as the decoders fill what the
  // file lacks.
  const sys::Result<Bitmap> small = DecodeImage(TgaHeader(64, 2));
  ASSERT_TRUE(small.ok()) << small.reason();
  EXPECT_EQ(small->width, 64);
}

}  // namespace
}  // namespace image
