// Reading and writing the six Conquest files of a level.

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "config/ConfigScript.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "objects/ObjectTemplate.h"
#include "objects/ScriptLines.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

namespace fs = std::filesystem;
using objects_script::Split;
using sys::NextLine;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The sizes are compared here first: most lines are compared with many words, and few of the
// same size.
bool IsWord(std::string_view line, std::string_view word) {
  return line.size() == word.size() && sys::EqualsNoCase(line, word);
}

using objects_script::ReadTriple;

std::uint32_t ChannelByte(float value) {
  if (value >= 1.0f) return 255;
  if (!(value > 0.0f)) return 0;
  return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

void CommitTemplate(ObjectManager& objects, const std::string& name) {
  if (name.empty()) return;
  if (ObjectTemplate* found = objects.LookupByName(name)) found->Commit(objects);
}

// What sets the fields of one kind of template.
struct ControlPointKeys {
  using Template = ControlPointTemplate;
  static constexpr std::string_view kKind = "ControlPoint";
  static constexpr std::string_view kLogLabel = "controlpointtemplate<-";
};
struct ObjectSpawnerKeys {
  using Template = ObjectSpawnerTemplate;
  static constexpr std::string_view kKind = "ObjectSpawner";
  static constexpr std::string_view kLogLabel = "objectspawnertemplate<-";
};
struct SoldierSpawnKeys {
  using Template = SoldierSpawnTemplate;
  static constexpr std::string_view kKind = "SpawnPoint";
  static constexpr std::string_view kLogLabel = "soldierspawntemplate<-";
};

// The field a key sets; false when the line is not one of them and goes to the extra lines.
// A line the editor reads but drops answers true without setting anything.
bool SetField(ControlPointTemplate& t, std::string_view key, std::string_view value) {
  if (IsWord(key, "ObjectTemplate.setControlPointName")) {
    t.controlPointName = value;
  } else if (IsWord(key, "ObjectTemplate.objectSpawnerId")) {
    t.objectSpawnerId = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.spawnGroupId")) {
    t.spawnGroupId = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.team")) {
    t.team = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.radius")) {
    t.radius = sys::AtofFloat(value);
  } else if (IsWord(key, "ObjectTemplate.geometry")) {
    t.geometry = sys::ToLowerAscii(value);
  } else if (IsWord(key, "ObjectTemplate.setTeamGeometry")) {
    std::string_view team, geometry;
    Split(value, team, geometry, objects_script::kBlankSeparators);
    if (team == "1") {
      t.team1Geometry = sys::ToLowerAscii(geometry);
    } else if (team == "2") {
      t.team2Geometry = sys::ToLowerAscii(geometry);
    } else {
      return false;  // another team word: kept as it stands
    }
  } else if (IsWord(key, "ObjectTemplate.unableToChangeTeam")) {
    if (value == "1") t.canChangeTeam = false;
  } else if (IsWord(key, "ObjectTemplate.timeToGetControl")) {
    t.timeToGetControl = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.timeToLoseControl")) {
    t.timeToLoseControl = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.onlyTakeableByTeam")) {
    t.onlyTakeableByTeam = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.networkableInfo")) {
    // The writer writes its own.
  } else {
    return false;
  }
  return true;
}

bool SetField(ObjectSpawnerTemplate& t, std::string_view key, std::string_view value,
              ObjectManager& objects) {
  if (IsWord(key, "ObjectTemplate.MinSpawnDelay")) {
    t.minSpawnDelay = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.MaxSpawnDelay")) {
    t.maxSpawnDelay = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.SpawnDelay")) {
    t.minSpawnDelay = t.maxSpawnDelay = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.SpawnDelayAtStart")) {
    t.spawnDelayAtStart = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.setObjectTemplate")) {
    std::string_view team, name;
    Split(value, team, name, objects_script::kBlankSeparators);
    std::string* field = team == "1" ? &t.team1Template : team == "2" ? &t.team2Template : nullptr;
    if (field == nullptr) return false;  // another team word: kept as it stands
    *field = sys::ToLowerAscii(name);
    CommitTemplate(objects, *field);
  } else if (IsWord(key, "ObjectTemplate.TimeToLive")) {
    t.timeToLive = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.teamOnVehicle")) {
    t.teamOnVehicle = value != "0";
  } else if (IsWord(key, "ObjectTemplate.Distance")) {
    t.distance = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.DamageWhenLost")) {
    t.damageWhenLost = sys::Atol(value);
  } else {
    return false;
  }
  return true;
}

bool SetField(SoldierSpawnTemplate& t, std::string_view key, std::string_view value) {
  if (IsWord(key, "ObjectTemplate.setSpawnId")) {
    t.spawnId = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.setGroup")) {
    t.group = sys::Atol(value);
  } else if (IsWord(key, "ObjectTemplate.setSpawnAsParaTroper")) {
    t.spawnAsParaTrooper = value != "0";
  } else {
    return false;
  }
  return true;
}

// Reads the blocks of one template file into `map`, the blocks of another kind into `foreign`.
template <class Keys>
void ReadTemplates(std::string_view text, TemplateMap<typename Keys::Template>& map,
                   KeptLines& foreign, ObjectManager& objects, std::string* log) {
  using Template = typename Keys::Template;
  std::unique_ptr<Template> current;
  bool inForeign = false;  // in a block of another kind, kept line for line
  bool inComment = false;
  auto store = [&] {
    if (current) {
      std::unique_ptr<Template>& slot = map[current->name];  // the map keeps its own copy
      slot = std::move(current);
    }
  };
  // The lines of the block being read that the editor does not read go here.
  auto keep = [&](std::string_view line) {
    if (inForeign) {
      foreign.emplace_back(line);
    } else if (current) {
      current->extraLines.emplace_back(line);
    }
  };

  std::size_t at = 0;
  std::string_view line, key, value;
  while (NextLine(text, at, line)) {
    // A comment block stays whole with the block it stands in (before the first block it is
    // skipped, as every line there is).
    if (inComment) {
      if (IsWord(line, "endrem")) inComment = false;
      keep(line);
      continue;
    }
    if (IsWord(line, "beginrem")) {
      inComment = true;
      keep(line);
      continue;
    }
    Split(line, key, value, objects_script::kBlankSeparators);
    if (IsWord(key, "ObjectTemplate.create")) {
      store();
      std::string_view kind, name;
      Split(value, kind, name, objects_script::kBlankSeparators);
      if (!IsWord(kind, Keys::kKind) || name.empty()) {
        inForeign = true;
        foreign.emplace_back(line);
        continue;
      }
      inForeign = false;
      current = std::make_unique<Template>();
      current->name = sys::ToLowerAscii(name);
      if (log) log->append(Keys::kLogLabel).append(current->name).append("\n");
      continue;
    }
    if (inForeign) {
      foreign.emplace_back(line);
      continue;
    }
    if (!current) continue;  // before the first block
    bool set;
    if constexpr (std::is_same_v<Template, ObjectSpawnerTemplate>) {
      set = SetField(*current, key, value, objects);
    } else {
      set = SetField(*current, key, value);
    }
    if (!set) current->extraLines.emplace_back(line);
  }
  if (inComment && log) log->append("Error : a \"beginrem\" is not closed by an \"endrem\"\n");
  store();
}

// Line writing into one string: the files are replaced whole, so nothing is flushed per line.
class Text {
 public:
  template <class... Parts>
  Text& Line(const Parts&... parts) {
    // A small file's text is written without growing the string again and again; a file with
    // no lines allocates nothing.
    if (text_.empty()) text_.reserve(4096);
    (Append(parts), ...);
    text_ += "\r\n";
    return *this;
  }
  std::string Take() { return std::move(text_); }

 private:
  void Append(std::string_view part) { text_ += part; }
  void Append(const char* part) { text_ += part; }
  void Append(const std::string& part) { text_ += part; }
  void Append(std::int32_t value) { text_ += sys::FormatNumber(value); }
  void Append(float value) { text_ += sys::FormatNumber(static_cast<double>(value)); }
  void Append(math::Vec3 v) { objects_script::AppendTriple(text_, v); }
  std::string text_;
};

// A name line, only when there is a name: an empty one would read back as a different line.
void NameLine(Text& out, std::string_view key, const std::string& name) {
  if (!name.empty()) out.Line(key, name);
}

// The extra lines of a template: outside comment blocks every non-empty one (without those that
// begin with "rem" when `dropRem`), inside them every line, so a comment stays whole. A comment
// left open at the end of the file is closed, so that it cannot swallow the blocks written after.
void ExtraLines(Text& out, const KeptLines& lines, bool dropRem) {
  bool inComment = false;
  for (const std::string_view line : lines) {
    if (inComment) {
      if (IsWord(line, "endrem")) inComment = false;
      out.Line(line);
      continue;
    }
    if (IsWord(line, "beginrem")) {
      inComment = true;
      out.Line(line);
      continue;
    }
    if (line.empty() || (dropRem && line.starts_with("rem"))) continue;
    out.Line(line);
  }
  if (inComment) out.Line("endrem");
}

void ForeignLines(Text& out, const KeptLines& lines) {
  for (const std::string_view line : lines) out.Line(line);
}

constexpr const char* kNewControlPointLines[] = {
    "ObjectTemplate.hasCollisionPhysics 1",        "ObjectTemplate.areaValue 20",
    "ObjectTemplate.disableIfEnemyInsideRadius 0", "ObjectTemplate.disableWhenLosingControl 0",
    "ObjectTemplate.loseControlWhenEnemyClose 1",  "ObjectTemplate.loseControlWhenNotClose 0",
    "ObjectTemplate.addTemplate AnimatedFlag",     "ObjectTemplate.setPosition 0/8.2/0",
};

std::string ControlPointTemplatesText(const TemplateMap<ControlPointTemplate>& map,
                                      const KeptLines& foreign) {
  Text out;
  out.Line("NetworkableInfo.createNewInfo ControlPointInfo");
  out.Line("NetworkableInfo.setPredictionMode PMNone");
  out.Line("NetworkableInfo.setBasePriority c_NIGhostAlways");
  out.Line();
  for (const auto& [name, t] : map) {
    if (!t) continue;
    out.Line("ObjectTemplate.create ControlPoint ", name);
    out.Line("ObjectTemplate.networkableInfo ControlPointInfo");
    NameLine(out, "ObjectTemplate.setControlPointName ", t->controlPointName);
    out.Line("ObjectTemplate.radius ", t->radius);
    out.Line("ObjectTemplate.team ", t->team);
    out.Line("ObjectTemplate.spawnGroupId ", t->spawnGroupId);
    out.Line("ObjectTemplate.objectSpawnerId ", t->objectSpawnerId);
    out.Line("ObjectTemplate.timeToGetControl ", t->timeToGetControl);
    out.Line("ObjectTemplate.timeToLoseControl ", t->timeToLoseControl);
    if (t->onlyTakeableByTeam != 0) {
      out.Line("ObjectTemplate.onlyTakeableByTeam ", t->onlyTakeableByTeam);
    }
    if (!t->canChangeTeam) out.Line("ObjectTemplate.unableToChangeTeam 1");
    NameLine(out, "ObjectTemplate.geometry ", t->geometry);
    if (t->isNew) {
      for (const char* line : kNewControlPointLines) out.Line(line);
    } else {
      ExtraLines(out, t->extraLines, false);
    }
    NameLine(out, "ObjectTemplate.setTeamGeometry 1 ", t->team1Geometry);
    NameLine(out, "ObjectTemplate.setTeamGeometry 2 ", t->team2Geometry);
    out.Line();
  }
  ForeignLines(out, foreign);
  return out.Take();
}

std::string ObjectSpawnerTemplatesText(const TemplateMap<ObjectSpawnerTemplate>& map,
                                       const KeptLines& foreign) {
  Text out;
  for (const auto& [name, t] : map) {
    if (!t) continue;
    out.Line("ObjectTemplate.create ObjectSpawner ", name);
    NameLine(out, "ObjectTemplate.setObjectTemplate 2 ", t->team2Template);
    NameLine(out, "ObjectTemplate.setObjectTemplate 1 ", t->team1Template);
    if (t->minSpawnDelay == t->maxSpawnDelay) {
      out.Line("ObjectTemplate.SpawnDelay ", t->minSpawnDelay);
    } else {
      out.Line("ObjectTemplate.MinSpawnDelay ", t->minSpawnDelay);
      out.Line("ObjectTemplate.MaxSpawnDelay ", t->maxSpawnDelay);
    }
    out.Line("ObjectTemplate.SpawnDelayAtStart ", t->spawnDelayAtStart);
    out.Line("ObjectTemplate.TimeToLive ", t->timeToLive);
    out.Line("ObjectTemplate.Distance ", t->distance);
    out.Line("ObjectTemplate.DamageWhenLost ", t->damageWhenLost);
    if (t->teamOnVehicle) out.Line("ObjectTemplate.teamOnVehicle 1");
    ExtraLines(out, t->extraLines, true);
    out.Line();
  }
  ForeignLines(out, foreign);
  return out.Take();
}

std::string SoldierSpawnTemplatesText(const TemplateMap<SoldierSpawnTemplate>& map,
                                      const KeptLines& foreign) {
  Text out;
  for (const auto& [name, t] : map) {
    if (!t) continue;
    out.Line("ObjectTemplate.create SpawnPoint ", name);
    out.Line("ObjectTemplate.setSpawnId ", t->spawnId);
    out.Line("ObjectTemplate.setGroup ", t->group);
    if (t->spawnAsParaTrooper) out.Line("ObjectTemplate.setSpawnAsParaTroper 1");
    ExtraLines(out, t->extraLines, false);
    out.Line();
  }
  ForeignLines(out, foreign);
  return out.Take();
}

std::string InstancesText(const InstanceList& list) {
  Text out;
  for (const auto& instance : list) {
    if (!instance) continue;
    out.Line("rem");
    out.Line("rem ***  ***");
    out.Line("rem");
    out.Line("Object.create ", instance->templateName);
    out.Line("Object.absolutePosition ", instance->position);
    // Left out when they would be written as no rotation and a scale of 1/1/1.
    const math::Vec3 degrees = instance->rotation * objects_script::kRadiansToDegrees;
    if (!objects_script::WrittenAs(degrees, {0.0f, 0.0f, 0.0f})) {
      out.Line("Object.rotation ", degrees);
    }
    const math::Vec3& s = instance->scale;
    if (!objects_script::WrittenAs(s, {1.0f, 1.0f, 1.0f})) out.Line("Object.geometry.scale ", s);
    if (instance->osId != kUnsetId) out.Line("Object.setOSId ", instance->osId);
    if (instance->team != kUnsetId) out.Line("Object.setTeam ", instance->team);
  }
  return out.Take();
}

int Index(ConquestFile file) { return static_cast<int>(file); }

// The template file's slot among foreignBlocks.
int ForeignSlot(ConquestFile file) { return Index(file) / 2; }

}  // namespace

// ---- Reading ----

void ConquestManager::ReadTemplateLines(ConquestFile file, std::string_view text,
                                        std::string* log) {
  KeptLines& foreign = foreignBlocks[ForeignSlot(file)];
  switch (file) {
    case ConquestFile::ControlPointTemplates:
      ReadTemplates<ControlPointKeys>(text, controlPointTemplates, foreign, objects_, log);
      break;
    case ConquestFile::ObjectSpawnerTemplates:
      ReadTemplates<ObjectSpawnerKeys>(text, objectSpawnerTemplates, foreign, objects_, log);
      break;
    case ConquestFile::SoldierSpawnTemplates:
      ReadTemplates<SoldierSpawnKeys>(text, soldierSpawnTemplates, foreign, objects_, log);
      break;
    default:
      break;
  }
}

void ConquestManager::ReadInstanceLines(std::string_view text, InstanceList& list,
                                        ConquestKind kind, std::string* log) {
  std::unique_ptr<ObjectInstance> current;
  auto finish = [&] {
    if (!current) return;
    if (kind == ConquestKind::ObjectSpawner) {
      if (const ObjectSpawnerTemplate* t = FindObjectSpawnerTemplate(current->templateName)) {
        CommitTemplate(objects_, t->team1Template);
        CommitTemplate(objects_, t->team2Template);
      }
    } else {
      CommitTemplate(objects_, current->templateName);
    }
    list.push_back(std::move(current));
  };

  bool inComment = false;
  std::size_t at = 0;
  std::string_view line, key, value;
  while (NextLine(text, at, line)) {
    if (inComment) {
      if (IsWord(line, "endrem")) inComment = false;
      continue;
    }
    if (IsWord(line, "beginrem")) {
      inComment = true;
      continue;
    }
    Split(line, key, value, objects_script::kBlankSeparators);
    if (IsWord(key, "Object.create")) {
      finish();
      current = std::make_unique<ObjectInstance>();
      current->templateName = sys::ToLowerAscii(value);
      current->isControlPoint = kind == ConquestKind::ControlPoint;
      current->isObjectSpawner = kind == ConquestKind::ObjectSpawner;
      current->isSoldierSpawn = kind == ConquestKind::SoldierSpawn;
      if (log) log->append("spawnmananger<-new ").append(current->templateName).append("\n");
      continue;
    }
    if (!current) continue;
    if (IsWord(key, "Object.absolutePosition")) {
      current->position = ReadTriple(value);
    } else if (IsWord(key, "Object.rotation")) {
      current->rotation = ReadTriple(value) * objects_script::kDegreesToRadians;
    } else if (IsWord(key, "Object.geometry.scale")) {
      current->scale = ReadTriple(value);
    } else if (IsWord(key, "Object.geometry.color")) {
      const math::Vec3 rgb = ReadTriple(value);
      current->color =
          0xFF000000u | ChannelByte(rgb.x) << 16 | ChannelByte(rgb.y) << 8 | ChannelByte(rgb.z);
    } else if (IsWord(key, "Object.setOSId")) {
      current->osId = sys::Atol(value);
    } else if (IsWord(key, "Object.setTeam")) {
      current->team = sys::Atol(value);
    }
  }
  if (inComment && log) log->append("Error : a \"beginrem\" is not closed by an \"endrem\"\n");
  finish();
}

sys::Status ConquestManager::ReadConquestText(ConquestFile file, std::string_view bytes) {
  return ReadText(file, bytes, nullptr);
}

sys::Status ConquestManager::ReadText(ConquestFile file, std::string_view bytes,
                                      InstanceList* list) {
  if (sys::Status usable = sys::CheckScriptText(bytes); !usable) return usable;
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // The log's lines are gathered only when the log keeps them.
  std::string lines;
  std::string* log = GetLog().Listening() ? &lines : nullptr;
  switch (file) {
    case ConquestFile::ControlPoints:
      ReadInstanceLines(bytes, list ? *list : controlPoints, ConquestKind::ControlPoint, log);
      break;
    case ConquestFile::ObjectSpawners:
      ReadInstanceLines(bytes, list ? *list : objectSpawners, ConquestKind::ObjectSpawner, log);
      break;
    case ConquestFile::SoldierSpawns:
      ReadInstanceLines(bytes, list ? *list : soldierSpawns, ConquestKind::SoldierSpawn, log);
      break;
    default:
      ReadTemplateLines(file, bytes, log);
      break;
  }
  // One write for the whole file: a level has thousands of these lines.
  if (!lines.empty()) GetLog().Block(lines);
  return {};
}

sys::Status ConquestManager::LoadFile(ConquestFile file, const std::string& path,
                                      InstanceList* list) {
  std::optional<fs::path> found;
  if (auto resolved = sys::ResolveExisting(sys::ToSlashes(path)))
    found = std::move(resolved).value();
  return LoadFound(file, path, found, list);
}

sys::Status ConquestManager::LoadFound(ConquestFile file, const std::string& path,
                                       const std::optional<fs::path>& found, InstanceList* list) {
  GetLog().Line("Loading conquest : ", path);
  unread_[Index(file)].reset();
  if (!found) return {};  // a level without this file
  sys::Status status;
  // Only a regular file is read: a pipe or device under a Conquest file's name would block the
  // load or never end.
  // `found` is as the disk spells it (resolved, or taken from the folder's listing).
  if (auto bytes = sys::ReadFoundRegularFileBytes(*found, std::numeric_limits<std::size_t>::max());
      !bytes) {
    status = bytes.error();
  } else {
    status = ReadText(
        file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), list);
  }
  if (!status) {
    unread_[Index(file)] = UnreadFile{*found, status.reason()};
    GetLog().Line("Error : conquest file not read : ", found->string(), " : ", status.reason());
  }
  return status;
}

sys::Status ConquestManager::LoadControlPointTemplates(const std::string& path) {
  return LoadFile(ConquestFile::ControlPointTemplates, path, nullptr);
}

sys::Status ConquestManager::LoadObjectSpawnerTemplates(const std::string& path) {
  return LoadFile(ConquestFile::ObjectSpawnerTemplates, path, nullptr);
}

sys::Status ConquestManager::LoadSoldierSpawnTemplates(const std::string& path) {
  return LoadFile(ConquestFile::SoldierSpawnTemplates, path, nullptr);
}

sys::Status ConquestManager::LoadConquestObjects(const std::string& path, InstanceList& list,
                                                 ConquestKind kind) {
  const ConquestFile file = kind == ConquestKind::ControlPoint    ? ConquestFile::ControlPoints
                            : kind == ConquestKind::ObjectSpawner ? ConquestFile::ObjectSpawners
                                                                  : ConquestFile::SoldierSpawns;
  return LoadFile(file, path, &list);
}

sys::Status ConquestManager::LoadConquest(const std::string& folder) {
  const std::string base = sys::ToSlashes(folder);
  // The folder is found and listed once; each file is then looked up in the listing.
  const sys::FolderListing listing(base.empty() ? fs::path(".") : fs::path(base));
  std::string refused;
  auto load = [&](ConquestFile file, InstanceList* list) {
    const char* name = kConquestFileNames[Index(file)];
    std::optional<fs::path> found = listing.Find(name);
    if (found && base.empty()) found = found->filename();  // as found in the current folder
    if (sys::Status read = LoadFound(file, sys::JoinPath(base, name), found, list); !read) {
      if (!refused.empty()) refused += '\n';
      refused += sys::Quoted(found->string()) + " cannot be read: " + read.reason();
    }
  };
  load(ConquestFile::ControlPointTemplates, nullptr);
  load(ConquestFile::ControlPoints, &controlPoints);
  load(ConquestFile::ObjectSpawnerTemplates, nullptr);
  load(ConquestFile::ObjectSpawners, &objectSpawners);
  load(ConquestFile::SoldierSpawnTemplates, nullptr);
  load(ConquestFile::SoldierSpawns, &soldierSpawns);
  if (refused.empty()) return {};
  return sys::Fail(refused);
}

// ---- Writing ----

std::string ConquestManager::ConquestText(ConquestFile file) const {
  switch (file) {
    case ConquestFile::ControlPointTemplates:
      return ControlPointTemplatesText(controlPointTemplates, foreignBlocks[ForeignSlot(file)]);
    case ConquestFile::ControlPoints:
      return InstancesText(controlPoints);
    case ConquestFile::ObjectSpawnerTemplates:
      return ObjectSpawnerTemplatesText(objectSpawnerTemplates, foreignBlocks[ForeignSlot(file)]);
    case ConquestFile::ObjectSpawners:
      return InstancesText(objectSpawners);
    case ConquestFile::SoldierSpawnTemplates:
      return SoldierSpawnTemplatesText(soldierSpawnTemplates, foreignBlocks[ForeignSlot(file)]);
    case ConquestFile::SoldierSpawns:
      return InstancesText(soldierSpawns);
  }
  return {};
}

sys::Status ConquestManager::SaveConquest(const std::string& folder) {
  auto made = sys::CreateFolders(sys::ToSlashes(folder));
  if (!made) return made.error();
  const fs::path& target = *made;

  std::vector<std::string> failures;
  std::array<std::string, kConquestFileCount> texts;
  std::vector<sys::FileContent> files;
  for (int k = 0; k < kConquestFileCount; ++k) {
    const fs::path path = sys::ResolveForWrite(target / kConquestFileNames[k]);
    if (std::optional<UnreadFile>& unread = unread_[k]) {
      std::error_code ec;
      if (path == unread->path || fs::equivalent(path, unread->path, ec)) {
        failures.push_back(sys::Quoted(path.string()) +
                           " was not saved: it could not be read when the level was loaded (" +
                           unread->reason + "), so it was left as it is");
      } else if (sys::Status copied = sys::CopyFile(unread->path, path); !copied) {
        failures.push_back(copied.reason());
      } else {
        // The copy stands for the unread file from now on; it is left alone there too.
        GetLog().Line("Conquest file carried unread : ", unread->path.string(), " -> ",
                      path.string());
        unread->path = path;
      }
      continue;
    }
    texts[k] = ConquestText(static_cast<ConquestFile>(k));
    files.push_back({path, texts[k]});
  }
  if (sys::Status written = sys::WriteFilesAtomic(files); !written) {
    failures.push_back(written.reason());
  }
  if (failures.empty()) return {};
  std::string reasons;
  for (const std::string& failure : failures) {
    if (!reasons.empty()) reasons += '\n';
    reasons += failure;
  }
  return sys::Fail(reasons);
}
