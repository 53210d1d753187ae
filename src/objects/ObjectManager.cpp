/*
 * Keeps a level's placed objects and the object templates they name: reads both from scripts,
 * writes the static objects back, and serves picking, collision and deletion. Templates are stored
 * under lower-cased names, and each store changes a generation stamp that tells TemplateOf and
 * Resolve when their cached pointers are out of date. Templates should be loaded before the static
 * objects, since each finished object commits its template if it finds one. A static objects file
 * that could not be read is remembered, and a later save leaves it unwritten. Deletion also sweeps
 * the attached Conquest lists and reports released control points through a callback.
 */
#include "objects/ObjectManager.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <unordered_set>
#include <utility>

#include "objects/ScriptLines.h"
#include "platform/math/Ray.h"
#include "platform/system/Ascii.h"
#include "platform/system/GameFolder.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/Path.h"

namespace {

namespace fs = std::filesystem;

// The level's object files that a level load backs up, in this order.
constexpr const char* kBackedUpFiles[] = {
    "StaticObjects.con",
    "conquest/ControlPoints.con",
    "conquest/ControlPointTemplates.con",
    "conquest/ObjectSpawns.con",
    "conquest/ObjectSpawnTemplates.con",
    "conquest/SoldierSpawns.con",
    "conquest/SoldierSpawnTemplates.con",
};

// A colour channel of a script (0 .. 1) as a byte.
std::uint32_t ChannelByte(float value) {
  // Both ends are clamped before the cast, since converting an out-of-range float to an integer is
  // undefined. The negated test also sends NaN to 0. In between it rounds to nearest: 0.5 gives
  // 127.5 + 0.5 = 128.
  if (value >= 1.0f) return 255;
  if (!(value > 0.0f)) return 0;
  return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

// Whether `line` is the whole line `word`, in any case.
bool IsMarker(std::string_view line, std::string_view word) {
  return sys::EqualsNoCase(line, word);
}

using objects_script::AppendTriple;

}  // namespace

// Both are held by reference, so they must outlive the manager.
ObjectManager::ObjectManager(GeometryTemplateRegistry& geometries, MeshLibrary& meshes)
    : geometries_(geometries), meshes_(meshes) {}

ObjectManager::ObjectManager() : ObjectManager(GetGeometryTemplates(), GetMeshLibrary()) {}

ObjectManager::~ObjectManager() = default;

// ---- Object templates ----

void ObjectManager::LoadTemplates(const std::string& folder) {
  // Within a folder objects.con is read before physics.con, so where both create the same name the
  // one from physics.con stays.
  sys::WalkFolders(sys::ToSlashes(folder), [this](const fs::path& at) {
    ReadTemplateFile((at / "objects.con").string());
    ReadTemplateFile((at / "physics.con").string());
  });
}

void ObjectManager::ReadTemplateFile(const std::string& path) {
  auto reader = sys::LineReader::Open(sys::ToSlashes(path));
  if (!reader) return;
  ReadTemplateLines(*reader);
}

void ObjectManager::ReadTemplateLines(sys::LineReader& lines) {
  std::unique_ptr<ObjectTemplate> current;
  // The name is copied rather than moved out of the template, because TemplateOf compares the
  // template's own name later. An existing template of that name is destroyed here, which is why
  // the generation must change with every store.
  auto store = [&] {
    if (current) {
      std::string name = current->name;
      templates_[std::move(name)] = std::move(current);
      generation_ = sys::NextGeneration();
    }
  };
  bool inComment = false;
  std::string line;
  std::string_view key, value;
  while (lines.ReadLine(line)) {
    if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
    if (inComment) {
      // Only a line that is exactly the marker ends the block; other lines, a second beginrem
      // included, are skipped, so blocks do not nest.
      if (IsMarker(line, "endrem")) inComment = false;
      continue;
    }
    if (IsMarker(line, "beginrem")) {
      inComment = true;
      continue;
    }
    objects_script::SplitLine(line, key, value);
    if (sys::EqualsNoCase(key, "ObjectTemplate.create")) {
      store();
      std::string_view type, name;
      objects_script::Split(value, type, name, kBlanks);
      current = std::make_unique<ObjectTemplate>();
      current->name = sys::ToLowerAscii(name);
      current->type = sys::ToLowerAscii(type);
      GetLog().Line("template<-", current->name);
      continue;
    }
    if (!current) continue;
    if (sys::EqualsNoCase(key, "ObjectTemplate.addTemplate")) {
      current->children.push_back(sys::ToLowerAscii(value));
      // The three child lists grow together, so that back() in the position and rotation branches
      // belongs to the child just added, and a child without such lines still has its entries.
      current->childPositions.emplace_back();
      current->childRotations.emplace_back();
    } else if (sys::EqualsNoCase(key, "ObjectTemplate.setPosition")) {
      // The same key serves two targets by its place in the block: before the first addTemplate it
      // sets the template's own position, after it that of the latest child. Rotation works the
      // same way.
      const math::Vec3 position = objects_script::ReadTriple(value);
      (current->children.empty() ? current->position : current->childPositions.back()) = position;
    } else if (sys::EqualsNoCase(key, "ObjectTemplate.setRotation")) {
      const math::Vec3 rotation =
          objects_script::ReadTriple(value) * objects_script::kDegreesToRadians;
      (current->children.empty() ? current->rotation : current->childRotations.back()) = rotation;
    } else if (sys::EqualsNoCase(key, "ObjectTemplate.geometry")) {
      current->geometry = sys::ToLowerAscii(value);
    }
  }
  // The last template has no create line after it to store it.
  store();
}

ObjectTemplate* ObjectManager::LookupByName(const std::string& name) const {
  auto found = templates_.find(name);
  return found != templates_.end() ? found->second.get() : nullptr;
}

const ObjectTemplate* ObjectManager::TemplateOf(const ObjectInstance& instance) const {
  const ObjectTemplate* seen = instance.seenTemplate;
  // The stamp is compared before the name is read: after a store the remembered pointer may refer
  // to a destroyed template, and && keeps it from being followed. The name test catches an
  // instance whose templateName was changed. A failed lookup is not remembered as an answer, so a
  // null result is looked up again each time.
  if (seen != nullptr && instance.seenTemplates == generation_ &&
      seen->name == instance.templateName) {
    return seen;
  }
  const ObjectTemplate* found = LookupByName(instance.templateName);
  instance.seenTemplate = found;
  instance.seenTemplates = generation_;
  return found;
}

// Returns the template's links to its geometry, mesh and children, kept in the template itself and
// rebuilt when one of three generations has moved. The child count is compared too, since children
// can be added to a template without a store. The reference stays tied to the template, so it must
// not be kept across a reload.
const ObjectTemplate::Resolved& ObjectManager::Resolve(const ObjectTemplate& t) const {
  ObjectTemplate::Resolved& r = t.resolved;
  if (r.templates == generation_ && r.geometries == geometries_.Generation() &&
      r.meshes == meshes_.Generation() && r.children.size() == t.children.size()) {
    return r;
  }
  r.geometry = t.geometry.empty() ? nullptr : geometries_.FindGeometryTemplate(t.geometry);
  // The mesh is only looked up here; loading goes through GeometryTemplate::Commit. Without a
  // geometry, or with one that names no file, it is null.
  r.mesh = r.geometry != nullptr && !r.geometry->file.empty() ? meshes_.FindMesh(r.geometry->file)
                                                              : nullptr;
  r.children.clear();
  // A child whose template is unknown gets a null entry, so that the indices still match those of
  // t.children.
  for (const std::string& child : t.children) r.children.push_back(LookupByName(child));
  r.templates = generation_;
  r.geometries = geometries_.Generation();
  r.meshes = meshes_.Generation();
  return r;
}

// ---- Static objects ----

sys::Status ObjectManager::ReadStaticObjects(const std::string& path) {
  // A failure remembered from an earlier level must not keep this one from being saved.
  unreadable_.clear();
  unreadableReason_.clear();
  const std::string slashed = sys::ToSlashes(path);
  auto found = sys::ResolveExisting(slashed);
  if (!found) return {};  // a level without static objects
  // Read whole, so that bytes that are no script are refused before an object is made of them.
  // Only a regular file is read: a pipe under the file's name would block the load.
  sys::Status status;
  if (auto bytes = sys::ReadFoundRegularFileBytes(*found, std::numeric_limits<std::size_t>::max());
      !bytes) {
    status = bytes.error();
  } else {
    status = ReadStaticObjectText(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  if (!status) {
    // WriteStaticObjects checks this path before it writes. The list holds nothing from the file
    // at this point, and saving it would replace the real objects.
    unreadable_ = *found;
    unreadableReason_ = status.reason();
    GetLog().Line("Error : static objects not read : ", found->string(), " : ", status.reason());
    return sys::Fail(sys::Quoted(found->string()) + " cannot be read: " + status.reason());
  }
  return status;
}

sys::Status ObjectManager::ReadStaticObjectText(std::string_view bytes) {
  if (sys::Status usable = sys::CheckScriptText(bytes); !usable) return usable;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first line's key and that line would match
  // nothing.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  StaticReading reading;
  std::string_view line;
  for (std::size_t at = 0; sys::NextLine(bytes, at, line);) ReadStaticObjectLine(line, reading);
  // An object is finished by the next create line, so the last one has to be finished here.
  if (reading.current) FinishStaticObject(std::move(reading.current));
  return {};
}

void ObjectManager::ReadStaticObjectLines(sys::LineReader& lines) {
  StaticReading reading;
  std::string line;
  while (lines.ReadLine(line)) ReadStaticObjectLine(line, reading);
  if (reading.current) FinishStaticObject(std::move(reading.current));
}

// Handles one line; the open object and the comment state live in `reading`, so both readers share
// this code and must pass the same `reading` for a whole text.
void ObjectManager::ReadStaticObjectLine(std::string_view line, StaticReading& reading) {
  std::unique_ptr<ObjectInstance>& current = reading.current;
  line = line.substr(0, kMaxScriptLine);
  if (reading.inComment) {
    if (IsMarker(line, "endrem")) reading.inComment = false;
    return;
  }
  if (IsMarker(line, "beginrem")) {
    reading.inComment = true;
    return;
  }
  std::string_view key, value;
  objects_script::Split(line, key, value, objects_script::kBlankSeparators);
  if (sys::EqualsNoCase(key, "Object.create")) {
    if (current) FinishStaticObject(std::move(current));
    current = std::make_unique<ObjectInstance>();
    current->templateName = sys::ToLowerAscii(value);
    GetLog().Line("object<-new ", current->templateName);
    return;
  }
  if (!current) return;
  if (sys::EqualsNoCase(key, "Object.absolutePosition")) {
    current->position = objects_script::ReadTriple(value);
  } else if (sys::EqualsNoCase(key, "Object.rotation")) {
    current->rotation = objects_script::ReadTriple(value) * objects_script::kDegreesToRadians;
  } else if (sys::EqualsNoCase(key, "Object.geometry.scale")) {
    current->scale = objects_script::ReadTriple(value);
  } else if (sys::EqualsNoCase(key, "Object.geometry.color")) {
    const math::Vec3 rgb = objects_script::ReadTriple(value);
    // The alpha byte is set even for black, so that 0/0/0 becomes 0xFF000000 and stays distinct
    // from 0, which means no colour. As an example, 1/0.5/0 becomes 0xFFFF8000.
    current->color =
        0xFF000000u | ChannelByte(rgb.x) << 16 | ChannelByte(rgb.y) << 8 | ChannelByte(rgb.z);
  }
}

void ObjectManager::FinishStaticObject(std::unique_ptr<ObjectInstance> instance) {
  // An object whose template is unknown is still kept, so that a save writes it back.
  if (ObjectTemplate* found = LookupByName(instance->templateName)) found->Commit(*this);
  staticObjects.push_back(std::move(instance));
}

std::string ObjectManager::StaticObjectsText() const {
  constexpr math::Vec3 kOne{1.0f, 1.0f, 1.0f};
  static const std::string kOneText = objects_script::TripleText(kOne);
  std::string text;
  text.reserve(staticObjects.size() * 160);
  for (const auto& object : staticObjects) {
    text += "rem\r\nrem ***  ***\r\nrem\r\n";
    text += "Object.create ";
    text += object->templateName;
    text += "\r\nObject.absolutePosition ";
    AppendTriple(text, object->position);
    text += "\r\nObject.Rotation ";
    AppendTriple(text, object->rotation * objects_script::kRadiansToDegrees);
    text += "\r\n";
    if (!(object->scale == kOne)) {
      // Left out when written as 1/1/1 (objects_script::WrittenAs), which is decided on the
      // text appended rather than on a second one.
      const std::size_t line = text.size();
      text += "Object.geometry.scale ";
      const std::size_t value = text.size();
      AppendTriple(text, object->scale);
      if (std::string_view(text).substr(value) == kOneText) {
        // Cuts the text back to before the key, so nothing of the line remains.
        text.resize(line);
      } else {
        text += "\r\n";
      }
    }
    if (object->color != 0) {
      constexpr float kByteToChannel = 0.003921569f;
      text += "Object.geometry.color ";
      // The factor is 1/255, the inverse of ChannelByte: 128 is written as about 0.50196, which
      // times 255 plus 0.5 is cut to 128 again. Alpha is not written.
      AppendTriple(text, {static_cast<float>((object->color >> 16) & 0xFF) * kByteToChannel,
                          static_cast<float>((object->color >> 8) & 0xFF) * kByteToChannel,
                          static_cast<float>(object->color & 0xFF) * kByteToChannel});
      text += "\r\n";
    }
  }
  return text;
}

sys::Status ObjectManager::WriteStaticObjects(const std::string& path) {
  const std::string slashed = sys::ToSlashes(path);
  if (!unreadable_.empty()) {
    const std::filesystem::path target = sys::ResolveForWrite(slashed);
    std::error_code ec;
    // Comparing paths is not enough, as two spellings can lead to one file; equivalent asks the
    // file system. With `ec` given, a target that does not exist yet yields false instead of
    // throwing.
    if (target == unreadable_ || std::filesystem::equivalent(target, unreadable_, ec)) {
      return sys::Fail(sys::Quoted(unreadable_.string()) +
                       " could not be read when the level was loaded (" + unreadableReason_ +
                       "), so it was left as it is: writing it would lose the objects it holds");
    }
    // Saved into another folder, the level takes the unread file along as it is (the objects
    // it holds go with the level), and the copy is left alone from then on.
    if (sys::Status copied = sys::CopyFile(unreadable_, target); !copied) return copied;
    GetLog().Line("Static objects file carried unread : ", unreadable_.string(), " -> ",
                  target.string());
    unreadable_ = target;
    return {};
  }
  return sys::WriteFileAtomic(slashed, StaticObjectsText());
}

// ---- Collision, picking, deletion ----

void ObjectInstance::UpdateCollision(ObjectManager& manager) {
  // Everything is reset first, so that without a builder the object ends with no triangles and an
  // inverted box, which HasEmptyBox reports as empty.
  collisionVertices.clear();
  boundsMin = {FLT_MAX, FLT_MAX, FLT_MAX};
  boundsMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  if (manager.collisionBuilder) manager.collisionBuilder(*this);
}

void ObjectManager::GenerateCollision() {
  ForEachList([this](const InstanceList& list) {
    for (const auto& instance : list) {
      if (instance) instance->UpdateCollision(*this);
    }
  });
}

// The distance to the nearest triangle hit, or -1 for none, which PickObject tests for exactly.
float ObjectManager::RayHitDistance(const ObjectInstance& instance, math::Vec3 origin,
                                    math::Vec3 direction) const {
  const std::vector<math::Vec3>& v = instance.collisionVertices;
  if (v.size() < 3) return -1.0f;
  float best = FLT_MAX;
  bool hit = false;
  // Leftover vertices that make no whole triangle are ignored: with 7 vertices k takes 0 and 3,
  // and stops at 6 because 8 is not below 7.
  for (std::size_t k = 0; k + 2 < v.size(); k += 3) {
    if (auto found = math::RayHitsTriangle(v[k], v[k + 1], v[k + 2], origin, direction)) {
      if (found->distance < best) {
        best = found->distance;
        hit = true;
      }
    }
  }
  return hit ? best : -1.0f;
}

ObjectInstance* ObjectManager::PickObject(math::Vec3 origin, math::Vec3 direction) const {
  float best = FLT_MAX;
  ObjectInstance* result = nullptr;
  ForEachList([&](const InstanceList& list) {
    for (const auto& instance : list) {
      if (!instance || instance->collisionVertices.empty()) continue;
      // The box test spares the triangle loop for most misses, but relies on the box matching the
      // triangles, so a moved object needs UpdateCollision before it is picked.
      if (!math::RayHitsBox(instance->boundsMin, instance->boundsMax, origin, direction)) continue;
      const float d = RayHitDistance(*instance, origin, direction);
      // On equal distances the object visited first stays.
      if (d != -1.0f && d < best) {
        best = d;
        result = instance.get();
      }
    }
  });
  return result;
}

// Takes the instance out of its list and out of the selection, and hands its ownership to the
// caller; null when no list holds it. The selection entry goes in either case.
std::unique_ptr<ObjectInstance> ObjectManager::Detach(ObjectInstance* instance) {
  std::unique_ptr<ObjectInstance> owned;
  auto take = [&](InstanceList& list) {
    // Searched from the end: deleting the last object, as DeleteAll does, costs nothing.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->get() == instance) {
        owned = std::move(*it);
        // A reverse iterator's base() lies one past its element, so the step forward is needed to
        // erase this very slot.
        list.erase(std::next(it).base());
        return;
      }
    }
  };
  take(staticObjects);
  std::erase(selection, instance);
  for (InstanceList* list : conquestLists) {
    if (list != nullptr) take(*list);
  }
  return owned;
}

// Expects the instance to be out of the lists already but still alive. If the last two points
// sharing a template are deleted together, neither is found in the list and the callback runs for
// both, so it must accept a name it has already dropped.
void ObjectManager::Released(const ObjectInstance& instance) {
  if (!instance.isControlPoint || !controlPointTemplateReleased) return;
  // Control points own their templates, but a file may let two share one: the template goes
  // with the last of them.
  if (InstanceList* points = conquestLists[0]) {
    for (const auto& other : *points) {
      if (other && other.get() != &instance && other->templateName == instance.templateName) {
        return;
      }
    }
  }
  controlPointTemplateReleased(instance.templateName);
}

void ObjectManager::DeleteObject(ObjectInstance* instance) {
  if (instance == nullptr) return;
  std::unique_ptr<ObjectInstance> owned = Detach(instance);
  // `owned` keeps the instance alive for this call, which still reads its name and kind.
  if (owned) Released(*owned);
}

void ObjectManager::DeleteSelected() {
  if (selection.empty()) return;
  // One pass over every list rather than a search per selected object, so deleting a large
  // selection stays linear; what is left keeps its order.
  const std::unordered_set<ObjectInstance*> doomed(selection.begin(), selection.end());
  selection.clear();
  std::vector<std::unique_ptr<ObjectInstance>> removed;
  auto sweep = [&](InstanceList& list) {
    std::erase_if(list, [&](std::unique_ptr<ObjectInstance>& instance) {
      if (!doomed.contains(instance.get())) return false;
      // The instance is moved out before its slot goes, so it outlives the sweep. Released runs
      // only after every list is swept; during it, a doomed point still in the list could pass for
      // another user of the template.
      removed.push_back(std::move(instance));
      return true;
    });
  };
  sweep(staticObjects);
  for (InstanceList* list : conquestLists) {
    if (list != nullptr) sweep(*list);
  }
  for (const auto& instance : removed) Released(*instance);
}

void ObjectManager::DeleteAll() {
  // The whole selection goes, Conquest entries included, though only the static objects are
  // destroyed; the attached lists keep theirs.
  selection.clear();
  // The last first, as deleting them one by one would.
  while (!staticObjects.empty()) staticObjects.pop_back();
}

void ObjectManager::BackupLevelFiles(const std::string& levelFolder) {
  const fs::path folder = sys::ToSlashes(levelFolder);
  for (const char* name : kBackedUpFiles) {
    auto found = sys::ResolveExisting(folder / name);
    // A file that is missing or fails a check below is passed over, and its earlier backup stays
    // as it was.
    if (!found || !sys::IsFile(*found)) continue;
    auto bytes = sys::ReadFoundRegularFileBytes(*found, std::numeric_limits<std::size_t>::max());
    if (!bytes) continue;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (sys::Status usable = sys::CheckScriptText(text); !usable) {
      GetLog().Line("Error : no backup of an object file that cannot be read, the old one kept : ",
                    found->string(), " : ", usable.reason());
      continue;
    }
    fs::path backup = *found;
    // += appends to the file name without a separator, giving StaticObjects.con.backup beside the
    // original.
    backup += ".backup";
    sys::WriteFileAtomic(backup, text);
  }
}

ObjectManager& GetObjectManager() {
  // Built at the first call. Its constructor fetches the geometry registry, which is therefore
  // complete earlier and destroyed later than the manager that refers to it.
  static ObjectManager manager;
  return manager;
}
