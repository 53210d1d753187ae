#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/system/Result.h"
#include "platform/system/WorkerPool.h"
#include "terrain/Brush.h"
#include "terrain/ColorSource.h"

class Heightmap;

// What the fill of the whole colour texture reports while it works: a title, the current step and
// the share done. The caller shows it in a progress window and closes that when the fill returns.
class FillProgress {
 public:
  virtual void SetLine1(const std::string& text) = 0;
  virtual void SetLine2(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;  // 0 .. 100

 protected:
  ~FillProgress() = default;
};

// The terrain's colour texture, kept as a grid of square DXT1 tiles, one file per tile in the
// level's textures folder ("Tx%.2ux%.2u.dds" with the tile's column and row). The terrain is cut
// into blocks of 64 x 64 heightmap cells and each tile covers one block; a level may cover every
// block or, for island levels, only a centred square of them, starting at the tile offsets.
//
// The tile array has N x N slots (N = 16); tile (c, r) of the grid sits in slot r * N + c and
// covers block (tileOffsetX + c, tileOffsetY + r). Tiles live in the managed pool, the painting
// scratch in system memory, so a device reset needs nothing here.
//
// Level initialisation sets the folder, the offsets and the heightmap, calls InitScratch, then
// CreateTiles (new level) or LoadTiles (existing level). Main thread only; SaveTiles, PaintAt
// and FillAll spread their work over threads themselves, with the same bytes for any count.
class TerrainColorTexture {
 public:
  static constexpr int kSlotsPerSide = 16;  // N
  static constexpr int kNewTileWidth = 1024;
  static constexpr int kScratchSize = 512;

  TerrainColorTexture() = default;
  TerrainColorTexture(const TerrainColorTexture&) = delete;
  TerrainColorTexture& operator=(const TerrainColorTexture&) = delete;

  // The level folder (with or without a trailing '/'); the tiles are in its "textures" folder.
  void SetFolder(const std::string& folder) { folder_ = folder; }
  const std::string& Folder() const { return folder_; }
  // Grid position of the first tile column and row, in blocks of 64 cells (from the level
  // configuration; CreateTiles replaces them). An offset that puts the whole grid far off any
  // map loads no tile, whatever its size, so it is kept within +-kFarOffset: painting and the
  // map multiply it by the tile width, which must not overflow.
  static constexpr int kFarOffset = 1 << 16;
  void SetTileOffsets(int x, int y) {
    tileOffsetX_ = std::clamp(x, -kFarOffset, kFarOffset);
    tileOffsetY_ = std::clamp(y, -kFarOffset, kFarOffset);
  }
  // The scene's heightmap: its width gives the size of the map in blocks. Not owned.
  void SetHeightmap(const Heightmap* heightmap) { heightmap_ = heightmap; }

  // Takes the device, empties the tile array (one empty slot in use, 1024-texel tiles) and makes
  // the 512 x 512 A8R8G8B8 scratch texture with its full mip chain in system memory.
  sys::Status InitScratch(gfx::Device* device);

  // Loads the tiles of an existing level: every slot whose file exists (found without regard to
  // case) and reads as a DDS file becomes a managed texture with a full mip chain. The first tile
  // sets the tile width; tilesX and tilesY reach the largest column and row loaded (1 each when
  // none loaded). Missing files are skipped silently. Refused with a log line, leaving the slot
  // empty: a file that does not read, a tile that is not square or not a multiple of 4 wide, a
  // tile whose width differs from the first one's, and a tile whose block lies outside the map.
  // Logs "texWidth=<tilesX> texHeight=<tilesY> ".
  void LoadTiles();

  // Empty 1024-texel DXT1 tiles with full mip chains for a new level: `count` x `count` tiles
  // from block `offset` in both directions. Refused (no tiles, with a log line) when the count is
  // below 1 or above N, or when the tiles would reach outside the map.
  sys::Status CreateTiles(int offset, int count);

  // Writes every tile of the grid to its file in the textures folder (created when missing): a
  // DXT1 DDS file whose level 0 is the tile's level 0 block for block and whose lower levels are
  // rebuilt from it with the box filter, with the header's linear-size flag set (bit 0x08 of byte
  // 10) and the size of level 0 at bytes 20 .. 23. Each file is written to a temporary name and
  // renamed over the old one. `threads` (0: the machine's) share the tiles; the files are the
  // same for any count. Every tile is attempted; the reasons of those not written are returned,
  // one line per tile.
  sys::Status SaveTiles(int threads = 0) const;

  // Releases the scratch texture and every tile.
  void ReleaseTiles();

  // ---- Painting and filling from the colour source ----

  // The colour source that painting and filling sample (the root of the layer tree); not owned.
  void SetSource(ColorSource* source) { source_ = source; }
  ColorSource* Source() const { return source_; }

  // The threads PaintAt and FillAll use (0, the default: one per processor).
  void SetThreads(int threads);

  // Blends the source's colours into the texels under the texture brush, each by its kernel
  // weight: v = c + k (s - c) per channel, packed as the colour arithmetic packs. The footprint
  // is size x size texels from the global texel (x, y), or centred on it (size / 2 texels left
  // and up) for every shape but Dot. Each footprint texel is sampled at its own global
  // coordinates, not wrapped, and written into the tile of its block: the map wraps over its
  // side, so a stroke across the east edge of a full grid continues in its first column, while
  // texels whose block has no tile (beyond an island grid) are dropped. Only blocks where a texel
  // changes are encoded again; the mip levels are rebuilt in the rectangles above those blocks
  // (whole from level 7 on). Tiles in a format that cannot be encoded are left alone. Nothing
  // without a source, a brush kernel or tiles.
  void PaintAt(int x, int y);

  // Recolours every texel of every tile from the source: level 0 from the source, the lower
  // levels box-filtered from it, every level encoded in the tile's format; each tile is built
  // whole before it replaces the old one. The tiles are built on the threads, one tile to a
  // thread at a time, and reported on the calling thread in rows and columns as they are done:
  // line 1 "Filling terrain texture:", then for tile n of total "Block n/total\n" and, for a tile
  // that exists, "Block n/total\nColoring..." until it is built, then "...Filtering..." (logging
  // "filtering") and "...Compressing..."; the progress is n * 100 / total after tile n. Tiles
  // that do not exist, or whose format cannot be encoded, are counted and skipped. Not undoable.
  void FillAll(FillProgress& progress);

  // Maps a global texel (x, y) of the whole map (W = (heightmap width / 64) * tileWidth texels per
  // side, wrapping) to a tile slot `index` and a texel within it. A texel before the grid's first
  // column or row gives a negative x or y; one beyond the grid a slot that holds no tile. Without
  // a map, index, x and y are all -1.
  void PixelToTile(int& index, int& x, int& y) const;

  // The file name of tile (c, r), e.g. "Tx00x03.dds" for column 0, row 3.
  static std::string TileFileName(int column, int row);
  // The slot (row * 16 + column) of a tile file name as LoadTiles reads it, spelled in any case;
  // nothing for a name that is not a tile's.
  static std::optional<int> SlotOfTileFile(std::string_view name);

  // The tile of a slot, or null (empty slot, or an index outside the array).
  gfx::Texture* Tile(int index) const;
  gfx::Texture* Tile(int column, int row) const;
  gfx::Texture* Scratch() const { return scratch_.get(); }

  int TileOffsetX() const { return tileOffsetX_; }
  int TileOffsetY() const { return tileOffsetY_; }
  int TilesX() const { return tilesX_; }
  int TilesY() const { return tilesY_; }
  int TileWidth() const { return tileWidth_; }
  int SlotsPerSide() const { return kSlotsPerSide; }

  // The texture brush; the scene's texture settings fill it and build its kernel.
  Brush& TextureBrush() { return brush_; }
  const Brush& TextureBrush() const { return brush_; }

 private:
  int MapBlocks() const;
  sys::WorkerPool& Pool();
  struct PaintRun;
  static std::vector<PaintRun> SplitFootprint(int start, int size, int mapTexels, int tileWidth,
                                              int tileOffset, int tileCount);
  void PaintRect(gfx::Texture& tile, const PaintRun& columns, const PaintRun& rows, int anchorX,
                 int anchorY);
  struct FillScratch;
  void FillTile(gfx::Texture& tile, int column, int row, FillScratch& scratch) const;

  gfx::Device* device_ = nullptr;
  std::string folder_;
  int tileOffsetX_ = 0;
  int tileOffsetY_ = 0;
  int tilesX_ = 1;
  int tilesY_ = 1;
  int tileWidth_ = kNewTileWidth;
  std::vector<std::unique_ptr<gfx::Texture>> tiles_;
  std::unique_ptr<gfx::Texture> scratch_;
  const Heightmap* heightmap_ = nullptr;
  Brush brush_;
  ColorSource* source_ = nullptr;
  int threads_ = 0;
  std::unique_ptr<sys::WorkerPool> pool_;  // made at the first large paint
};
