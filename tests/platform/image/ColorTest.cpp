#include "platform/image/Color.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace image {
namespace {

TEST(Color, ByteScaleIsTheFloatNearestOneOver255) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(kByteToUnit), 0x3B808081u);
  EXPECT_EQ(Unpack(0x80FF0000u).r, 255.0f * kByteToUnit);
  EXPECT_EQ(Unpack(0x80FF0000u).a, 128.0f * kByteToUnit);
}

TEST(Color, PackClampsAndRounds) {
  EXPECT_EQ(PackChannel(1.0f), 255);
  EXPECT_EQ(PackChannel(1.5f), 255);
  EXPECT_EQ(PackChannel(0.0f), 0);
  EXPECT_EQ(PackChannel(-0.25f), 0);
  EXPECT_EQ(PackChannel(0.5f), 128);
  EXPECT_EQ(PackChannel(std::numeric_limits<float>::quiet_NaN()), 0);
  for (std::uint32_t c = 0; c < 256; ++c) {
    const std::uint32_t argb = (c << 24) | (c << 16) | ((255 - c) << 8) | c;
    EXPECT_EQ(Pack(Unpack(argb)), argb);
  }
}

TEST(Color, LerpBlendsAllFourChannels) {
  EXPECT_EQ(Pack(Lerp(Unpack(0xFF000000u), Unpack(0xFFFFFFFFu), 0.5f)), 0xFF808080u);
  EXPECT_EQ(Pack(Lerp(Unpack(0x00000000u), Unpack(0xFF102030u), 1.0f)), 0xFF102030u);
  EXPECT_EQ(Pack(Lerp(Unpack(0x00000000u), Unpack(0xFF102030u), 0.0f)), 0x00000000u);
}

TEST(Color, SaturationZeroIsGreyAndKeepsAlpha) {
  EXPECT_EQ(Pack(AdjustSaturation(Unpack(0xFFFF0000u), 0.0f)), 0xFF363636u);
  EXPECT_EQ(Pack(AdjustSaturation(Unpack(0x4000FF00u), 0.0f)), 0x40B6B6B6u);
  EXPECT_EQ(Pack(AdjustSaturation(Unpack(0xFF123456u), 1.0f)), 0xFF123456u);
  // Red's grey is 0.2125: half saturation moves each channel halfway to it, double saturation
  // pushes them past 1 and 0.
  EXPECT_EQ(Pack(AdjustSaturation(Unpack(0xFFFF0000u), 0.5f)), 0xFF9B1B1Bu);
  EXPECT_EQ(Pack(AdjustSaturation(Unpack(0xFFFF0000u), 2.0f)), 0xFFFF0000u);
  EXPECT_EQ(Pack(AdjustSaturation(Unpack(0xFF808080u), 2.0f)), 0xFF808080u);
}

TEST(Color, ContrastZeroIsMiddleGrey) {
  EXPECT_EQ(Pack(AdjustContrast(Unpack(0x20FF0080u), 0.0f)), 0x20808080u);
  EXPECT_EQ(Pack(AdjustContrast(Unpack(0xFF123456u), 1.0f)), 0xFF123456u);
  EXPECT_EQ(Pack(AdjustContrast(Unpack(0xFFC03000u), 2.0f)), 0xFFFF0000u);
}

}  // namespace
}  // namespace image
