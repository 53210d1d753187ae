#include "platform/image/Convert.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "platform/image/Dxt1.h"
#include "platform/image/DxtBlocks.h"

namespace image {
namespace {

// A8R8G8B8 rows are the texel words themselves on a little-endian machine.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::uint32_t Read16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

std::uint32_t Read32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Write32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

std::uint32_t DecodePixel(Format format, const std::uint8_t* p) {
  switch (format) {
    case Format::A8R8G8B8:
      return Read32(p);
    case Format::X8R8G8B8:
      return Read32(p) | 0xFF000000u;
    case Format::R5G6B5: {
      const std::uint32_t v = Read16(p);
      return Pack(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
    }
    case Format::X1R5G5B5:
    case Format::A1R5G5B5: {
      const std::uint32_t v = Read16(p);
      const std::uint32_t a = format == Format::X1R5G5B5 || (v & 0x8000) ? 255 : 0;
      return Pack(a, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case Format::A4R4G4B4: {
      const std::uint32_t v = Read16(p);
      return Pack(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    }
    case Format::A8:
      return static_cast<std::uint32_t>(p[0]) << 24;
    case Format::L8:
      return Pack(255, p[0], p[0], p[0]);
    case Format::R8G8B8:
      return Pack(255, p[2], p[1], p[0]);
    case Format::A8B8G8R8:
      return Pack(p[3], p[0], p[1], p[2]);
    case Format::X8B8G8R8:
      return Pack(255, p[0], p[1], p[2]);
    case Format::A8L8:
      return Pack(p[1], p[0], p[0], p[0]);
    case Format::DXT1:
    case Format::DXT3:
    case Format::DXT5:
      break;
  }
  throw std::invalid_argument("not a pixel format");
}

// Explicit 4-bit alpha of a DXT3 block.
void DecodeDxt3Block(const std::uint8_t* block, std::uint32_t* texels) {
  DecodeColourBlock(block + 8, texels);
  for (int p = 0; p < 16; ++p) {
    const std::uint32_t a = (block[p / 2] >> (4 * (p % 2))) & 15;
    texels[p] = (texels[p] & 0x00FFFFFFu) | ((a * 17) << 24);
  }
}

// Interpolated alpha of a DXT5 block: eight levels when alpha 0 > alpha 1, otherwise six levels
// with 0 and 255 as the last two.
void DecodeDxt5Block(const std::uint8_t* block, std::uint32_t* texels) {
  DecodeColourBlock(block + 8, texels);
  const std::uint32_t a0 = block[0], a1 = block[1];
  std::uint32_t alpha[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
  if (a0 > a1) {
    for (std::uint32_t i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (std::uint32_t i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
  }
  std::uint64_t codes = 0;
  for (int i = 0; i < 6; ++i) codes |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
  for (int p = 0; p < 16; ++p) {
    texels[p] = (texels[p] & 0x00FFFFFFu) | (alpha[(codes >> (3 * p)) & 7] << 24);
  }
}

void CheckLevel(Format format, const Level& level, Rect rect) {
  detail::CheckLevelAndRect(format, level, rect, "level size does not match its dimensions");
}

}  // namespace

Bitmap DecodeRect(Format format, const Level& level, Rect rect) {
  if (format == Format::DXT1) return DecodeDxt1Rect(level, rect);
  CheckLevel(format, level, rect);
  if (format == Format::DXT3) return detail::DecodeBlocksRect(format, level, rect, DecodeDxt3Block);
  if (format == Format::DXT5) return detail::DecodeBlocksRect(format, level, rect, DecodeDxt5Block);
  Bitmap out(rect.Width(), rect.Height());
  const std::size_t pitch = RowPitch(format, level.width);
  const int size = BytesPerUnit(format);
  for (int y = rect.top; y < rect.bottom; ++y) {
    const std::uint8_t* row = level.bytes.data() + y * pitch;
    if (format == Format::A8R8G8B8 && kLittleEndian && !rect.Empty()) {
      std::memcpy(&out.At(0, y - rect.top), row + 4 * rect.left,
                  4 * static_cast<std::size_t>(rect.Width()));
      continue;
    }
    for (int x = rect.left; x < rect.right; ++x) {
      out.At(x - rect.left, y - rect.top) = DecodePixel(format, row + x * size);
    }
  }
  return out;
}

Bitmap Decode(Format format, const Level& level) {
  return DecodeRect(format, level, Rect{0, 0, level.width, level.height});
}

void EncodeRect(const Bitmap& texels, Format format, Level& level, Rect rect, int threads) {
  if (format == Format::DXT1) {
    EncodeDxt1Rect(texels, level, rect, threads);
    return;
  }
  if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8) {
    throw std::invalid_argument("texels can be written only as A8R8G8B8, X8R8G8B8 or DXT1");
  }
  CheckLevel(format, level, rect);
  if (texels.width != rect.Width() || texels.height != rect.Height()) {
    throw std::invalid_argument("texels do not match the rectangle");
  }
  const std::uint32_t forced = format == Format::X8R8G8B8 ? 0xFF000000u : 0;
  const std::size_t pitch = RowPitch(format, level.width);
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* row = level.bytes.data() + y * pitch;
    if (forced == 0 && kLittleEndian && !rect.Empty()) {
      std::memcpy(row + 4 * rect.left, &texels.At(0, y - rect.top),
                  4 * static_cast<std::size_t>(rect.Width()));
      continue;
    }
    for (int x = rect.left; x < rect.right; ++x) {
      Write32(row + 4 * x, texels.At(x - rect.left, y - rect.top) | forced);
    }
  }
}

void CopyRect(Format srcFormat, const Level& src, Rect srcRect, Format dstFormat, Level& dst,
              int dstX, int dstY) {
  const Bitmap texels = DecodeRect(srcFormat, src, srcRect);
  EncodeRect(texels, dstFormat, dst,
             Rect{dstX, dstY, dstX + srcRect.Width(), dstY + srcRect.Height()});
}

Level ToLevel(const Bitmap& texels) {
  Level level{texels.width, texels.height,
              std::vector<std::uint8_t>(LevelSize(Format::A8R8G8B8, texels.width, texels.height))};
  if (kLittleEndian) {
    std::memcpy(level.bytes.data(), texels.pixels.data(), level.bytes.size());
    return level;
  }
  for (std::size_t i = 0; i < texels.pixels.size(); ++i) {
    Write32(level.bytes.data() + 4 * i, texels.pixels[i]);
  }
  return level;
}

}  // namespace image
