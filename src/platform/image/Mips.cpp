#include "platform/image/Mips.h"

#include <algorithm>
#include <stdexcept>

#include "platform/image/Convert.h"
#include "platform/image/Dxt1.h"

namespace image {
namespace {

// Rounded mean of four texels, per channel: the red and blue bytes are summed in the two 16-bit
// halves of one word and alpha and green in another, so no sum can carry into its neighbour.
std::uint32_t Mean4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  const std::uint32_t mask = 0x00FF00FFu, round = 0x00020002u;
  const std::uint32_t rb = (a & mask) + (b & mask) + (c & mask) + (d & mask) + round;
  const std::uint32_t ag =
      ((a >> 8) & mask) + ((b >> 8) & mask) + ((c >> 8) & mask) + ((d >> 8) & mask) + round;
  return ((rb >> 2) & mask) | (((ag >> 2) & mask) << 8);
}

// Box-filters `source` into a width x height bitmap: result texel (x, y) covers source texels
// 2x .. 2x + 1 and 2y .. 2y + 1, limited to the source.
void FilterRows(const Bitmap& source, Bitmap& out, int firstRow, int endRow) {
  for (int y = firstRow; y < endRow; ++y) {
    const int y0 = std::min(2 * y, source.height - 1), y1 = std::min(2 * y + 1, source.height - 1);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = std::min(2 * x, source.width - 1), x1 = std::min(2 * x + 1, source.width - 1);
      out.At(x, y) =
          Mean4(source.At(x0, y0), source.At(x1, y0), source.At(x0, y1), source.At(x1, y1));
    }
  }
}

Bitmap FilterInto(const Bitmap& source, int width, int height) {
  Bitmap out(width, height);
  FilterRows(source, out, 0, height);
  return out;
}

void CheckFormat(const Image& image) {
  if (!BuildsMipChain(image.format)) {
    throw std::invalid_argument("mip chains are built for A8R8G8B8, X8R8G8B8 and DXT1 only");
  }
}

Rect Whole(const Level& level) { return Rect{0, 0, level.width, level.height}; }

// Levels from + 1 .. n - 1 from the texels of level `from`, filtered down the chain.
void FilterDown(Image& image, int from, Bitmap texels, int threads) {
  for (std::size_t level = static_cast<std::size_t>(from) + 1; level < image.levels.size();
       ++level) {
    Level& target = image.levels[level];
    texels = FilterInto(texels, target.width, target.height);
    EncodeRect(texels, image.format, target, Whole(target), threads);
  }
}

}  // namespace

void BoxFilterRows(const Bitmap& source, Bitmap& out, int y0, int y1) {
  if (out.width != std::max(1, source.width / 2) || out.height != std::max(1, source.height / 2)) {
    throw std::invalid_argument("the filtered bitmap has not the half size of its source");
  }
  FilterRows(source, out, std::max(0, y0), std::min(y1, out.height));
}

bool BuildsMipChain(Format format) {
  return format == Format::A8R8G8B8 || format == Format::X8R8G8B8 || format == Format::DXT1;
}

Bitmap BoxFilter(const Bitmap& source) {
  return FilterInto(source, std::max(1, source.width / 2), std::max(1, source.height / 2));
}

void BuildMipChain(Image& image, int from, int threads) {
  CheckFormat(image);
  if (from < 0 || from >= static_cast<int>(image.levels.size())) {
    throw std::invalid_argument("no such mip level");
  }
  FilterDown(image, from, Decode(image.format, image.levels[from]), threads);
}

void BuildMipChain(Image& image, const Bitmap& top, int threads) {
  CheckFormat(image);
  if (image.levels.empty()) throw std::invalid_argument("image has no levels");
  EncodeRect(top, image.format, image.levels[0], Whole(image.levels[0]), threads);
  FilterDown(image, 0, top, threads);
}

Rect MipRect(Rect level0, int level, int levelWidth, int levelHeight) {
  Rect r;
  r.left = ((level0.left >> level) / 4) * 4;
  r.top = ((level0.top >> level) / 4) * 4;
  r.right = std::min(((level0.right >> level) / 4) * 4 + 4, levelWidth);
  r.bottom = std::min(((level0.bottom >> level) / 4) * 4 + 4, levelHeight);
  return r;
}

void RebuildMipsInRect(Image& image, Rect level0) {
  CheckFormat(image);
  for (std::size_t level = 1; level < image.levels.size(); ++level) {
    const Level& above = image.levels[level - 1];
    Level& target = image.levels[level];
    const int l = static_cast<int>(level);
    const Rect rect =
        l >= kWholeMipLevelFrom ? Whole(target) : MipRect(level0, l, target.width, target.height);
    const Rect source{2 * rect.left, 2 * rect.top, std::min(2 * rect.right, above.width),
                      std::min(2 * rect.bottom, above.height)};
    const Bitmap texels = DecodeRect(image.format, above, source);
    EncodeRect(FilterInto(texels, rect.Width(), rect.Height()), image.format, target, rect);
  }
}

}  // namespace image
