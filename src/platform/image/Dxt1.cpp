#include "platform/image/Dxt1.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/image/Dxt1Kernel.h"
#include "platform/image/DxtBlocks.h"
#include "platform/system/Parallel.h"

namespace image {
namespace {

std::uint32_t Expand565(std::uint32_t c, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
  r = Expand5(c >> 11);
  g = Expand6((c >> 5) & 63);
  b = Expand5(c & 31);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

std::uint32_t Argb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void DecodeBlock(const std::uint8_t* block, std::uint32_t* texels, bool allowThreeColours) {
  const std::uint32_t c0 = block[0] | (block[1] << 8);
  const std::uint32_t c1 = block[2] | (block[3] << 8);
  std::uint32_t r0, g0, b0, r1, g1, b1;
  std::uint32_t palette[4];
  palette[0] = Expand565(c0, r0, g0, b0);
  palette[1] = Expand565(c1, r1, g1, b1);
  if (c0 > c1 || !allowThreeColours) {
    palette[2] = Argb((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3);
    palette[3] = Argb((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3);
  } else {
    palette[2] = Argb((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
    palette[3] = 0;
  }
  const std::uint32_t codes =
      block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
  for (int p = 0; p < 16; ++p) texels[p] = palette[(codes >> (2 * p)) & 3];
}

void CheckLevelAndRect(const Level& level, Rect rect) {
  detail::CheckLevelAndRect(Format::DXT1, level, rect,
                            "DXT1 level size does not match its dimensions");
}

std::uint8_t* BlockAt(Level& level, int bx, int by) {
  return level.bytes.data() + by * RowPitch(Format::DXT1, level.width) + bx * 8;
}

const std::uint8_t* BlockAt(const Level& level, int bx, int by) {
  return level.bytes.data() + by * RowPitch(Format::DXT1, level.width) + bx * 8;
}

// Gathers the 16 texels block (bx, by) will hold: texels inside `rect` from `texels`, the others
// from the block as it stands; beyond the level's edge the last column and row repeat.
void StageBlock(const Bitmap& texels, const Level& level, Rect rect, int bx, int by,
                std::uint32_t* staged) {
  const int x0 = bx * 4, y0 = by * 4;
  if (x0 >= rect.left && x0 + 4 <= rect.right && y0 >= rect.top && y0 + 4 <= rect.bottom) {
    for (int j = 0; j < 4; ++j) {
      std::memcpy(staged + 4 * j, &texels.At(x0 - rect.left, y0 + j - rect.top), 16);
    }
    return;
  }
  std::uint32_t old[16];
  bool decoded = false;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const int x = std::min(x0 + i, level.width - 1), y = std::min(y0 + j, level.height - 1);
      if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
        staged[4 * j + i] = texels.At(x - rect.left, y - rect.top);
      } else {
        if (!decoded) {
          DecodeBlock(BlockAt(level, bx, by), old, true);
          decoded = true;
        }
        staged[4 * j + i] = old[4 * (y - y0) + (x - x0)];
      }
    }
  }
}

}  // namespace

void DecodeDxt1Block(const std::uint8_t* block, std::uint32_t* texels) {
  DecodeBlock(block, texels, true);
}

void DecodeColourBlock(const std::uint8_t* block, std::uint32_t* texels) {
  DecodeBlock(block, texels, false);
}

void EncodeDxt1Block(const std::uint32_t* texels, std::uint8_t* block) {
  detail::EncodeBlocks(texels, 1, block);
}

Level EncodeDxt1(const Bitmap& texels, int threads) {
  Level level{texels.width, texels.height,
              sys::BulkBytes(LevelSize(Format::DXT1, texels.width, texels.height))};
  EncodeDxt1Rect(texels, level, Rect{0, 0, texels.width, texels.height}, threads);
  return level;
}

Bitmap DecodeDxt1(const Level& level) {
  return DecodeDxt1Rect(level, Rect{0, 0, level.width, level.height});
}

Bitmap DecodeDxt1Rect(const Level& level, Rect rect) {
  CheckLevelAndRect(level, rect);
  return detail::DecodeBlocksRect(Format::DXT1, level, rect, DecodeDxt1Block);
}

void EncodeDxt1Rect(const Bitmap& texels, Level& level, Rect rect, int threads) {
  CheckLevelAndRect(level, rect);
  if (texels.width != rect.Width() || texels.height != rect.Height() ||
      texels.pixels.size() != static_cast<std::size_t>(texels.width) * texels.height) {
    throw std::invalid_argument("texels do not match the rectangle");
  }
  if (rect.Empty()) return;
  const int bx0 = rect.left / 4, bx1 = (rect.right + 3) / 4;
  const int by0 = rect.top / 4, by1 = (rect.bottom + 3) / 4;
  // A thread is worth starting for a few thousand blocks (about a millisecond of work).
  const int workers = std::clamp((bx1 - bx0) * (by1 - by0) / 4096, 1, std::max(1, threads));
  sys::ParallelFor(by0, by1, workers, [&](int by) {
    std::uint32_t staged[16 * detail::kBatchBlocks];
    for (int bx = bx0; bx < bx1; bx += detail::kBatchBlocks) {
      const int count = std::min(detail::kBatchBlocks, bx1 - bx);
      for (int k = 0; k < count; ++k) StageBlock(texels, level, rect, bx + k, by, staged + 16 * k);
      detail::EncodeBlocks(staged, count, BlockAt(level, bx, by));
    }
  });
}

}  // namespace image
