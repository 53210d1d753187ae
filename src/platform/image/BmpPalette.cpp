#include "platform/image/BmpPalette.h"

#include <cstddef>
#include <cstdlib>

namespace image {
namespace {

// The decoder's limit on a side.
constexpr std::int64_t kMaxSide = 16384;

// Reads little-endian values as the decoder does: bytes past the end of the file are 0.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  unsigned Byte(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0u; }
  unsigned U16(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  std::uint32_t U32(std::size_t at) const {
    return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

bool BmpPaletteCoversPixels(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return true;
  const Reader file(bytes);
  const auto offset = static_cast<std::int32_t>(file.U32(10));
  const auto headerSize = static_cast<std::int32_t>(file.U32(14));
  if (offset < 0) return true;
  std::int64_t width = 0, height = 0;
  unsigned planes = 0;
  int bits = 0;
  if (headerSize == 12) {
    width = file.U16(18);
    height = file.U16(20);
    planes = file.U16(22);
    bits = static_cast<int>(file.U16(24));
  } else if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    width = file.U32(18);
    height = std::llabs(static_cast<std::int32_t>(file.U32(22)));
    planes = file.U16(26);
    bits = static_cast<int>(file.U16(28));
    // Compressed files are refused; the decoder takes a negative compression as none.
    const auto compression = static_cast<std::int32_t>(file.U32(30));
    if (compression == 1 || compression == 2 || compression >= 4) return true;
  } else {
    return true;
  }
  if (planes != 1 || (bits != 1 && bits != 4 && bits != 8)) return true;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return true;

  // The palette's size follows from the pixel offset; with the 12-byte header the decoder counts
  // 24 bytes of header, so it takes four colours fewer than such a file has.
  const std::int64_t start = 14 + std::int64_t{headerSize};
  const std::int64_t entry = headerSize == 12 ? 3 : 4;
  const std::int64_t colours =
      headerSize == 12 ? (std::int64_t{offset} - 38) / 3 : (std::int64_t{offset} - start) >> 2;
  if (colours < 0) return false;
  if (colours == 0 || colours > 256) return true;  // refused
  if (std::int64_t{1} << bits <= colours) return true;

  // The pixels start at the offset, or at the end of the file when the palette passed it.
  const std::int64_t paletteEnd = start + colours * entry;
  std::size_t at = offset >= paletteEnd ? static_cast<std::size_t>(offset) : bytes.size();
  const std::int64_t rowBytes = (width * bits + 7) / 8;
  const std::size_t pad = static_cast<std::size_t>(-rowBytes & 3);
  const unsigned mask = (1u << bits) - 1u;
  for (std::int64_t y = 0; y < height; ++y) {
    std::int64_t x = 0;
    for (std::int64_t i = 0; i < rowBytes; ++i) {
      const unsigned byte = file.Byte(at++);
      for (int shift = 8 - bits; shift >= 0 && x < width; shift -= bits, ++x) {
        if (((byte >> shift) & mask) >= colours) return false;
      }
    }
    at += pad;
    if (at >= bytes.size()) return true;  // the rest reads as index 0
  }
  return true;
}

}  // namespace image
