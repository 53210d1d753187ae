#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "objects/GeometryTemplate.h"
#include "objects/ObjectInstance.h"
#include "objects/ObjectTemplate.h"
#include "platform/math/Vector.h"
#include "platform/system/Generation.h"
#include "platform/system/Result.h"
#include "platform/system/TextFile.h"
#include "render/MeshLibrary.h"

class ConquestManager;

// The placed objects of the level and the game's object templates. It owns the static objects
// and refers to the selected ones; the Conquest objects belong to the Conquest data, whose three
// lists it visits after the static objects when it picks, deletes and builds collision. It reads
// and writes the level's "staticObjects.con", and backs up the level's object files when a level
// is loaded. The template map lives for the whole run and is never emptied; each definition
// replaces the record of its name. Main thread only.
class ObjectManager {
 public:
  // Commits geometry into `geometries` and reads meshes through `meshes`.
  ObjectManager(GeometryTemplateRegistry& geometries, MeshLibrary& meshes);
  // On the process-wide geometry templates and mesh library.
  ObjectManager();
  ~ObjectManager();
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // ---- Object templates ----

  // Reads the folder's "objects.con" and then its "physics.con", then every subfolder's, depth
  // first, in the order the game lists them (sys::WalkFolders). Missing files are skipped.
  void LoadTemplates(const std::string& folder);
  // Reads one template file (found without regard to case); one that cannot be opened is skipped.
  void ReadTemplateFile(const std::string& path);
  // Reads its lines: "beginrem" .. "endrem" blocks (whole lines, any case) are skipped;
  // "ObjectTemplate.create" starts a template ("template<-" and the name go to the log);
  // "addTemplate", "setPosition", "setRotation" (degrees) and "geometry" fill it. Keys compare
  // without regard to case; long lines are cut at 1023 characters.
  void ReadTemplateLines(sys::LineReader& lines);
  // The template of a lower-cased name, or null; adds nothing.
  ObjectTemplate* LookupByName(const std::string& name) const;
  std::size_t TemplateCount() const { return templates_.size(); }
  // Every template by name, in no particular order (the Add object dialog lists them).
  const std::unordered_map<std::string, std::unique_ptr<ObjectTemplate>>& Templates() const {
    return templates_;
  }
  // Changes whenever a template is stored.
  std::uint64_t Generation() const { return generation_; }
  // LookupByName of the instance's template name, kept with the instance until a template is
  // stored or the name changes: drawing asks for it every frame.
  const ObjectTemplate* TemplateOf(const ObjectInstance& instance) const;
  // The template's geometry template, its mesh and its children (null where a name is not
  // found), looked up again only when one of the maps they come from changed.
  const ObjectTemplate::Resolved& Resolve(const ObjectTemplate& objectTemplate) const;

  GeometryTemplateRegistry& Geometries() { return geometries_; }
  MeshLibrary& Meshes() { return meshes_; }

  // ---- Static objects ----

  // Appends the objects of a "staticObjects.con" (found without regard to case) to
  // staticObjects, committing each one's template when it exists; an object whose template is
  // missing is kept all the same. Logs "object<-new " and the name of each. A missing file adds
  // nothing and is fine. A file that is there but cannot be read, is no regular file, or whose
  // bytes are no script (UTF-16 text, random bytes: see ReadStaticObjectText) adds nothing and is
  // refused with a reason that names it, which the log gets too; WriteStaticObjects then leaves
  // it alone.
  sys::Status ReadStaticObjects(const std::string& path);
  // Reads the bytes of a "staticObjects.con" as ReadStaticObjects does (a UTF-8 byte order mark
  // skipped); refused with the reason, adding nothing, when sys::CheckScriptText refuses them.
  sys::Status ReadStaticObjectText(std::string_view bytes);
  // Reads "staticObjects.con" lines (long lines cut at 1023 characters) as above.
  void ReadStaticObjectLines(sys::LineReader& lines);
  // The text WriteStaticObjects writes: for each static object "rem", "rem ***  ***", "rem",
  // "Object.create", "Object.absolutePosition", "Object.Rotation" (degrees), and
  // "Object.geometry.scale" and "Object.geometry.color" when they differ from 1/1/1 and 0; lines
  // end with CR LF, numbers have at most six significant digits, in the C locale.
  std::string StaticObjectsText() const;
  // Writes every static object through a temporary file that replaces `path` once whole. Refused
  // with the reason when the file could not be written, or when `path` is the file that
  // ReadStaticObjects could not read (it would lose the objects it holds). Any other `path`
  // (the level saved into another folder) gets a copy of that unread file, which then stands
  // for it.
  sys::Status WriteStaticObjects(const std::string& path);

  // ---- Collision, picking, deletion ----

  // Rebuilds the collision of every static object, then of every control point, object spawner
  // and soldier spawn, each list in order.
  void GenerateCollision();
  // The distance along the ray to the nearest of the object's triangles it hits, or -1.
  float RayHitDistance(const ObjectInstance& instance, math::Vec3 origin,
                       math::Vec3 direction) const;
  // The nearest object the ray hits, among the static objects, then the control points, object
  // spawners and soldier spawns; objects whose box the ray misses are not tested further; on
  // equal distances the first visited wins. Null when none is hit.
  ObjectInstance* PickObject(math::Vec3 origin, math::Vec3 direction) const;

  // Removes the object from every list and the selection, and destroys it when a list owned it.
  // A control point no other control point shares its template with drops that template.
  void DeleteObject(ObjectInstance* instance);
  // Deletes every selected object; the selection is then empty.
  void DeleteSelected();
  // Deletes every static object and empties the selection; the Conquest objects stay.
  void DeleteAll();

  // Copies the level's object files to the same names with ".backup" appended, replacing older
  // copies: "StaticObjects.con" and the six files of "conquest/" (found without regard to case;
  // the copy sits beside the file as it is spelled). Files that are missing or cannot be copied
  // are skipped without a word. A file whose bytes their reader refuses (sys::CheckScriptText)
  // is not copied, and the log says so: its backup may be the last copy that can be read.
  void BackupLevelFiles(const std::string& levelFolder);

  // Every list of placed objects in the order picking and drawing visit them: the static objects,
  // then the Conquest lists that are attached.
  template <class Visit>
  void ForEachList(Visit&& visit) const {
    visit(staticObjects);
    for (InstanceList* list : conquestLists) {
      if (list != nullptr) visit(*list);
    }
  }

  InstanceList staticObjects;
  std::vector<ObjectInstance*> selection;  // refers to placed objects, owns nothing
  bool forceDefaultMesh = false;           // draw every object as the placeholder

  // The Conquest data's control points, object spawners and soldier spawns, in that order,
  // attached by it; null until then.
  std::array<InstanceList*, 3> conquestLists{};
  // The Conquest data that attached its lists; null until then.
  ConquestManager* conquest = nullptr;
  // Builds an instance's collision triangles and box; set by the object renderer, whose address
  // is then the owner (it takes the builder back when it goes).
  std::function<void(ObjectInstance&)> collisionBuilder;
  const void* collisionBuilderOwner = nullptr;
  // Called with a control point's template name when the last control point of that template is
  // deleted; set by the Conquest data, which then drops the template.
  std::function<void(const std::string& templateName)> controlPointTemplateReleased;

 private:
  // What the reading of one "staticObjects.con" carries from a line to the next.
  struct StaticReading {
    std::unique_ptr<ObjectInstance> current;
    bool inComment = false;
  };
  void ReadStaticObjectLine(std::string_view line, StaticReading& reading);
  void FinishStaticObject(std::unique_ptr<ObjectInstance> instance);
  // Takes `instance` out of every list and the selection; the owning pointer when a list had it.
  std::unique_ptr<ObjectInstance> Detach(ObjectInstance* instance);
  void Released(const ObjectInstance& instance);

  GeometryTemplateRegistry& geometries_;
  MeshLibrary& meshes_;
  std::unordered_map<std::string, std::unique_ptr<ObjectTemplate>> templates_;
  std::uint64_t generation_ = sys::NextGeneration();
  // The "staticObjects.con" that the last ReadStaticObjects could not read; empty when none.
  std::filesystem::path unreadable_;
  std::string unreadableReason_;
};

// The process-wide object manager.
ObjectManager& GetObjectManager();
