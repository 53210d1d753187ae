/*
 * Reads mesh definitions from the geometries.con scripts of a folder tree into a registry keyed by
 * lower-cased name. A template is built up line by line and enters the map only when the next
 * create line or the end of the text closes it. Reading loads no mesh: Commit does that later,
 * once per record. Storing a record changes the generation, by which ObjectManager::Resolve knows
 * to look its pointers up again.
 */
#include "objects/GeometryTemplate.h"

#include <filesystem>
#include <utility>

#include "objects/ScriptLines.h"
#include "platform/system/Ascii.h"
#include "platform/system/GameFolder.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"

void GeometryTemplate::Commit(MeshLibrary& meshes) {
  if (committed) return;
  GetLog().Line("geometry.commit: ", file);
  meshes.GetOrLoadMesh(file);
  committed = true;
}

void GeometryTemplateRegistry::LoadGeometryTemplates(const std::string& folder) {
  sys::WalkFolders(sys::ToSlashes(folder), [this](const std::filesystem::path& at) {
    ReadGeometryTemplateFile((at / "geometries.con").string());
  });
}

void GeometryTemplateRegistry::ReadGeometryTemplateFile(const std::string& path) {
  auto reader = sys::LineReader::Open(sys::ToSlashes(path));
  if (!reader) return;
  ReadGeometryTemplateLines(*reader);
}

void GeometryTemplateRegistry::ReadGeometryTemplateLines(sys::LineReader& lines) {
  std::unique_ptr<GeometryTemplate> current;
  std::string currentName;
  // Moving the template out leaves current null, so the lines after a create of another type find
  // nothing to fill. Storing under a name already present destroys the old record, and with it
  // every pointer to it.
  auto store = [&] {
    if (!current) return;
    templates_[currentName] = std::move(current);
    generation_ = sys::NextGeneration();
  };
  std::string line;
  std::string_view key, value;
  while (lines.ReadLine(line)) {
    objects_script::SplitLine(line, key, value);
    if (sys::EqualsNoCase(key, "GeometryTemplate.create")) {
      store();
      std::string_view type, name;
      objects_script::Split(value, type, name, kBlanks);
      const bool tree = sys::EqualsNoCase(type, "TreeMesh");
      if (tree || sys::EqualsNoCase(type, "standardMesh")) {
        current = std::make_unique<GeometryTemplate>();
        current->isTreeMesh = tree;
        currentName = sys::ToLowerAscii(name);
        GetLog().Line("geometry<-", currentName);
      }
      continue;
    }
    if (!current) continue;
    if (sys::EqualsNoCase(key, "GeometryTemplate.file")) {
      current->file = sys::ToLowerAscii(value);
    } else if (sys::EqualsNoCase(key, "GeometryTemplate.setLodDistance")) {
      std::string_view index, distance;
      objects_script::Split(value, index, distance, kBlanks);
      // The index word is split off but not used: the order of the lines decides the place, and
      // distances past the limit are dropped.
      if (current->lodDistances.size() < GeometryTemplate::kMaxLodDistances) {
        current->lodDistances.push_back(sys::Atol(distance));
      }
    }
  }
  store();
}

GeometryTemplate* GeometryTemplateRegistry::FindGeometryTemplate(const std::string& name) const {
  auto found = templates_.find(name);
  return found != templates_.end() ? found->second.get() : nullptr;
}

GeometryTemplateRegistry& GetGeometryTemplates() {
  static GeometryTemplateRegistry registry;
  return registry;
}
