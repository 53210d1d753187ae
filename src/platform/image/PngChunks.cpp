#include "platform/image/PngChunks.h"

#include <cstring>

namespace image {

bool PngChunksFit(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return true;
  // Each chunk: a 4-byte big-endian length, a 4-byte type, the data, a 4-byte checksum. The
  // decoder reads a checksum past the end of the file as 0, so only the data must be there.
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint32_t length = std::uint32_t{chunk[0]} << 24 | std::uint32_t{chunk[1]} << 16 |
                                 std::uint32_t{chunk[2]} << 8 | chunk[3];
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
    if (length > bytes.size() - at - 8) return false;
    at += 12 + std::size_t{length};
  }
  return true;
}

}  // namespace image
