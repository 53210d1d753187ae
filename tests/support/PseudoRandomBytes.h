#pragma once

#include <cstdint>
#include <string>

// `count` bytes that follow no file format, the same for one `seed` in every run: input for the
// readers' refusals of files that are no text.
inline std::string PseudoRandomBytes(std::uint32_t seed, int count) {
  std::string bytes;
  std::uint32_t state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  return bytes;
}
