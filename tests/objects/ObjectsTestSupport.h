#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"
#include "render/TextureLibrary.h"

// A fresh set of the process-wide objects of the game's content, wired together: what a test
// reads into them stays out of every other test.
struct FreshObjects {
  TextureLibrary textures;
  MeshLibrary meshes{textures};
  GeometryTemplateRegistry geometries;
  ObjectManager objects{geometries, meshes};

  // Points the libraries at the folders of a game folder laid out as the fixture is.
  void UseGame(const std::filesystem::path& game) {
    meshes.baseDirectory = (game / "StandardMesh").string() + "/";
    textures.baseDirectory = (game / "Textures").string() + "/";
  }
};

// `lines` as one text with CR LF line ends.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A line reader over `lines` (CR LF ends).
inline sys::LineReader LinesOf(const std::vector<std::string>& lines) {
  return sys::LineReader::FromString(CrLf(lines));
}

// A static object placed at `position` whose collision is the given triangles, with its box.
inline std::unique_ptr<ObjectInstance> ObjectWithTriangles(std::vector<math::Vec3> triangles) {
  auto instance = std::make_unique<ObjectInstance>();
  for (const math::Vec3& v : triangles) {
    instance->boundsMin = {std::min(instance->boundsMin.x, v.x),
                           std::min(instance->boundsMin.y, v.y),
                           std::min(instance->boundsMin.z, v.z)};
    instance->boundsMax = {std::max(instance->boundsMax.x, v.x),
                           std::max(instance->boundsMax.y, v.y),
                           std::max(instance->boundsMax.z, v.z)};
  }
  instance->collisionVertices = std::move(triangles);
  return instance;
}

// The process runs under a comma-decimal locale (the C library's and C++'s) while it lives, as
// on a desktop set to German; false from Active() when that locale is not installed.
class ScopedCommaLocale {
 public:
  ScopedCommaLocale() : previousGlobal_(std::locale()) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    previousC_ = previous ? previous : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (active_) std::locale::global(std::locale("de_DE.UTF-8"));
  }
  ~ScopedCommaLocale() {
    std::setlocale(LC_ALL, previousC_.c_str());
    std::locale::global(previousGlobal_);
  }
  bool Active() const { return active_; }

 private:
  std::locale previousGlobal_;
  std::string previousC_;
  bool active_ = false;
};
