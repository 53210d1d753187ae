#include "render/DetailTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/image/Dxt1.h"

namespace {

int Grey(std::uint32_t texel) { return static_cast<int>(texel & 0xFF); }

TEST(DetailTextureTest, Dxt1OfEightLevelsFrom512) {
  const image::Image& image = detail_texture::Image();
  EXPECT_EQ(image.format, image::Format::DXT1);
  ASSERT_EQ(image.levels.size(), 8u);
  EXPECT_EQ(image.levels[0].width, 512);
  EXPECT_EQ(image.levels[7].width, 4);
  EXPECT_EQ(&detail_texture::Image(), &image) << "made once";
}

TEST(DetailTextureTest, GreyNoiseAroundMidGreyThatTiles) {
  const image::Bitmap texels = detail_texture::Texels();
  ASSERT_EQ(texels.width, 512);
  EXPECT_EQ(texels.pixels, detail_texture::Texels().pixels) << "the same every time";
  double sum = 0.0;
  int lowest = 255;
  int highest = 0;
  for (std::uint32_t texel : texels.pixels) {
    EXPECT_EQ(texel >> 24, 0xFFu);
    ASSERT_EQ(Grey(texel), static_cast<int>((texel >> 8) & 0xFF)) << "grey";
    sum += Grey(texel);
    lowest = std::min(lowest, Grey(texel));
    highest = std::max(highest, Grey(texel));
  }
  // Added signed, mid-grey leaves the ground as it is: the noise averages close to it.
  EXPECT_NEAR(sum / static_cast<double>(texels.pixels.size()), 128.0, 6.0);
  EXPECT_GT(highest - lowest, 60) << "visible detail";
  // Across the texture's edges the noise runs on as smoothly as inside it.
  double inside = 0.0;
  double across = 0.0;
  for (int y = 0; y < 512; ++y) {
    inside += std::abs(Grey(texels.At(256, y)) - Grey(texels.At(255, y)));
    across += std::abs(Grey(texels.At(0, y)) - Grey(texels.At(511, y)));
  }
  EXPECT_LT(across, inside * 1.5);
  // The compressed texture keeps the noise.
  const image::Bitmap decoded = image::DecodeDxt1(detail_texture::Image().levels[0]);
  double error = 0.0;
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
    error += std::abs(Grey(decoded.pixels[i]) - Grey(texels.pixels[i]));
  }
  EXPECT_LT(error / static_cast<double>(decoded.pixels.size()), 6.0);
}

}  // namespace
