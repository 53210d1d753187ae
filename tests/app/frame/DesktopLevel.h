#pragma once

// A small level and the editor settings that open it, for tests that start the real editor: the
// editor's folder is "run" in the test's folder, the level lies in its "levels" folder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace desktop {

// Gentle bumps.
inline int BumpySample(int side, int x, int z) { return 12000 + (z * side + x) % 97 * 3; }

// Writes "run/init.con", which opens the level `name`, and the level: a heightmap of `side`
// samples from `sample(side, x, z)`, a material map of "Dry Sand" and a configuration of
// `worldSize` world units. Returns the heightmap's path.
inline std::filesystem::path WriteSmallLevel(const TempDir& root, const std::string& name, int side,
                                             int worldSize,
                                             int (*sample)(int side, int x, int z) = BumpySample) {
  root.Write("run/init.con", "editor.path.game " + (root.path() / "game").string() + "\r\n" +
                                 "editor.path.base $gamePath\r\n" + "editor.path.level " +
                                 (root.path() / "levels").string() + "/\r\n" +
                                 "editor.path.texture $basePath/textures\r\n"
                                 "editor.path.standardMesh $basePath/standardMeshes\r\n"
                                 "editor.path.object $basePath/objects\r\n"
                                 "editor.path.tool $editorPath/tools\r\n"
                                 "editor.openLevel " +
                                 name + "\r\n");
  const std::string folder = "levels/" + name + "/";
  root.Write(folder + "init.con",
             "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
             "GeometryTemplate.yScale 0.6\r\n"
             "GeometryTemplate.worldSize " +
                 std::to_string(worldSize) +
                 "\r\n"
                 "GeometryTemplate.waterLevel 1\r\n");
  root.Write(folder + "Materialmap.raw",
             std::string(static_cast<std::size_t>(side) * side, '\x0A'));
  return root.Write(folder + "Heightmap.raw",
                    RawHeights(side, [side, sample](int x, int z) { return sample(side, x, z); }));
}

// Writes "run/init.con", which opens the level `name` from the "levels" folder, and a flat level of
// 64 cells over 256 world units whose combat area is the whole map, a material map of "Dry Sand"
// and one black colour tile of 1024 texels over it all. Returns the tile's path.
inline std::filesystem::path WriteFlatTileLevel(const TempDir& root, const std::string& name) {
  root.Write("run/init.con", "editor.path.level " + (root.path() / "levels").string() +
                                 "/\r\neditor.openLevel " + name + "\r\n");
  const std::string folder = "levels/" + name + "/";
  root.Write(folder + "init.con",
             "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
             "GeometryTemplate.yScale 0.6\r\n"
             "GeometryTemplate.worldSize 256\r\n"
             "GeometryTemplate.waterLevel 1\r\n"
             "game.SetActiveCombatArea 0 0 256 256\r\n");
  root.Write(folder + "Heightmap.raw", RawHeights(64, [](int, int) { return 12000; }));
  root.Write(folder + "Materialmap.raw", std::string(64 * 64, '\x0A'));
  return root.Write(folder + "textures/Tx00x00.dds",
                    image::WriteDds(image::MakeImage(image::Format::DXT1, 1024, 1024, 0)));
}

// True once `file` has been written again with as many bytes as `before` but other ones, as a
// saved tile is.
inline bool RewrittenDifferently(const std::filesystem::path& file, const std::string& before) {
  const std::string now = TempDir::Read(file);
  return now.size() == before.size() && now != before;
}

// Writes "run/init.con", which opens the level `name` with the objects, meshes and textures of the
// game folder `game`, and a flat sunlit level of 256 cells over 1024 world units, 14000 high at a
// y scale of 0.5, its combat area (0, 0) to (512, 512).
inline void WriteObjectLevel(const TempDir& root, const std::string& name,
                             const std::string& game) {
  root.WriteCrLf("run/init.con",
                 {"editor.path.level " + (root.path() / "levels").string() + "/",
                  "editor.path.object " + game + "/Objects/",
                  "editor.path.standardMesh " + game + "/StandardMesh/",
                  "editor.path.texture " + game + "/Textures/", "editor.openLevel " + name});
  const std::string folder = "levels/" + name + "/";
  root.WriteCrLf(folder + "init.con",
                 {"sky.sunLightDirectionVec 0.3/0.8/-0.5", "game.SetActiveCombatArea 0 0 512 512",
                  "GeometryTemplate.create PatchTerrain terrainGeometry",
                  "GeometryTemplate.yScale 0.5", "GeometryTemplate.worldSize 1024"});
  root.Write(folder + "Heightmap.raw", RawHeights(256, [](int, int) { return 14000; }));
  root.Write(folder + "Materialmap.raw", std::string(256 * 256, '\0'));
}

// Level 0 of a saved colour tile, decoded; empty when the file does not read.
inline image::Bitmap TileTexels(const std::filesystem::path& file) {
  const std::string bytes = TempDir::Read(file);
  auto pixels =
      image::ReadDds(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!pixels || pixels->format != image::Format::DXT1) return {};
  return image::DecodeDxt1(pixels->levels[0]);
}

// The samples of a raw heightmap file.
inline std::vector<std::uint16_t> ReadHeights(const std::filesystem::path& file) {
  const std::string bytes = TempDir::Read(file);
  std::vector<std::uint16_t> heights(bytes.size() / 2);
  for (std::size_t i = 0; i < heights.size(); ++i) {
    heights[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                            static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return heights;
}

}  // namespace desktop
