#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/system/Generation.h"
#include "platform/system/Result.h"
#include "platform/system/TextFile.h"
#include "render/TextureLibrary.h"

// A subshader of the game's shader scripts: the texture a submesh is drawn with and how.
struct Shader {
  std::string texture;  // below the texture folder, lower-case, no extension; empty: none
  bool twosided = false;
  bool transparent = false;
  float alphaTestRef = 0.0f;  // 0 .. 1, of the alpha test while transparent
};

// Mesh vertex formats as the files name them.
inline constexpr std::int32_t kFormatPosNormalTex1 = 0x411;   // 32 bytes in the file
inline constexpr std::int32_t kFormatPosNormalTex2 = 0x2411;  // 40 bytes in the file
// The format every drawable submesh has in memory: position, normal, two coordinate pairs.
inline constexpr std::int32_t kMeshFvf = 0x212;
// Bytes of one vertex in memory, whatever the file held.
inline constexpr int kMeshStride = 40;

// One submesh of a level of detail: a triangle list with its subshader's name. Its vertices sit
// in zeroed 40-byte slots: a 0x411 vertex keeps its first 32 file bytes (the second coordinate
// pair stays zero), other formats their first 40; bytes beyond are skipped. Only a 0x411 or
// 0x2411 submesh whose vertices are at least as long as the format is drawn (fvf 0x212); any
// other has fvf 0 and is never drawn. Every index is below vertexCount.
struct SubMesh {
  std::int32_t formatCode = 0;
  std::int32_t vertexSize = 0;  // bytes per vertex in the file
  std::int32_t stride = kMeshStride;
  std::int32_t fvf = 0;
  std::int32_t vertexCount = 0;
  std::int32_t indexCount = 0;
  std::vector<std::uint8_t> vertices;  // vertexCount x stride bytes
  std::vector<std::uint16_t> indices;
  std::string shaderName;  // lower-cased

  // What drawing last found for shaderName and its texture, with the stamps of the mesh and
  // texture libraries then (see sys::NextGeneration), so that a frame does not look them up again.
  mutable const Shader* seenShader = nullptr;
  mutable gfx::Texture* seenTexture = nullptr;
  mutable std::uint64_t seenShaders = 0;
  mutable std::uint64_t seenTextures = 0;
};

struct MeshLod {
  std::vector<SubMesh> subMeshes;
  int SubMeshCount() const { return static_cast<int>(subMeshes.size()); }
};

// A game mesh (".sm"): its levels of detail; only level 0 is drawn or collided. A mesh without
// levels draws nothing (its objects show the placeholder).
class Mesh {
 public:
  // Reads one ".sm" file (found without regard to case) into this mesh, logging "Mesh file=" and
  // the path, then "lodcount=" and the count once read. A file that cannot be read, or that is
  // short or malformed, leaves the mesh empty and is logged with its path and the reason. Loads
  // no texture (the library does that for a mesh that was read).
  sys::Status Load(const std::string& path);

  int LodCount() const { return static_cast<int>(lods.size()); }

  std::vector<MeshLod> lods;
};

// Reads the bytes of a ".sm" file: the version (10 and 9 have a 29- or 28-byte header, others
// none), blocks that are skipped, then every level with its submesh headers and their data. Every
// count and size is checked against what is left before anything is allocated; a file that
// does not hold what its counts say, or an index at or past its submesh's vertex count, is
// refused with the reason and nothing of it kept. A shader name longer than 1023 bytes is cut
// there, all its bytes skipped. `lodCountRead`, when given, is called with the level count as
// soon as it is read.
sys::Result<Mesh> ParseMesh(std::span<const std::uint8_t> bytes,
                            void (*lodCountRead)(std::int32_t count) = nullptr);

// The game's meshes and subshaders. Level initialisation reads every shader script of the mesh
// folder first; each committed geometry template (and the sky) then asks for its mesh by name,
// which reads the ".sm" file once and loads the textures its submeshes' shaders name into the
// texture library. Nothing is freed while the program runs. Main thread only.
class MeshLibrary {
 public:
  // Textures of the meshes read go into `textures`.
  explicit MeshLibrary(TextureLibrary& textures = GetTextureLibrary()) : textures_(textures) {}
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  // Reads every "*.rs" file (any case) of `folder`, not of its subfolders, sorted by upper-cased
  // name as the game lists them.
  void LoadShaders(const std::string& folder);
  // Reads one shader script; one that cannot be opened is skipped.
  void ReadShaderFile(const std::string& path);
  // Reads shader script lines (long lines are cut at 1023 characters). Each "subshader" line
  // starts a subshader named by the text in its first two double quotes, lower-cased ("shader<-"
  // and the name go to the log); "texture", "transparent", "twosided", "textureFade" and
  // "alphaTestRef" set its fields; other lines are ignored. A subshader replaces one of the same
  // name.
  void ReadShaderLines(sys::LineReader& lines);

  // The mesh `name` (a path below baseDirectory without extension, '\' or '/' separated), read
  // from name + ".sm" in baseDirectory unless a mesh of that key is here already. A name that
  // could reach outside the folder is refused with a log line and stored empty.
  Mesh* GetOrLoadMesh(const std::string& name);
  // Reads the mesh `name` whatever is stored, and stores it under its key, also when it could
  // not be read (empty). Its shaders' textures are loaded only when it was read.
  Mesh* LoadMesh(const std::string& name);

  // Lookups; neither adds anything.
  const Mesh* FindMesh(const std::string& name) const;
  const Shader* FindShader(const std::string& name) const;

  // A mesh's key: its whole name, lower-cased, with '/' between the parts, so that "A\Body" and
  // "a/body" are one mesh and "a\body" and "b\body" two.
  static std::string MeshKey(const std::string& name);

  std::size_t MeshCount() const { return meshes_.size(); }
  // Changes whenever a mesh or a subshader is stored.
  std::uint64_t Generation() const { return generation_; }
  std::size_t ShaderCount() const { return shaders_.size(); }
  TextureLibrary& Textures() { return textures_; }

  // The game's mesh folder, with or without a '/' at its end; set by level initialisation from
  // the settings.
  std::string baseDirectory;

 private:
  TextureLibrary& textures_;
  std::unordered_map<std::string, std::unique_ptr<Mesh>> meshes_;
  std::unordered_map<std::string, std::unique_ptr<Shader>> shaders_;
  std::uint64_t generation_ = sys::NextGeneration();
};

// The process-wide mesh library, on the process-wide texture library.
MeshLibrary& GetMeshLibrary();
