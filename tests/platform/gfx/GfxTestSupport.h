#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/gfx/Texture.h"
#include "platform/image/Format.h"
#include "platform/system/Result.h"

// What a device call made; null, with a failure added to the test, when it failed.
template <class T>
std::unique_ptr<T> Made(sys::Result<std::unique_ptr<T>> result) {
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.reason());
  return result.ok() ? std::move(result).value() : nullptr;
}

// The texel (x, y) of an A8R8G8B8 level, as 0xAARRGGBB (stored blue, green, red, alpha).
inline std::uint32_t TexelAt(const image::Level& level, int x, int y) {
  const std::size_t offset = (static_cast<std::size_t>(y) * level.width + x) * 4;
  return std::uint32_t(level.bytes[offset]) | std::uint32_t(level.bytes[offset + 1]) << 8 |
         std::uint32_t(level.bytes[offset + 2]) << 16 |
         std::uint32_t(level.bytes[offset + 3]) << 24;
}

// The texel (x, y) of a level of an A8R8G8B8 texture's system-memory copy.
inline std::uint32_t TexelAt(const gfx::Texture& texture, int x, int y, int level = 0) {
  return TexelAt(texture.Pixels().levels[static_cast<std::size_t>(level)], x, y);
}
