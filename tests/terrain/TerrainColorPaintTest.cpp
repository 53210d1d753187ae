#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TerrainTestSupport.h"
#include "platform/image/Color.h"
#include "platform/image/Convert.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/system/Log.h"
#include "terrain/Heightmap.h"
#include "terrain/TerrainColorTexture.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// A colour source from a function of the texel.
class FunctionSource final : public ColorSource {
 public:
  explicit FunctionSource(std::function<std::uint32_t(int, int)> f) : f_(std::move(f)) {}
  std::uint32_t Sample(int x, int y) const override { return f_(x, y); }

 private:
  std::function<std::uint32_t(int, int)> f_;
};

// Colours that differ from texel to texel.
std::uint32_t Pattern(int x, int y) {
  const auto h =
      static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  return 0xFF000000u | (h >> 8);
}

// Every level's bytes, largest first.
std::vector<sys::BulkBytes> Bytes(const image::Image& image) {
  std::vector<sys::BulkBytes> levels;
  for (const image::Level& level : image.levels) levels.push_back(level.bytes);
  return levels;
}

class RecordingProgress final : public FillProgress {
 public:
  void SetLine1(const std::string& text) override { events.push_back("line1 " + text); }
  void SetLine2(const std::string& text) override { events.push_back("line2 " + text); }
  void SetProgress(int percent) override {
    events.push_back("progress " + std::to_string(percent));
  }
  std::vector<std::string> events;
};

class TerrainColorPaintTest : public testing::Test {
 protected:
  // A flat map of `side` cells with new tiles: `count` x `count` from block `offset`.
  void MakeTiles(int side, int offset, int count) {
    ASSERT_TRUE(heightmap.CreateFlat("Heightmap.raw", side).ok());
    texture.SetFolder(folder.path().string());
    texture.SetHeightmap(&heightmap);
    ASSERT_TRUE(texture.InitScratch(device.get()).ok());
    ASSERT_TRUE(texture.CreateTiles(offset, count).ok());
  }
  // Tiles of `width` texels of one colour from files, for the slots that `present` names.
  void LoadTiles(int side, int width, const std::vector<std::pair<int, int>>& present) {
    ASSERT_TRUE(heightmap.CreateFlat("Heightmap.raw", side).ok());
    for (const auto& [c, r] : present) {
      image::Image pixels = image::MakeImage(image::Format::DXT1, width, width, 0);
      image::BuildMipChain(pixels, image::Bitmap(width, width), 1);
      const auto bytes = image::WriteDds(pixels);
      folder.Write("textures/" + TerrainColorTexture::TileFileName(c, r),
                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    texture.SetFolder(folder.path().string());
    texture.SetHeightmap(&heightmap);
    ASSERT_TRUE(texture.InitScratch(device.get()).ok());
    sys::LogCapture quiet;
    texture.LoadTiles();
  }
  // Fills every tile with one colour.
  void FillWith(std::uint32_t color) {
    FunctionSource plain([color](int, int) { return color; });
    texture.SetSource(&plain);
    RecordingProgress progress;
    sys::LogCapture quiet;
    texture.FillAll(progress);
    texture.SetSource(nullptr);
  }
  void SetBrush(int shape, int size, float strength) {
    Brush& brush = texture.TextureBrush();
    brush.shape = shape;
    brush.size = size;
    brush.strength = strength;
    brush.BuildKernel();
  }
  // Paints with `source` (kept alive for the call).
  void Paint(const ColorSource& source, int x, int y) {
    texture.SetSource(const_cast<ColorSource*>(&source));
    texture.PaintAt(x, y);
    texture.SetSource(nullptr);
  }
  std::uint32_t TexelAt(int column, int row, int x, int y, int level = 0) const {
    const gfx::Texture* tile = texture.Tile(column, row);
    return image::DecodeDxt1Rect(tile->Pixels().levels[static_cast<std::size_t>(level)],
                                 {x, y, x + 1, y + 1})
        .pixels[0];
  }
  std::vector<image::Image> Snapshot() const {
    std::vector<image::Image> tiles;
    for (int r = 0; r < texture.TilesY(); ++r) {
      for (int c = 0; c < texture.TilesX(); ++c) {
        const gfx::Texture* tile = texture.Tile(c, r);
        tiles.push_back(tile ? tile->Pixels() : image::Image{});
      }
    }
    return tiles;
  }

  TempDir folder;
  std::unique_ptr<gfx::Device> device = MakeTestDevice();
  Heightmap heightmap;
  TerrainColorTexture texture;
};

// ---- Painting ----

TEST_F(TerrainColorPaintTest, DotPaintsTheAnchorTexelAndReencodesOneBlock) {
  MakeTiles(128, 0, 2);
  FillWith(kBlue);
  const image::Image before = texture.Tile(0, 0)->Pixels();
  SetBrush(1, 15, 1.0f);  // a Dot of any size has one weight, at its anchor
  FunctionSource red([](int, int) { return kRed; });
  Paint(red, 101, 102);

  EXPECT_EQ(TexelAt(0, 0, 101, 102), kRed);
  EXPECT_EQ(TexelAt(0, 0, 100, 102), kBlue) << "not centred: nothing left of the anchor";
  EXPECT_EQ(TexelAt(0, 0, 102, 103), kBlue);
  const sys::BulkBytes& after = texture.Tile(0, 0)->Pixels().levels[0].bytes;
  const std::size_t pitch = image::RowPitch(image::Format::DXT1, 1024);
  for (std::size_t i = 0; i < after.size(); i += 8) {
    const bool anchorBlock = i == (102 / 4) * pitch + (101 / 4) * 8;
    EXPECT_EQ(
        std::equal(after.begin() + i, after.begin() + i + 8, before.levels[0].bytes.begin() + i),
        !anchorBlock)
        << "block at byte " << i;
  }
}

TEST_F(TerrainColorPaintTest, SquareBlendsItsFootprintAndTouchesNothingElse) {
  MakeTiles(128, 0, 2);
  FillWith(kBlue);
  const image::Image before = texture.Tile(0, 0)->Pixels();
  SetBrush(5, 15, 0.75f);
  FunctionSource red([](int, int) { return kRed; });
  Paint(red, 100, 100);

  // Texels 93 .. 107 each way are c + 0.75 (s - c), encoded in blocks 92 .. 107; every other block
  // of level 0 keeps its bytes.
  const std::uint32_t blended =
      image::Pack(image::Lerp(image::Unpack(kBlue), image::Unpack(kRed), 0.75f));
  EXPECT_EQ(blended, 0xFFBF0040u);
  const gfx::Rect aligned{92, 92, 108, 108};
  image::Bitmap expected = image::DecodeDxt1Rect(before.levels[0], aligned);
  for (int y = 93; y <= 107; ++y) {
    for (int x = 93; x <= 107; ++x) expected.At(x - 92, y - 92) = blended;
  }
  image::Level level = before.levels[0];
  image::EncodeDxt1Rect(expected, level, aligned);
  const image::Image& after = texture.Tile(0, 0)->Pixels();
  EXPECT_EQ(after.levels[0].bytes, level.bytes);

  // Each mip level changed only within the rectangle above the painted blocks (whole from level 7).
  for (std::size_t l = 1; l < image::kWholeMipLevelFrom; ++l) {
    const image::Level& a = after.levels[l];
    const image::Level& b = before.levels[l];
    const gfx::Rect inside = image::MipRect(aligned, static_cast<int>(l), a.width, a.height);
    const image::Bitmap da = image::DecodeDxt1(a);
    const image::Bitmap db = image::DecodeDxt1(b);
    int changed = 0;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const bool in =
            x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
        if (!in) {
          ASSERT_EQ(da.At(x, y), db.At(x, y)) << "level " << l << " at " << x << "," << y;
        } else if (da.At(x, y) != db.At(x, y)) {
          ++changed;
        }
      }
    }
    EXPECT_GT(changed, 0) << "level " << l;
  }
  EXPECT_EQ(texture.Tile(1, 0)->Pixels().levels[0].bytes, before.levels[0].bytes)
      << "the other tiles are untouched";
}

TEST_F(TerrainColorPaintTest, UnchangedBlocksKeepTheirBytes) {
  MakeTiles(128, 0, 2);
  FunctionSource pattern(Pattern);
  texture.SetSource(&pattern);
  RecordingProgress progress;
  sys::LogCapture quiet;
  texture.FillAll(progress);
  const auto before = Snapshot();
  // A source that gives every texel the colour it has: a DXT1 block encoded again from its own
  // colours need not give its bytes back, so only blocks where a texel changes may be encoded.
  const image::Bitmap shown = image::DecodeDxt1(before[0].levels[0]);
  FunctionSource same([&](int x, int y) { return shown.At(x, y); });
  SetBrush(3, 40, 0.75f);
  Paint(same, 500, 500);
  EXPECT_EQ(Bytes(Snapshot()[0]), Bytes(before[0])) << "painting a tile with itself wears nothing";
}

TEST_F(TerrainColorPaintTest, FootprintsCrossTileBordersAndWrapAroundAFullGrid) {
  MakeTiles(128, 0, 2);  // 2 x 2 tiles of 1024, the map 2048 texels a side
  FillWith(kBlue);
  SetBrush(5, 15, 1.0f);
  // Red before the map's east edge, green beyond it: each texel is sampled where it lies in the
  // footprint, not where it wraps to.
  FunctionSource source([](int x, int) { return x < 2048 ? kRed : kGreen; });
  Paint(source, 1024, 500);  // texels 1017 .. 1031: both tiles of row 0
  for (int x = 1017; x < 1024; ++x) EXPECT_EQ(TexelAt(0, 0, x, 500), kRed) << x;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(TexelAt(1, 0, x, 500), kRed) << x;
  EXPECT_EQ(TexelAt(0, 0, 1016, 500), kBlue);
  EXPECT_EQ(TexelAt(1, 0, 8, 500), kBlue);

  Paint(source, 2047, 1023);  // texels 2040 .. 2054 and rows 1016 .. 1030
  EXPECT_EQ(TexelAt(1, 0, 1023, 1016), kRed);
  EXPECT_EQ(TexelAt(1, 1, 1023, 6), kRed) << "down into the next row of tiles";
  EXPECT_EQ(TexelAt(0, 0, 0, 1016), kGreen) << "the first column continues the last";
  EXPECT_EQ(TexelAt(0, 1, 6, 6), kGreen);
  EXPECT_EQ(TexelAt(0, 1, 7, 6), kBlue);

  Paint(source, 5, 5);  // texels -2 .. 12: the footprint starts on the far side of the map
  EXPECT_EQ(TexelAt(1, 1, 1022, 1022), kRed);
  EXPECT_EQ(TexelAt(0, 0, 12, 12), kRed);
}

TEST_F(TerrainColorPaintTest, IslandGridsPaintOnlyTheirOwnBlocks) {
  MakeTiles(256, 1, 2);  // blocks 1 and 2 of 4: texels 1024 .. 3071 of 4096
  FillWith(kBlue);
  SetBrush(5, 15, 1.0f);
  FunctionSource red([](int, int) { return kRed; });
  Paint(red, 3070, 1500);  // texels 3063 .. 3077; from 3072 on there is no tile
  EXPECT_EQ(TexelAt(1, 0, 1023, 1500 - 1024), kRed);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(TexelAt(0, 0, x, 1500 - 1024), kBlue) << "not wrapped to the grid's far side";
  }
  Paint(red, 1024, 1700);  // texels 1017 .. 1031: the part inside the grid is painted
  for (int x = 0; x < 8; ++x) EXPECT_EQ(TexelAt(0, 0, x, 1700 - 1024), kRed) << x;
  EXPECT_EQ(TexelAt(0, 0, 8, 1700 - 1024), kBlue);
  for (int x = 1017; x < 1024; ++x) {
    EXPECT_EQ(TexelAt(1, 0, x, 1700 - 1024), kBlue) << "nothing wraps in from the grid's far side";
  }
}

TEST_F(TerrainColorPaintTest, TilesNarrowerThanTheBrushArePaintedUpToTheirEdges) {
  // 256-texel tiles on a map of 4 blocks: 1024 texels a side.
  LoadTiles(256, 256,
            {{0, 0},
             {1, 0},
             {2, 0},
             {3, 0},
             {0, 1},
             {1, 1},
             {2, 1},
             {3, 1},
             {0, 2},
             {1, 2},
             {2, 2},
             {3, 2},
             {0, 3},
             {1, 3},
             {2, 3},
             {3, 3}});
  ASSERT_EQ(texture.TileWidth(), 256);
  FillWith(kBlue);
  SetBrush(5, 500, 1.0f);
  FunctionSource red([](int, int) { return kRed; });
  Paint(red, 400, 400);  // texels 150 .. 649: three tiles each way
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const image::Bitmap texels = image::DecodeDxt1(texture.Tile(c, r)->Pixels().levels[0]);
      for (int y = 0; y < 256; y += 5) {
        for (int x = 0; x < 256; x += 3) {
          const int gx = c * 256 + x, gy = r * 256 + y;
          const bool inside = gx >= 150 && gx <= 649 && gy >= 150 && gy <= 649;
          ASSERT_EQ(texels.At(x, y), inside ? kRed : kBlue) << gx << "," << gy;
        }
      }
    }
  }
}

TEST_F(TerrainColorPaintTest, HalfTransparentColoursStayOpaqueAndThreadsChangeNothing) {
  MakeTiles(128, 0, 2);
  FunctionSource half([](int x, int y) { return (Pattern(x, y) & 0x00FFFFFFu) | 0x80000000u; });
  texture.SetThreads(1);
  FillWith(kBlue);
  SetBrush(4, 300, 0.6f);
  Paint(half, 1000, 900);
  const auto one = Snapshot();
  EXPECT_EQ(TexelAt(0, 0, 1000, 900) >> 24, 0xFFu);

  texture.SetThreads(8);
  FillWith(kBlue);
  Paint(half, 1000, 900);
  const auto eight = Snapshot();
  ASSERT_EQ(one.size(), eight.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(Bytes(one[i]), Bytes(eight[i])) << i;
}

// ---- Filling ----

TEST_F(TerrainColorPaintTest, FillReportsEveryBlockAndSkipsMissingTiles) {
  LoadTiles(128, 16, {{0, 0}, {1, 0}, {0, 1}});  // tile (1, 1) is missing
  FunctionSource source(Pattern);
  texture.SetSource(&source);
  RecordingProgress progress;
  sys::LogCapture log;
  texture.FillAll(progress);
  EXPECT_EQ(log.Text(), "filtering\nfiltering\nfiltering\n");
  std::vector<std::string> expected{"line1 Filling terrain texture:"};
  for (int n = 1; n <= 4; ++n) {
    const std::string block = "line2 Block " + std::to_string(n) + "/4\n";
    expected.push_back(block);
    if (n != 4) {
      expected.push_back(block + "Coloring...");
      expected.push_back(block + "Filtering...");
      expected.push_back(block + "Compressing...");
    }
    expected.push_back("progress " + std::to_string(n * 25));
  }
  EXPECT_EQ(progress.events, expected);

  // Each tile holds the source at its own texels, its mips filtered from them, each level
  // encoded: as the plain chain built from the sampled texels.
  for (const auto& [c, r] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}) {
    image::Bitmap top(16, 16);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) top.At(x, y) = Pattern(c * 16 + x, r * 16 + y);
    }
    image::Image reference = image::MakeImage(image::Format::DXT1, 16, 16, 0);
    image::BuildMipChain(reference, top, 1);
    EXPECT_EQ(Bytes(texture.Tile(c, r)->Pixels()), Bytes(reference)) << c << "," << r;
  }
  EXPECT_EQ(texture.Tile(1, 1), nullptr);
}

TEST_F(TerrainColorPaintTest, FillIsTheSameOnOneAndEightThreads) {
  MakeTiles(128, 0, 2);
  FunctionSource source(Pattern);
  texture.SetSource(&source);
  RecordingProgress progress;
  sys::LogCapture quiet;
  texture.SetThreads(1);
  texture.FillAll(progress);
  const auto one = Snapshot();
  texture.SetThreads(8);
  FillWith(kBlue);
  texture.SetSource(&source);
  texture.FillAll(progress);
  const auto eight = Snapshot();
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(Bytes(one[i]), Bytes(eight[i])) << i;

  // Tiles of 1024 texels are worked in bands; they hold the plain chain of their sampled texels.
  image::Bitmap top(1024, 1024);
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) top.At(x, y) = Pattern(1024 + x, 1024 + y);
  }
  image::Image reference = image::MakeImage(image::Format::DXT1, 1024, 1024, 0);
  image::BuildMipChain(reference, top, 1);
  EXPECT_EQ(Bytes(texture.Tile(1, 1)->Pixels()), Bytes(reference));
}

}  // namespace
