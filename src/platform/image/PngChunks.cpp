#include "platform/image/PngChunks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace image {

namespace {

bool IsPng(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::uint32_t ChunkLength(const std::uint8_t* chunk) {
  return std::uint32_t{chunk[0]} << 24 | std::uint32_t{chunk[1]} << 16 |
         std::uint32_t{chunk[2]} << 8 | chunk[3];
}

}  // namespace

bool PngChunksFit(std::span<const std::uint8_t> bytes) {
  if (!IsPng(bytes)) return true;
  // Each chunk: a 4-byte big-endian length, a 4-byte type, the data, a 4-byte checksum. The
  // decoder reads a checksum past the end of the file as 0, so only the data must be there.
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint32_t length = ChunkLength(chunk);
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
    if (length > bytes.size() - at - 8) return false;
    at += 12 + std::size_t{length};
  }
  return true;
}

bool PngBitDepthFitsColourType(std::span<const std::uint8_t> bytes) {
  // The header chunk comes first: length, "IHDR", width, height, bit depth, colour type.
  if (!IsPng(bytes) || bytes.size() < 26 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return true;
  }
  const int depth = bytes[24];
  switch (bytes[25]) {
    case 0:  // grey
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:  // palette
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:  // RGB
    case 4:  // grey and alpha
    case 6:  // RGBA
      return depth == 8 || depth == 16;
    default:
      return true;  // no colour type: the decoder refuses it
  }
}

std::vector<std::uint8_t> PngWithoutEmptyDataChunks(std::span<const std::uint8_t> bytes) {
  if (!IsPng(bytes)) return {};
  std::vector<std::uint8_t> kept;
  std::size_t copied = 0;  // bytes before this are in `kept` or were dropped
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint32_t length = ChunkLength(chunk);
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
    if (length > bytes.size() - at - 8) return {};
    const std::size_t next = std::min(bytes.size(), at + 12 + std::size_t{length});
    if (length == 0 && std::memcmp(chunk + 4, "IDAT", 4) == 0) {
      if (kept.empty()) kept.reserve(bytes.size());
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copied),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
      copied = next;
    }
    at = next;
  }
  if (copied == 0) return {};
  kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(copied), bytes.end());
  return kept;
}

}  // namespace image
