#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

// Pixel formats of textures and DDS files. Formats are stored as little-endian words, so A8R8G8B8
// holds 0xAARRGGBB with the blue byte first in memory, R8G8B8 the bytes blue, green, red,
// A8B8G8R8 red first and A8L8 the luminance, then the alpha.
enum class Format : std::uint8_t {
  A8R8G8B8,
  X8R8G8B8,
  R5G6B5,
  X1R5G5B5,
  A1R5G5B5,
  A4R4G4B4,
  A8,
  L8,
  DXT1,
  DXT3,
  DXT5,
  R8G8B8,
  A8B8G8R8,
  X8B8G8R8,
  A8L8,
};

bool IsBlockCompressed(Format format);

// A 5- or 6-bit colour channel widened to 8 bits by repeating its top bits, as the 16-bit formats
// and DXT colours decode.
constexpr std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
constexpr std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// Bytes of one pixel, or of one 4 x 4 block for the compressed formats.
int BytesPerUnit(Format format);

// Bytes of one row of pixels, or of one row of 4 x 4 blocks.
std::size_t RowPitch(Format format, int width);

// Number of rows of RowPitch bytes in a level (height, or block rows).
int RowCount(Format format, int height);

// Bytes of a whole level of the given size.
std::size_t LevelSize(Format format, int width, int height);

// Levels of a full chain down to 1 x 1.
int FullMipCount(int width, int height);

// One mip level: width x height pixels laid out as RowCount rows of RowPitch bytes.
struct Level {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
};

// A texture's pixels: levels largest first, each half the size of the one before (at least 1).
struct Image {
  Format format = Format::A8R8G8B8;
  std::vector<Level> levels;
};

// An image of the given size with `levels` zeroed levels (0: the full chain).
Image MakeImage(Format format, int width, int height, int levels);

// A rectangle of texels: left and top included, right and bottom excluded.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

// Texels as 0xAARRGGBB words, row-major, `width` per row.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const std::uint32_t& At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

}  // namespace image
