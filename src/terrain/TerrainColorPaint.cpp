// Painting the colour texture with the texture brush, and filling it whole, from the colour
// source.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/image/Color.h"
#include "platform/image/Convert.h"
#include "platform/image/Mips.h"
#include "platform/system/Log.h"
#include "terrain/TerrainColorTexture.h"

namespace {

// A footprint of at least this many texels is painted on several threads; smaller ones are done
// before threads would have started.
constexpr int kThreadedFootprint = 64 * 64;

// A fill works a tile in bands of this many rows of level 0, encoding levels 0 .. kFillBandLevels
// - 1 band by band: their rows of a band are whole rows of 4 x 4 blocks.
constexpr int kFillBand = 32;
constexpr int kFillBandLevels = 4;

int RoundUpTo4(int v) { return (v + 3) / 4 * 4; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

gfx::Rect WholeLevel(const image::Level& level) { return {0, 0, level.width, level.height}; }

// The rectangles of every level that RebuildMipsInRect changes after an edit of `level0`.
std::vector<gfx::Rect> MipRects(const image::Image& pixels, gfx::Rect level0) {
  std::vector<gfx::Rect> rects(pixels.levels.size());
  rects[0] = level0;
  for (std::size_t l = 1; l < pixels.levels.size(); ++l) {
    const image::Level& level = pixels.levels[l];
    const int li = static_cast<int>(l);
    rects[l] = li >= image::kWholeMipLevelFrom
                   ? WholeLevel(level)
                   : image::MipRect(level0, li, level.width, level.height);
  }
  return rects;
}

std::string BlockText(int n, int total, const char* step) {
  char text[64];
  std::snprintf(text, sizeof text, "Block %u/%u\n%s", static_cast<unsigned>(n),
                static_cast<unsigned>(total), step);
  return text;
}

}  // namespace

// What a fill's worker keeps from tile to tile, so that no tile waits for fresh memory: the
// texels of a band of the upper levels, the texels of whole lower levels, and the encoded tile.
struct TerrainColorTexture::FillScratch {
  std::vector<image::Bitmap> bands;
  std::vector<image::Bitmap> levels;
  image::Image pixels;
};

// The part of the footprint along one axis that falls into one tile: `count` texels from the
// footprint's texel `offset` (its kernel column or row), which lie from texel `texel` on in the
// grid's tile column or row `tile`.
struct TerrainColorTexture::PaintRun {
  int offset = 0;
  int count = 0;
  int tile = 0;
  int texel = 0;
};

// Cuts the footprint's texels start .. start + size - 1 along one axis into the runs of its
// tiles. Texels wrap over the map's side `mapTexels`; those whose block lies outside the grid
// (tileCount tiles from block tileOffset) are left out.
std::vector<TerrainColorTexture::PaintRun> TerrainColorTexture::SplitFootprint(
    int start, int size, int mapTexels, int tileWidth, int tileOffset, int tileCount) {
  std::vector<PaintRun> runs;
  for (int k = 0; k < size;) {
    const std::int64_t global = static_cast<std::int64_t>(start) + k;
    const int wrapped = static_cast<int>(global - FloorDiv(global, mapTexels) * mapTexels);
    const int inTile = wrapped % tileWidth;
    const int count = std::min(size - k, tileWidth - inTile);
    const int tile = wrapped / tileWidth - tileOffset;
    if (tile >= 0 && tile < tileCount) runs.push_back({k, count, tile, inTile});
    k += count;
  }
  return runs;
}

void TerrainColorTexture::SetThreads(int threads) {
  threads_ = std::max(0, threads);
  pool_.reset();
}

sys::WorkerPool& TerrainColorTexture::Pool() {
  if (!pool_)
    pool_ = std::make_unique<sys::WorkerPool>(threads_ > 0 ? threads_ : sys::MachineThreads());
  return *pool_;
}

void TerrainColorTexture::PaintAt(int x, int y) {
  const int size = brush_.size;
  const int mapTexels = MapBlocks() * tileWidth_;
  if (source_ == nullptr || size < 1 || mapTexels <= 0 ||
      brush_.kernel.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
    return;
  }
  // The Dot's one weight is the kernel's first, so its footprint starts at the anchor itself.
  if (brush_.shape != static_cast<int>(BrushShape::Dot)) {
    x -= size / 2;
    y -= size / 2;
  }
  source_->PrepareSampling();
  const auto columns = SplitFootprint(x, size, mapTexels, tileWidth_, tileOffsetX_, tilesX_);
  const auto rows = SplitFootprint(y, size, mapTexels, tileWidth_, tileOffsetY_, tilesY_);
  for (const PaintRun& row : rows) {
    for (const PaintRun& column : columns) {
      gfx::Texture* tile = Tile(column.tile, row.tile);
      if (tile == nullptr || !image::BuildsMipChain(tile->Format())) continue;
      PaintRect(*tile, column, row, x, y);
    }
  }
}

void TerrainColorTexture::PaintRect(gfx::Texture& tile, const PaintRun& columns,
                                    const PaintRun& rows, int anchorX, int anchorY) {
  const int size = brush_.size;
  const image::Format format = tile.Format();
  const int width = tile.Width();
  const int height = tile.Height();
  // The footprint's part in this tile, widened to whole 4 x 4 blocks.
  const gfx::Rect aligned{columns.texel / 4 * 4, rows.texel / 4 * 4,
                          std::min(RoundUpTo4(columns.texel + columns.count), width),
                          std::min(RoundUpTo4(rows.texel + rows.count), height)};
  if (aligned.Empty()) return;
  const int blocksWide = (aligned.Width() + 3) / 4;
  const int blockRows = (aligned.Height() + 3) / 4;
  const int left = columns.texel - aligned.left;  // the run's first column in `texels`

  tile.EditPixels([&](image::Image& pixels) -> std::vector<gfx::Rect> {
    image::Level& top = pixels.levels[0];
    image::Bitmap texels = image::DecodeRect(format, top, aligned);
    std::vector<std::uint8_t> changed(static_cast<std::size_t>(blocksWide) * blockRows, 0);

    // One block row at a time: its texels are blended, then the blocks where one changed are
    // encoded again; blocks where none changed keep their bytes.
    auto paintBlockRow = [&](int blockRow) {
      std::vector<std::uint32_t> samples(static_cast<std::size_t>(columns.count));
      const int rowTop = aligned.top + 4 * blockRow;
      const int first = std::max(rowTop, rows.texel);
      const int end = std::min({rowTop + 4, rows.texel + rows.count, aligned.bottom});
      std::uint8_t* rowChanged = changed.data() + static_cast<std::size_t>(blockRow) * blocksWide;
      for (int ty = first; ty < end; ++ty) {
        const int kernelRow = rows.offset + (ty - rows.texel);
        const float* weights =
            brush_.kernel.data() +
            static_cast<std::size_t>(kernelRow) * static_cast<std::size_t>(size) + columns.offset;
        // Only the texels of a weight other than 0 change, so only they are sampled.
        int lo = 0;
        int hi = columns.count;
        while (lo < hi && weights[lo] == 0.0f) ++lo;
        while (hi > lo && weights[hi - 1] == 0.0f) --hi;
        if (lo == hi) continue;
        source_->SampleRow(anchorX + columns.offset + lo, anchorY + kernelRow, hi - lo,
                           samples.data());
        std::uint32_t* line = &texels.At(left, ty - aligned.top);
        for (int cc = lo; cc < hi; ++cc) {
          const float k = weights[cc];
          if (k == 0.0f) continue;
          const std::uint32_t old = line[cc];
          const std::uint32_t blended = image::Pack(image::Lerp(
              image::Unpack(old), image::Unpack(samples[static_cast<std::size_t>(cc - lo)]), k));
          if (blended == old) continue;
          line[cc] = blended;
          rowChanged[(left + cc) / 4] = 1;
        }
      }
      for (int b = 0; b < blocksWide;) {
        if (!rowChanged[b]) {
          ++b;
          continue;
        }
        int e = b + 1;
        while (e < blocksWide && rowChanged[e]) ++e;
        const gfx::Rect rect{aligned.left + 4 * b, rowTop,
                             std::min(aligned.left + 4 * e, aligned.right),
                             std::min(rowTop + 4, aligned.bottom)};
        image::Bitmap piece(rect.Width(), rect.Height());
        for (int j = 0; j < rect.Height(); ++j) {
          std::copy_n(&texels.At(rect.left - aligned.left, rect.top - aligned.top + j),
                      rect.Width(), &piece.At(0, j));
        }
        image::EncodeRect(piece, format, top, rect);
        b = e;
      }
    };
    // Block rows are encoded apart, so they may be painted on threads of their own.
    if (columns.count * rows.count >= kThreadedFootprint && blockRows > 1) {
      Pool().Run(0, blockRows, paintBlockRow);
    } else {
      for (int blockRow = 0; blockRow < blockRows; ++blockRow) paintBlockRow(blockRow);
    }

    gfx::Rect dirty;
    for (int br = 0; br < blockRows; ++br) {
      for (int b = 0; b < blocksWide; ++b) {
        if (!changed[static_cast<std::size_t>(br) * blocksWide + b]) continue;
        dirty = gfx::Union(dirty, gfx::Rect{aligned.left + 4 * b, aligned.top + 4 * br,
                                            std::min(aligned.left + 4 * b + 4, aligned.right),
                                            std::min(aligned.top + 4 * br + 4, aligned.bottom)});
      }
    }
    if (dirty.Empty()) return {};
    image::RebuildMipsInRect(pixels, dirty);
    return MipRects(pixels, dirty);
  });
}

void TerrainColorTexture::FillAll(FillProgress& progress) {
  progress.SetLine1("Filling terrain texture:");
  if (source_ != nullptr) source_->PrepareSampling();
  const int total = tilesX_ * tilesY_;

  // Tiles are built whole by worker threads, each tile by one, in the grid's order; this thread
  // reports them in that order as they are done. The bytes do not depend on the threads.
  std::vector<int> jobs;  // grid positions r * tilesX + c of the tiles to fill
  for (int n = 0; n < total; ++n) {
    gfx::Texture* tile = Tile(n % tilesX_, n / tilesX_);
    if (tile != nullptr && source_ != nullptr && image::BuildsMipChain(tile->Format())) {
      jobs.push_back(n);
    }
  }
  std::mutex mutex;
  std::condition_variable tileDone;
  std::vector<char> done(static_cast<std::size_t>(total), 0);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    FillScratch scratch;  // reused from tile to tile
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      const int n = jobs[j];
      FillTile(*Tile(n % tilesX_, n / tilesX_), n % tilesX_, n / tilesX_, scratch);
      {
        std::lock_guard lock(mutex);
        done[static_cast<std::size_t>(n)] = 1;
      }
      tileDone.notify_all();
    }
  };
  const int threads = std::clamp(threads_ > 0 ? threads_ : sys::MachineThreads(), 1,
                                 std::max(1, static_cast<int>(jobs.size())));
  std::vector<std::thread> workers;
  for (int k = 0; k < threads && !jobs.empty(); ++k) workers.emplace_back(work);

  for (int index = 0; index < total; ++index) {
    const int n = index + 1;
    progress.SetLine2(BlockText(n, total, ""));
    if (std::find(jobs.begin(), jobs.end(), index) != jobs.end()) {
      progress.SetLine2(BlockText(n, total, "Coloring..."));
      {
        std::unique_lock lock(mutex);
        tileDone.wait(lock, [&] { return done[static_cast<std::size_t>(index)] != 0; });
      }
      GetLog().Line("filtering");
      progress.SetLine2(BlockText(n, total, "Filtering..."));
      progress.SetLine2(BlockText(n, total, "Compressing..."));
    }
    progress.SetProgress(n * 100 / total);
  }
  for (std::thread& worker : workers) worker.join();
}

void TerrainColorTexture::FillTile(gfx::Texture& tile, int column, int row,
                                   FillScratch& scratch) const {
  const int width = tile.Width();
  const int height = tile.Height();
  const int levelCount = tile.LevelCount();
  const int originX = (tileOffsetX_ + column) * width;
  const int originY = (tileOffsetY_ + row) * height;
  image::Image& pixels = scratch.pixels;
  const bool fits = pixels.format == tile.Format() &&
                    static_cast<int>(pixels.levels.size()) == levelCount &&
                    pixels.levels[0].width == width && pixels.levels[0].height == height;
  if (!fits) pixels = image::MakeImage(tile.Format(), width, height, levelCount);
  auto sized = [](image::Bitmap& bitmap, int w, int h) -> image::Bitmap& {
    if (bitmap.width != w || bitmap.height != h) bitmap = image::Bitmap(w, h);
    return bitmap;
  };
  std::vector<image::Bitmap>& levels = scratch.levels;
  levels.resize(static_cast<std::size_t>(levelCount));

  // Level 0 from the source, each lower level box-filtered from the one above, every level
  // encoded. A tile whose side is a multiple of 64 is worked in bands of kFillBand rows, so the
  // texels of the upper levels are encoded while they are still in the cache: each row of a
  // level is filtered from two rows of the band above, as the whole level would be.
  int first = 0;  // the first level made whole from the one above
  if (width == height && width % 64 == 0 && height % kFillBand == 0 &&
      levelCount > kFillBandLevels) {
    scratch.bands.resize(kFillBandLevels);
    for (int k = 0; k < kFillBandLevels; ++k) {
      sized(scratch.bands[static_cast<std::size_t>(k)], width >> k, kFillBand >> k);
    }
    image::Bitmap& gathered =
        sized(levels[kFillBandLevels], width >> kFillBandLevels, height >> kFillBandLevels);
    image::Bitmap last(width >> kFillBandLevels, kFillBand >> kFillBandLevels);
    for (int top = 0; top < height; top += kFillBand) {
      image::Bitmap& band = scratch.bands[0];
      for (int y = 0; y < kFillBand; ++y) {
        source_->SampleRow(originX, originY + top + y, width, &band.At(0, y));
      }
      for (int k = 0; k < kFillBandLevels; ++k) {
        const image::Bitmap& texels = scratch.bands[static_cast<std::size_t>(k)];
        const int bandTop = top >> k;
        image::EncodeRect(texels, pixels.format, pixels.levels[static_cast<std::size_t>(k)],
                          gfx::Rect{0, bandTop, texels.width, bandTop + texels.height});
        image::Bitmap& below =
            k + 1 < kFillBandLevels ? scratch.bands[static_cast<std::size_t>(k + 1)] : last;
        image::BoxFilterRows(texels, below, 0, below.height);
      }
      std::copy_n(last.pixels.data(), last.pixels.size(), &gathered.At(0, top >> kFillBandLevels));
    }
    first = kFillBandLevels;
  } else {
    image::Bitmap& top = sized(levels[0], width, height);
    for (int py = 0; py < height; ++py) {
      source_->SampleRow(originX, originY + py, width, &top.At(0, py));
    }
  }
  for (int level = first; level < levelCount; ++level) {
    image::Bitmap& texels = levels[static_cast<std::size_t>(level)];
    if (level > first) {
      const image::Bitmap& above = levels[static_cast<std::size_t>(level - 1)];
      sized(texels, std::max(1, above.width / 2), std::max(1, above.height / 2));
      image::BoxFilterRows(above, texels, 0, texels.height);
    }
    image::Level& target = pixels.levels[static_cast<std::size_t>(level)];
    image::EncodeRect(texels, pixels.format, target, WholeLevel(target));
  }
  // The new tile goes in whole; the old one's memory takes the next tile's encoding.
  tile.EditPixels([&](image::Image& old) {
    std::vector<gfx::Rect> rects;
    for (const image::Level& level : pixels.levels) rects.push_back(WholeLevel(level));
    std::swap(old, pixels);
    return rects;
  });
}
