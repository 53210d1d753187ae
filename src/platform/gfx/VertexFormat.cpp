#include "platform/gfx/VertexFormat.h"

#include <cstring>

namespace gfx {

namespace {

constexpr std::uint32_t kKnownBits = 0x002 | 0x004 | 0x010 | 0x020 | 0x040 | 0x300;

float ReadFloat(const std::uint8_t* bytes, int offset) {
  float value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

std::optional<VertexLayout> LayoutOf(VertexFormat format) {
  const auto bits = static_cast<std::uint32_t>(format);
  if ((bits & ~kKnownBits) != 0) return std::nullopt;
  const bool xyz = (bits & 0x002) != 0;
  const bool rhw = (bits & 0x004) != 0;
  if (xyz == rhw) return std::nullopt;
  const int texCount = static_cast<int>((bits >> 8) & 0x3);
  if (texCount > 2) return std::nullopt;

  VertexLayout layout;
  layout.pretransformed = rhw;
  int offset = rhw ? 16 : 12;
  if ((bits & 0x010) != 0) {
    layout.normal = offset;
    offset += 12;
  }
  if ((bits & 0x020) != 0) {
    layout.pointSize = offset;
    offset += 4;
  }
  if ((bits & 0x040) != 0) {
    layout.diffuse = offset;
    offset += 4;
  }
  layout.texCount = texCount;
  for (int set = 0; set < texCount; ++set) {
    layout.tex[set] = offset;
    offset += 8;
  }
  layout.stride = offset;
  return layout;
}

VertexData DecodeVertex(const std::uint8_t* bytes, const VertexLayout& layout) {
  VertexData v;
  v.position = {ReadFloat(bytes, 0), ReadFloat(bytes, 4), ReadFloat(bytes, 8)};
  if (layout.pretransformed) v.rhw = ReadFloat(bytes, 12);
  if (layout.normal >= 0) {
    v.normal = {ReadFloat(bytes, layout.normal), ReadFloat(bytes, layout.normal + 4),
                ReadFloat(bytes, layout.normal + 8)};
  }
  if (layout.pointSize >= 0) v.pointSize = ReadFloat(bytes, layout.pointSize);
  if (layout.diffuse >= 0) std::memcpy(&v.diffuse, bytes + layout.diffuse, sizeof v.diffuse);
  for (int set = 0; set < layout.texCount; ++set) {
    v.tex[set] = {ReadFloat(bytes, layout.tex[set]), ReadFloat(bytes, layout.tex[set] + 4)};
  }
  return v;
}

std::int64_t VerticesFor(Primitive primitive, std::int64_t count) {
  if (count <= 0) return 0;
  switch (primitive) {
    case Primitive::PointList:
      return count;
    case Primitive::LineList:
      return 2 * count;
    case Primitive::TriangleList:
      return 3 * count;
    case Primitive::TriangleStrip:
      return count + 2;
  }
  return 0;
}

}  // namespace gfx
