#include "terrain/MapGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A raw map file's size and what it holds.
struct LayoutCase {
  const char* what;
  std::uint64_t bytes;
  int bytesPerCell;
  int side;  // 0: refused
  std::uint64_t ignored;
  const char* reasonHas;  // for a refusal
};

class RawMapSideTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(RawMapSideTest, TheLargestSquareThatFitsWithTheRestIgnored) {
  const LayoutCase& c = GetParam();
  const auto layout = RawMapSide(c.bytes, c.bytesPerCell);
  ASSERT_EQ(layout.ok(), c.side != 0) << (layout.ok() ? "" : layout.reason());
  if (!layout) {
    EXPECT_NE(layout.reason().find(c.reasonHas), std::string::npos) << layout.reason();
    return;
  }
  EXPECT_EQ(layout->side, c.side);
  EXPECT_EQ(layout->ignoredBytes, c.ignored);
}

constexpr std::uint64_t kMax = 32768;

INSTANTIATE_TEST_SUITE_P(
    Sizes, RawMapSideTest,
    testing::Values(LayoutCase{"Empty", 0, 1, 0, 0, "is empty"},
                    LayoutCase{"LessThanOneSample", 1, 2, 0, 0, "less than one cell"},
                    LayoutCase{"HundredBytes", 100, 1, 0, 0, "10 cells wide"},
                    LayoutCase{"OneMillionAndOneBytes", 1'000'001, 1, 0, 0, "multiple of 64"},
                    LayoutCase{"ExactMaterialMap", 512 * 512, 1, 512, 0, ""},
                    LayoutCase{"MaterialMapAndThreeBytes", 64 * 64 + 3, 1, 64, 3, ""},
                    LayoutCase{"ExactHeightmap", 2 * 1024 * 1024, 2, 1024, 0, ""},
                    LayoutCase{"HeightmapAndTwoBytes", 2 * 1024 * 1024 + 2, 2, 1024, 2, ""},
                    LayoutCase{"HeightmapAndAnOddByte", 2 * 64 * 64 + 1, 2, 64, 1, ""},
                    LayoutCase{"LargestSquareOfAnyFile", 2'100'000, 2, 1024, 2848, ""},
                    LayoutCase{"LargestSide", 2 * kMax* kMax + 7, 2, 32768, 7, ""},
                    LayoutCase{"SideBeyondTheLargest", 2 * (kMax + 64) * (kMax + 64), 2, 0, 0,
                               "32768"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.what); });

}  // namespace
