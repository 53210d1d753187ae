/*
 * Checks how the size of a raw map file becomes the side of a square map, and that three ways of
 * handling such a file agree. A table of sizes drives the first part without touching the disk.
 * The second part writes files to a temporary folder, reads one of them both ways and compares the
 * bytes, then compares the reasons given for four names that cannot be read.
 */
#include "terrain/MapGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/system/Log.h"
#include "tests/support/TempDir.h"

namespace {

// A raw map file's size and what it holds.
struct LayoutCase {
  const char* what;
  std::uint64_t bytes;
  int bytesPerCell;
  int side;  // 0: refused
  // Bytes past side * side * bytesPerCell; not compared when the size is refused.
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

// The largest side accepted. Its 64-bit type keeps 2 * kMax * kMax, which is 2147483648, from
// overflowing an int.
constexpr std::uint64_t kMax = 32768;

// The side is the whole square root of the number of whole cells and is not rounded down to a
// multiple of 64: 1'000'001 bytes give 1000, which is refused rather than cut to 960. At 2 bytes
// per cell, 2'100'000 bytes are 1050000 cells and give 1024, whose square takes 2097152 bytes and
// leaves 2848.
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

namespace {

// The three readers of a raw map agree: the cells read into given storage are the ones read into
// a buffer, and a file that cannot be read is refused by each with the same reason (the check,
// which reads no cells, by those that need no reading).
TEST(RawMapFileTest, ReadingIntoStorageAndCheckingAgreeWithReading) {
  TempDir folder;
  // Five bytes more than a 64 x 64 map of 2-byte cells needs. With i * 7 alone the bytes would
  // repeat every 256, that is every two rows; i / 300 breaks the repeat, so misplaced rows show
  // up.
  std::string cells(64 * 64 * 2 + 5, '\0');
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<char>(i * 7 + i / 300);
  folder.Write("Heightmap.raw", cells);
  // 4095 cells hold a square of 63, which is no multiple of 64.
  folder.Write("Short.raw", std::string(64 * 64 * 2 - 2, 'x'));
  folder.Write("Empty.raw", std::string());
  std::filesystem::create_directories(folder.path() / "Folder.raw");

  sys::LogCapture log;
  // The letter case differs from the name written above, so the file has to be found regardless of
  // case.
  const auto read = ReadRawMap(folder.File("heightmap.RAW"), 2);
  ASSERT_TRUE(read.ok()) << read.reason();
  sys::BulkBytes storage;
  int asked = 0;
  const auto side = ReadRawMapInto(folder.File("heightmap.RAW"), 2, [&](int s) {
    // The callback is told the side and returns room for the cells. The span points into storage,
    // which must not be resized again before the read ends.
    asked = s;
    storage.resize(static_cast<std::size_t>(s) * s * 2);
    return std::span<std::uint8_t>(storage);
  });
  ASSERT_TRUE(side.ok()) << side.reason();
  EXPECT_EQ(*side, 64);
  EXPECT_EQ(asked, 64);
  EXPECT_EQ(storage, read->bytes);
  EXPECT_EQ(std::string(storage.begin(), storage.end()), cells.substr(0, 64 * 64 * 2));
  EXPECT_TRUE(CheckRawMap(folder.File("heightmap.RAW"), 2).ok());

  for (const char* name : {"Missing.raw", "Short.raw", "Empty.raw", "Folder.raw"}) {
    SCOPED_TRACE(name);
    const auto refused = ReadRawMap(folder.File(name), 2);
    ASSERT_FALSE(refused.ok());
    bool called = false;
    const auto into = ReadRawMapInto(folder.File(name), 2, [&](int) {
      called = true;
      return std::span<std::uint8_t>();
    });
    ASSERT_FALSE(into.ok());
    EXPECT_FALSE(called) << "no storage for a file that is refused before it is read";
    EXPECT_EQ(into.reason(), refused.reason());
    const sys::Status checked = CheckRawMap(folder.File(name), 2);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.reason(), refused.reason());
  }
}

}  // namespace
