#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A raw heightmap file's bytes: side x side little-endian samples from `sample(x, z)`, row by row
// from z = 0.
template <class F>
std::vector<std::uint8_t> RawHeights(int side, F sample) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(side) * side * 2);
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      const std::uint16_t value = static_cast<std::uint16_t>(sample(x, z));
      bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
  }
  return bytes;
}
