#include "platform/image/Format.h"

#include <algorithm>

namespace image {

bool IsBlockCompressed(Format format) {
  return format == Format::DXT1 || format == Format::DXT3 || format == Format::DXT5;
}

int BytesPerUnit(Format format) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::A8L8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
      return 2;
    case Format::A8:
    case Format::L8:
      return 1;
    case Format::DXT1:
      return 8;
    case Format::DXT3:
    case Format::DXT5:
      return 16;
  }
  return 4;
}

std::size_t RowPitch(Format format, int width) {
  const int units = IsBlockCompressed(format) ? std::max(1, (width + 3) / 4) : width;
  return static_cast<std::size_t>(units) * static_cast<std::size_t>(BytesPerUnit(format));
}

int RowCount(Format format, int height) {
  return IsBlockCompressed(format) ? std::max(1, (height + 3) / 4) : height;
}

std::size_t LevelSize(Format format, int width, int height) {
  return RowPitch(format, width) * static_cast<std::size_t>(RowCount(format, height));
}

int FullMipCount(int width, int height) {
  int count = 1;
  for (int side = std::max(width, height); side > 1; side /= 2) ++count;
  return count;
}

Image MakeImage(Format format, int width, int height, int levels) {
  Image result;
  result.format = format;
  const int count = levels <= 0 ? FullMipCount(width, height) : levels;
  int w = width, h = height;
  for (int i = 0; i < count; ++i) {
    result.levels.push_back(Level{w, h, std::vector<std::uint8_t>(LevelSize(format, w, h))});
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return result;
}

}  // namespace image
