#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "config/ConfigScript.h"
#include "config/ToolsMenu.h"
#include "platform/system/Result.h"

class UserPrompt;

// The game's install entry, read when the game folder is set to "!detect".
inline constexpr char kGameRegistryKey[] = "SOFTWARE\\OSTVANE\\Korrandal";
inline constexpr char kGameRegistryValue[] = "GAMEDIR";

// The editor's own settings, read from the script "init.con" in the editor's directory at
// every level initialisation: the folders with their path variables, the display options,
// the forest planter's default templates, the Add object dialog's template list and the level
// that start-up opens. The expanded folders are the only source of file locations for the rest
// of the editor. They use '/', and levelPath ends with one. A folder setting may end with a
// separator or not: names are joined to the folders with one (sys::JoinPath), the level name to
// the level folder setting included.
//
// Path variables (exact, case-sensitive) and where they are replaced, in this order:
//   basePath                                 $editorPath $gamePath
//   toolPath                       $basePath $editorPath $gamePath
//   levelPath                      $basePath $editorPath $gamePath $toolPath
//   texturePath, objectPath,
//   standardMeshPath               $basePath $editorPath $gamePath $levelPath $levelName
// A variable used elsewhere stays in the text. gamePath and editorPath are never expanded.
//
// A copy (by assignment) carries every field; level saving copies the settings to expand the
// folders for another level name.
class EditorConfig : public ConfigScript {
 public:
  // Reads the settings script `name` ("init.con") from the current directory, as LoadFrom.
  bool Load(const std::string& name) override;

  // Reads the settings script `name` in the folder `editorDir` (the editor's directory). The
  // caller sets takeLevelFromConfig, and at New or Open levelBase and levelName, first.
  // Sets the defaults, interprets every line (keys compare without regard to case, except
  // "editor.openLevel" and "editor.newLevel"), keeps the folders as written in the raw
  // fields, looks the game up when the game folder is "!detect" (then rewrites the file with
  // SavePaths, whatever the outcome), expands the folders, and asks `prompt` for the folders
  // when the base folder is "!prompt". The Tools menu keys fill toolsMenu, when the caller has
  // given one. Every step runs also when the file is missing.
  // Returns false when the settings script cannot be opened. The lines are read through a
  // ScriptSplice and interpreted from there; `lines` is left as it is.
  bool LoadFrom(const std::filesystem::path& editorDir, const std::string& name);

  // Rewrites the settings file at `path` (the one the load read) in place, and first the scripts
  // it includes ("run" lines, as the level configuration's update follows them: within the
  // editor's folder, each once; an include that is not there is not made): every line trimmed
  // (a "run" line kept as it stands) and ended with CR LF, and each line whose key is one of the
  // seven folder keys (any case) and whose value does not read as the current setting (gamePath
  // for the game folder, the raw form for the six others, '\' read as '/') replaced, where it
  // stands, by that key as the settings spell it, one blank and the setting. A line that reads
  // as its setting already is kept as written. Nothing is added. Each file is replaced through a
  // temporary file, so a failed write leaves it whole; a file that exists but cannot be read is
  // left alone. A missing settings file is created empty. Returns the first failure.
  // With `missing` AppendMissing (the Directories dialog), each of the six folders that none of
  // these files has a line for, whose raw form is not empty and that the settings do not give
  // already (from a script outside the editor's folder) is added at the end of the settings
  // file, in the order of the keys above, so that it lasts beyond the next reading.
  enum class MissingKeys { Leave, Append };
  virtual sys::Status SavePaths(const std::string& path, MissingKeys missing = MissingKeys::Leave);

  // Expands the folder fields in place, in the order above; levelsRoot becomes the expanded
  // level folder, and levelPath levelName joined to it, with '/' after. Every '\' in the expanded
  // fields becomes '/'. To expand for another level name, set levelName and restore levelPath,
  // texturePath, objectPath and standardMeshPath from their raw forms first.
  void ExpandPaths();

  // A copy of `text` with "$levelPath", "$levelName", "$basePath", "$editorPath",
  // "$gamePath" and "$toolPath" replaced by the current fields, in that order (Tools menu).
  std::string ExpandToolVars(std::string text) const;

  // The path of the settings file the load read: editorPath, '/', fileName.
  std::string SettingsPath() const;

  std::string fileName;  // the name given to the load ("init.con")
  // The Tools menu the load fills; made empty by the caller before loading (level
  // initialisation), none otherwise, and then the Tools menu keys are ignored. Shared by copies.
  std::shared_ptr<ToolsMenu> toolsMenu;
  bool openLevel = false;            // "editor.openLevel" names a level to open at start-up
  bool defaultFogEnable = false;     // the view starts with fog on
  bool takeLevelFromConfig = false;  // set by the caller: the level name comes from the settings
  bool forceDefaultMesh = false;     // draw every object with the placeholder mesh
  std::int32_t objectMaxDistance = 300;  // object view distance, world units
  std::int32_t fov = 90;                 // vertical field of view, degrees, 10 to 170
  std::string levelBase;  // the level location chosen in the Open level dialog (caller's)
  std::string levelName;  // the level's folder name

  std::string gamePath;          // the game's folder, or "!detect"; never expanded
  std::string basePath;          // expanded, or "!prompt"
  std::string editorPath;        // the editor's directory, no trailing '/'
  std::string levelPath;         // the current level's folder: levelsRoot, levelName, '/'
  std::string texturePath;       // the game's textures
  std::string standardMeshPath;  // the game's meshes and shaders
  std::string objectPath;        // the game's object scripts
  std::string toolPath;          // external tools

  // The six folders as written in the file, variables unexpanded ('\' read as '/'); shown by
  // the Directories dialog and written back by SavePaths.
  std::string rawBasePath;
  std::string rawLevelPath;
  std::string rawTexturePath;
  std::string rawStandardMeshPath;
  std::string rawObjectPath;
  std::string rawToolPath;

  // The forest planter's default templates and relative weights, slots 1 to 5 at 0 to 4.
  std::array<std::string, 5> planterTemplates = DefaultPlanterTemplates();
  std::array<std::int32_t, 5> planterWeights = {20, 20, 20, 20, 20};

  // Lower-cased object template names, each mapped to "include": the templates the Add object
  // dialog offers.
  std::map<std::string, std::string> templateList;

  std::string levelsRoot;           // the expanded level folder setting, before the level name
  std::int32_t gridLinesWidth = 8;  // width of the terrain grid lines

  // Shows the game-detection message and asks for the folders on "!prompt"; not owned. Null
  // uses GetLoggingPrompt(). The application sets its own before loading.
  UserPrompt* prompt = nullptr;

  // The Wine prefix the game was installed into, for "!detect". Empty uses
  // sys::DefaultWinePrefix() ($WINEPREFIX, else ~/.wine).
  std::filesystem::path winePrefix;

 private:
  static std::array<std::string, 5> DefaultPlanterTemplates();
  void SetDefaults();
  enum class Setting : std::uint8_t;
  static Setting SettingOf(std::string_view key);
  void Interpret(Setting setting, std::string_view key, std::string_view value,
                 ToolsMenuBuilder* menu);
  void DetectGame();
  UserPrompt& Prompt() const;
};
