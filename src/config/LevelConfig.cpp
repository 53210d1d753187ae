#include "config/LevelConfig.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/OpenFile.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace fs = std::filesystem;

namespace {

float ReadReal(std::string_view text) { return sys::AtofFloat(text); }

// A colour component from 0 to 1 as a channel byte: times 255, cut toward zero, low 8 bits.
std::uint32_t ChannelByte(std::string_view text) {
  return static_cast<std::uint32_t>(sys::TruncateToInt32(sys::Atof(text) * 255.0)) & 0xFFu;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         sys::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The folder InFolder judges by: `folder` on its names alone; an empty folder is the current
// one.
fs::path NormalFolder(const std::string& folder) {
  return fs::path(folder.empty() ? "." : folder).lexically_normal();
}

// Whether `path` names a file in the folder `base` (NormalFolder) or below it, judged on the
// names alone ("a/../b" is "b").
bool InFolder(const fs::path& path, const fs::path& base) {
  const fs::path relative = path.lexically_normal().lexically_relative(base);
  return !relative.empty() && *relative.begin() != "..";
}

// Whether `path` is spelled with names alone: one '/' between components, none at its end, and
// no component "." or "..". Such a path is its own lexically normal form.
bool NamesAlone(std::string_view path) {
  if (path.empty() || path.back() == '/') return false;
  std::string_view part;
  for (std::size_t at = path.front() == '/' ? 1 : 0; sys::NextPart(path, at, part);) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

// A folder InFolder judges by (NormalFolder), kept as text when it is the current folder or
// holds names alone (with a '/' at its end or not), which the common paths are judged by
// without taking them apart.
struct JudgedFolder {
  fs::path folder;
  bool plain = false;     // the text below stands for it
  bool absolute = false;  // it starts at the root
  std::string names;      // its names, one '/' between them ("" for the current folder or root)

  explicit JudgedFolder(fs::path normal) : folder(std::move(normal)) {
    const std::string& text = folder.native();
    absolute = !text.empty() && text.front() == '/';
    if (text == ".") {
      plain = true;
    } else if (text == "/") {
      plain = true;
    } else {
      std::string_view kept = text;
      if (kept.size() > 1 && kept.back() == '/') kept.remove_suffix(1);
      plain = NamesAlone(kept);
      if (plain) names = absolute ? kept.substr(1) : kept;
    }
  }

  // InFolder(path, folder). A path with names alone is below the folder exactly when the
  // folder's names begin its names, both starting at the root or neither: the relative path
  // left is then its other names, or "." when there are none.
  bool Holds(std::string_view path) const {
    if (!plain || !NamesAlone(path)) return InFolder(fs::path(path), folder);
    const bool pathAbsolute = path.front() == '/';
    if (pathAbsolute != absolute) return false;
    if (pathAbsolute) path.remove_prefix(1);
    if (names.empty()) return true;
    return path.starts_with(names) && (path.size() == names.size() || path[names.size()] == '/');
  }
};

// What the system resolves `path` to, or nothing (errno says why).
std::optional<fs::path> RealPath(const fs::path& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  fs::path resolved = real;
  std::free(real);
  return resolved;
}

// What a look-up of a path without following a link found, as std::filesystem gives it.
fs::file_status StatusOf(const struct stat& info) {
  return fs::file_status(sys::FileTypeOfMode(info.st_mode),
                         static_cast<fs::perms>(info.st_mode & 07777));
}

// A key for `path` that two paths share exactly when their components are equal (as paths
// compare): the components joined by single '/', the root's own '/' kept, and a trailing '/'
// kept as the empty name it stands for.
std::string ComponentKey(const fs::path& path) {
  std::string key;
  for (const fs::path& part : path) {
    if (!key.empty() && key.back() != '/') key += '/';
    key += part.native();
  }
  return key;
}

// The current folder as ComponentKey gives the scripts' identities, and the folder itself for
// the identities that need it as a path.
struct CurrentFolder {
  fs::path path;
  std::string key;
  // Absolute with names alone (no "." or ".."), as the system gives it: the key is then its
  // lexically normal form too.
  bool plain = false;
};

// The key of (`current` / `relative`).lexically_normal() for a plain `current`: each "." is
// dropped and each ".." takes away the name before it (at the root, itself), as the lexically
// normal form does when the path does not end in either.
std::string NormalKey(const std::string& current, std::string_view relative) {
  std::string key = current;
  std::string_view part;
  for (std::size_t at = 0; sys::NextPart(relative, at, part);) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      key.resize(std::max<std::size_t>(key.rfind('/'), 1));
      continue;
    }
    if (key.back() != '/') key += '/';
    key += part;
  }
  return key;
}

// Where a walk over a path found its first missing component: in the folder spelled by the
// path's first `folderSize` bytes ("" for the current folder).
struct MissingName {
  std::size_t folderSize = 0;
  std::string_view name;
};

// The canonical name of a script (as ComponentKey spells it), as weakly_canonical gives it:
// links followed as far as the path exists. The system's own resolution asks once per
// component, the library's several times; a missing script (an include still to be created)
// in a folder that exists is named from that folder, as weakly_canonical names it.
// A relative path none of whose existing components is a link names the same as the current
// folder (which the system gives without links) joined with it, "." and ".." taken by name:
// every part of it that exists is reached without a link, so the system climbs out of a
// folder to the one that named it, and what follows the first missing component is named as
// it stands either way. A look-up per component of the path, not per component of the whole
// folder tree, and none for a folder the update saw already. The path is taken apart as
// std::filesystem takes it (separators repeated count once). `current` is the current folder
// (nothing when the system could not give it); `last` is what the script itself is, as
// std::filesystem::symlink_status would find its kind (its permissions may be left unknown);
// `missing`, when given, is where the first missing component is, if every component before it
// is a folder.
std::optional<std::string> PlainIdentity(std::string_view target,
                                         const std::optional<CurrentFolder>& current,
                                         sys::FolderCache& folders,
                                         std::optional<fs::file_status>& last,
                                         std::optional<MissingName>* missing = nullptr) {
  // Absolute, without a file name, or naming "." or "..": left to the system.
  if (!current || target.empty() || target.front() == '/' || target.back() == '/') {
    return std::nullopt;
  }
  const std::string_view name = target.substr(target.rfind('/') + 1);
  if (name == "." || name == "..") return std::nullopt;
  std::string prefix;  // the path so far, as joining its components gives it
  bool exists = true;
  bool dots = false;
  bool firstExists = true;
  fs::file_status status;
  bool lookedAtLast = false;  // `status` is the script's own
  bool allFolders = true;     // every component so far is a folder
  // The first missing component, in its folder.
  auto missed = [&](std::size_t folderSize, std::string_view part) {
    if (missing != nullptr && allFolders && part != "." && part != "..") {
      *missing = MissingName{folderSize, part};
    }
  };
  std::string_view part;
  for (std::size_t at = 0; sys::NextPart(target, at, part);) {
    if (part.empty()) continue;  // a repeated separator
    if (part == "." || part == "..") dots = true;
    const bool first = prefix.empty();
    const std::size_t folderSize = prefix.size();  // the folder `part` is looked up in
    if (!first) prefix += '/';
    prefix += part;
    lookedAtLast = exists;
    if (!exists) continue;
    if (!first && status.type() != fs::file_type::directory) allFolders = false;
    if (folders.IsPlainFolder(prefix)) {
      status = fs::file_status(fs::file_type::directory);
      continue;
    }
    // A folder the update listed tells what its entries are.
    if (const auto kind = folders.EntryKind(std::string_view(prefix).substr(0, folderSize), part)) {
      if (*kind == fs::file_type::symlink) return std::nullopt;
      status = fs::file_status(*kind);
      if (*kind == fs::file_type::not_found) {
        missed(folderSize, part);
        exists = false;
        firstExists = !first;
      } else if (*kind == fs::file_type::directory) {
        folders.SawPlainFolder(prefix);
      }
      continue;
    }
    struct stat info {};
    if (::lstat(prefix.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) return std::nullopt;
      status = StatusOf(info);
      if (S_ISDIR(info.st_mode)) folders.SawPlainFolder(prefix);
    } else if (errno == ENOENT || errno == ENOTDIR) {
      missed(folderSize, part);
      exists = false;  // the rest is named as it stands
      firstExists = !first;
      status = fs::file_status(fs::file_type::not_found);
    } else {
      return std::nullopt;
    }
  }
  // A path with "." or ".." whose first component is missing is named as it stands, relative,
  // as the library names it.
  if (dots && !firstExists) return std::nullopt;
  if (lookedAtLast) {
    last = status;
  } else if (target.size() < PATH_MAX) {
    // The system stops where a component is missing, whatever follows: the script is not
    // there either (a path longer than the system takes is refused before any look-up).
    last = fs::file_status(fs::file_type::not_found);
  }
  if (dots) {
    if (current->plain) return NormalKey(current->key, prefix);
    return ComponentKey((current->path / fs::path(prefix)).lexically_normal());
  }
  // The current folder's components followed by the path's.
  std::string identity = current->key;
  if (identity.empty() || identity.back() != '/') identity += '/';
  identity += prefix;
  return identity;
}

std::string Identity(const fs::path& target, const std::optional<CurrentFolder>& current,
                     sys::FolderCache& folders, std::optional<fs::file_status>& last) {
  if (auto plain = PlainIdentity(target.native(), current, folders, last)) return *plain;
  last.reset();
  if (auto real = RealPath(target)) return ComponentKey(*real);
  const fs::path name = target.filename();
  if (errno == ENOENT && target.has_parent_path() && !name.empty() && name != "." && name != "..") {
    if (auto folder = RealPath(target.parent_path())) return ComponentKey(*folder / name);
  }
  std::error_code ec;
  fs::path identity = fs::weakly_canonical(target, ec);
  return ComponentKey(ec ? target : identity);
}

std::string SunLine(const std::array<float, 3>& sun) {
  return "sky.sunLightDirectionVec " + sys::FormatNumber(sun[0]) + "/" + sys::FormatNumber(sun[1]) +
         "/" + sys::FormatNumber(sun[2]);
}

// What a line of a level script sets: its key looked up once per line read, however often an
// include splices the line in.
enum class LevelKey : int {
  kOther,
  kCombatArea,
  kTemplateCreate,
  kSunDirection,
  kSkyRotation,
  kFogColor,
  kFogStart,
  kFogEnd,
  kMapId,
  kTemplateFile,
  kTexOffsetX,
  kTexOffsetY,
  kYScale,
  kWaterLevel,
  kWorldSize,
  kLodDistance,
};

LevelKey LevelKeyOf(std::string_view key) {
  struct Named {
    std::string_view key;
    LevelKey meaning;
  };
  static constexpr Named kNamed[] = {
      {"game.SetActiveCombatArea", LevelKey::kCombatArea},
      {"GeometryTemplate.create", LevelKey::kTemplateCreate},
      {"sky.sunLightDirectionVec", LevelKey::kSunDirection},
      {"Sky.setRotAngle", LevelKey::kSkyRotation},
      {"renderer.fogColorVec", LevelKey::kFogColor},
      {"renderer.fogLinearStart", LevelKey::kFogStart},
      {"renderer.fogStart", LevelKey::kFogStart},
      {"renderer.fogLinearEnd", LevelKey::kFogEnd},
      {"renderer.fogEnd", LevelKey::kFogEnd},
      {"game.setMapId", LevelKey::kMapId},
      {"GeometryTemplate.file", LevelKey::kTemplateFile},
      {"GeometryTemplate.texOffsetX", LevelKey::kTexOffsetX},
      {"GeometryTemplate.texOffsetY", LevelKey::kTexOffsetY},
      {"GeometryTemplate.yScale", LevelKey::kYScale},
      {"GeometryTemplate.waterLevel", LevelKey::kWaterLevel},
      {"GeometryTemplate.worldSize", LevelKey::kWorldSize},
      {"GeometryTemplate.lodDistance", LevelKey::kLodDistance},
  };
  for (const Named& named : kNamed) {
    if (key.size() == named.key.size() && sys::EqualsNoCase(key, named.key)) return named.meaning;
  }
  return LevelKey::kOther;
}

// The whole of a level script that opened, as ReadFileBytes reads a file.
sys::Result<std::string> ReadOpened(const sys::detail::OpenedFile& file) {
  std::string text;
  if (!sys::detail::ReadRest(file, text)) {
    return sys::Fail("cannot read " + sys::Quoted(file.path().string()));
  }
  return text;
}

}  // namespace

bool LevelConfig::Load(const std::string& path) {
  const std::string file = sys::ToSlashes(path);
  // The script as read for its backup is the text interpreted below: the file is read once.
  std::optional<sys::Result<std::string>> read;  // nothing when there is no script to read
  fs::path existing;
  if (auto opened = sys::detail::OpenExistingFile(file)) {
    existing = opened->path();
    read = ReadOpened(*opened);
  } else if (sys::ResolveExisting(file)) {
    // Something is there but is no script that opens (a folder, say); a script that is not
    // there at all is no failure of its backup, only of the load below.
    read = opened.error();
  }
  std::optional<std::string> text;
  if (read) {
    // The backup sits beside the script under the script's own spelling. A script that cannot be
    // read (UTF-16 text, say) is refused below, and the backup it would replace may be the last
    // copy that can.
    sys::Status copied = *read ? sys::CheckScriptText(**read) : sys::Status((*read).error());
    if (*read && !copied) {
      copied = sys::Fail(sys::Quoted(existing.string()) + " cannot be read (" + copied.reason() +
                         "), so the old backup was kept");
    }
    if (copied) {
      copied = sys::WriteFileAtomic(existing.string() + ".backup", std::string_view(**read));
    }
    if (!copied) GetLog().Line("Error : no backup of the level config : ", copied.reason());
    if (*read) text = std::move(**read);
  }

  skyRotation = 0.0f;
  combatMinX = -1;  // marks an unset combat area
  fogEnd = 0.0f;
  fogStart = 0.0f;
  mapId.clear();
  // Which geometry template the following template lines describe.
  bool terrainBlock = false;
  bool skyBlock = false;

  // The lines are read from the splice, each line's key looked up the first time it comes, and
  // then copied to `lines` as the plain load gives them.
  // A script that cannot be read (the level's own or one it includes) fails the load: what it
  // holds may be the terrain's settings, and the update would garble it.
  ScriptSplice splice;
  splice.refuseNonScripts = true;
  refusal_.clear();
  bool loaded = splice.Read(path, std::move(text));
  if (!splice.refused.empty()) {
    loaded = false;
    refusal_ = splice.refused.front();
  }

  for (ScriptSplice::Line* line : splice.lines) {
    if (line->meaning < 0) line->meaning = static_cast<int>(LevelKeyOf(line->Key()));
    const std::string_view value = line->Value();

    switch (static_cast<LevelKey>(line->meaning)) {
      case LevelKey::kCombatArea: {
        const auto [x, afterX] = SplitKeyValueView(value, kBlanks, SplitForm::kTrimBlanks);
        const auto [z, afterZ] = SplitKeyValueView(afterX, kBlanks, SplitForm::kTrimBlanks);
        const auto [width, depth] = SplitKeyValueView(afterZ, kBlanks, SplitForm::kTrimBlanks);
        combatMinX = sys::TruncateToInt32(sys::Atof(x));
        combatMinZ = sys::TruncateToInt32(sys::Atof(z));
        combatMaxX = sys::TruncateToInt32(sys::Atof(width) + combatMinX);
        combatMaxZ = sys::TruncateToInt32(sys::Atof(depth) + combatMinZ);
        break;
      }
      case LevelKey::kTemplateCreate: {
        GetLog().Line("CREATE");
        const auto [type, name] = SplitKeyValueView(value, kBlanks, SplitForm::kTrimBlanks);
        terrainBlock = sys::EqualsNoCase(type, "patchTerrain");
        if (terrainBlock) {
          GetLog().Line("Terrain : ");
          skyBlock = false;
        }
        // A terrain template named "skybox" counts as the sky.
        skyBlock = sys::EqualsNoCase(name, "skybox");
        if (skyBlock) terrainBlock = false;
        break;
      }
      case LevelKey::kSunDirection: {
        const auto [x, afterX] = SplitKeyValueView(value, "/", SplitForm::kTrimBlanks);
        const auto [y, z] = SplitKeyValueView(afterX, "/", SplitForm::kTrimBlanks);
        sunDirection = {ReadReal(x), ReadReal(y), ReadReal(z)};
        GetLog().Line("sx:", x, " fx:", sunDirection[0]);
        GetLog().Line("sy:", y, " fy:", sunDirection[1]);
        GetLog().Line("sz:", z, " fz:", sunDirection[2]);
        break;
      }
      case LevelKey::kSkyRotation:
        skyRotation = ReadReal(value);
        break;
      case LevelKey::kFogColor: {
        const auto [r, afterR] = SplitKeyValueView(value, "/", SplitForm::kTrimBlanks);
        const auto [g, b] = SplitKeyValueView(afterR, "/", SplitForm::kTrimBlanks);
        fogColor = 0xFF000000u + ChannelByte(r) * 65536u + ChannelByte(g) * 256u + ChannelByte(b);
        break;
      }
      // Fog distances are whole numbers.
      case LevelKey::kFogStart:
        fogStart = static_cast<float>(sys::Atol(value));
        break;
      case LevelKey::kFogEnd:
        fogEnd = static_cast<float>(sys::Atol(value));
        break;
      case LevelKey::kMapId:
        mapId = value;
        std::erase(mapId, '"');
        break;
      case LevelKey::kTemplateFile:
        if (skyBlock) skyGeometry = sys::ToLowerAscii(value);
        break;
      case LevelKey::kTexOffsetX:
        if (!terrainBlock) break;
        texOffsetX = sys::Atol(value);
        GetLog().Line("offx=", texOffsetX);
        break;
      case LevelKey::kTexOffsetY:
        if (!terrainBlock) break;
        texOffsetY = sys::Atol(value);
        GetLog().Line("offy=", texOffsetY);
        break;
      case LevelKey::kYScale:
        if (!terrainBlock) break;
        yScale = ReadReal(value);
        GetLog().Line("yScale=", yScale);
        break;
      case LevelKey::kWaterLevel:
        if (!terrainBlock) break;
        waterLevel = ReadReal(value);
        GetLog().Line("waterLevel=", waterLevel);
        break;
      case LevelKey::kWorldSize:
        if (terrainBlock) worldSize = sys::Atol(value);
        break;
      case LevelKey::kLodDistance:
        // The terrain's lod distance stands in for a fog end the script has not given yet.
        if (terrainBlock && fogEnd == 0.0f) {
          fogEnd = static_cast<float>(std::int64_t{sys::Atol(value)} - 100);
        }
        break;
      case LevelKey::kOther:
        break;
    }
  }

  lines.reserve(lines.size() + splice.lines.size());
  for (const ScriptSplice::Line* line : splice.lines) lines.emplace_back(line->Text());

  if (combatMinX == -1) {
    combatMinX = 0;
    combatMinZ = 0;
    combatMaxX = worldSize;
    combatMaxZ = worldSize;
  }
  if (fogEnd == 0.0f) fogEnd = 400.0f;
  if (fogStart == 0.0f) fogStart = fogEnd - 200.0f;
  return loaded;
}

sys::Status LevelConfig::WriteMinimal(const std::string& path) {
  // Every value is text already, so the lines are joined directly rather than through a stream.
  std::string text;
  auto line = [&text](std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) text += part;
    text += sys::kCrLf;
  };
  line({"rem This is a minimal configuration file created by Morvanta"});
  line({"rem so that it can load back levels it has created."});
  line({"rem This level will not load in Korrandal with this config."});
  line({"rem Replace this config with a template or from one of another level."});
  line({});
  line({"rem These settings are usually in /init/sky&sun.con"});
  line({SunLine(sunDirection)});
  line({});
  line({"rem These settings are usually in /init/terrain.con"});
  line({"GeometryTemplate.create PatchTerrain terrainGeometry"});
  line({"GeometryTemplate.waterLevel ", sys::FormatNumber(waterLevel)});
  line({"GeometryTemplate.texOffsetX ", sys::FormatNumber(texOffsetX)});
  line({"GeometryTemplate.texOffsetY ", sys::FormatNumber(texOffsetY)});
  line({"GeometryTemplate.yScale ", sys::FormatNumber(yScale)});
  line({"GeometryTemplate.worldSize ", sys::FormatNumber(worldSize)});
  line({"game.setMapId \"", mapId, "\""});
  sys::Status written = sys::WriteFileAtomic(sys::ToSlashes(path), std::string_view(text));
  if (!written) GetLog().Line("Error : level config not written : ", written.reason());
  return written;
}

struct LevelConfig::Update {
  std::optional<JudgedFolder> levelFolder;  // as InFolder judges by it
  // An update changes no folder, so the current one is asked once for all its scripts.
  std::optional<CurrentFolder> current;
  // Scripts are known by their identities (ComponentKey of the canonical path).
  std::vector<std::string> rewriting;  // the scripts up the include chain
  std::vector<std::string> rewritten;  // those already done
  // Scripts are found through one cache for the whole update, which the rewrite keeps true to
  // the files it creates.
  sys::FolderCache folders;
  // The identity each spelling of a script was found to have, and the changes the cache had
  // been told of then: while no file was created or replaced, a spelling names the same script.
  std::map<std::string, std::pair<std::string, unsigned>, std::less<>> identities;
  const InPlaceRewrite* how = nullptr;  // what the caller makes of the lines
};

namespace {

// Whether `path` is spelled as resolving spells what it finds: relative, with a file name, one
// '/' between components, and no NUL byte.
bool SpelledAsResolved(std::string_view path) {
  return !path.empty() && path.front() != '/' && path.back() != '/' &&
         path.find("//") == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

}  // namespace

sys::Status LevelConfig::UpdateFile(const std::string& path) {
  const std::string slashed = sys::ToSlashes(path);
  // A level script that is not there (deleted while the level was open) is written whole from
  // the level's values, as a new level's is: an empty one would leave the level without its
  // terrain's settings.
  if (!sys::ResolveExisting(slashed)) {
    GetLog().Line("Level config missing, written anew : ", slashed);
    return WriteMinimal(slashed);
  }
  InPlaceRewrite how;
  how.failureLog = "Error : level config not rewritten : ";
  how.outsideLog = "Error : include outside the level folder, not rewritten : ";
  how.rewrite = [this](std::string_view line, std::string& text) {
    const std::string_view key = SplitKeyValueView(line, kBlanks, SplitForm::kTrimSeparators).key;
    if (sys::EqualsNoCase(key, "GeometryTemplate.waterLevel")) {
      text += "GeometryTemplate.waterLevel ";
      text += sys::FormatNumber(waterLevel);
    } else if (sys::EqualsNoCase(key, "sky.sunLightDirectionVec")) {
      text += SunLine(sunDirection);
    } else {
      text += line;
    }
  };
  return RewriteInPlace(slashed, how);
}

sys::Status LevelConfig::RewriteInPlace(const std::string& path, const InPlaceRewrite& how) {
  const std::string slashed = sys::ToSlashes(path);
  Update update;
  update.how = &how;
  update.levelFolder.emplace(NormalFolder(FolderOf(slashed)));
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  if (!ec) {
    const bool plain = current.is_absolute() &&
                       std::none_of(current.begin(), current.end(), [](const fs::path& p) {
                         return p.empty() || p == "." || p == "..";
                       });
    update.current = CurrentFolder{current, ComponentKey(current), plain};
  }
  return UpdateScript(slashed, update);
}

sys::Status LevelConfig::UpdateScript(const std::string& path, Update& update) {
  std::vector<std::string>& rewriting = update.rewriting;
  std::vector<std::string>& rewritten = update.rewritten;
  // A script is known by its folder-resolved, canonical path, so a cycle through another
  // spelling or a linked folder is still found.
  fs::path target;
  std::optional<fs::file_status> found;  // what the target is, when its identity tells
  std::string identity;
  auto known = update.identities.find(path);
  const bool remembered =
      known != update.identities.end() && known->second.second == update.folders.Changes();
  if (remembered) identity = known->second.first;
  auto isIn = [&identity](const std::vector<std::string>& scripts) {
    return std::find(scripts.begin(), scripts.end(), identity) != scripts.end();
  };
  // A spelling met again is mostly a script being or already rewritten: those need no look-up.
  if (!remembered || !(isIn(rewriting) || isIn(rewritten))) {
    // The identity's walk over the path as spelled looks at every component: when it finds
    // the script there (no link on the way), resolving would give the path back as it stands,
    // and when resolving gives the path back, the walk is the identity's.
    std::optional<std::string> spelled;
    std::optional<fs::file_status> spelledLast;
    std::optional<MissingName> missing;
    if (SpelledAsResolved(path)) {
      spelled = PlainIdentity(path, update.current, update.folders, spelledLast, &missing);
    }
    if (spelled && spelledLast && fs::exists(*spelledLast)) {
      target = path;
    } else if (spelled && missing &&
               !update.folders.HoldsNoCase(std::string_view(path).substr(0, missing->folderSize),
                                           missing->name)) {
      // Resolving takes every folder up to the missing name as spelled (each is there),
      // looks for the name in another case in that folder's listing, and finding none, keeps
      // the rest of the path as it stands.
      target = path;
    } else {
      target = sys::ResolveForWrite(path, update.folders);
    }
    if (spelled && target.native() == path) {
      identity = std::move(*spelled);
      found = spelledLast;
    } else {
      identity = Identity(target, update.current, update.folders, found);
    }
    update.identities[path] = {identity, update.folders.Changes()};
  }
  if (isIn(rewriting)) {
    GetLog().Line("Error : config includes itself, not rewritten again : ", path);
    return {};
  }
  // A script included from several places is rewritten once; again would write the same
  // lines, and scripts that include each other twice over would be rewritten 2^depth times.
  if (isIn(rewritten)) return {};
  if (rewriting.size() > static_cast<std::size_t>(kMaxIncludeDepth)) {
    GetLog().Line("Error : includes nested too deep, not rewritten : ", path);
    return {};
  }

  // Included scripts are rewritten as their "run" lines pass, before this one is written.
  sys::Status included;
  const std::string folder = FolderOf(path);
  rewriting.push_back(identity);
  // Rewritten where it was found, so the rewrite need not find it again.
  sys::Status written = RewriteResolvedLines(
      target, update.how->failureLog,
      [&](std::string_view line, std::string& text) {
        const auto [key, value] = SplitKeyValueView(line, kBlanks, SplitForm::kTrimSeparators);
        if (sys::EqualsNoCase(key, "run")) {
          std::string include = folder + sys::ToSlashes(value);
          if (!EndsWithNoCase(include, ".con")) include += ".con";
          // The level's own scripts are rewritten; a file that a "run" line reaches outside the
          // level's folder (through "..") may belong to anything, and is left as it is. A name
          // with a NUL byte is not the name the system would open, so it is not judged at all.
          if (include.find('\0') != std::string::npos || !update.levelFolder->Holds(include)) {
            GetLog().Line(update.how->outsideLog, include);
          } else if (!update.how->makeMissing && !sys::IsFile(include)) {
            // Not made: the caller rewrites only the scripts that are there.
          } else {
            sys::Status status = UpdateScript(include, update);
            if (!status && included) included = status;
          }
          text += line;
        } else {
          update.how->rewrite(line, text);
        }
      },
      rewriting.size() == 1 ? update.how->append : std::function<std::vector<std::string>()>(),
      &update.folders, found);
  rewriting.pop_back();
  rewritten.push_back(std::move(identity));
  // The first include that failed is the one reported.
  return included ? written : included;
}
