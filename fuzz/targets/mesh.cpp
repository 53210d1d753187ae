// libFuzzer: -max_len=4096
//
// The mesh reader (".sm") on a file held in memory. A refused file gives a reason. An accepted
// mesh keeps every index below its submesh's vertex count, holds every vertex in a 40-byte slot,
// draws only 0x411 and 0x2411 submeshes whose vertices are long enough, and cuts shader names at
// 1023 bytes; written back as a file with the same formats and vertex sizes, it reads again to
// the same mesh.
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/support/FuzzSupport.h"
#include "render/MeshLibrary.h"
#include "tests/render/MeshBytes.h"

namespace {

// The file a mesh reads back from: no header, no blocks, each submesh as it was read.
std::vector<std::uint8_t> WriteBack(const Mesh& mesh) {
  mesh_bytes::Mesh file;
  file.version = 0;
  for (const MeshLod& lod : mesh.lods) {
    auto& subs = file.lods.emplace_back();
    for (const SubMesh& sub : lod.subMeshes) {
      mesh_bytes::SubMesh& out = subs.emplace_back();
      out.shader = sub.shaderName;
      out.format = sub.formatCode;
      out.vertexSize = sub.vertexSize;
      out.vertices.resize(static_cast<std::size_t>(sub.vertexCount));
      if (!sub.vertices.empty()) {
        std::memcpy(out.vertices.data(), sub.vertices.data(), sub.vertices.size());
      }
      out.indices = sub.indices;
    }
  }
  return mesh_bytes::Bytes(file);
}

bool SameSubMesh(const SubMesh& a, const SubMesh& b) {
  return a.formatCode == b.formatCode && a.vertexSize == b.vertexSize && a.fvf == b.fvf &&
         a.stride == b.stride && a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
         a.vertices == b.vertices && a.indices == b.indices && a.shaderName == b.shaderName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = ParseMesh(std::span<const std::uint8_t>(data, size));
  if (!read) {
    FUZZ_CHECK(!read.reason().empty());
    return 0;
  }
  const Mesh& mesh = *read;
  for (const MeshLod& lod : mesh.lods) {
    for (const SubMesh& sub : lod.subMeshes) {
      FUZZ_CHECK(sub.vertexCount >= 0 && sub.indexCount >= 0 && sub.vertexSize >= 0);
      FUZZ_CHECK(sub.stride == kMeshStride);
      FUZZ_CHECK(sub.vertices.size() == static_cast<std::size_t>(sub.vertexCount) * kMeshStride);
      FUZZ_CHECK(sub.indices.size() == static_cast<std::size_t>(sub.indexCount));
      for (const std::uint16_t index : sub.indices) FUZZ_CHECK(index < sub.vertexCount);
      FUZZ_CHECK(sub.shaderName.size() <= 1023);
      FUZZ_CHECK(sub.shaderName.find('\0') == std::string::npos);
      const bool drawable = (sub.formatCode == kFormatPosNormalTex1 && sub.vertexSize >= 32) ||
                            (sub.formatCode == kFormatPosNormalTex2 && sub.vertexSize >= 40);
      FUZZ_CHECK(sub.fvf == (drawable ? kMeshFvf : 0));
      // A 0x411 vertex keeps 32 bytes: its second coordinate pair stays zero.
      if (sub.formatCode == kFormatPosNormalTex1) {
        for (std::size_t v = 0; v < sub.vertices.size(); v += kMeshStride) {
          for (std::size_t i = 32; i < kMeshStride; ++i) FUZZ_CHECK(sub.vertices[v + i] == 0);
        }
      }
    }
  }

  const auto again = ParseMesh(WriteBack(mesh));
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again->lods.size() == mesh.lods.size());
  for (std::size_t l = 0; l < mesh.lods.size(); ++l) {
    const auto& subs = mesh.lods[l].subMeshes;
    const auto& back = again->lods[l].subMeshes;
    FUZZ_CHECK(back.size() == subs.size());
    for (std::size_t s = 0; s < subs.size(); ++s) FUZZ_CHECK(SameSubMesh(back[s], subs[s]));
  }
  return 0;
}
