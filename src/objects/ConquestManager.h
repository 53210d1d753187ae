#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/ObjectInstance.h"
#include "platform/math/Vector.h"
#include "platform/system/Result.h"

class ObjectManager;

// Lines kept verbatim to be written back, one after another in one text, each ended with '\n':
// a template file keeps most of its lines this way, and one text holds them with a few
// allocations where a string per line would take one each. A line holds no '\n' (files are cut
// into lines there).
class KeptLines {
 public:
  KeptLines() = default;
  KeptLines(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) emplace_back(line);
  }

  void emplace_back(std::string_view line) {
    // The first line makes room for several: most blocks keep a few lines, and a block of
    // another kind keeps every line it has.
    const std::size_t size = text_.size() + line.size() + 1;
    if (size > text_.capacity()) text_.reserve(std::max<std::size_t>(size, 256));
    text_ += line;
    text_ += '\n';
  }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }
  bool operator==(const KeptLines&) const = default;

  // The lines in the order they were kept, as views into the text.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return {text_ + at_, end_ - at_}; }
    const_iterator& operator++() {
      at_ = end_ + 1;
      Seek();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    friend class KeptLines;
    const_iterator(const std::string& text, std::size_t at)
        : text_(text.data()), size_(text.size()), at_(at) {
      Seek();
    }
    void Seek() {
      if (at_ >= size_) return;
      end_ = std::string_view(text_, size_).find('\n', at_);  // every line has one
    }
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t at_ = 0;   // where the line starts; size_ at the end
    std::size_t end_ = 0;  // its '\n'
  };
  const_iterator begin() const { return {text_, 0}; }
  const_iterator end() const { return {text_, text_.size()}; }

 private:
  std::string text_;
};

// The numeric fields start at the values the dialogs give a new template, so a block that omits a
// key reads as that value; the names start empty.

// A control point's template: the capture area the two teams fight over. Each placed control point
// has one of its own, under the instance's templateName.
struct ControlPointTemplate {
  std::string name;                  // map key
  std::string controlPointName;      // shown in the dialogs; case kept
  std::int32_t objectSpawnerId = 0;  // object spawners of this point carry it as their osId
  std::int32_t spawnGroupId = 0;     // soldier spawns of this point carry it as their group
  std::int32_t team = 0;             // 1 or 2; anything else neutral
  float radius = 20.0f;              // world units: the marker sphere's radius
  std::string geometry;
  std::string team1Geometry;
  std::string team2Geometry;
  bool canChangeTeam = true;
  std::int32_t timeToLoseControl = 10;
  std::int32_t timeToGetControl = 10;
  std::int32_t onlyTakeableByTeam = 0;  // 0 any team; 1 or 2 only that one
  bool isNew = false;                   // made in the editor
  KeptLines extraLines;                 // lines of the block the editor does not read, verbatim
};

// An object spawner's template: the object template spawned for each team. Placed spawners share
// templates.
struct ObjectSpawnerTemplate {
  std::string name;           // map key
  std::string team1Template;  // object template names
  std::string team2Template;
  std::int32_t minSpawnDelay = 25;
  std::int32_t maxSpawnDelay = 25;
  std::int32_t spawnDelayAtStart = 0;
  std::int32_t timeToLive = 45;
  std::int32_t damageWhenLost = 10;
  std::int32_t distance = 40;
  bool teamOnVehicle = false;
  KeptLines extraLines;
};

// A soldier spawn's template; each placed soldier spawn has one of its own.
struct SoldierSpawnTemplate {
  std::string name;        // map key
  std::int32_t group = 0;  // the spawnGroupId of its control point; kNearestControlPointId until
                           // a new spawn is placed
  std::int32_t spawnId = 0;
  bool spawnAsParaTrooper = false;
  KeptLines extraLines;
};

// A map from template name to template that owns them and enumerates them in the order they were
// added, so that the files keep their order. Names compare with case. Assigning to an existing
// name replaces the template in its place.
template <class T>
class TemplateMap {
 public:
  using value_type = std::pair<const std::string, std::unique_ptr<T>>;
  using iterator = typename std::list<value_type>::iterator;
  using const_iterator = typename std::list<value_type>::const_iterator;

  TemplateMap() = default;
  TemplateMap(const TemplateMap&) = delete;
  TemplateMap& operator=(const TemplateMap&) = delete;

  // The entry for `name`, added empty at the end when missing.
  std::unique_ptr<T>& operator[](const std::string& name) {
    auto found = index_.find(name);
    if (found != index_.end()) return found->second->second;
    entries_.emplace_back(name, nullptr);
    const iterator entry = std::prev(entries_.end());
    index_.emplace(entry->first, entry);
    return entry->second;
  }
  iterator find(const std::string& name) {
    auto found = index_.find(name);
    return found != index_.end() ? found->second : entries_.end();
  }
  const_iterator find(const std::string& name) const {
    auto found = index_.find(name);
    return found != index_.end() ? const_iterator(found->second) : entries_.end();
  }
  bool contains(const std::string& name) const { return index_.contains(name); }
  std::size_t count(const std::string& name) const { return index_.count(name); }
  std::size_t erase(const std::string& name) {
    auto found = index_.find(name);
    if (found == index_.end()) return 0;
    const iterator entry = found->second;
    index_.erase(found);  // first: its key is the entry's name
    entries_.erase(entry);
    return 1;
  }
  iterator erase(iterator at) {
    index_.erase(at->first);
    return entries_.erase(at);
  }
  void clear() {
    index_.clear();
    entries_.clear();
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  std::list<value_type> entries_;
  // Keyed by views of the entries' names: a list keeps its entries where they are.
  std::unordered_map<std::string_view, iterator> index_;
};

// The folder of a level that holds its Conquest files. Loading, saving and the backups use this
// one spelling, found on disk without regard to case, so that with two spellings on disk edits
// always go where they are read.
inline constexpr char kConquestFolder[] = "conquest";

// The six Conquest files, in the order they are read and written.
enum class ConquestFile : int {
  ControlPointTemplates,
  ControlPoints,
  ObjectSpawnerTemplates,
  ObjectSpawners,
  SoldierSpawnTemplates,
  SoldierSpawns,
};
inline constexpr int kConquestFileCount = 6;
inline constexpr std::array<const char*, kConquestFileCount> kConquestFileNames = {
    "ControlPointTemplates.con", "ControlPoints.con",         "ObjectSpawnTemplates.con",
    "ObjectSpawns.con",          "SoldierSpawnTemplates.con", "SoldierSpawns.con",
};

// The level's Conquest setup: three template maps and the placed control points, object spawners
// and soldier spawns, which it owns. The maps compare names with case; a lookup of a missing name
// finds nothing and adds nothing. It attaches its three lists to an object manager, which picks,
// deletes and builds collision over them after the static objects, and drops a control point's
// template when its last control point is deleted. Main thread only.
class ConquestManager {
 public:
  // Attaches to `objects` (whose lists it then also visits) until destroyed.
  explicit ConquestManager(ObjectManager& objects);
  ~ConquestManager();
  ConquestManager(const ConquestManager&) = delete;
  ConquestManager& operator=(const ConquestManager&) = delete;

  // Destroys every template and instance. The selection must not refer to a Conquest instance
  // then; the ones it still holds are taken out of it first.
  void ClearConquest();

  // ---- Files ----

  // Reads the six files from `folder` (found without regard to case; a missing folder or file
  // adds nothing), logging "Loading conquest : " and the path before each. A file that is there
  // but cannot be read, or whose bytes are no script (sys::CheckScriptText: UTF-16 text, random
  // bytes), adds nothing, is logged with the reason and remembered as unread: saves leave it
  // alone. Fails with a line per such file, naming it and saying why. Call after ClearConquest.
  sys::Status LoadConquest(const std::string& folder);
  // Writes the six files into `folder` (created when missing). They replace the old ones only
  // once all of them are written whole. A file that was unread at the load is not written: in
  // the folder it was read from it is left alone and reported; into another folder (Save As) it
  // is copied as it stands, and stands for the unread file from then on. Fails with the reasons.
  sys::Status SaveConquest(const std::string& folder);

  // The readers of one file each: log the path, then read the file into its map or list. A missing
  // file is fine; one that cannot be read or is refused fails with the reason.
  sys::Status LoadControlPointTemplates(const std::string& path);
  sys::Status LoadObjectSpawnerTemplates(const std::string& path);
  sys::Status LoadSoldierSpawnTemplates(const std::string& path);
  sys::Status LoadConquestObjects(const std::string& path, InstanceList& list, ConquestKind kind);

  // Reads the bytes of one file as its reader does (a UTF-8 byte order mark skipped); refused
  // with the reason, adding nothing, when sys::CheckScriptText refuses them.
  sys::Status ReadConquestText(ConquestFile file, std::string_view bytes);
  // The text the save writes for one file: CR LF line ends, numbers in the C locale with at most
  // six significant digits. Templates in the order read or added, then the blocks of another
  // kind as read; instances in list order.
  std::string ConquestText(ConquestFile file) const;

  // The lines of blocks of another kind (or without a name) in each template file, as read.
  std::array<KeptLines, 3> foreignBlocks;

  // Lookups by name; null when the map has no entry.
  ControlPointTemplate* FindControlPointTemplate(const std::string& name) const;
  ObjectSpawnerTemplate* FindObjectSpawnerTemplate(const std::string& name) const;
  SoldierSpawnTemplate* FindSoldierSpawnTemplate(const std::string& name) const;

  // The spawnGroupId (or objectSpawnerId) of the control point nearest to `position`, in three
  // dimensions; -1 without control points. On equal distances the earlier in the list wins; a
  // control point whose template is missing is passed over. (Defined with the name makers.)
  std::int32_t NearestControlPointGroupId(math::Vec3 position) const;
  std::int32_t NearestControlPointSpawnerId(math::Vec3 position) const;

  ObjectManager& Objects() const { return objects_; }

  TemplateMap<ControlPointTemplate> controlPointTemplates;
  InstanceList controlPoints;
  TemplateMap<ObjectSpawnerTemplate> objectSpawnerTemplates;
  InstanceList objectSpawners;
  TemplateMap<SoldierSpawnTemplate> soldierSpawnTemplates;
  InstanceList soldierSpawns;

 private:
  template <class Field>
  std::int32_t Nearest(math::Vec3 position, Field field) const;

  // Each appends its log lines to `log`, when given.
  void ReadTemplateLines(ConquestFile file, std::string_view text, std::string* log);
  void ReadInstanceLines(std::string_view text, InstanceList& list, ConquestKind kind,
                         std::string* log);
  // Reads into `list` when given, else into the file's own list.
  sys::Status ReadText(ConquestFile file, std::string_view bytes, InstanceList* list);
  sys::Status LoadFile(ConquestFile file, const std::string& path, InstanceList* list);
  // LoadFile once the file is found (`found` empty: the level has no such file); logs `path`.
  sys::Status LoadFound(ConquestFile file, const std::string& path,
                        const std::optional<std::filesystem::path>& found, InstanceList* list);

  // A file that was there at the load but could not be read: where it is now, and why.
  struct UnreadFile {
    std::filesystem::path path;
    std::string reason;
  };
  std::array<std::optional<UnreadFile>, kConquestFileCount> unread_;

  ObjectManager& objects_;
};

// Where the link lines of object spawners and soldier spawns end: for each id, the last control
// point in list order whose template exists and carries that id (its objectSpawnerId, or its
// spawnGroupId). Built once for a whole pass, so that each spawner finds its control point
// without a scan of them all.
class ControlPointLinks {
 public:
  enum class By { ObjectSpawnerId, SpawnGroupId };
  struct End {
    math::Vec3 position;  // the control point's
    float radius = 0.0f;  // its template's
  };

  void Build(const ConquestManager& conquest, By by);
  // The end for `id`; null when no control point carries it.
  const End* Find(std::int32_t id) const;

 private:
  std::unordered_map<std::int32_t, End> ends_;
};

// The process-wide Conquest data, attached to the process-wide object manager.
ConquestManager& GetConquestManager();
