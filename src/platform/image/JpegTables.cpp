#include "platform/image/JpegTables.h"

#include <cstddef>

namespace image {
namespace {

constexpr std::uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDht = 0xC4;

bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The tables of one DHT segment whose tables start at `at` and take `length` bytes. The decoder
// reads bytes past the end of the file as 0.
bool TablesFit(std::span<const std::uint8_t> bytes, std::size_t at, long length) {
  auto byte = [&](std::size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0u; };
  while (length > 0) {
    const unsigned classAndId = byte(at);
    // The decoder refuses a table of another class or id before it reads the counts.
    if ((classAndId >> 4) > 1 || (classAndId & 15) > 3) return true;
    unsigned symbols = 0;
    for (std::size_t i = 1; i <= 16; ++i) symbols += byte(at + i);
    if (symbols > 256) return false;
    at += 17 + symbols;
    length -= 17 + static_cast<long>(symbols);
  }
  return true;
}

}  // namespace

bool JpegHuffmanTablesFit(std::span<const std::uint8_t> bytes) {
  // The start-of-image marker, which the decoder takes after any number of fill bytes 0xFF.
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == 0xFF) ++at;
  if (at < 1 || at >= bytes.size() || bytes[at] != kSoi) return true;
  ++at;
  bool inScan = false;  // after a scan header: entropy-coded data up to the next marker
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      ++at;
      continue;
    }
    const std::uint8_t marker = bytes[at + 1];
    // Fill bytes, and inside a scan stuffed zeros and restart markers, are no segments.
    if (marker == 0xFF || (inScan && (marker == 0x00 || IsRestart(marker)))) {
      ++at;
      continue;
    }
    if (marker == kEoi) break;
    if (marker == kSoi || marker == 0x00 || IsRestart(marker)) {
      at += 2;
      continue;
    }
    if (at + 3 >= bytes.size()) break;
    const long length = bytes[at + 2] << 8 | bytes[at + 3];
    if (marker == kDht && !TablesFit(bytes, at + 4, length - 2)) return false;
    inScan = marker == kSos;
    at += 2 + static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace image
