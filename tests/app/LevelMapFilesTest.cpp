// Levels whose raw map files are not what a save writes: missing, too short, longer than their
// square, or a material map of another side. What opens, what the user is told, what the log
// says, and that a full save then writes maps that open again unchanged.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/LevelTestSupport.h"

namespace {

struct MapFilesCase {
  const char* name;
  std::size_t extraHeightBytes;              // bytes after the 64 x 64 samples of the heightmap
  std::optional<std::size_t> materialBytes;  // no material map file when absent
  int materialSide;                          // what opens
  bool materialRead;                         // read from the file, else new Dry Sand
  const char* told;                          // in the one message shown; empty: none
  const char* logged;                        // a log line; empty: none in particular
};

constexpr int kSide = 64;

int Height(int x, int z) { return 9000 + 7 * x + 13 * z; }
std::uint8_t Material(std::size_t i) { return static_cast<std::uint8_t>(i * 7 % 16); }

class LevelMapFilesTest : public LevelTest, public testing::WithParamInterface<MapFilesCase> {
 protected:
  std::unique_ptr<EditorScene> Open() {
    auto scene = NewScene();
    scene->levelName = "Maps";
    scene->isNewLevel = 0;
    scene->InitLevel(false);
    return scene;
  }
};

TEST_P(LevelMapFilesTest, OpensTellsOnceAndSavesMapsThatOpenAgain) {
  const MapFilesCase& c = GetParam();
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});
  folder.WriteCrLf("levels/Maps/init.con",
                   {"GeometryTemplate.create PatchTerrain terrainGeometry",
                    "GeometryTemplate.worldSize 256", "GeometryTemplate.yScale 0.6"});
  std::vector<std::uint8_t> heights = RawHeights(kSide, Height);
  heights.insert(heights.end(), c.extraHeightBytes, 0xEE);
  const auto heightmapFile = folder.Write("levels/Maps/Heightmap.raw", heights);
  const auto materialFile = folder.path() / "levels/Maps/Materialmap.raw";
  if (c.materialBytes) {
    std::vector<std::uint8_t> cells(*c.materialBytes);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = Material(i);
    folder.Write("levels/Maps/Materialmap.raw", cells);
  }

  auto scene = Open();
  ASSERT_EQ(scene->isNewLevel, 0) << "the level itself opens";
  EXPECT_EQ(scene->heightmap.Width(), kSide);
  EXPECT_EQ(scene->heightmap.Sample(5, 9), Height(5, 9));
  ASSERT_EQ(scene->materialMap.Width(), c.materialSide);
  const int probe = c.materialSide - 3;
  const std::size_t probeIndex = static_cast<std::size_t>(probe) * c.materialSide + 2;
  EXPECT_EQ(scene->materialMap.Cell(2, probe), c.materialRead ? Material(probeIndex) : 10);
  if (*c.told == '\0') {
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  } else {
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].caption, "Warning");
    EXPECT_NE(ui.shown[0].text.find("Materialmap.raw"), std::string::npos) << ui.shown[0].text;
    EXPECT_NE(ui.shown[0].text.find(c.told), std::string::npos) << ui.shown[0].text;
  }
  if (*c.logged != '\0') {
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
  }

  // A full save succeeds and writes exactly the maps' squares.
  ui.shown.clear();
  ASSERT_TRUE(scene->SaveAll(false));
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  EXPECT_EQ(std::filesystem::file_size(heightmapFile), 2u * kSide * kSide);
  EXPECT_EQ(std::filesystem::file_size(materialFile),
            static_cast<std::uintmax_t>(c.materialSide) * c.materialSide);

  // And opens again as it was, with nothing to tell.
  auto again = Open();
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  ASSERT_EQ(again->materialMap.Width(), c.materialSide);
  EXPECT_TRUE(std::equal(again->materialMap.Cells().begin(), again->materialMap.Cells().end(),
                         scene->materialMap.Cells().begin()));
  EXPECT_EQ(again->heightmap.Sample(5, 9), Height(5, 9));
  EXPECT_EQ(again->heightmap.Sample(63, 63), Height(63, 63));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelMapFilesTest,
    testing::Values(MapFilesCase{"NoMaterialMap", 0, std::nullopt, kSide, false,
                                 "Materialmap.raw\" does not exist.", ""},
                    MapFilesCase{"HundredBytes", 0, 100, kSide, false, "holds 100 bytes",
                                 "Material map not loaded : "},
                    MapFilesCase{"OneMillionAndOneBytes", 0, 1'000'001, kSide, false,
                                 "1000 cells wide", "Material map not loaded : "},
                    MapFilesCase{"HeightmapAndTwoBytes", 2, kSide* kSide, kSide, true, "",
                                 "Bytes beyond the square map ignored : "},
                    MapFilesCase{"MaterialMapAndThreeBytes", 0, kSide* kSide + 3, kSide, true, "",
                                 "Materialmap.raw 3\n"},
                    MapFilesCase{"MaterialMapOfTwiceTheSide", 0, 4 * kSide* kSide, 2 * kSide, true,
                                 "", ""}),
    [](const testing::TestParamInfo<MapFilesCase>& info) { return std::string(info.param.name); });

}  // namespace
