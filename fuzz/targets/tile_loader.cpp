// libFuzzer: -max_len=65536
//
// The colour-texture tile loader on top of the DDS reader. The first four bytes choose the
// heightmap's side, the grid's tile offsets (from a table that holds the extremes a level's
// configuration can give) and where the second tile goes; the rest is one or two tile files
// (separated by a line "----"), stored as Tx00x00.dds and at the second place.
// Every tile loaded is square, whole 4 x 4 blocks wide, as wide as the others, with a full mip
// chain, and lies on the map; saving the tiles and loading them back gives the same tiles.
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/image/Mips.h"
#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"
#include "terrain/TerrainColorTexture.h"

namespace {

constexpr int kSides[] = {64, 128, 256, 1024};
constexpr int kOffsets[] = {0, 1, 2, 3, -1, 15, INT_MAX, INT_MIN};

gfx::Device& TestDevice() {
  static const auto device =
      gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(64, 64), {}).value();
  return *device;
}

const Heightmap& FlatMap(int sideIndex) {
  static Heightmap maps[std::size(kSides)];
  Heightmap& map = maps[sideIndex];
  if (map.Width() == 0) (void)map.CreateFlat("unused", kSides[sideIndex]);
  return map;
}

// Two loaders made once: the tiles as read, and as read back after saving.
TerrainColorTexture& Loader(int which) {
  static TerrainColorTexture loaders[2];
  static const bool ready =
      loaders[0].InitScratch(&TestDevice()) && loaders[1].InitScratch(&TestDevice());
  FUZZ_CHECK(ready);
  return loaders[which];
}

void Prepare(TerrainColorTexture& tiles, const std::string& folder, int x, int y,
             const Heightmap& map) {
  tiles.SetFolder(folder);
  tiles.SetTileOffsets(x, y);
  tiles.SetHeightmap(&map);
  tiles.LoadTiles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Clear();
  const int sideIndex = data[0] % std::size(kSides);
  const int offsetX = kOffsets[data[1] % std::size(kOffsets)];
  const int offsetY = kOffsets[data[2] % std::size(kOffsets)];
  const int secondColumn = data[3] % 16, secondRow = data[3] / 16;
  const auto files =
      fuzz::SplitFiles(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4), 2);
  scratch.Write("level/textures/" + TerrainColorTexture::TileFileName(0, 0), files[0]);
  if (files.size() > 1) {
    scratch.Write("level/textures/" + TerrainColorTexture::TileFileName(secondColumn, secondRow),
                  files[1]);
  }
  const std::string folder = scratch.Path("level").string();
  const Heightmap& map = FlatMap(sideIndex);
  const int blocks = map.Width() / kMapBlock;

  TerrainColorTexture& tiles = Loader(0);
  Prepare(tiles, folder, offsetX, offsetY, map);
  const int n = tiles.SlotsPerSide();
  FUZZ_CHECK(tiles.TilesX() >= 1 && tiles.TilesX() <= n);
  FUZZ_CHECK(tiles.TilesY() >= 1 && tiles.TilesY() <= n);
  FUZZ_CHECK(tiles.TileWidth() > 0 && tiles.TileWidth() % 4 == 0);
  int loaded = 0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const gfx::Texture* tile = tiles.Tile(c, r);
      if (tile == nullptr) continue;
      ++loaded;
      FUZZ_CHECK((c == 0 && r == 0) || (c == secondColumn && r == secondRow));
      FUZZ_CHECK(c < tiles.TilesX() && r < tiles.TilesY());
      const image::Image& pixels = tile->Pixels();
      const int width = pixels.levels[0].width;
      FUZZ_CHECK(width == tiles.TileWidth() && pixels.levels[0].height == width);
      if (image::BuildsMipChain(pixels.format)) {
        FUZZ_CHECK(static_cast<int>(pixels.levels.size()) == image::FullMipCount(width, width));
      }
      const long long blockX = static_cast<long long>(offsetX) + c;
      const long long blockY = static_cast<long long>(offsetY) + r;
      FUZZ_CHECK(blockX >= 0 && blockX < blocks && blockY >= 0 && blockY < blocks);
    }
  }
  if (loaded == 0) return 0;

  // Saved tiles are DXT1; a DXT1 tile keeps its top level block for block.
  FUZZ_CHECK(tiles.SaveTiles(1));
  TerrainColorTexture& back = Loader(1);
  Prepare(back, folder, offsetX, offsetY, map);
  FUZZ_CHECK(back.TileWidth() == tiles.TileWidth());
  for (int i = 0; i < n * n; ++i) {
    const gfx::Texture* tile = tiles.Tile(i);
    const gfx::Texture* again = back.Tile(i);
    FUZZ_CHECK((tile == nullptr) == (again == nullptr));
    if (tile == nullptr) continue;
    FUZZ_CHECK(again->Format() == image::Format::DXT1);
    if (tile->Format() == image::Format::DXT1) {
      FUZZ_CHECK(again->Pixels().levels[0].bytes == tile->Pixels().levels[0].bytes);
    }
  }
  return 0;
}
