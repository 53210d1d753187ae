// libFuzzer: -max_len=2048
//
// The game's template files read from memory: an "objects.con" and, after a line "----", a
// "geometries.con". Every geometry and object template the readers announce ("geometry<-",
// "template<-" in the log) is found under its lower-cased name, a geometry keeps at most 32 LOD
// distances and an object template one offset and one rotation per child. Committing every
// template then ends (templates that contain themselves, chains of any depth), marks each one
// and the geometry it names committed, and reads each of those meshes once, from a folder that
// lacks them, leaving them empty.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "objects/GeometryTemplate.h"
#include "objects/ObjectManager.h"
#include "platform/system/Log.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"

namespace {

// The names the log announces after `label`.
std::set<std::string> Announced(const std::string& log, std::string_view label) {
  std::set<std::string> names;
  for (const std::string& line : fuzz::TextLines(log)) {
    if (line.starts_with(label)) names.insert(line.substr(label.size()));
  }
  return names;
}

bool IsLower(const std::string& text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto files =
      fuzz::SplitFiles(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  fuzz::Scratch::Get();  // the current folder, which holds no mesh
  static TextureLibrary textures;
  MeshLibrary meshes(textures);
  meshes.baseDirectory = "no-meshes/";
  GeometryTemplateRegistry geometries;
  ObjectManager objects(geometries, meshes);

  std::set<std::string> objectNames, geometryNames;
  {
    sys::LogCapture log;
    auto objectLines = sys::LineReader::FromString(std::string(files[0]));
    objects.ReadTemplateLines(objectLines);
    if (files.size() > 1) {
      auto geometryLines = sys::LineReader::FromString(std::string(files[1]));
      geometries.ReadGeometryTemplateLines(geometryLines);
    }
    objectNames = Announced(log.Text(), "template<-");
    geometryNames = Announced(log.Text(), "geometry<-");
  }
  FUZZ_CHECK(objects.TemplateCount() == objectNames.size());
  FUZZ_CHECK(geometries.Count() == geometryNames.size());
  for (const std::string& name : geometryNames) {
    const GeometryTemplate* geometry = geometries.FindGeometryTemplate(name);
    FUZZ_CHECK(geometry != nullptr && !geometry->committed);
    FUZZ_CHECK(IsLower(name) && IsLower(geometry->file));
    FUZZ_CHECK(geometry->lodDistances.size() <= GeometryTemplate::kMaxLodDistances);
  }
  for (const std::string& name : objectNames) {
    const ObjectTemplate* object = objects.LookupByName(name);
    FUZZ_CHECK(object != nullptr && object->name == name && !object->committed);
    FUZZ_CHECK(IsLower(name) && IsLower(object->geometry));
    FUZZ_CHECK(object->childPositions.size() == object->children.size());
    FUZZ_CHECK(object->childRotations.size() == object->children.size());
  }

  sys::LogCapture log;
  for (const std::string& name : objectNames) objects.LookupByName(name)->Commit(objects);
  std::set<std::string> meshNames;
  for (const std::string& name : objectNames) {
    const ObjectTemplate* object = objects.LookupByName(name);
    FUZZ_CHECK(object->committed);
    if (object->geometry.empty()) continue;  // none, even where a geometry has no name
    if (const GeometryTemplate* geometry = geometries.FindGeometryTemplate(object->geometry)) {
      FUZZ_CHECK(geometry->committed);
      meshNames.insert(MeshLibrary::MeshKey(geometry->file));
      const Mesh* mesh = meshes.FindMesh(geometry->file);
      FUZZ_CHECK(mesh != nullptr && mesh->LodCount() == 0);
    }
  }
  FUZZ_CHECK(meshes.MeshCount() == meshNames.size());
  return 0;
}
