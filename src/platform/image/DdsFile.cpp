#include "platform/image/DdsFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/image/WithPath.h"
#include "platform/system/Path.h"

namespace image {
namespace {

// Header flags.
constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8;
constexpr std::uint32_t kPixelFormat = 0x1000, kMipMapCount = 0x20000, kDepth = 0x800000;
// Pixel format flags.
constexpr std::uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kRgb = 0x40,
                        kLuminance = 0x20000;
// Caps.
constexpr std::uint32_t kComplex = 0x8, kTexture = 0x1000, kMipMap = 0x400000;
constexpr std::uint32_t kCubeMap = 0x200, kVolume = 0x200000;

// Offsets from the start of the file.
constexpr std::size_t kSize = 4, kFlags = 8, kHeightAt = 12, kWidthAt = 16, kPitchAt = 20,
                      kDepthAt = 24, kMipCountAt = 28, kPixelFormatAt = 76, kCapsAt = 108,
                      kCaps2At = 112;

// The largest side accepted: bigger than any texture a level uses, small enough that no size
// computed from it can overflow.
constexpr std::uint32_t kMaxSide = 32768;

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
         (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}

struct PixelFormat {
  Format format;
  std::uint32_t flags;
  std::uint32_t fourCC;
  std::uint32_t bits;
  std::uint32_t r, g, b, a;
  std::uint32_t code;  // the numeric format code some writers store as the four-character code
};

constexpr PixelFormat kFormats[] = {
    {Format::A8R8G8B8, kRgb | kAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 21},
    {Format::X8R8G8B8, kRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, 22},
    {Format::R5G6B5, kRgb, 0, 16, 0xF800, 0x07E0, 0x001F, 0, 23},
    {Format::X1R5G5B5, kRgb, 0, 16, 0x7C00, 0x03E0, 0x001F, 0, 24},
    {Format::A1R5G5B5, kRgb | kAlphaPixels, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 25},
    {Format::A4R4G4B4, kRgb | kAlphaPixels, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 26},
    {Format::A8, kAlpha, 0, 8, 0, 0, 0, 0xFF, 28},
    {Format::L8, kLuminance, 0, 8, 0xFF, 0, 0, 0, 50},
    {Format::R8G8B8, kRgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 20},
    {Format::A8B8G8R8, kRgb | kAlphaPixels, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 32},
    {Format::X8B8G8R8, kRgb, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0, 33},
    {Format::A8L8, kLuminance | kAlphaPixels, 0, 16, 0xFF, 0, 0, 0xFF00, 51},
    {Format::DXT1, kFourCC, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0, 0},
    {Format::DXT3, kFourCC, FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0, 0},
    {Format::DXT5, kFourCC, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0, 0},
};

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void Write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string Hex(std::uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 15];
  return s;
}

std::string FourCCText(std::uint32_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return Hex(code);
    s += c;
  }
  return sys::Quoted(s);
}

sys::Result<Format> IdentifyFormat(std::span<const std::uint8_t> bytes) {
  const std::size_t at = kPixelFormatAt;
  if (Read32(bytes, at) != 32) return sys::Fail("DDS pixel format block has the wrong size");
  const std::uint32_t flags = Read32(bytes, at + 4), fourCC = Read32(bytes, at + 8);
  const std::uint32_t bits = Read32(bytes, at + 12), r = Read32(bytes, at + 16),
                      g = Read32(bytes, at + 20), b = Read32(bytes, at + 24),
                      a = (flags & (kAlphaPixels | kAlpha)) ? Read32(bytes, at + 28) : 0;
  if (flags & kFourCC) {
    for (const PixelFormat& f : kFormats) {
      if ((f.fourCC != 0 && f.fourCC == fourCC) || (f.code != 0 && f.code == fourCC)) {
        return f.format;
      }
    }
    return sys::Fail("unsupported DDS compression " + FourCCText(fourCC));
  }
  const std::uint32_t kind = flags & (kRgb | kLuminance | kAlpha);
  for (const PixelFormat& f : kFormats) {
    if (f.flags & kFourCC) continue;
    if ((f.flags & (kRgb | kLuminance | kAlpha)) == kind && f.bits == bits && f.r == r &&
        f.g == g && f.b == b && f.a == a) {
      return f.format;
    }
  }
  return sys::Fail("unsupported DDS pixel format (" + std::to_string(bits) + " bits, masks " +
                   Hex(r) + " " + Hex(g) + " " + Hex(b) + " " + Hex(a) + ")");
}

const PixelFormat& Describe(Format format) {
  for (const PixelFormat& f : kFormats) {
    if (f.format == format) return f;
  }
  throw std::invalid_argument("format has no DDS description");
}

}  // namespace

sys::Result<Image> ReadDds(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDdsHeaderBytes) return sys::Fail("file too short for a DDS header");
  if (std::memcmp(bytes.data(), "DDS ", 4) != 0) return sys::Fail("not a DDS file");
  if (Read32(bytes, kSize) != 124) return sys::Fail("DDS header has the wrong size");
  const std::uint32_t flags = Read32(bytes, kFlags);
  const std::uint32_t caps2 = Read32(bytes, kCaps2At);
  if ((caps2 & (kCubeMap | kVolume)) || ((flags & kDepth) && Read32(bytes, kDepthAt) > 1)) {
    return sys::Fail("DDS cube maps and volume textures are not supported");
  }
  const std::uint32_t width = Read32(bytes, kWidthAt), height = Read32(bytes, kHeightAt);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return sys::Fail("DDS size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is out of range");
  }
  const sys::Result<Format> format = IdentifyFormat(bytes);
  if (!format) return format.error();

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const std::uint32_t mipCount = Read32(bytes, kMipCountAt);
  const std::uint32_t levels = (flags & kMipMapCount) && mipCount > 1 ? mipCount : 1;
  if (levels > static_cast<std::uint32_t>(FullMipCount(w, h))) {
    return sys::Fail("DDS mip count " + std::to_string(levels) + " is more than a " +
                     std::to_string(w) + " x " + std::to_string(h) + " texture can have");
  }
  // Sizes are checked against the file before anything is allocated.
  std::size_t at = kDdsHeaderBytes;
  int lw = w, lh = h;
  for (std::uint32_t i = 0; i < levels; ++i) {
    const std::size_t size = LevelSize(*format, lw, lh);
    if (bytes.size() - at < size) {
      return sys::Fail("DDS file is truncated in level " + std::to_string(i) + " (" +
                       std::to_string(bytes.size()) + " bytes)");
    }
    at += size;
    lw = std::max(1, lw / 2);
    lh = std::max(1, lh / 2);
  }
  Image image = MakeImage(*format, w, h, static_cast<int>(levels));
  at = kDdsHeaderBytes;
  for (Level& level : image.levels) {
    std::memcpy(level.bytes.data(), bytes.data() + at, level.bytes.size());
    at += level.bytes.size();
  }
  return image;
}

std::vector<std::uint8_t> WriteDds(const Image& image) {
  if (image.levels.empty()) throw std::invalid_argument("image has no levels");
  const PixelFormat& pf = Describe(image.format);
  const Level& top = image.levels.front();
  std::size_t total = kDdsHeaderBytes;
  int w = top.width, h = top.height;
  for (const Level& level : image.levels) {
    if (level.width != w || level.height != h ||
        level.bytes.size() != LevelSize(image.format, w, h)) {
      throw std::invalid_argument("image levels are not a mip chain of their format");
    }
    total += level.bytes.size();
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  if (static_cast<int>(image.levels.size()) > FullMipCount(top.width, top.height)) {
    throw std::invalid_argument("more levels than the size allows");
  }

  const bool compressed = IsBlockCompressed(image.format);
  const bool chain = image.levels.size() > 1;
  std::vector<std::uint8_t> out(total, 0);
  std::memcpy(out.data(), "DDS ", 4);
  Write32(out, kSize, 124);
  Write32(out, kFlags,
          kCaps | kHeight | kWidth | kPixelFormat | (compressed ? 0 : kPitch) |
              (chain ? kMipMapCount : 0));
  Write32(out, kHeightAt, static_cast<std::uint32_t>(top.height));
  Write32(out, kWidthAt, static_cast<std::uint32_t>(top.width));
  Write32(out, kPitchAt,
          compressed ? 0 : static_cast<std::uint32_t>(RowPitch(image.format, top.width)));
  Write32(out, kMipCountAt, chain ? static_cast<std::uint32_t>(image.levels.size()) : 0);
  Write32(out, kPixelFormatAt, 32);
  Write32(out, kPixelFormatAt + 4, pf.flags);
  Write32(out, kPixelFormatAt + 8, pf.fourCC);
  Write32(out, kPixelFormatAt + 12, pf.bits);
  Write32(out, kPixelFormatAt + 16, pf.r);
  Write32(out, kPixelFormatAt + 20, pf.g);
  Write32(out, kPixelFormatAt + 24, pf.b);
  Write32(out, kPixelFormatAt + 28, pf.a);
  Write32(out, kCapsAt, kTexture | (chain ? kComplex | kMipMap : 0));
  std::size_t at = kDdsHeaderBytes;
  for (const Level& level : image.levels) {
    std::memcpy(out.data() + at, level.bytes.data(), level.bytes.size());
    at += level.bytes.size();
  }
  return out;
}

sys::Result<Image> LoadDdsFile(const std::string& path) {
  const auto bytes = sys::ReadFileBytes(path);
  if (!bytes) return bytes.error();
  return detail::WithPath(path, ReadDds(*bytes));
}

sys::Status SaveDdsFile(const std::string& path, const Image& image) {
  return sys::WriteFileAtomic(path, WriteDds(image));
}

}  // namespace image
