#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/image/Format.h"

// Checks and the block walk shared by the DXT1 codec and the DXT3 and DXT5 decoders.
namespace image::detail {

// Throws std::invalid_argument unless the level has a size and exactly the bytes that size takes
// in `format` (the reason is `sizeMessage`), and `rect` lies within it.
inline void CheckLevelAndRect(Format format, const Level& level, Rect rect,
                              const char* sizeMessage) {
  if (level.width <= 0 || level.height <= 0 ||
      level.bytes.size() != LevelSize(format, level.width, level.height)) {
    throw std::invalid_argument(sizeMessage);
  }
  if (rect.left < 0 || rect.top < 0 || rect.right > level.width || rect.bottom > level.height ||
      rect.left > rect.right || rect.top > rect.bottom) {
    throw std::invalid_argument("rectangle outside the level");
  }
}

// The texels of `rect` of a checked level in a block-compressed `format`: every block the
// rectangle touches is decoded once by decodeBlock(block bytes, 16 texels row-major).
template <class DecodeBlock>
Bitmap DecodeBlocksRect(Format format, const Level& level, Rect rect, DecodeBlock decodeBlock) {
  Bitmap out(rect.Width(), rect.Height());
  if (rect.Empty()) return out;
  const std::size_t pitch = RowPitch(format, level.width);
  const int blockBytes = BytesPerUnit(format);
  std::uint32_t block[16];
  for (int by = rect.top / 4; by < (rect.bottom + 3) / 4; ++by) {
    const int y0 = std::max(rect.top, by * 4), y1 = std::min(rect.bottom, by * 4 + 4);
    for (int bx = rect.left / 4; bx < (rect.right + 3) / 4; ++bx) {
      decodeBlock(level.bytes.data() + by * pitch + bx * blockBytes, block);
      const int x0 = std::max(rect.left, bx * 4), x1 = std::min(rect.right, bx * 4 + 4);
      for (int y = y0; y < y1; ++y) {
        std::memcpy(&out.At(x0 - rect.left, y - rect.top), block + 4 * (y - by * 4) + (x0 - bx * 4),
                    static_cast<std::size_t>(x1 - x0) * 4);
      }
    }
  }
  return out;
}

}  // namespace image::detail
