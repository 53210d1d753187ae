#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "tests/support/RawHeights.h"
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
