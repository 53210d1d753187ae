// The binary mesh files (".sm"): every count is checked against the bytes that are left before
// anything is made of it, so a short or hostile file is refused instead of being trusted.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/MeshLibrary.h"

namespace {

// Shader names are read into a 1024-byte buffer with its terminator: longer ones are cut.
constexpr std::size_t kMaxShaderName = 1023;
// Every submesh header holds at least its name length, 16 skipped bytes, the format, the vertex
// size, the two counts and 4 more skipped bytes.
constexpr std::size_t kMinSubMeshHeader = 4 + 16 + 4 * 4 + 4;

// Bytes to read, each take checked against what is left.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Left() const { return bytes_.size() - at_; }

  bool Int(std::int32_t& value) {
    if (Left() < 4) return false;
    const std::uint8_t* p = bytes_.data() + at_;
    const std::uint32_t word =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    value = static_cast<std::int32_t>(word);
    at_ += 4;
    return true;
  }

  bool Skip(std::size_t count) {
    if (Left() < count) return false;
    at_ += count;
    return true;
  }

  // `count` bytes from here, or null when fewer are left.
  const std::uint8_t* Take(std::size_t count) {
    if (Left() < count) return nullptr;
    const std::uint8_t* p = bytes_.data() + at_;
    at_ += count;
    return p;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

sys::Error Refuse(const std::string& where, const std::string& what) {
  return sys::Fail(where.empty() ? what : where + ": " + what);
}

std::string Where(int lod, int subMesh) {
  std::string where = "level " + std::to_string(lod);
  if (subMesh >= 0) where += ", submesh " + std::to_string(subMesh);
  return where;
}

// The file bytes a vertex of `format` keeps, and whether a vertex of `size` bytes holds a whole
// one that can be drawn.
struct Keep {
  std::size_t bytes = 0;
  bool drawable = false;
};
Keep KeepOf(std::int32_t format, std::int32_t size) {
  const auto available = static_cast<std::size_t>(size);
  if (format == kFormatPosNormalTex1) return {std::min<std::size_t>(available, 32), size >= 32};
  if (format == kFormatPosNormalTex2) return {std::min<std::size_t>(available, 40), size >= 40};
  return {std::min<std::size_t>(available, kMeshStride), false};
}

}  // namespace

sys::Result<Mesh> ParseMesh(std::span<const std::uint8_t> bytes,
                            void (*lodCountRead)(std::int32_t count)) {
  ByteReader in(bytes);
  std::int32_t version = 0;
  if (!in.Int(version)) return Refuse("", "the file ends before its version");
  const std::size_t header = version == 10 ? 29 : version == 9 ? 28 : 0;
  if (!in.Skip(header)) return Refuse("", "the file ends inside its header");

  std::int32_t blockCount = 0;
  if (!in.Int(blockCount)) return Refuse("", "the file ends before its block count");
  if (blockCount < 0 || static_cast<std::size_t>(blockCount) > in.Left() / 4) {
    return Refuse("", "its block count " + std::to_string(blockCount) + " does not fit the file");
  }
  for (std::int32_t b = 0; b < blockCount; ++b) {
    std::int32_t length = 0;
    if (!in.Int(length) || length < 0 || !in.Skip(static_cast<std::size_t>(length))) {
      return Refuse("", "block " + std::to_string(b) + " does not fit the file");
    }
  }

  std::int32_t lodCount = 0;
  if (!in.Int(lodCount)) return Refuse("", "the file ends before its level count");
  if (lodCountRead != nullptr) lodCountRead(lodCount);
  if (lodCount < 0 || static_cast<std::size_t>(lodCount) > in.Left() / 4) {
    return Refuse("", "its level count " + std::to_string(lodCount) + " does not fit the file");
  }

  Mesh mesh;
  mesh.lods.resize(static_cast<std::size_t>(lodCount));
  for (int l = 0; l < lodCount; ++l) {
    MeshLod& lod = mesh.lods[static_cast<std::size_t>(l)];
    std::int32_t subMeshCount = 0;
    if (!in.Int(subMeshCount)) return Refuse(Where(l, -1), "the file ends before its submeshes");
    if (subMeshCount < 0 ||
        static_cast<std::size_t>(subMeshCount) > in.Left() / kMinSubMeshHeader) {
      return Refuse(Where(l, -1),
                    "its submesh count " + std::to_string(subMeshCount) + " does not fit the file");
    }
    lod.subMeshes.resize(static_cast<std::size_t>(subMeshCount));

    // The headers, then the data of every submesh in header order. Nothing is allocated for the
    // data until all of it is known to be in the file: each submesh's data is checked against
    // what is left after its header and the data of the ones before it, so no sum can wrap.
    std::size_t dataBytes = 0;
    for (int s = 0; s < subMeshCount; ++s) {
      SubMesh& sub = lod.subMeshes[static_cast<std::size_t>(s)];
      std::int32_t nameLength = 0;
      if (!in.Int(nameLength)) return Refuse(Where(l, s), "the file ends in its header");
      if (nameLength < 0 || static_cast<std::size_t>(nameLength) > in.Left()) {
        return Refuse(Where(l, s), "its shader name length " + std::to_string(nameLength) +
                                       " does not fit the file");
      }
      const auto length = static_cast<std::size_t>(nameLength);
      const std::uint8_t* name = in.Take(length);
      sub.shaderName = sys::ToLowerAscii(
          std::string_view(reinterpret_cast<const char*>(name), std::min(length, kMaxShaderName)));
      // A name ends at its first NUL, as the game reads it.
      if (const auto nul = sub.shaderName.find('\0'); nul != std::string::npos) {
        sub.shaderName.resize(nul);
      }
      if (!in.Skip(16) || !in.Int(sub.formatCode) || !in.Int(sub.vertexSize) ||
          !in.Int(sub.vertexCount) || !in.Int(sub.indexCount) || !in.Skip(4)) {
        return Refuse(Where(l, s), "the file ends in its header");
      }
      if (sub.vertexSize < 0 || sub.vertexCount < 0 || sub.indexCount < 0) {
        return Refuse(Where(l, s), "a negative size or count (vertex size " +
                                       std::to_string(sub.vertexSize) + ", " +
                                       std::to_string(sub.vertexCount) + " vertices, " +
                                       std::to_string(sub.indexCount) + " indices)");
      }
      if (sub.vertexSize == 0 && sub.vertexCount > 0) {
        return Refuse(Where(l, s), "its vertices have a size of 0 bytes");
      }
      // At most (2^31 - 1)^2 + 2^32 bytes: no wrap in 64 bits.
      const std::uint64_t need =
          static_cast<std::uint64_t>(sub.vertexCount) * static_cast<std::uint64_t>(sub.vertexSize) +
          static_cast<std::uint64_t>(sub.indexCount) * 2;
      const std::size_t left = in.Left() > dataBytes ? in.Left() - dataBytes : 0;
      if (need > left) {
        return Refuse(Where(l, s), "its vertices and indices need " + std::to_string(need) +
                                       " bytes of data, the file has " + std::to_string(left) +
                                       " left for them");
      }
      dataBytes += static_cast<std::size_t>(need);
    }

    for (int s = 0; s < subMeshCount; ++s) {
      SubMesh& sub = lod.subMeshes[static_cast<std::size_t>(s)];
      const Keep keep = KeepOf(sub.formatCode, sub.vertexSize);
      sub.stride = kMeshStride;
      sub.fvf = keep.drawable ? kMeshFvf : 0;
      const auto vertexCount = static_cast<std::size_t>(sub.vertexCount);
      const auto vertexSize = static_cast<std::size_t>(sub.vertexSize);
      const std::uint8_t* source = in.Take(vertexCount * vertexSize);
      if (source == nullptr) return Refuse(Where(l, s), "the file ends in its vertices");
      sub.vertices.assign(vertexCount * kMeshStride, 0);
      for (std::size_t v = 0; v < vertexCount; ++v) {
        std::memcpy(sub.vertices.data() + v * kMeshStride, source + v * vertexSize, keep.bytes);
      }
      const auto indexCount = static_cast<std::size_t>(sub.indexCount);
      const std::uint8_t* indexBytes = in.Take(indexCount * 2);
      if (indexBytes == nullptr) return Refuse(Where(l, s), "the file ends in its indices");
      sub.indices.resize(indexCount);
      for (std::size_t i = 0; i < indexCount; ++i) {
        const auto index =
            static_cast<std::uint16_t>(indexBytes[2 * i] | indexBytes[2 * i + 1] << 8);
        if (index >= vertexCount) {
          return Refuse(Where(l, s), "index " + std::to_string(i) + " is " + std::to_string(index) +
                                         ", past its " + std::to_string(vertexCount) + " vertices");
        }
        sub.indices[i] = index;
      }
    }
  }
  return mesh;
}

sys::Status Mesh::Load(const std::string& path) {
  lods.clear();
  GetLog().Line("Mesh file=", path);
  auto bytes = sys::ReadFileBytes(path);
  if (!bytes) {
    GetLog().Line("Error : mesh not read : ", path, " : ", bytes.reason());
    return bytes.error();
  }
  auto parsed = ParseMesh(*bytes, [](std::int32_t count) { GetLog().Line("lodcount=", count); });
  if (!parsed) {
    GetLog().Line("Error : mesh not read : ", path, " : ", parsed.reason());
    return sys::Fail(sys::Quoted(path) + ": " + parsed.reason());
  }
  *this = std::move(parsed).value();
  return {};
}
