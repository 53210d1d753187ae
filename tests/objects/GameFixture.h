#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/DdsFile.h"
#include "platform/math/Vector.h"
#include "tests/render/MeshBytes.h"

// The small game folder of tests/fixtures/objects/game, made by the project: object and geometry
// templates in mixed-case folders with CR LF lines, two shader scripts that share a subshader, two
// meshes and a texture. The binary files are what these descriptions write (a test checks it).
namespace game_fixture {

inline std::filesystem::path Folder() {
  return std::filesystem::path(MORVANTA_FIXTURES) / "objects" / "game";
}

// The six faces of the box [lo, hi], two triangles each, front faces outside (seen from outside,
// (v1 - v0) x (v2 - v0) points at the viewer), texture coordinates 0 .. 1 across each face.
// `faces` picks faces in the order +z, +x, -z, -x, +y, -y.
inline mesh_bytes::SubMesh Box(const std::string& shader, math::Vec3 lo, math::Vec3 hi,
                               std::array<bool, 6> faces = {true, true, true, true, true, true}) {
  struct Face {
    math::Vec3 normal, a, b;
  };
  const std::array<Face, 6> all = {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                                    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                                    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}};
  const math::Vec3 centre = (lo + hi) * 0.5f;
  const math::Vec3 half = (hi - lo) * 0.5f;
  auto place = [&](math::Vec3 unit) {
    return math::Vec3{centre.x + unit.x * half.x, centre.y + unit.y * half.y,
                      centre.z + unit.z * half.z};
  };
  mesh_bytes::SubMesh sub;
  sub.shader = shader;
  for (std::size_t f = 0; f < all.size(); ++f) {
    if (!faces[f]) continue;
    const Face& face = all[f];
    std::array<math::Vec3, 4> corner = {
        face.normal - face.a - face.b, face.normal + face.a - face.b, face.normal + face.a + face.b,
        face.normal - face.a + face.b};
    std::array<math::Vec2, 4> uv = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    if (math::Dot(math::Cross(corner[1] - corner[0], corner[2] - corner[0]), face.normal) < 0) {
      std::swap(corner[1], corner[3]);
      std::swap(uv[1], uv[3]);
    }
    const auto first = static_cast<std::uint16_t>(sub.vertices.size());
    for (std::size_t k = 0; k < 4; ++k) {
      sub.vertices.push_back({place(corner[k]), face.normal, uv[k], {}});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) sub.indices.push_back(static_cast<std::uint16_t>(first + k));
  }
  return sub;
}

// "Buildings/House.sm": version 10 with one block; level 0 is the walls and floor of an 8 x 6 x 8
// box standing on its origin ("Wall") and its roof ("Roof", a subshader no script defines); level
// 1 the whole box.
inline mesh_bytes::Mesh HouseMesh() {
  mesh_bytes::Mesh mesh;
  mesh.blocks = {{0x10, 0x20, 0x30, 0x40, 0x50}};
  const math::Vec3 lo{-4, 0, -4};
  const math::Vec3 hi{4, 6, 4};
  mesh.lods = {{Box("Wall", lo, hi, {true, true, true, true, false, true}),
                Box("Roof", lo, hi, {false, false, false, false, true, false})},
               {Box("Wall", lo, hi)}};
  return mesh;
}

// "vegetation/Pine.sm": version 9; one level of one 32-byte-vertex (0x411) submesh, a 2 x 10 x 2
// post ("Bark").
inline mesh_bytes::Mesh PineMesh() {
  mesh_bytes::Mesh mesh;
  mesh.version = 9;
  mesh_bytes::SubMesh post = Box("Bark", {-1, 0, -1}, {1, 10, 1});
  post.format = 0x411;
  post.vertexSize = 32;
  mesh.lods = {{post}};
  return mesh;
}

// The colour of "Textures/Buildings/wall.dds", 8 x 8 texels, one level.
inline constexpr std::uint32_t kWallColor = 0xFF2050E0u;

inline std::vector<std::uint8_t> WallDds() {
  image::Image texture = image::MakeImage(image::Format::A8R8G8B8, 8, 8, 1);
  for (std::size_t i = 0; i < texture.levels[0].bytes.size(); i += 4) {
    for (int b = 0; b < 4; ++b) {
      texture.levels[0].bytes[i + b] = static_cast<std::uint8_t>(kWallColor >> (8 * b));
    }
  }
  return image::WriteDds(texture);
}

// The binary files of the fixture and what writes them, for the test that checks them.
struct BinaryFile {
  const char* path;  // below Folder()
  std::vector<std::uint8_t> bytes;
};

inline std::vector<BinaryFile> BinaryFiles() {
  return {{"StandardMesh/Buildings/House.sm", mesh_bytes::Bytes(HouseMesh())},
          {"StandardMesh/vegetation/Pine.sm", mesh_bytes::Bytes(PineMesh())},
          {"Textures/Buildings/wall.dds", WallDds()}};
}

}  // namespace game_fixture
