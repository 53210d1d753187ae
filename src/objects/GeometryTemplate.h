#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/system/Generation.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"

// A geometry template of the game's "geometries.con" files: the mesh that objects show.
class GeometryTemplate {
 public:
  static constexpr std::size_t kMaxLodDistances = 32;

  // Reads the mesh once: logs "geometry.commit: " and the file, and asks `meshes` for it.
  // Nothing once committed.
  void Commit(MeshLibrary& meshes = GetMeshLibrary());

  std::string file;  // the mesh below the mesh folder, lower-cased, no extension; empty: none
  std::vector<std::int32_t> lodDistances;  // at most 32, in file order; kept, not used
  bool committed = false;
  bool isTreeMesh = false;  // created as "TreeMesh": left out of the minimap's picture
};

// The game's geometry templates by lower-cased name. It lives for the whole run and is never
// emptied: every level initialisation reads the files again, and each definition replaces the
// record of its name, so a level starts with uncommitted records. Main thread only.
class GeometryTemplateRegistry {
 public:
  GeometryTemplateRegistry() = default;
  GeometryTemplateRegistry(const GeometryTemplateRegistry&) = delete;
  GeometryTemplateRegistry& operator=(const GeometryTemplateRegistry&) = delete;

  // Reads the folder's "geometries.con", then every subfolder's, depth first, subfolders in the
  // order the game lists them (sys::WalkFolders). Missing files are skipped without a word.
  void LoadGeometryTemplates(const std::string& folder);
  // Reads one "geometries.con" (found without regard to case); one that cannot be opened is
  // skipped.
  void ReadGeometryTemplateFile(const std::string& path);
  // Reads its lines: "GeometryTemplate.create" with "standardMesh" or "TreeMesh" and a name
  // starts a template ("geometry<-" and the name go to the log), any other type word drops the
  // lines up to the next create; "GeometryTemplate.file" and "GeometryTemplate.setLodDistance"
  // fill the current one. Keys compare without regard to case; long lines are cut at 1023
  // characters.
  void ReadGeometryTemplateLines(sys::LineReader& lines);

  // The template of a lower-cased name, or null; adds nothing.
  GeometryTemplate* FindGeometryTemplate(const std::string& name) const;
  std::size_t Count() const { return templates_.size(); }
  // Changes whenever a template is stored.
  std::uint64_t Generation() const { return generation_; }

 private:
  std::unordered_map<std::string, std::unique_ptr<GeometryTemplate>> templates_;
  std::uint64_t generation_ = sys::NextGeneration();
};

// The process-wide geometry templates.
GeometryTemplateRegistry& GetGeometryTemplates();
