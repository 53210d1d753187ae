// Levels whose raw map files are not what a save writes: missing, too short, longer than their
// square, or a material map of another side. What opens, what the user is told, what the log
// says, and that a full save then writes maps that open again unchanged.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/app/LevelTestSupport.h"
#include "tests/support/Unprivileged.h"

namespace {

struct MapFilesCase {
  const char* name;
  std::size_t extraHeightBytes;              // bytes after the 64 x 64 samples of the heightmap
  std::optional<std::size_t> materialBytes;  // no material map file when absent
  int materialSide;                          // what opens
  std::size_t keptCells;  // the first cells, read from the file; the rest are new Dry Sand
  const char* told;       // in the one message shown; empty: none
  const char* logged;     // a log line; empty: none in particular
  bool askedAtSave;       // the file could not be read: the save asks before replacing it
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
  const std::span<const std::uint8_t> cells = scene->materialMap.Cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    ASSERT_EQ(cells[i], i < c.keptCells ? Material(i) : 10) << "cell " << i;
  }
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

  // A full save succeeds and writes exactly the maps' squares; over a file that could not be
  // read, only once the user agrees.
  ui.shown.clear();
  if (c.askedAtSave) ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveAll(false));
  if (c.askedAtSave) {
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_NE(ui.shown[0].text.find("Materialmap.raw\" could not be read"), std::string::npos)
        << ui.shown[0].text;
  } else {
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  }
  EXPECT_EQ(std::filesystem::file_size(heightmapFile), 2u * kSide * kSide);
  EXPECT_EQ(std::filesystem::file_size(materialFile),
            static_cast<std::uintmax_t>(c.materialSide) * c.materialSide);

  // And opens again as it was, with nothing to tell.
  ui.shown.clear();
  auto again = Open();
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  ASSERT_EQ(again->materialMap.Width(), c.materialSide);
  EXPECT_TRUE(std::equal(again->materialMap.Cells().begin(), again->materialMap.Cells().end(),
                         scene->materialMap.Cells().begin()));
  EXPECT_EQ(again->heightmap.Sample(5, 9), Height(5, 9));
  EXPECT_EQ(again->heightmap.Sample(63, 63), Height(63, 63));
}

constexpr std::size_t kCells = kSide * kSide;

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelMapFilesTest,
    testing::Values(MapFilesCase{"NoMaterialMap", 0, std::nullopt, kSide, 0,
                                 "Materialmap.raw\" does not exist.", "", false},
                    MapFilesCase{"Empty", 0, 0, kSide, 0, "holds 0 bytes, 4096 fewer than a map",
                                 "Material map short : ", false},
                    MapFilesCase{"HundredBytes", 0, 100, kSide, 100,
                                 "holds 100 bytes, 3996 fewer than a map of 64 x 64 cells",
                                 "Material map short : ", false},
                    MapFilesCase{"OneByteShort", 0, kCells - 1, kSide, kCells - 1,
                                 "4095 bytes, 1 fewer than a map of 64 x 64 cells.\n\nThe cells "
                                 "it holds are kept; the other 1 are Dry Sand",
                                 "Material map short : ", false},
                    MapFilesCase{"OneMillionAndOneBytes", 0, 1'000'001, kSide, 0, "1000 cells wide",
                                 "Material map not loaded : ", true},
                    MapFilesCase{"HeightmapAndTwoBytes", 2, kCells, kSide, kCells, "",
                                 "Bytes beyond the square map ignored : ", false},
                    MapFilesCase{"MaterialMapAndThreeBytes", 0, kCells + 3, kSide, kCells, "",
                                 "Materialmap.raw 3\n", false},
                    MapFilesCase{"MaterialMapOfTwiceTheSide", 0, 4 * kCells, 2 * kSide, 4 * kCells,
                                 "", "", false}),
    [](const testing::TestParamInfo<MapFilesCase>& info) { return std::string(info.param.name); });

// A material map that is there but cannot be read: the level opens with a blank one, and no
// save writes that over the file unless the user agrees. Opened as an ordinary user, so that a
// file without read permission cannot be read in a run as root either.
struct UnreadCase {
  const char* name;
  std::size_t bytes;
  unsigned mode;
};

class UnreadMaterialMapTest : public LevelTest, public testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadMaterialMapTest, IsReplacedOnlyWithTheUsersWord) {
  const UnreadCase& c = GetParam();
  folder.WriteCrLf("init.con", {"editor.path.level $editorPath/levels/"});
  folder.WriteCrLf("levels/Maps/init.con",
                   {"GeometryTemplate.create PatchTerrain terrainGeometry",
                    "GeometryTemplate.worldSize 256", "GeometryTemplate.yScale 0.6"});
  folder.Write("levels/Maps/Heightmap.raw", RawHeights(kSide, Height));
  std::string painted(c.bytes, '\0');
  for (std::size_t i = 0; i < painted.size(); ++i) painted[i] = static_cast<char>(Material(i));
  const auto materialFile = folder.Write("levels/Maps/Materialmap.raw", painted);
  ASSERT_EQ(::chmod(materialFile.c_str(), c.mode), 0);

  auto scene = NewScene();
  scene->levelName = "Maps";
  scene->isNewLevel = 0;
  {
    ScopedUnprivileged asUser;
    scene->InitLevel(false);
  }
  ASSERT_EQ(scene->isNewLevel, 0);
  ASSERT_EQ(scene->materialMap.Width(), kSide);
  EXPECT_EQ(scene->materialMap.Cell(3, 3), 10) << "a blank map takes its place";
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Warning");
  EXPECT_NE(ui.shown[0].text.find("Saving the level asks before it writes that map over the file"),
            std::string::npos)
      << ui.shown[0].text;
  scene->materialMap.PaintPoint(3, 3, 1);
  scene->dirty = 1;

  // No: every other part is saved, the file is kept and the save says so.
  ui.shown.clear();
  ui.Answer(MessageAnswer::No);
  EXPECT_FALSE(scene->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_NE(ui.shown[0].text.find(sys::Quoted(materialFile.string()) + " could not be read"),
            std::string::npos)
      << ui.shown[0].text;
  EXPECT_EQ(ui.shown[1].caption, "Error");
  EXPECT_NE(ui.shown[1].text.find("Materialmap.raw\" was kept as it is"), std::string::npos)
      << ui.shown[1].text;
  EXPECT_EQ(TempDir::Read(materialFile), painted);
  EXPECT_EQ(std::filesystem::status(materialFile).permissions() & std::filesystem::perms::all,
            static_cast<std::filesystem::perms>(c.mode));
  EXPECT_EQ(scene->dirty, 1);

  // Yes (here on the material part's own save): the map being edited replaces the file, and
  // the next save has nothing to ask.
  ui.shown.clear();
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveLevelPart(static_cast<int>(LevelPart::MaterialMap)));
  EXPECT_EQ(ui.shown.size(), 1u);
  const std::span<const std::uint8_t> cells = scene->materialMap.Cells();
  EXPECT_EQ(TempDir::Read(materialFile), std::string(cells.begin(), cells.end()));
  ui.shown.clear();
  EXPECT_TRUE(scene->SaveAll(false));
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
}

INSTANTIATE_TEST_SUITE_P(Levels, UnreadMaterialMapTest,
                         testing::Values(UnreadCase{"NoReadPermission", kCells, 0200},
                                         UnreadCase{"TooLongForItsHeightmap", 1'000'001, 0644}),
                         [](const testing::TestParamInfo<UnreadCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
