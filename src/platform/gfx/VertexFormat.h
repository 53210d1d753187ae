#pragma once

#include <cstdint>
#include <optional>

#include "platform/gfx/Types.h"
#include "platform/math/Vector.h"

namespace gfx {

// A vertex layout as a set of flags, in the numbers the renderers and mesh records store
// (0x242 is Xyz | Diffuse | Tex2). Components lie in this order: position (3 floats, or 4 with
// the reciprocal w of a pre-transformed vertex), normal (3 floats), point size (1 float),
// diffuse colour (0xAARRGGBB), then the texture-coordinate sets (2 floats each).
// Tex1 and Tex2 are values of the two-bit count field, not separate flags.
enum class VertexFormat : std::uint32_t {
  None = 0,
  Xyz = 0x002,
  XyzRhw = 0x004,  // already in screen pixels; an rhw of 0 counts as 1
  Normal = 0x010,
  PSize = 0x020,
  Diffuse = 0x040,
  Tex1 = 0x100,
  Tex2 = 0x200,
};

constexpr VertexFormat operator|(VertexFormat a, VertexFormat b) {
  return static_cast<VertexFormat>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// Byte offsets of the components of one vertex; -1 where the format has none.
struct VertexLayout {
  int stride = 0;
  bool pretransformed = false;  // XyzRhw
  int normal = -1;
  int pointSize = -1;
  int diffuse = -1;
  int texCount = 0;
  int tex[2] = {-1, -1};
};

// The layout of a format, or nothing when the format is not one the device draws: exactly one
// of Xyz and XyzRhw, at most two texture sets, no other bits.
std::optional<VertexLayout> LayoutOf(VertexFormat format);

// One vertex read back into its parts; components the format lacks keep these defaults (a
// vertex without a colour is opaque white).
struct VertexData {
  math::Vec3 position;
  float rhw = 1.0f;
  math::Vec3 normal;
  float pointSize = 0.0f;
  std::uint32_t diffuse = 0xFFFFFFFFu;
  math::Vec2 tex[2];
};

// Reads the vertex at `bytes` (layout.stride bytes or more).
VertexData DecodeVertex(const std::uint8_t* bytes, const VertexLayout& layout);

// Vertices (or indices) that `count` primitives of a kind read: points n, lines 2n, triangles
// 3n, a strip n + 2 (0 for no primitives).
std::int64_t VerticesFor(Primitive primitive, std::int64_t count);

}  // namespace gfx
