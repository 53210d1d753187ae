/*
 * Checks the material map from loading to saving, with painting and undo in between. The map is
 * loaded from a raw file or created flat, and the tests that paint create its resources first,
 * with a test device or with none. Painting is judged by copying the cells beforehand and
 * collecting the coordinates that differ afterwards, so stray cells are noticed as well as missing
 * ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "TerrainTestSupport.h"
#include "terrain/MaterialMap.h"

namespace {

using Cells = std::set<std::pair<int, int>>;

class MaterialMapTest : public testing::Test {
 protected:
  // The cells that differ from `before`.
  Cells Changed(const std::vector<std::uint8_t>& before) const {
    // The copy is indexed row by row with the current width, so the map must keep its size between
    // CellsNow and this call.
    Cells changed;
    for (int z = 0; z < map.Height(); ++z) {
      for (int x = 0; x < map.Width(); ++x) {
        if (map.Cell(x, z) != before[static_cast<std::size_t>(z * map.Width() + x)]) {
          changed.insert({x, z});
        }
      }
    }
    return changed;
  }
  std::vector<std::uint8_t> CellsNow() const { return {map.Cells().begin(), map.Cells().end()}; }

  TempDir folder;
  // Declared before map and therefore destroyed after it, so textures the map made with the device
  // go first.
  std::unique_ptr<gfx::Device> device = MakeTestDevice();
  MaterialMap map;
};

struct LoadCase {
  const char* what;
  std::size_t bytes;  // SIZE_MAX: no file
  int heightmapSide;
  int side;             // 0: refused
  std::size_t missing;  // cells the file is short of, Dry Sand
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class MaterialMapLoadTest : public MaterialMapTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(MaterialMapLoadTest, TakesTheSideFromTheFileSize) {
  const LoadCase& c = GetParam();
  std::string path = folder.File("Materialmap.raw");
  if (c.bytes != SIZE_MAX)
    path = folder.Write("Materialmap.raw", std::vector<std::uint8_t>(c.bytes, 3));
  const sys::Status loaded = map.LoadRaw(path, c.heightmapSide);
  // Not an ASSERT, because the checks below hold for a refusal too: width 0, no cells, and the
  // path still remembered.
  EXPECT_EQ(loaded.ok(), c.side != 0) << (loaded.ok() ? "" : loaded.reason());
  EXPECT_EQ(map.Width(), c.side);
  const std::size_t cells = static_cast<std::size_t>(c.side) * c.side;
  // Must stop the test on a mismatch: std::equal below takes its length from the map and would run
  // past the end of expected.
  ASSERT_EQ(map.Cells().size(), cells);
  EXPECT_EQ(map.MissingCells(), c.missing);
  // The file's bytes first, then Dry Sand for the cells it is short of.
  std::vector<std::uint8_t> expected(cells - c.missing, 3);
  expected.resize(cells, 10);
  EXPECT_TRUE(std::equal(map.Cells().begin(), map.Cells().end(), expected.begin()));
  EXPECT_EQ(map.Path(), path);
}

// A file whose own side equals, halves or doubles the heightmap's keeps that side. Otherwise a
// file too short for the heightmap's side is filled up to it: 64 * 64 bytes against 192 leave
// 36864 - 4096 = 32768 cells missing. A longer one is refused, as 192 against 64 is. The
// heightmap's side must itself be usable, so 0, 1 and 1000 are refused.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MaterialMapLoadTest,
    testing::Values(LoadCase{"Missing", SIZE_MAX, 512, 0, 0},
                    LoadCase{"Empty", 0, 512, 512, 512 * 512}, LoadCase{"OneByte", 1, 1, 0, 0},
                    LoadCase{"OneByteShort", 512 * 512 - 1, 512, 512, 1},
                    LoadCase{"HundredBytes", 100, 64, 64, 64 * 64 - 100},
                    LoadCase{"ShortOfAMapTooSmallToFit", 64 * 64, 192, 192, 192 * 192 - 64 * 64},
                    LoadCase{"OneMillionAndOneBytes", 1'000'001, 1000, 0, 0},
                    LoadCase{"LongerThanTheHeightmapsMap", 1'000'001, 64, 0, 0},
                    LoadCase{"BytesBeyondTheSquare", 64 * 64 + 3, 64, 64, 0},
                    LoadCase{"SideNotAMultipleOf64", 1000 * 1000, 1000, 0, 0},
                    LoadCase{"SameSide", 512 * 512, 512, 512, 0},
                    LoadCase{"HalfTheHeightmap", 256 * 256, 512, 256, 0},
                    LoadCase{"TwiceTheHeightmap", 128 * 128, 64, 128, 0},
                    LoadCase{"ThreeTimesTheHeightmap", 192 * 192, 64, 0, 0},
                    LoadCase{"NoHeightmap", 64 * 64, 0, 0, 0}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.what); });

TEST_F(MaterialMapTest, NewLevelSavesDrySandEverywhere) {
  ASSERT_TRUE(map.CreateFlat(folder.File("Materialmap.raw"), 512).ok());
  ASSERT_TRUE(map.SaveRaw().ok());
  EXPECT_EQ(TempDir::ReadBytes(folder.File("Materialmap.raw")),
            std::vector<std::uint8_t>(262144, 10));
  // 100 is no multiple of 64. The refusal also drops the 512 map made above, which leaves nothing
  // to save.
  EXPECT_FALSE(map.CreateFlat("Materialmap.raw", 100).ok());
  EXPECT_EQ(map.Width(), 0);
  EXPECT_FALSE(map.SaveRaw().ok());
}

TEST_F(MaterialMapTest, UnknownValuesShowBlackAndAreWrittenBackUnchanged) {
  std::vector<std::uint8_t> bytes(64 * 64);
  // The remainders run from 0 to 16, one past the last named material.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 17);
  bytes[5] = 200;
  folder.Write("MATERIALMAP.raw", bytes);
  ASSERT_TRUE(map.LoadRaw(folder.File("Materialmap.raw"), 64).ok());
  ASSERT_TRUE(map.CreateResources(device.get()).ok());
  map.UpdateTexture();
  const gfx::Texture& shown = *map.DisplayTexture();
  EXPECT_EQ(TexelAt(shown, 5, 0), 0xFF000000u);
  EXPECT_EQ(TexelAt(shown, 1, 0), 0xFF00CCFFu);   // Water
  EXPECT_EQ(TexelAt(shown, 7, 0), 0xFFFF0000u);   // Out Of Bound
  EXPECT_EQ(TexelAt(shown, 15, 0), 0xFF999999u);  // Paved Road
  EXPECT_EQ(TexelAt(shown, 16, 0), 0xFF000000u);  // 16
  // 3 * 64 + 10 is 202, and 202 % 17 is 15, Paved Road again but in a later row.
  EXPECT_EQ(TexelAt(shown, 10, 3), MaterialMap::PaletteColor((3 * 64 + 10) % 17));
  ASSERT_TRUE(map.SaveRaw().ok());
  EXPECT_EQ(TempDir::ReadBytes(folder.File("MATERIALMAP.raw")), bytes);
  // Saving must reuse the file that was found, not add one under the requested spelling. Where the
  // file system ignores case both names exist but are the same file, hence the second condition.
  EXPECT_FALSE(
      std::filesystem::exists(folder.File("Materialmap.raw")) &&
      !std::filesystem::equivalent(folder.File("Materialmap.raw"), folder.File("MATERIALMAP.raw")));
}

TEST_F(MaterialMapTest, PaintShapes) {
  ASSERT_TRUE(map.CreateFlat("Materialmap.raw", 64).ok());
  ASSERT_TRUE(map.CreateResources(device.get()).ok());
  auto before = CellsNow();
  // A square covers centre - size up to but not including centre + size: 9 and 10 across, 19 and
  // 20 down.
  map.PaintSquare(10, 20, 1, 7);
  EXPECT_EQ(Changed(before), (Cells{{9, 19}, {10, 19}, {9, 20}, {10, 20}}));
  EXPECT_EQ(map.Cell(9, 19), 7);

  before = CellsNow();
  // Cells strictly nearer than the radius are painted, so radius 1 leaves the centre alone. Radius
  // 2 takes the diagonal neighbours (1 + 1 < 4) but not those two cells away (4 < 4 fails), a 3 x
  // 3 block. Radius 4 takes 45 cells, the 49 within distance 4 less the four exactly on it.
  map.PaintCircle(30, 30, 1, 2);
  EXPECT_EQ(Changed(before), (Cells{{30, 30}}));

  before = CellsNow();
  map.PaintCircle(40, 40, 2, 3);
  Cells block;
  for (int z = 39; z <= 41; ++z)
    for (int x = 39; x <= 41; ++x) block.insert({x, z});
  EXPECT_EQ(Changed(before), block);

  before = CellsNow();
  map.PaintCircle(40, 10, 4, 4);
  EXPECT_EQ(Changed(before).size(), 45u);

  before = CellsNow();
  // Column 64 wraps to 0. The texture shows the paint without a call to UpdateTexture here.
  map.PaintPoint(64, 0, 1);
  EXPECT_EQ(Changed(before), (Cells{{0, 0}}));
  EXPECT_EQ(TexelAt(*map.DisplayTexture(), 0, 0), 0xFF00CCFFu);
}

TEST_F(MaterialMapTest, PaintingAtTheEdgeContinuesOnTheOppositeEdge) {
  ASSERT_TRUE(map.CreateFlat("Materialmap.raw", 64).ok());
  ASSERT_TRUE(map.CreateResources(nullptr).ok());
  const auto before = CellsNow();
  map.PaintSquare(0, 64, 2, 12);
  Cells expected;
  for (int z : {62, 63, 0, 1})
    for (int x : {62, 63, 0, 1}) expected.insert({x, z});
  EXPECT_EQ(Changed(before), expected);
  // Wrapping has to work several map widths out and for negatives, where % alone gives a negative
  // result: -200 + 4 * 64 = 56, and -1 becomes 63.
  map.PaintCircle(-1, -200, 1, 5);
  EXPECT_EQ(map.Cell(63, 56), 5);
}

TEST_F(MaterialMapTest, UndoRestoresStrokesAndRedoReappliesThem) {
  ASSERT_TRUE(map.CreateFlat("Materialmap.raw", 64).ok());
  ASSERT_TRUE(map.CreateResources(nullptr).ok());
  const auto flat = CellsNow();
  // PushUndo goes before the stroke it is to take back.
  map.PushUndo();
  map.PaintCircle(5, 5, 3, 1);
  const auto first = CellsNow();
  map.PushUndo();
  map.PaintSquare(50, 50, 4, 9);
  const auto second = CellsNow();
  // No PushUndo followed the second stroke, so its cells have to be kept at this point for Redo to
  // bring them back.
  map.Undo();
  EXPECT_EQ(CellsNow(), first);
  map.Undo();
  EXPECT_EQ(CellsNow(), flat);
  // One undo more than there are strokes changes nothing.
  map.Undo();
  EXPECT_EQ(CellsNow(), flat);
  map.Redo();
  map.Redo();
  EXPECT_EQ(CellsNow(), second);
  EXPECT_EQ(map.UndoPosition(), 2);
  // Pushes count even when nothing is painted between them, and the history stops growing at 10
  // entries.
  for (int i = 0; i < 12; ++i) map.PushUndo();
  EXPECT_EQ(map.UndoCount(), 10);
}

TEST_F(MaterialMapTest, NamesOfTheMaterials) {
  EXPECT_EQ(MaterialName(0), "Default");
  EXPECT_EQ(MaterialName(7), "Out Of Bound");
  EXPECT_EQ(MaterialName(15), "Paved Road");
  EXPECT_EQ(MaterialName(16), "");
}

}  // namespace
