#pragma once

// A small level and the editor settings that open it, for tests that start the real editor: the
// editor's folder is "run" in the test's folder, the level lies in its "levels" folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
