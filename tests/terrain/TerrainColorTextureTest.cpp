/*
 * Checks the terrain colour texture against real files in a temporary folder: loading DDS tiles,
 * creating empty ones, saving them and turning texel positions into tiles. The fixture owns the
 * device, the heightmap and the texture, and a test calls Prepare to join them before it loads or
 * creates anything. Results are then read back by slot, from the captured log or from the bytes on
 * disk. Slots form a fixed grid of 16 columns by 16 rows, numbered row * 16 + column, whatever
 * part of it a map uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TerrainTestSupport.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/system/Log.h"
#include "terrain/Heightmap.h"
#include "terrain/TerrainColorTexture.h"

namespace fs = std::filesystem;

namespace {

// On disk this folder holds "TEXTURES/Tx00x00.dds" and "TEXTURES/tx02x01.DDS". The odd case is
// part of the fixture: the loading and the saving test both depend on it.
const fs::path kIsland = fs::path(MORVANTA_FIXTURES) / "terrain" / "island";

class TerrainColorTextureTest : public testing::Test {
 protected:
  // A flat map of `side` cells and a colour texture on it, its folder the temporary one.
  void Prepare(int side, const std::string& levelFolder) {
    // The helper returns void because ASSERT leaves the function it stands in; a failure here ends
    // Prepare, not the test that called it.
    ASSERT_TRUE(heightmap.CreateFlat("Heightmap.raw", side).ok());
    texture.SetFolder(levelFolder);
    texture.SetHeightmap(&heightmap);
    ASSERT_TRUE(texture.InitScratch(device.get()).ok());
  }

  // Writes a DDS tile of `width` texels (and `height`, when not square) of one colour.
  void WriteTile(const std::string& name, int width, int height = 0,
                 std::uint32_t colour = 0xFF204080) {
    // A height of 0 stands for a square tile.
    image::Image pixels = image::MakeImage(image::Format::DXT1, width, height ? height : width, 0);
    image::Bitmap texels(width, height ? height : width);
    for (auto& t : texels.pixels) t = colour;
    // Level 0 has to be in place before the chain is built, since the smaller levels are computed
    // from it.
    pixels.levels[0] = image::EncodeDxt1(texels);
    image::BuildMipChain(pixels);
    const auto bytes = image::WriteDds(pixels);
    folder.Write("textures/" + name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

  // Returns the slots that hold a tile, so one comparison shows both missing tiles and unexpected
  // ones. Column 2 of row 1, for example, appears as 16 + 2 = 18.
  std::set<int> LoadedSlots() const {
    std::set<int> slots;
    for (int i = 0; i < 256; ++i)
      if (texture.Tile(i) != nullptr) slots.insert(i);
    return slots;
  }

  TempDir folder;
  // The texture is given plain pointers to the device and the heightmap. Being declared after them
  // it is destroyed before them, so those pointers outlive it; keep this order.
  std::unique_ptr<gfx::Device> device = MakeTestDevice();
  Heightmap heightmap;
  TerrainColorTexture texture;
};

// ---- Loading ----

TEST_F(TerrainColorTextureTest, IslandFixtureLoadsTwoTilesOfAThreeByTwoGrid) {
  Prepare(256, kIsland.string());
  // Capturing starts after Prepare, so the text compared below comes from loading alone.
  sys::LogCapture log;
  texture.LoadTiles();
  EXPECT_EQ(log.Text(), "texWidth=3 texHeight=2 \n");
  // The grid reaches to the furthest loaded tile: column 2 and row 1 give 3 by 2, although four of
  // those six slots are empty.
  EXPECT_EQ(texture.TilesX(), 3);
  EXPECT_EQ(texture.TilesY(), 2);
  EXPECT_EQ(texture.TileWidth(), 16);
  EXPECT_EQ(LoadedSlots(), (std::set<int>{0, 16 + 2}));
  // Found under "TEXTURES/tx02x01.DDS"; full chains, managed, red and blue.
  const gfx::Texture* red = texture.Tile(0, 0);
  const gfx::Texture* blue = texture.Tile(2, 1);
  ASSERT_NE(blue, nullptr);
  // 16, 8, 4, 2 and 1 texels make five levels, so levels[4] below is the single-texel one.
  EXPECT_EQ(red->LevelCount(), 5);
  EXPECT_EQ(red->Desc().pool, gfx::Pool::Managed);
  EXPECT_EQ(image::DecodeDxt1(red->Pixels().levels[0]).At(3, 9), 0xFFFF0000u);
  EXPECT_EQ(image::DecodeDxt1(blue->Pixels().levels[4]).At(0, 0), 0xFF0000FFu);
}

TEST_F(TerrainColorTextureTest, FolderWithoutTilesKeepsOneEmptySlotOf1024) {
  Prepare(512, folder.path().string());
  sys::LogCapture log;
  texture.LoadTiles();
  EXPECT_EQ(log.Text(), "texWidth=1 texHeight=1 \n");
  // A grid of 1 by 1 does not prove that a tile exists: the counts stay at 1 while the slot itself
  // is null.
  EXPECT_EQ(texture.TilesX(), 1);
  EXPECT_EQ(texture.TilesY(), 1);
  EXPECT_EQ(texture.TileWidth(), 1024);
  EXPECT_TRUE(LoadedSlots().empty());
}

// Which file a slot takes: its name spelled exactly, else the first spelling in another case in
// byte order; names that only look like a tile's are no slot's. Each file is its own colour.
TEST_F(TerrainColorTextureTest, ASlotTakesItsExactNameElseTheFirstOtherCaseInByteOrder) {
  struct Case {
    std::vector<std::string> names;
    // An index into names, and so into the colours written below: the colour found in the slot
    // tells which file was read.
    int chosen;  // the name slot (1, 2) loads, -1 when no slot loads anything
  };
  // In the third case no name is exact, and "TX01x02.dds" wins because 'X' sorts before 'x' in the
  // second byte. In the fourth the exact name wins although that same spelling sorts ahead of it.
  // The last case holds near misses: one or three digits, a wrong extension or separator, a letter
  // for a digit, and column or row 16 where 15 is the highest.
  const Case cases[] = {
      {{"Tx01x02.dds", "TX01X02.DDS"}, 0},
      {{"tx01x02.dds", "TX01X02.DDS"}, 1},  // 'T' sorts before 't'
      {{"tx01x02.dds", "Tx01X02.Dds", "TX01x02.dds"}, 2},
      {{"tx01x02.dds", "Tx01x02.dds", "TX01x02.dds"}, 1},
      {{"Tx1x02.dds", "Tx001x02.dds", "Tx01x02.ddss", "Tx01x02_dds", "Txa1x02.dds", "Tx01y02.dds",
        "Tx16x02.dds", "Tx01x16.dds", "Tx01x02.dds.bak"},
       -1},
  };
  // Channels of 0 or 255 fit DXT1's 5:6:5 end points without rounding, so the decoded texel can be
  // compared exactly.
  const std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    // The cases share one temporary folder; files left by the previous case would compete for the
    // same slot.
    fs::remove_all(folder.path() / "textures");
    // The remainder keeps the nine names of the last case within the three colours; no colour is
    // looked at there.
    for (std::size_t i = 0; i < c.names.size(); ++i) WriteTile(c.names[i], 8, 8, colours[i % 3]);
    Prepare(256, folder.path().string());
    sys::LogCapture log;
    texture.LoadTiles();
    if (c.chosen < 0) {
      EXPECT_TRUE(LoadedSlots().empty());
      EXPECT_EQ(log.Text(), "texWidth=1 texHeight=1 \n");
      continue;
    }
    EXPECT_EQ(LoadedSlots(), (std::set<int>{2 * 16 + 1}));
    ASSERT_NE(texture.Tile(1, 2), nullptr);
    EXPECT_EQ(image::DecodeDxt1(texture.Tile(1, 2)->Pixels().levels[0]).At(0, 0),
              colours[c.chosen]);
  }
}

TEST_F(TerrainColorTextureTest, MissingPartsOfAChainAreBuilt) {
  Prepare(128, folder.path().string());
  // The file carries one level only. Loading has to add 16, 8, 4, 2 and 1 to the stored 32, which
  // makes six.
  image::Image single = image::MakeImage(image::Format::DXT1, 32, 32, 1);
  const auto bytes = image::WriteDds(single);
  folder.Write("textures/Tx01x01.dds", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  texture.LoadTiles();
  ASSERT_NE(texture.Tile(1, 1), nullptr);
  EXPECT_EQ(texture.Tile(1, 1)->LevelCount(), 6);
}

struct RefusalCase {
  const char* name;
  int mapSide;
  // A negative width asks for a tile half as high as it is wide: -16 writes 16 by 8.
  std::vector<std::pair<std::string, int>> tiles;  // file, width (0: not a DDS file)
  std::set<int> loaded;
  int tilesX, tilesY;
  int refusals;  // log lines besides the grid line
};

class TileRefusalTest : public TerrainColorTextureTest,
                        public testing::WithParamInterface<RefusalCase> {};

TEST_P(TileRefusalTest, RefusesWithALogLine) {
  const RefusalCase& c = GetParam();
  Prepare(c.mapSide, folder.path().string());
  for (const auto& [file, width] : c.tiles) {
    if (width == 0) {
      // The magic is right but the file ends inside the header, so the name and the first four
      // bytes alone cannot get it accepted.
      folder.Write("textures/" + file, {'D', 'D', 'S', ' ', 1, 2, 3});
    } else if (width < 0) {
      WriteTile(file, -width, -width / 2);
    } else {
      WriteTile(file, width);
    }
  }
  sys::LogCapture log;
  texture.LoadTiles();
  EXPECT_EQ(LoadedSlots(), c.loaded);
  EXPECT_EQ(texture.TilesX(), c.tilesX);
  EXPECT_EQ(texture.TilesY(), c.tilesY);
  const std::string& text = log.Text();
  // One line is expected for each refused tile, plus the grid line that is logged even when
  // nothing loads.
  EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), c.refusals + 1) << text;
  EXPECT_NE(text.find("texWidth="), std::string::npos);
}

// The first tile accepted sets the width, so 32 after 16 is refused. A side of 128 is two blocks
// of 64 cells, which puts column 2 outside. A width of 6 is not a multiple of DXT1's 4-texel
// block. The expected grids count accepted tiles only: with slot 0 refused and slot 1 loaded it is
// 2 by 1, with slot 16 alone 1 by 2.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileRefusalTest,
    testing::Values(
        RefusalCase{
            "DifferentWidths", 256, {{"Tx00x00.dds", 16}, {"Tx01x00.dds", 32}}, {0}, 1, 1, 1},
        RefusalCase{"OutsideTheMap", 128, {{"Tx00x00.dds", 8}, {"Tx02x00.dds", 8}}, {0}, 1, 1, 1},
        RefusalCase{"NotSquare", 256, {{"Tx00x00.dds", -16}, {"Tx01x00.dds", 8}}, {1}, 2, 1, 1},
        RefusalCase{"NotWholeBlocks", 256, {{"Tx00x01.dds", 6}}, {}, 1, 1, 1},
        RefusalCase{"Truncated", 256, {{"Tx00x00.dds", 0}, {"Tx00x01.dds", 8}}, {16}, 1, 2, 1}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The tiles are read on several threads; what is loaded, refused and logged is the same as one
// after another. The first slot in order is refused, so the tile width comes from a later one.
TEST_F(TerrainColorTextureTest, AnyThreadCountLoadsAndLogsTheSameTiles) {
  Prepare(512, folder.path().string());
  // 512 cells are 8 blocks; an offset of 1 leaves columns 0 to 6, so the tile written for column 7
  // further down is off the map.
  texture.SetTileOffsets(1, 0);
  WriteTile("Tx00x00.dds", 16, 8);  // not square
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 7; ++c) {
      if ((c + r) % 5 == 2) continue;  // holes
      // Column goes into red and row into green, 40 apart, so a tile that ended up in another slot
      // would change the compared bytes.
      const auto colour = static_cast<std::uint32_t>(0xFF000000u | (c * 40) << 16 | (r * 40) << 8);
      if (c == 0 && r == 0) continue;
      // A sum of 3 or 10 gives width 32: four tiles on the first diagonal and two on the second,
      // the six refusals counted below. Slot 1 has width 16 and is the first one accepted, which
      // settles the tile width.
      WriteTile(TerrainColorTexture::TileFileName(c, r), (c + r) % 7 == 3 ? 32 : 16, 0, colour);
    }
  }
  // Partial chains (built on the threads), no DDS, a truncated one, a folder, one off the map.
  image::Image single = image::MakeImage(image::Format::DXT1, 16, 16, 2);
  const auto partial = image::WriteDds(single);
  folder.Write("textures/Tx03x03.dds", std::vector<std::uint8_t>(partial.begin(), partial.end()));
  // Nine bytes are more than one 8-byte block, so the second level that the header announces is
  // incomplete.
  folder.Write("textures/Tx02x05.dds",
               std::vector<std::uint8_t>(partial.begin(), partial.end() - 9));
  folder.Write("textures/Tx04x04.dds", {'D', 'D', 'S', ' ', 1, 2, 3});
  // Column 5 plus row 2 is 7, one of the holes left above, so no file of that name is in the way
  // of the folder.
  fs::create_directories(folder.path() / "textures" / "Tx05x02.dds");
  WriteTile("Tx07x01.dds", 16);

  std::string firstLog;
  std::vector<std::pair<int, std::vector<sys::BulkBytes>>> firstTiles;
  // One thread must come first: its log and tiles are the reference for the other runs, which
  // reload the same texture object.
  for (int threads : {1, 2, 5, 16}) {
    SCOPED_TRACE(threads);
    texture.SetThreads(threads);
    sys::LogCapture log;
    texture.LoadTiles();
    std::vector<std::pair<int, std::vector<sys::BulkBytes>>> tiles;
    for (int slot = 0; slot < 256; ++slot) {
      if (const gfx::Texture* tile = texture.Tile(slot)) {
        std::vector<sys::BulkBytes> levels;
        // All levels are compared, including those built while loading, so a chain finished on
        // another thread must match byte for byte.
        for (const image::Level& level : tile->Pixels().levels) levels.push_back(level.bytes);
        tiles.emplace_back(slot, std::move(levels));
      }
    }
    if (threads == 1) {
      firstLog = log.Text();
      firstTiles = tiles;
      EXPECT_EQ(texture.TileWidth(), 16);
      EXPECT_EQ(texture.TilesX(), 7);
      EXPECT_EQ(texture.TilesY(), 6);
      // Not square, six of width 32, no DDS, truncated, a folder, off the map, the grid line.
      EXPECT_EQ(std::count(firstLog.begin(), firstLog.end(), '\n'), 12) << firstLog;
      // As one after another: the tiles' lines in the order of their slots, row by row, those
      // that did not read among those refused after reading.
      std::vector<std::pair<int, int>> named;
      // In "Tile Tx05x02.dds" the column digits start at offset 7 and the row digits at 10, and
      // atoi stops at the 'x' or the '.'. Storing the row first makes the pair order the same as
      // slot order. The grid line has no such text, hence 11 names from 12 lines.
      for (std::size_t at = firstLog.find("Tile Tx"); at != std::string::npos;
           at = firstLog.find("Tile Tx", at + 1)) {
        named.emplace_back(std::atoi(firstLog.c_str() + at + 10),
                           std::atoi(firstLog.c_str() + at + 7));
      }
      EXPECT_EQ(named.size(), 11u) << firstLog;
      EXPECT_TRUE(std::is_sorted(named.begin(), named.end())) << firstLog;
      continue;
    }
    EXPECT_EQ(log.Text(), firstLog);
    EXPECT_EQ(texture.TileWidth(), 16);
    EXPECT_EQ(texture.TilesX(), 7);
    EXPECT_EQ(texture.TilesY(), 6);
    EXPECT_TRUE(tiles == firstTiles);
  }
}

TEST_F(TerrainColorTextureTest, TileOffsetsPlaceTheGridOnTheMap) {
  // Offsets 3 on a map of 8 blocks leave room for 5 columns and rows.
  Prepare(512, folder.path().string());
  texture.SetTileOffsets(3, 3);
  WriteTile("Tx04x04.dds", 8);
  WriteTile("Tx05x00.dds", 8);
  texture.LoadTiles();
  // Columns and rows 0 to 4 fit, so (4, 4) is the last slot with room and column 5 is refused.
  EXPECT_EQ(LoadedSlots(), (std::set<int>{4 * 16 + 4}));
}

TEST_F(TerrainColorTextureTest, OffsetsFarOffTheMapLoadNoTileAndKeepTexelPositionsInRange) {
  // A level configuration may hold any int; painting multiplies the offsets by the tile width.
  Prepare(512, folder.path().string());
  WriteTile("Tx00x00.dds", 8);
  for (const auto& [x, y] :
       {std::pair{INT_MAX, INT_MIN}, std::pair{INT_MIN, 0}, std::pair{70000, -70000}}) {
    texture.SetTileOffsets(x, y);
    texture.LoadTiles();
    EXPECT_TRUE(LoadedSlots().empty()) << x << "," << y;
    for (const int offset : {texture.TileOffsetX(), texture.TileOffsetY()}) {
      // The sum is done in 64 bits so that the check itself cannot overflow. Adding 16 covers the
      // far edge of the slot grid. An unlimited INT_MAX times 1024 would be about 2.2e12, so the
      // offsets read back must have been limited; staying under half the int range leaves room to
      // add another position of that size.
      const std::int64_t texels = (std::int64_t{offset} + 16) * texture.TileWidth();
      EXPECT_LE(std::abs(texels), std::int64_t{INT_MAX} / 2) << x << "," << y;
    }
  }
}

// ---- Creating ----

struct CreateCase {
  int side;
  int mode;  // 0 Full, 1 Large island, 2 Small island
  // Expected results in tiles, the same for both axes.
  int offset, count;
};

class CreateTilesTest : public TerrainColorTextureTest,
                        public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateTilesTest, MakesEmptyDxt1TilesOfTheMode) {
  const CreateCase& c = GetParam();
  Prepare(c.side, folder.path().string());
  // The arguments level initialisation derives from the side and the texture mode.
  const int blocks = c.side / 64;
  // With 8 blocks, a large island starts at 2 and spans 4, a small one starts at 3 and spans 2.
  // Multiplying before dividing matters on small maps: 3 * 4 / 8 is 1, whereas 4 / 8 taken first
  // would give 0.
  const int offset = c.mode == 0 ? 0 : c.mode == 1 ? blocks / 4 : 3 * blocks / 8;
  const int count = c.mode == 0 ? blocks : c.mode == 1 ? blocks / 2 : blocks / 4;
  // Checks the table against the formula first, so a mistyped case is not taken for a failure of
  // CreateTiles.
  ASSERT_EQ(offset, c.offset);
  ASSERT_EQ(count, c.count);
  ASSERT_TRUE(texture.CreateTiles(offset, count).ok());
  EXPECT_EQ(texture.TileOffsetX(), c.offset);
  EXPECT_EQ(texture.TileOffsetY(), c.offset);
  EXPECT_EQ(texture.TilesX(), c.count);
  EXPECT_EQ(texture.TilesY(), c.count);
  EXPECT_EQ(texture.TileWidth(), 1024);
  for (int r = 0; r < 16; ++r) {
    for (int col = 0; col < 16; ++col) {
      const gfx::Texture* tile = texture.Tile(col, r);
      // Goes over all 256 slots, since those outside the new grid must be null as well.
      ASSERT_EQ(tile != nullptr, col < c.count && r < c.count) << col << "," << r;
      if (tile == nullptr) continue;
      EXPECT_EQ(tile->Format(), image::Format::DXT1);
      EXPECT_EQ(tile->Width(), 1024);
      // From 1024 down to 1 texel by halving takes 11 levels.
      EXPECT_EQ(tile->LevelCount(), 11);
      EXPECT_EQ(tile->Desc().pool, gfx::Pool::Managed);
    }
  }
}

// The side of 1024 in full mode gives 16 by 16 tiles, which fills the slot grid completely.
INSTANTIATE_TEST_SUITE_P(Modes, CreateTilesTest,
                         testing::Values(CreateCase{256, 0, 0, 4}, CreateCase{256, 1, 1, 2},
                                         CreateCase{256, 2, 1, 1}, CreateCase{512, 0, 0, 8},
                                         CreateCase{512, 1, 2, 4}, CreateCase{512, 2, 3, 2},
                                         CreateCase{1024, 0, 0, 16}, CreateCase{1024, 1, 4, 8},
                                         CreateCase{1024, 2, 6, 4}));

TEST_F(TerrainColorTextureTest, CreateTilesRefusesGridsThatDoNotFit) {
  Prepare(512, folder.path().string());
  // On 8 blocks these are an empty grid, one block too many, a grid ending at 5 + 4 = 9, one
  // starting before the map, and one wider than the 16 slot columns.
  for (auto [offset, count] :
       {std::pair{0, 0}, std::pair{0, 9}, std::pair{5, 4}, std::pair{-1, 2}, std::pair{0, 17}}) {
    sys::LogCapture log;
    EXPECT_FALSE(texture.CreateTiles(offset, count).ok()) << offset << " " << count;
    EXPECT_TRUE(LoadedSlots().empty());
    EXPECT_NE(log.Text().find("Tiles not created"), std::string::npos);
  }
}

// ---- Saving ----

// Random DXT1 blocks in level 0 of every tile.
void Scribble(TerrainColorTexture& texture, unsigned seed) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  for (int i = 0; i < 256; ++i) {
    gfx::Texture* tile = texture.Tile(i);
    if (tile == nullptr) continue;
    auto locked = tile->LockRect(0);
    ASSERT_TRUE(locked.ok());
    // Tiles are square, so the width serves as height too: 1024 by 1024 texels take 524288 bytes.
    const std::size_t bytes = image::LevelSize(image::Format::DXT1, tile->Width(), tile->Width());
    // Any 8 bytes form a decodable DXT1 block, so raw random bytes are valid content. The smaller
    // levels are left alone and no longer match level 0 afterwards.
    for (std::size_t b = 0; b < bytes; ++b) locked->bits[b] = static_cast<std::uint8_t>(random());
    ASSERT_TRUE(tile->UnlockRect(0).ok());
  }
}

TEST_F(TerrainColorTextureTest, SavedHeaderIsTheDdsHeaderWithTheLinearSizePatched) {
  Prepare(64, folder.path().string());
  ASSERT_TRUE(texture.CreateTiles(0, 1).ok());
  ASSERT_TRUE(texture.SaveTiles().ok());
  const auto file = TempDir::ReadBytes(folder.path() / "textures" / "Tx00x00.dds");
  // 524288 + 131072 + 32768 and so on down to 32 for 8 texels, then 8 each for 4, 2 and 1, because
  // a level smaller than a block still takes a whole one.
  ASSERT_EQ(file.size(), 128u + 699064u);  // header, then 1024 .. 1 texels of DXT1
  std::vector<std::uint8_t> expected(128, 0);
  // Writes the value low byte first, as DDS stores its numbers, independently of the machine's own
  // byte order.
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  std::memcpy(expected.data(), "DDS ", 4);
  // The header size leaves out the 4 bytes of magic: 4 + 124 gives the 128 compared here.
  put(4, 124);
  put(8, 0x000A1007);  // caps, height, width, pixel format, mip count, linear size
  put(12, 1024);
  put(16, 1024);
  // Bytes of level 0: 256 by 256 blocks of 8.
  put(20, 524288);
  put(28, 11);
  put(76, 32);
  put(80, 0x4);  // four-character code
  std::memcpy(expected.data() + 84, "DXT1", 4);
  put(108, 0x401008);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 128), expected);
  // The linear size once more as plain bytes: 524288 is 0x00080000, so only the third byte is set.
  EXPECT_EQ(file[20], 0x00);
  EXPECT_EQ(file[21], 0x00);
  EXPECT_EQ(file[22], 0x08);
  EXPECT_EQ(file[23], 0x00);
}

TEST_F(TerrainColorTextureTest, LevelZeroSurvivesSaveAndLoadAndTheMipsAreRebuilt) {
  Prepare(256, folder.path().string());
  ASSERT_TRUE(texture.CreateTiles(1, 2).ok());
  Scribble(texture, 5);
  ASSERT_TRUE(texture.SaveTiles(3).ok());

  // A second object starts without tiles, so what it holds can only have come from the files.
  TerrainColorTexture loaded;
  loaded.SetFolder(folder.path().string());
  loaded.SetHeightmap(&heightmap);
  // File names count from the grid's own first column, not from the map's, so the loader has to be
  // told the offset the tiles were created with.
  loaded.SetTileOffsets(1, 1);
  ASSERT_TRUE(loaded.InitScratch(device.get()).ok());
  loaded.LoadTiles();
  EXPECT_EQ(loaded.TilesX(), 2);
  EXPECT_EQ(loaded.TilesY(), 2);
  for (int slot : {0, 1, 16, 17}) {
    const image::Image& saved = loaded.Tile(slot)->Pixels();
    EXPECT_EQ(saved.levels[0].bytes, texture.Tile(slot)->Pixels().levels[0].bytes) << slot;
    // A copy, rebuilt from level 0, because the random bytes went into level 0 only and the
    // expected smaller levels must be derived from them.
    image::Image rebuilt = texture.Tile(slot)->Pixels();
    image::BuildMipChain(rebuilt);
    ASSERT_EQ(saved.levels.size(), rebuilt.levels.size());
    for (std::size_t l = 1; l < saved.levels.size(); ++l) {
      EXPECT_EQ(saved.levels[l].bytes, rebuilt.levels[l].bytes) << slot << " level " << l;
    }
  }
}

TEST_F(TerrainColorTextureTest, OneThreadAndManySaveTheSameFiles) {
  Prepare(256, folder.path().string());
  ASSERT_TRUE(texture.CreateTiles(0, 3).ok());
  Scribble(texture, 9);
  ASSERT_TRUE(texture.SaveTiles(1).ok());
  // The files are read into memory now, since the second save overwrites them under the same
  // names.
  std::vector<std::vector<std::uint8_t>> single;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      single.push_back(
          TempDir::ReadBytes(folder.path() / "textures" / TerrainColorTexture::TileFileName(c, r)));
  ASSERT_TRUE(texture.SaveTiles(8).ok());
  std::size_t i = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(
          TempDir::ReadBytes(folder.path() / "textures" / TerrainColorTexture::TileFileName(c, r)),
          single[i++]);
}

TEST_F(TerrainColorTextureTest, SavingKeepsTheSpellingOnDisk) {
  // Works on a copy, as saving writes into the level folder and would otherwise change the shared
  // fixture.
  fs::copy(kIsland, folder.path(), fs::copy_options::recursive);
  Prepare(256, folder.path().string());
  texture.LoadTiles();
  Scribble(texture, 1);
  ASSERT_TRUE(texture.SaveTiles().ok());
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    names.insert(fs::relative(entry.path(), folder.path()).string());
  // Comparing the whole listing also shows that no second "textures" folder or "Tx02x01.dds"
  // appeared beside the existing spellings.
  EXPECT_EQ(names,
            (std::set<std::string>{"TEXTURES", "TEXTURES/Tx00x00.dds", "TEXTURES/tx02x01.DDS"}));
  const auto saved = TempDir::ReadBytes(folder.path() / "TEXTURES" / "tx02x01.DDS");
  // Bytes 20 to 22 put together low byte first: 16 by 16 texels at half a byte each are 128.
  EXPECT_EQ(saved[22] * 65536 + saved[21] * 256 + saved[20], 16 * 16 / 2);
  EXPECT_EQ(saved[10], 0x0A);
}

TEST_F(TerrainColorTextureTest, SaveFailuresAreReported) {
  Prepare(128, folder.path().string());
  ASSERT_TRUE(texture.CreateTiles(0, 2).ok());
  // A folder where one tile's file should be: that tile fails, the others are written.
  fs::create_directories(folder.path() / "textures" / "Tx01x00.dds");
  const sys::Status saved = texture.SaveTiles();
  ASSERT_FALSE(saved.ok());
  // The reason names the tile that failed and leaves out one that was written, so it can be used
  // to tell them apart.
  EXPECT_NE(saved.reason().find("Tx01x00.dds"), std::string::npos) << saved.reason();
  EXPECT_EQ(saved.reason().find("Tx00x00.dds"), std::string::npos) << saved.reason();
  // Slot 17 comes after the failing slot 1, so its file shows that saving did not stop at the
  // failure.
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "textures" / "Tx01x01.dds"));

  // A file where the textures folder should be: nothing can be written.
  TempDir other;
  other.Write("textures", {1});
  texture.SetFolder(other.path().string());
  EXPECT_FALSE(texture.SaveTiles().ok());
}

// Reads the file with an independent decoder, which would reveal an error that the project's own
// reader and writer share. The convert command has to be installed for this test to pass.
TEST_F(TerrainColorTextureTest, ImageMagickDecodesASavedTile) {
  Prepare(64, folder.path().string());
  ASSERT_TRUE(texture.CreateTiles(0, 1).ok());
  {
    gfx::Texture& tile = *texture.Tile(0);
    auto locked = tile.LockRect(0);
    ASSERT_TRUE(locked.ok());
    image::Bitmap green(4, 4);
    for (auto& t : green.pixels) t = 0xFF00FF00;
    std::uint8_t block[8];
    image::EncodeDxt1Block(green.pixels.data(), block);
    // One encoded 4 by 4 block is repeated over the 256 by 256 blocks of level 0, which makes the
    // whole tile green.
    for (std::size_t b = 0; b < 256 * 256; ++b) std::memcpy(locked->bits + 8 * b, block, 8);
    ASSERT_TRUE(tile.UnlockRect(0).ok());
  }
  ASSERT_TRUE(texture.SaveTiles().ok());
  const std::string tile = (folder.path() / "textures" / "Tx00x00.dds").string();
  // "[0]" selects the largest level of the chain; without it the output would describe the smaller
  // ones too.
  const std::string command = "convert '" + tile + "[0]' -format '%w %h %[pixel:p{500,700}]' info:";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char output[256] = {};
  const std::size_t read = std::fread(output, 1, sizeof output - 1, pipe);
  // pclose gives the command's exit status, so a missing or failing convert stops the test before
  // its output is examined.
  ASSERT_EQ(pclose(pipe), 0) << "ImageMagick's convert failed on " << tile;
  const std::string text(output, read);
  EXPECT_EQ(text.rfind("1024 1024 ", 0), 0u) << text;
  // ImageMagick may print the colour by name or by its channels; both forms are accepted.
  EXPECT_TRUE(text.find("lime") != std::string::npos || text.find("(0,255,0)") != std::string::npos)
      << text;
}

// ---- Texel arithmetic ----

TEST_F(TerrainColorTextureTest, PixelToTileWrapsOnceAndSubtractsTheOffsets) {
  Prepare(512, folder.path().string());
  ASSERT_TRUE(texture.CreateTiles(0, 8).ok());
  // The map is 8 * 1024 = 8192 texels wide. 8200 wraps to 8 in column 0; -5 wraps to 8187, which
  // is row 7 with 8187 - 7168 = 1019 left over. The position is passed in and replaced by the one
  // inside the tile.
  int index = 0, x = 8200, y = -5;
  texture.PixelToTile(index, x, y);
  EXPECT_EQ(index, 7 * 16 + 0);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 1019);

  ASSERT_TRUE(texture.CreateTiles(3, 2).ok());  // a small island: blocks 3 .. 4
  // Blocks 3 and 4 less the offset of 3 are column 0 and row 1, so the index is 16 and the
  // remainders 10 and 1023 stay.
  x = 3 * 1024 + 10, y = 4 * 1024 + 1023;
  texture.PixelToTile(index, x, y);
  EXPECT_EQ(index, 16 + 0);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 1023);
  x = 100, y = 5000;  // before the grid's first column
  texture.PixelToTile(index, x, y);
  // Only the sign is checked: a negative x marks a position left of the grid, while 5000 lies in
  // block 4 and is inside it vertically.
  EXPECT_LT(x, 0);

  // Without a heightmap there is no map size to wrap by, and all three values come back as -1.
  texture.SetHeightmap(nullptr);
  x = 5, y = 5;
  texture.PixelToTile(index, x, y);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
}

// The name is built by a static function, so no fixture or device is needed. Both numbers are
// padded to two digits, column first.
TEST(TerrainColorTextureNames, TileFileNames) {
  EXPECT_EQ(TerrainColorTexture::TileFileName(0, 3), "Tx00x03.dds");
  EXPECT_EQ(TerrainColorTexture::TileFileName(15, 12), "Tx15x12.dds");
}

}  // namespace
