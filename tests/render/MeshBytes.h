#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Vector.h"

// Writes the bytes of a ".sm" mesh file from a description, for tests, fixtures and benchmarks.
// Every count is written from what the description holds unless an override says otherwise, so
// hostile files are described by the lie they tell.
namespace mesh_bytes {

// A vertex as the 0x2411 format lays it out; the 0x411 format keeps its first 32 bytes.
struct Vertex {
  math::Vec3 position;
  math::Vec3 normal{0.0f, 1.0f, 0.0f};
  math::Vec2 tex0;
  math::Vec2 tex1;
};

// The byte that fills a vertex beyond 40 bytes, so that tests see it skipped.
inline constexpr std::uint8_t kPadding = 0xEE;

struct SubMesh {
  std::string shader;
  std::int32_t format = 0x2411;
  std::int32_t vertexSize = 40;
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
  // Lies a hostile file tells.
  std::optional<std::int32_t> nameLength;
  std::optional<std::int32_t> vertexCount;
  std::optional<std::int32_t> indexCount;
};

struct Mesh {
  std::int32_t version = 10;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<std::vector<SubMesh>> lods;
  std::optional<std::int32_t> blockCount;
  std::optional<std::int32_t> lodCount;
  std::optional<std::int32_t> subMeshCount;  // of every level
};

inline void Int(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(word >> shift));
}

// The 40 bytes of a vertex, then padding up to `size`; the first `size` of them.
inline void VertexBytes(std::vector<std::uint8_t>& out, const Vertex& vertex, std::int32_t size) {
  std::uint8_t full[40];
  std::memcpy(full, &vertex, sizeof full);
  for (std::int32_t i = 0; i < size; ++i) out.push_back(i < 40 ? full[i] : kPadding);
}

inline std::vector<std::uint8_t> Bytes(const Mesh& mesh) {
  static_assert(sizeof(Vertex) == 40);
  std::vector<std::uint8_t> out;
  Int(out, mesh.version);
  const int header = mesh.version == 10 ? 29 : mesh.version == 9 ? 28 : 0;
  for (int i = 0; i < header; ++i) out.push_back(static_cast<std::uint8_t>(0xA0 + i));
  Int(out, mesh.blockCount.value_or(static_cast<std::int32_t>(mesh.blocks.size())));
  for (const auto& block : mesh.blocks) {
    Int(out, static_cast<std::int32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
  }
  Int(out, mesh.lodCount.value_or(static_cast<std::int32_t>(mesh.lods.size())));
  for (const auto& lod : mesh.lods) {
    Int(out, mesh.subMeshCount.value_or(static_cast<std::int32_t>(lod.size())));
    for (const SubMesh& sub : lod) {
      Int(out, sub.nameLength.value_or(static_cast<std::int32_t>(sub.shader.size())));
      out.insert(out.end(), sub.shader.begin(), sub.shader.end());
      for (int i = 0; i < 16; ++i) out.push_back(0x55);
      Int(out, sub.format);
      Int(out, sub.vertexSize);
      Int(out, sub.vertexCount.value_or(static_cast<std::int32_t>(sub.vertices.size())));
      Int(out, sub.indexCount.value_or(static_cast<std::int32_t>(sub.indices.size())));
      Int(out, 0x77777777);
    }
    for (const SubMesh& sub : lod) {
      for (const Vertex& vertex : sub.vertices) VertexBytes(out, vertex, sub.vertexSize);
      for (std::uint16_t index : sub.indices) {
        out.push_back(static_cast<std::uint8_t>(index));
        out.push_back(static_cast<std::uint8_t>(index >> 8));
      }
    }
  }
  return out;
}

// A submesh of `triangles` triangles over distinct vertices along x, with the shader `shader`.
inline SubMesh Triangles(const std::string& shader, int triangles, float x = 0.0f) {
  SubMesh sub;
  sub.shader = shader;
  for (int t = 0; t < triangles; ++t) {
    const float base = x + static_cast<float>(t);
    sub.vertices.push_back({{base, 0, 0}, {0, 1, 0}, {0, 0}, {0.5f, 0.5f}});
    sub.vertices.push_back({{base, 0, 1}, {0, 1, 0}, {0, 1}, {0.5f, 0.5f}});
    sub.vertices.push_back({{base + 1, 0, 0}, {0, 1, 0}, {1, 0}, {0.5f, 0.5f}});
    for (int k = 0; k < 3; ++k) sub.indices.push_back(static_cast<std::uint16_t>(3 * t + k));
  }
  return sub;
}

}  // namespace mesh_bytes
