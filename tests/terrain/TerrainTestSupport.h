#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "tests/support/TempDir.h"

// A device on the recording backend, as the display textures need one.
inline std::unique_ptr<gfx::Device> MakeTestDevice() {
  return gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(640, 480), {}).value();
}

// The texel (x, z) of a system-memory A8R8G8B8 texture's level 0.
inline std::uint32_t TexelAt(const gfx::Texture& texture, int x, int z) {
  const image::Level& level = texture.Pixels().levels[0];
  const std::size_t offset = (static_cast<std::size_t>(z) * level.width + x) * 4;
  return std::uint32_t(level.bytes[offset]) | std::uint32_t(level.bytes[offset + 1]) << 8 |
         std::uint32_t(level.bytes[offset + 2]) << 16 |
         std::uint32_t(level.bytes[offset + 3]) << 24;
}

// A raw heightmap file's bytes: side x side little-endian samples from `sample(x, z)`.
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
