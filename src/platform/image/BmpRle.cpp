#include "platform/image/BmpRle.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace image {
namespace {

// The largest side read, as for the other image files.
constexpr std::int64_t kMaxSide = 16384;
// The file header, then the information header from here.
constexpr std::size_t kInfoAt = 14;
constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
// Pixels that no run reaches.
constexpr std::uint32_t kUnreached = 0xFF000000u;

std::uint32_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

// The fields of the headers that the decoding needs.
struct Header {
  int width = 0;
  int height = 0;
  int bits = 0;
  std::uint32_t infoSize = 0;
  std::uint32_t colours = 0;  // of the palette, 0 when the header says "all"
  std::uint32_t pixelsAt = 0;
};

sys::Result<Header> ReadHeader(std::span<const std::uint8_t> bytes) {
  if (!IsRleBmp(bytes)) return sys::Fail("not a run-length encoded BMP file");
  Header header;
  header.infoSize = U32(bytes, kInfoAt);
  const auto width = static_cast<std::int32_t>(U32(bytes, 18));
  const auto height = static_cast<std::int32_t>(U32(bytes, 22));
  const std::uint32_t planes = U16(bytes, 26);
  header.bits = static_cast<int>(U16(bytes, 28));
  const std::uint32_t compression = U32(bytes, 30);
  const int bits = compression == kRle8 ? 8 : 4;
  if (header.bits != bits) {
    return sys::Fail("a run-length encoded BMP file of " + std::to_string(header.bits) +
                     " bits a pixel (RLE" + std::to_string(bits) + " needs " +
                     std::to_string(bits) + ")");
  }
  if (planes != 1) return sys::Fail("a BMP file of " + std::to_string(planes) + " planes");
  if (height < 0) {
    return sys::Fail("a run-length encoded BMP file whose rows are stored top first");
  }
  if (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return sys::Fail("a BMP image of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels");
  }
  header.width = width;
  header.height = height;
  header.colours = bytes.size() >= 50 ? U32(bytes, 46) : 0;
  header.pixelsAt = U32(bytes, 10);
  return header;
}

// The texels as the runs of the pixel data fill them.
class Canvas {
 public:
  Canvas(int width, int height, const std::array<std::uint32_t, 256>& palette, unsigned colours)
      : out_(width, height), palette_(palette), colours_(colours) {
    std::fill(out_.pixels.begin(), out_.pixels.end(), kUnreached);
  }

  bool Done() const { return y_ >= out_.height; }

  // Index `pick(i)` at the next `count` pixels of the row; false when one names no colour.
  template <class Pick>
  bool Run(std::int64_t count, Pick pick) {
    const std::int64_t drawn = x_ >= out_.width ? 0 : std::min(count, out_.width - x_);
    std::uint32_t* row = out_.pixels.data() + static_cast<std::size_t>(out_.height - 1 - y_) *
                                                  static_cast<std::size_t>(out_.width);
    for (std::int64_t i = 0; i < drawn; ++i) {
      const unsigned index = pick(i);
      if (index >= colours_) {
        badIndex_ = index;
        return false;
      }
      row[x_ + i] = palette_[index];
    }
    x_ += count;
    return true;
  }

  void EndOfRow() {
    x_ = 0;
    ++y_;
  }
  void Move(unsigned right, unsigned up) {
    x_ += right;
    y_ += up;
  }
  void End() { y_ = out_.height; }

  unsigned BadIndex() const { return badIndex_; }
  Bitmap Take() { return std::move(out_); }

 private:
  Bitmap out_;
  const std::array<std::uint32_t, 256>& palette_;
  unsigned colours_;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;  // from the bottom row up
  unsigned badIndex_ = 0;
};

}  // namespace

bool IsRleBmp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 34 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  if (U32(bytes, kInfoAt) < 40) return false;
  const std::uint32_t compression = U32(bytes, 30);
  return compression == kRle8 || compression == kRle4;
}

sys::Result<RleBmpSize> ReadRleBmpSize(std::span<const std::uint8_t> bytes) {
  const sys::Result<Header> header = ReadHeader(bytes);
  if (!header) return header.error();
  return RleBmpSize{header->width, header->height};
}

sys::Result<Bitmap> DecodeRleBmp(std::span<const std::uint8_t> bytes) {
  const sys::Result<Header> header = ReadHeader(bytes);
  if (!header) return header.error();
  const bool rle8 = header->bits == 8;

  // The palette follows the information header: blue, green, red and a spare byte a colour.
  const std::uint32_t most = 1u << header->bits;
  const std::uint32_t colours = header->colours == 0 ? most : std::min(header->colours, most);
  const std::uint64_t paletteAt = kInfoAt + std::uint64_t{header->infoSize};
  const std::uint64_t paletteEnd = paletteAt + 4 * std::uint64_t{colours};
  if (paletteEnd > bytes.size()) return sys::Fail("the BMP file ends inside its palette");
  if (header->pixelsAt < paletteEnd || header->pixelsAt > bytes.size()) {
    return sys::Fail("the BMP file's pixel data starts at " + std::to_string(header->pixelsAt) +
                     ", outside the " + std::to_string(bytes.size()) +
                     " bytes after its headers and palette");
  }
  std::array<std::uint32_t, 256> palette{};
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::size_t at = static_cast<std::size_t>(paletteAt) + 4 * i;
    palette[i] = 0xFF000000u | static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                 static_cast<std::uint32_t>(bytes[at + 1]) << 8 | bytes[at];
  }

  Canvas canvas(header->width, header->height, palette, colours);
  std::size_t at = header->pixelsAt;
  const auto left = [&] { return bytes.size() - at; };
  auto badIndex = [&] {
    return sys::Fail("a pixel of the BMP file names colour " + std::to_string(canvas.BadIndex()) +
                     " of a palette of " + std::to_string(colours));
  };
  while (!canvas.Done()) {
    if (left() < 2) {
      return sys::Fail("the BMP file's run-length data ends before its image does");
    }
    const unsigned count = bytes[at], value = bytes[at + 1];
    at += 2;
    if (count > 0) {
      // One index repeated, or in RLE4 the two of the byte in turn.
      const bool ran = canvas.Run(count, [&](std::int64_t i) {
        return rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 15u);
      });
      if (!ran) return badIndex();
      continue;
    }
    if (value == 0) {
      canvas.EndOfRow();
    } else if (value == 1) {
      canvas.End();
    } else if (value == 2) {
      if (left() < 2) return sys::Fail("the BMP file's run-length data ends inside a jump");
      canvas.Move(bytes[at], bytes[at + 1]);
      at += 2;
    } else {
      // `value` literal indices, their bytes padded to an even count.
      const std::size_t size = rle8 ? value : (value + 1) / 2;
      if (left() < size) return sys::Fail("the BMP file's run-length data ends inside a run");
      const std::uint8_t* literal = bytes.data() + at;
      const bool ran = canvas.Run(value, [&](std::int64_t i) {
        const unsigned byte = literal[rle8 ? i : i / 2];
        return rle8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 15u);
      });
      if (!ran) return badIndex();
      at += std::min(size + size % 2, left());
    }
  }
  return canvas.Take();
}

}  // namespace image
