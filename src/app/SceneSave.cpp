// Writing the level into its folder: one part at a time, whole, or as a recovery copy; the
// Save As step that gives a new level its folder; the Tools commands' save questions.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "platform/system/Ascii.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "terrain/MapGrid.h"

namespace {

namespace fs = std::filesystem;

constexpr char kConfigName[] = "init.con";
constexpr char kRecoverySuffix[] = "(Recovery)";

// The settings as they would be for the level `name`: the level folders expanded again from
// their raw forms.
EditorConfig ConfigForLevel(const EditorConfig& current, const std::string& name) {
  EditorConfig copy = current;
  copy.levelName = name;
  copy.levelPath = copy.rawLevelPath;
  copy.texturePath = copy.rawTexturePath;
  copy.standardMeshPath = copy.rawStandardMeshPath;
  copy.objectPath = copy.rawObjectPath;
  copy.ExpandPaths();
  return copy;
}

// The level folder with its "textures" folder, and its "conquest" folder when asked for.
sys::Status MakeLevelFolders(const std::string& levelPath, bool withConquest) {
  if (auto made = sys::CreateFolders(levelPath); !made) return made.error();
  if (auto made = sys::CreateFolders(levelPath + "textures"); !made) return made.error();
  if (withConquest) {
    if (auto made = sys::CreateFolders(levelPath + "conquest"); !made) return made.error();
  }
  return {};
}

// Whether a file of the level folder (path relative to it, '/'-separated) is one the save
// writes: the two maps, the static objects and the colour tiles.
bool IsSavedFile(const fs::path& relative) {
  const std::string name = sys::ToLowerAscii(relative.generic_string());
  if (name == "heightmap.raw" || name == "materialmap.raw" || name == "staticobjects.con") {
    return true;
  }
  // The Conquest files are written, or carried by their writer when they could not be read.
  for (const char* conquestFile : kConquestFileNames) {
    if (name == std::string(kConquestFolder) + "/" + sys::ToLowerAscii(conquestFile)) return true;
  }
  // "textures/txCCxRR.dds"
  return name.size() == 20 && name.starts_with("textures/tx") && name.ends_with(".dds") &&
         name[13] == 'x';
}

// Whether a file of the level folder (path relative to it, '/'-separated) is one the editor
// leaves beside the level's own files: a backup of a script it reads, or a temporary file of a
// write (a save cut short leaves one).
bool IsLeftBeside(const fs::path& relative) {
  if (sys::IsTemporaryFileName(relative.filename().string())) return true;
  constexpr std::string_view kBackup = ".backup";
  std::string name = sys::ToLowerAscii(relative.generic_string());
  if (!name.ends_with(kBackup)) return false;
  name.resize(name.size() - kBackup.size());
  if (name == "init.con" || name == "staticobjects.con") return true;
  for (const char* conquestFile : kConquestFileNames) {
    if (name == std::string(kConquestFolder) + "/" + sys::ToLowerAscii(conquestFile)) return true;
  }
  return false;
}

// Copies every file of the folder `from` that the save does not write into `to`, keeping the
// relative paths, but for the backups and temporary files the editor leaves beside them; the
// reasons of files that could not be copied are added.
void CopyUnsavedFiles(const std::string& from, const std::string& to,
                      std::vector<std::string>& reasons) {
  auto source = sys::ResolveExisting(from);
  std::error_code ec;
  if (!source || !fs::is_directory(*source, ec)) return;
  for (auto it = fs::recursive_directory_iterator(*source, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path relative = it->path().lexically_relative(*source);
    if (IsSavedFile(relative) || IsLeftBeside(relative)) continue;
    const fs::path target = fs::path(to) / relative;
    sys::Status copied;
    if (auto folder = sys::CreateFolders(target.parent_path()); !folder) {
      copied = folder.error();
    } else {
      copied = sys::CopyFile(it->path(), target);
    }
    if (!copied) reasons.push_back(copied.reason());
  }
  if (ec)
    reasons.push_back("cannot list the level folder " + sys::Quoted(from) + ": " + ec.message());
}

// How many failures a save report lists before it counts the rest.
constexpr std::size_t kFailuresShown = 5;

// Logs every failure of a save, one line each (a reason may hold several lines, one per file),
// and shows the first few in a box, with the count of the rest, so that the box fits the screen;
// `note` (when given) ends the box and is logged too.
void ReportSaveFailure(const std::vector<std::string>& reasons, const std::string& note = {}) {
  std::vector<std::string> failures;
  for (const std::string& reason : reasons) {
    std::size_t start = 0;
    while (start <= reason.size()) {
      std::size_t end = reason.find('\n', start);
      if (end == std::string::npos) end = reason.size();
      if (end > start) failures.push_back(reason.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& failure : failures) GetLog().Line("Error : level not saved : ", failure);
  std::string text = "The level could not be saved.\n";
  for (std::size_t i = 0; i < failures.size() && i < kFailuresShown; ++i) {
    text += "\n" + failures[i];
  }
  if (failures.size() > kFailuresShown) {
    // The log is named only when there is one to look in.
    text += "\n\n... and " + std::to_string(failures.size() - kFailuresShown) +
            (GetLog().Listening() ? " more, listed in the log." : " more.");
  }
  if (!note.empty()) {
    GetLog().Line(note);
    text += "\n\n" + note;
  }
  ShowFrameMessage("Error", text, MessageIcon::Error);
}

// Where the saves of a level go once Save As has pointed it at its new folder, for the report of
// a save that failed there: the level stays in that folder, half written.
std::string FurtherSavesNote(const EditorScene& scene) {
  std::string folder = scene.editorConfig.levelPath;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return "The level is now \"" + scene.editorConfig.levelName +
         "\": further saves go to its folder " + sys::Quoted(folder) + ".";
}

constexpr char kReplacedFolder[] = "Replaced level";

// The files in the folder of a level that a save of `scene` would replace, which that save would
// not write and opening the level would read as the scene's own: colour tiles outside the scene's
// grid (or of its empty slots) and the terrain's own textures. As they stand on the disk.
std::vector<fs::path> FilesReadBackAfterReplacing(const EditorScene& scene,
                                                  const std::string& levelPath) {
  std::vector<fs::path> files;
  auto textures = sys::ResolveExisting(fs::path(levelPath) / "textures");
  std::error_code ec;
  if (!textures || !fs::is_directory(*textures, ec)) return files;
  const TerrainColorTexture& tiles = scene.colorTexture;
  for (auto it = fs::directory_iterator(*textures, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (const std::optional<int> slot = TerrainColorTexture::SlotOfTileFile(name)) {
      const int column = *slot % TerrainColorTexture::kSlotsPerSide;
      const int row = *slot / TerrainColorTexture::kSlotsPerSide;
      if (column < tiles.TilesX() && row < tiles.TilesY() && tiles.Tile(column, row) != nullptr) {
        continue;  // the save writes this one
      }
      files.push_back(it->path());
    } else if (sys::EqualsNoCase(name, "detail.dds") ||
               sys::EqualsNoCase(name, "terrainDefault.dds")) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The folder in `levelPath` that files of a replaced level are moved into: "Replaced level",
// or the first of "Replaced level 2", "Replaced level 3" ... that does not exist yet.
std::string ReplacedFolderName(const std::string& levelPath) {
  std::string name = kReplacedFolder;
  for (int n = 2; sys::IsFile(levelPath + name) || sys::IsFolder(levelPath + name); ++n) {
    name = std::string(kReplacedFolder) + " " + std::to_string(n);
  }
  return name;
}

// Moves `files` (of the "textures" folder of the level folder `levelPath`) into the level
// folder's folder `asideName`, under "textures" there. Stops at the first file that cannot be
// moved.
sys::Status KeepAside(const std::string& levelPath, const std::vector<fs::path>& files,
                      const std::string& asideName) {
  for (const fs::path& file : files) {
    auto folder =
        sys::CreateFolders(fs::path(levelPath) / asideName / file.parent_path().filename());
    if (!folder) return folder.error();
    const fs::path target = *folder / file.filename();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
      return sys::Fail("cannot move " + sys::Quoted(file.string()) + ": " +
                       sys::Quoted(target.string()) + " exists");
    }
    fs::rename(file, target, ec);
    if (ec) {
      return sys::Fail("cannot move " + sys::Quoted(file.string()) + " into " +
                       sys::Quoted(folder->string()) + ": " + ec.message());
    }
    GetLog().Line("Kept aside from the replaced level : ", file.string(), " -> ", target.string());
  }
  return {};
}

void ShowSaveAsProblem(const std::string& text) {
  ShowFrameMessage("Save As", text, MessageIcon::Warning);
}

// Asks until the user names a usable level or cancels. A name must be one folder name; an
// existing level of another name is replaced only when the user agrees.
bool AskLevelName(EditorScene& scene) {
  // The name typed last comes back into the dialog after a warning, to be corrected.
  std::string typed;
  for (;;) {
    scene.BeginModalDialog();
    std::optional<std::string> name = GetUi().AskSaveAsName(scene.editorConfig, typed);
    scene.EndModalDialog();
    if (!name) return false;
    typed = *name;

    if (sys::Status usable = sys::CheckUserName(*name); !usable) {
      ShowSaveAsProblem(sys::Quoted(*name) + " cannot be a level name. " + usable.reason() +
                        "\n\nPlease choose another name.");
      continue;
    }
    // The level's own folder (any case) is saved into as it stands. The folder of a level that
    // did not load still holds that level, which this one would replace.
    const bool ownFolder = scene.folderHoldsLevel && !scene.editorConfig.levelName.empty() &&
                           sys::EqualsNoCase(*name, scene.editorConfig.levelName);
    EditorConfig target = ConfigForLevel(scene.editorConfig, *name);
    const bool replacing = !ownFolder && sys::IsFolder(target.levelPath);
    std::vector<fs::path> readBack;
    std::string asideName;
    if (replacing) {
      readBack = FilesReadBackAfterReplacing(scene, target.levelPath);
      std::string text =
          "A level named \"" + *name + "\" already exists.\nSaving will replace its files.";
      if (!readBack.empty()) {
        asideName = ReplacedFolderName(target.levelPath);
        text +=
            "\nIts colour tiles and terrain textures that this level does not have are moved "
            "into its folder \"" +
            asideName + "\".";
      }
      const MessageAnswer answer = ShowFrameMessage("Save As", text + "\n\nSave over it?",
                                                    MessageIcon::Warning, MessageButtons::YesNo);
      if (answer != MessageAnswer::Yes) continue;
    }

    if (sys::Status made = MakeLevelFolders(target.levelPath, false); !made) {
      ReportSaveFailure({made.reason()});
      return false;
    }
    // Nothing of the replaced level may be read back as this one's; what the save does not
    // replace is kept, not deleted.
    if (!readBack.empty()) {
      if (sys::Status kept = KeepAside(target.levelPath, readBack, asideName); !kept) {
        ReportSaveFailure({kept.reason()});
        return false;
      }
    }
    // An existing folder keeps its spelling, which the title and the messages then show.
    std::string folderName = *name;
    if (auto existing = sys::ResolveExisting(target.levelPath)) {
      const std::string spelled = existing->parent_path().filename().string();
      if (sys::EqualsNoCase(spelled, *name)) folderName = spelled;
    }
    scene.SetLevelName(folderName);
    if (scene.frame != nullptr) scene.frame->ShowLevelName(folderName);
    // A level saved into its own folder keeps its configuration; any other gets the minimal
    // one, which the next full save brings up to date.
    const std::string configPath = scene.editorConfig.levelPath + kConfigName;
    if (!ownFolder || !sys::IsFile(configPath)) {
      if (sys::Status written = scene.levelConfig.WriteMinimal(configPath); !written) {
        ReportSaveFailure({written.reason()}, FurtherSavesNote(scene));
        return false;
      }
    }
    return true;
  }
}

// Writes a map over a file of the level that could not be read when the level was opened only
// with the user's word (`mayAsk` false: the recovery save, which asks nothing, keeps the file).
// A write made with it forgets that the file was not read.
template <class Map>
sys::Status SaveMapOverUnread(EditorScene& scene, const Map& map, const char* what, bool mayAsk) {
  const std::string& path = map.Path();
  const std::optional<std::string> unread = scene.unreadFiles.Find(path);
  if (!unread) return map.SaveRaw();
  if (!mayAsk ||
      ShowFrameMessage("Warning",
                       sys::Quoted(path) + " could not be read when the level was opened: " +
                           *unread + ".\n\nSaving writes " + what +
                           " being edited over it, and what the file holds is lost.\n\n"
                           "Replace the file?",
                       MessageIcon::Warning, MessageButtons::YesNo) != MessageAnswer::Yes) {
    return sys::Fail(sys::Quoted(path) +
                     " was kept as it is: it could not be read when the level was opened (" +
                     *unread + ")");
  }
  sys::Status saved = map.SaveRaw();
  if (saved) scene.unreadFiles.Remove(path);
  return saved;
}

// Writes one part; the folders exist. Parts without a writer write nothing. `mayAsk`: whether
// the user may be asked before a file is replaced.
sys::Status WritePart(EditorScene& scene, int part, bool mayAsk) {
  switch (static_cast<LevelPart>(part)) {
    case LevelPart::Heightmap:
      return SaveMapOverUnread(scene, scene.heightmap, "the heightmap", mayAsk);
    case LevelPart::ColorTexture:
      return scene.colorTexture.SaveTiles();
    case LevelPart::MaterialMap:
      return SaveMapOverUnread(scene, scene.materialMap, "the material map", mayAsk);
    case LevelPart::Objects: {
      // The static objects, then the Conquest files; a failure of either fails the part, and
      // neither stops the other.
      sys::Status statics =
          GetObjectManager().WriteStaticObjects(scene.editorConfig.levelPath + "staticObjects.con");
      sys::Status conquest =
          GetConquestManager().SaveConquest(scene.editorConfig.levelPath + kConquestFolder);
      if (statics && conquest) return {};
      if (statics) return conquest;
      if (conquest) return statics;
      return sys::Fail(statics.reason() + "\n" + conquest.reason());
    }
    case LevelPart::Minimap:
      return scene.minimap.SaveMinimap();
    default:
      return {};
  }
}

}  // namespace

bool EditorScene::SaveLevelPart(int part) {
  // A level that gets its folder now is written whole: a folder with one part cannot be opened.
  if (!isNamed) return SaveAll(false);
  sys::Status written =
      MakeLevelFolders(editorConfig.levelPath, part == static_cast<int>(LevelPart::Objects));
  if (written) {
    RemoveStaleTemporaries(editorConfig.levelPath);
    written = WritePart(*this, part, true);
  }
  lastSaveTime = sys::GetClock().NowMs();
  if (!written) {
    ReportSaveFailure({written.reason()});
    return false;
  }
  return true;
}

bool EditorScene::SaveAll(bool recovery) {
  // The recovery copy goes beside the level, under its name with a suffix. The level's own
  // files that the save does not write (its configuration with the scripts it runs, the
  // objects, the detail textures) come along, and a level without a configuration gets the
  // minimal one, so that the copy loads as saved.
  const bool hadFolder = isNamed != 0;
  const std::string levelFolder = editorConfig.levelPath;
  bool savedAs = false;
  if (recovery) {
    SetLevelName(editorConfig.levelName + kRecoverySuffix);
    GetLog().Line("Recovery save into ", editorConfig.levelPath);
  } else if (!isNamed) {
    if (!AskLevelName(*this)) return false;
    savedAs = true;
  }
  std::vector<std::string> reasons;
  const std::string configPath = editorConfig.levelPath + kConfigName;
  if (sys::Status made = MakeLevelFolders(editorConfig.levelPath, true); !made) {
    reasons.push_back(made.reason());
  } else {
    RemoveStaleTemporaries(editorConfig.levelPath);
    if (recovery) {
      if (hadFolder) CopyUnsavedFiles(levelFolder, editorConfig.levelPath, reasons);
      if (!sys::IsFile(configPath)) {
        if (sys::Status written = levelConfig.WriteMinimal(configPath); !written) {
          reasons.push_back(written.reason());
        }
      }
    }
    if (sys::Status updated = levelConfig.UpdateFile(configPath); !updated) {
      reasons.push_back(updated.reason());
    }
    for (LevelPart part : {LevelPart::Heightmap, LevelPart::MaterialMap, LevelPart::ColorTexture,
                           LevelPart::Objects, LevelPart::Minimap}) {
      sys::Status written = WritePart(*this, static_cast<int>(part), !recovery);
      lastSaveTime = sys::GetClock().NowMs();
      if (!written) reasons.push_back(written.reason());
    }
  }

  if (!reasons.empty()) {
    ReportSaveFailure(reasons, savedAs ? FurtherSavesNote(*this) : std::string());
    return false;
  }
  dirty = 0;
  return true;
}

void EditorScene::RemoveStaleTemporaries(const std::string& levelPath) {
  for (const char* folder : {"", "textures", kConquestFolder}) {
    sys::RemoveStaleTemporaries(levelPath + folder);
  }
}

void EditorScene::SetLevelName(const std::string& name) {
  EditorConfig copy = ConfigForLevel(editorConfig, name);
  materialMap.SetPath(copy.levelPath + "Materialmap.raw");
  heightmap.SetPath(copy.levelPath + "Heightmap.raw");
  colorTexture.SetFolder(copy.levelPath);
  minimap.folder = copy.levelPath;
  terrainRenderer.levelFolder = copy.levelPath;
  editorConfig = copy;
  isNamed = 1;
  folderHoldsLevel = 1;
}

namespace {

struct SaveQuestion {
  const char* what;
  const char* text;
  int part;  // 0: the whole level
};

constexpr SaveQuestion kSaveQuestions[] = {
    {"height", "This action requires that the heightmap be saved.\n\nContinue with saving?", 1},
    {"material", "This action requires that the material map be saved.\n\nContinue with saving?",
     4},
    {"texture", "This action requires that the textures be saved.\n\nContinue with saving?", 2},
    {"object", "This action requires that the objects be saved.\n\nContinue with saving?", 3},
    {"all", "This action requires that the whole level be saved.\n\nContinue with saving?", 0},
};

bool AskYesNo(const char* caption, const char* text) {
  Message message;
  message.caption = caption;
  message.text = text;
  message.buttons = MessageButtons::YesNo;
  message.icon = MessageIcon::Question;
  return GetUi().ShowMessage(message) == MessageAnswer::Yes;
}

}  // namespace

bool EditorScene::ConfirmSave(const std::string& what) {
  for (const SaveQuestion& question : kSaveQuestions) {
    if (!sys::EqualsNoCase(what, question.what)) continue;
    if (!AskYesNo("Save confirm", question.text)) return true;
    return question.part == 0 ? SaveAll(false) : SaveLevelPart(question.part);
  }
  return true;
}

namespace {

struct ReloadQuestion {
  const char* what;
  const char* text;
};

constexpr ReloadQuestion kReloadQuestions[] = {
    {"height",
     "This action requires that the heightmap be reloaded.\nUnsaved changes will be lost.\n\n"
     "Continue with reload?"},
    {"material",
     "This action requires that the material map be reloaded.\nUnsaved changes will be "
     "lost.\n\nContinue with reload?"},
    {"texture",
     "This action requires that the textures be reloaded.\nUnsaved changes will be lost.\n\n"
     "Continue with reload?"},
};

// Whether the file at `path` exists and holds exactly `bytes` bytes.
bool FileOfSize(const std::string& path, std::uintmax_t bytes) {
  auto found = sys::ResolveExisting(path);
  std::error_code ec;
  return found && fs::is_regular_file(*found, ec) && fs::file_size(*found, ec) == bytes && !ec;
}

}  // namespace

// A reload replaces the map in memory with its file, and only with a file that fits: the
// terrain, the colour texture and the minimap keep the sizes the level was made with, and a
// level that was never saved has no file to go back to.
void EditorScene::ConfirmReload(const std::string& what) {
  const ReloadQuestion* question = nullptr;
  for (const ReloadQuestion& candidate : kReloadQuestions) {
    if (sys::EqualsNoCase(what, candidate.what)) question = &candidate;
  }
  if (question == nullptr || !AskYesNo("Reload confirm", question->text)) return;

  const std::string part = question->what;
  if (part == "height" || part == "material") {
    const bool height = part == "height";
    const std::string path =
        editorConfig.levelPath + (height ? "Heightmap.raw" : "Materialmap.raw");
    const std::uintmax_t side =
        static_cast<std::uintmax_t>(height ? heightmap.Width() : materialMap.Width());
    const std::string map = height ? "The heightmap" : "The material map";
    if (!isNamed || side == 0 || !FileOfSize(path, side * side * (height ? 2 : 1))) {
      ShowFrameMessage("Error",
                       map + " was not reloaded: " + sys::Quoted(path) +
                           " is missing or is not a map of " + std::to_string(side) + " x " +
                           std::to_string(side) + " cells.",
                       MessageIcon::Error);
      return;
    }
    // The map in memory goes only once the file has been read whole: one that cannot be read
    // (no read permission, a read error) would leave the level without its map.
    if (auto readable = ReadRawMap(path, height ? 2 : 1); !readable) {
      ShowFrameMessage("Error", map + " was not reloaded: " + readable.reason() + ".",
                       MessageIcon::Error);
      return;
    }
    // The file is read whether the level was created or loaded.
    const std::uint8_t wasNew = isNewLevel;
    isNewLevel = 0;
    if (height) {
      LoadHeightmap();
    } else {
      LoadMaterialMap();
    }
    isNewLevel = wasNew;
    return;
  }

  // The colour tiles: every tile of the grid must have its file.
  std::string missing;
  for (int r = 0; r < colorTexture.TilesY(); ++r) {
    for (int c = 0; c < colorTexture.TilesX(); ++c) {
      if (colorTexture.Tile(c, r) == nullptr) continue;
      const std::string name = TerrainColorTexture::TileFileName(c, r);
      if (!sys::IsFile(editorConfig.levelPath + "textures/" + name)) missing += " " + name;
    }
  }
  if (!isNamed || !missing.empty()) {
    ShowFrameMessage("Error",
                     "The textures were not reloaded: the level's folder lacks" +
                         (missing.empty() ? std::string(" its tiles") : missing) + ".",
                     MessageIcon::Error);
    return;
  }
  const int tilesX = colorTexture.TilesX();
  const int tilesY = colorTexture.TilesY();
  colorTexture.LoadTiles();
  // The 2D map's tile images show the tiles read now.
  for (int r = 0; r < tilesY && r < TerrainColorTexture::kSlotsPerSide; ++r) {
    for (int c = 0; c < tilesX && c < TerrainColorTexture::kSlotsPerSide; ++c) {
      const std::size_t slot = static_cast<std::size_t>(r * TerrainColorTexture::kSlotsPerSide + c);
      if (slot < tileQuads.size()) tileQuads[slot].texture = colorTexture.Tile(c, r);
    }
  }
}
