#include "config/EditorConfig.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "config/ConfigScript.h"
#include "config/LevelConfig.h"
#include "config/UserPrompt.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "platform/system/TextFile.h"

namespace fs = std::filesystem;

namespace {

// Shown when the game's install entry has no usable folder.
constexpr char kDetectCaption[] = "Morvanta";
constexpr char kDetectText[] = "Morvanta could not detect Korrandal installation.\n\nAlthough";

// The registry value is read into a buffer of this many bytes, its terminating NUL included.
constexpr std::size_t kGameDirBuffer = 1024;

// The longest folder an expansion may make: longer names no file on the system. Each folder's
// variables stand for folders expanded before it, so without a bound a settings file of a few
// lines, each repeating the variable before, would make folders of gigabytes.
constexpr std::size_t kMaxExpandedFolder = 4096;

// ReplaceAll of `variable` by `value` in the folder `text`, unless the result would be longer
// than kMaxExpandedFolder: then the folder keeps the variable and that is logged.
void Expand(std::string& text, std::string_view variable, const std::string& value) {
  std::size_t count = 0;
  for (auto at = text.find(variable); at != std::string::npos;
       at = text.find(variable, at + variable.size())) {
    ++count;
  }
  if (count == 0) return;
  if (text.size() - count * variable.size() + count * value.size() > kMaxExpandedFolder) {
    GetLog().Line("Error : a folder would be longer than ", kMaxExpandedFolder,
                  " characters, left with ", variable, " in it");
    return;
  }
  ReplaceAll(text, std::string(variable), value);
}

// `field` set to `value` with every '\\' made '/', in the string it already holds.
void AssignSlashed(std::string& field, std::string_view value) {
  field.assign(value);
  for (auto at = field.find('\\'); at != std::string::npos; at = field.find('\\', at + 1)) {
    field[at] = '/';
  }
}

bool IsTrueFlag(std::string_view text) {
  return sys::EqualsNoCase(text, "1") || sys::EqualsNoCase(text, "yes") ||
         sys::EqualsNoCase(text, "true");
}

}  // namespace

std::array<std::string, 5> EditorConfig::DefaultPlanterTemplates() {
  return {"eu_asp2_m1", "eu_birtch2_m1", "eu_spruce_large_m1", "eu_spruce2_m1", "eu_pine3_m1"};
}

UserPrompt& EditorConfig::Prompt() const { return prompt ? *prompt : GetLoggingPrompt(); }

std::string EditorConfig::SettingsPath() const { return sys::JoinPath(editorPath, fileName); }

bool EditorConfig::Load(const std::string& name) {
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  if (ec) current = ".";
  return LoadFrom(current, name);
}

bool EditorConfig::LoadFrom(const fs::path& editorDir, const std::string& name) {
  fileName = name;
  editorPath = editorDir.string();
  while (editorPath.size() > 1 && editorPath.back() == '/') editorPath.pop_back();
  const std::string settings = SettingsPath();

  GetLog().Line("Reading init.con@editor : ", settings);
  // Read whole before any line is interpreted, as ConfigScript::Load reads; a script spliced in
  // again (the settings may include themselves) is looked up once per line it holds.
  ScriptSplice script;
  const bool loaded = script.Read(settings);

  SetDefaults();
  std::optional<ToolsMenuBuilder> menu;
  if (toolsMenu) menu.emplace(*toolsMenu);
  for (ScriptSplice::Line* line : script.lines) {
    if (line->meaning < 0) line->meaning = static_cast<int>(SettingOf(line->Key()));
    Interpret(static_cast<Setting>(line->meaning), line->Key(), line->Value(),
              menu ? &*menu : nullptr);
  }

  rawBasePath = basePath;
  rawLevelPath = levelPath;
  rawTexturePath = texturePath;
  rawObjectPath = objectPath;
  rawStandardMeshPath = standardMeshPath;
  rawToolPath = toolPath;

  // The game is looked up before the folders are expanded, so a detected folder already
  // stands in for "$gamePath" in this load's folders.
  if (gamePath == "!detect") {
    DetectGame();
    SavePaths(settings);
  }

  ExpandPaths();

  if (basePath == "!prompt") Prompt().AskForFolders(*this);
  return loaded;
}

void EditorConfig::SetDefaults() {
  forceDefaultMesh = false;
  openLevel = false;
  defaultFogEnable = false;
  objectMaxDistance = 300;
  fov = 90;
  gridLinesWidth = 8;
  planterTemplates = DefaultPlanterTemplates();
  planterWeights = {20, 20, 20, 20, 20};
}

// What a settings line sets: its key looked up once.
enum class EditorConfig::Setting : std::uint8_t {
  kOpenLevel,
  kNewLevel,
  kGamePath,
  kLevelPath,
  kBasePath,
  kTexturePath,
  kToolPath,
  kStandardMeshPath,
  kObjectPath,
  kObjectMaxDistance,
  kPlanterTemplate,
  kFov,
  kGridLinesWidth,
  kForceDefaultMesh,
  kDefaultFogEnable,
  kAddTemplate,
  kRemoveTemplate,
  kOther,  // a Tools menu key, or none the settings know
};

EditorConfig::Setting EditorConfig::SettingOf(std::string_view key) {
  // The two level keys match exactly; every other key without regard to case.
  if (key == "editor.openLevel") return Setting::kOpenLevel;
  if (key == "editor.newLevel") return Setting::kNewLevel;
  struct Named {
    std::string_view key;
    Setting setting;
  };
  static constexpr Named kNamed[] = {
      {"editor.path.game", Setting::kGamePath},
      {"editor.path.level", Setting::kLevelPath},
      {"editor.path.base", Setting::kBasePath},
      {"editor.path.texture", Setting::kTexturePath},
      {"editor.path.tool", Setting::kToolPath},
      {"editor.path.standardMesh", Setting::kStandardMeshPath},
      {"editor.path.object", Setting::kObjectPath},
      {"editor.display.objectMaxDistance", Setting::kObjectMaxDistance},
      {"editor.planter.setTemplate", Setting::kPlanterTemplate},
      {"editor.display.fov", Setting::kFov},
      {"editor.display.gridLinesWidth", Setting::kGridLinesWidth},
      {"editor.forceDefaultMesh", Setting::kForceDefaultMesh},
      {"editor.display.defaultFogEnable", Setting::kDefaultFogEnable},
      {"editor.templates.add", Setting::kAddTemplate},
      {"editor.templates.remove", Setting::kRemoveTemplate},
  };
  // The sizes first: few keys share one, and each line is compared with every key.
  for (const Named& named : kNamed) {
    if (key.size() == named.key.size() && sys::EqualsNoCase(key, named.key)) return named.setting;
  }
  return Setting::kOther;
}

void EditorConfig::Interpret(Setting setting, std::string_view key, std::string_view value,
                             ToolsMenuBuilder* menu) {
  switch (setting) {
    case Setting::kOpenLevel:
      openLevel = true;
      if (takeLevelFromConfig) levelName = value;
      break;
    case Setting::kNewLevel:
      if (takeLevelFromConfig) levelName = value;
      break;
    case Setting::kGamePath:
      AssignSlashed(gamePath, value);
      break;
    case Setting::kLevelPath:
      AssignSlashed(levelPath, value);
      break;
    case Setting::kBasePath:
      AssignSlashed(basePath, value);
      break;
    case Setting::kTexturePath:
      AssignSlashed(texturePath, value);
      break;
    case Setting::kToolPath:
      AssignSlashed(toolPath, value);
      break;
    case Setting::kStandardMeshPath:
      AssignSlashed(standardMeshPath, value);
      break;
    case Setting::kObjectPath:
      AssignSlashed(objectPath, value);
      break;
    case Setting::kObjectMaxDistance:
      objectMaxDistance = sys::Atol(value);
      break;
    case Setting::kPlanterTemplate: {
      const KeyValueView slotRest = SplitKeyValueView(value, kBlanks, SplitForm::kTrimSeparators);
      const KeyValueView nameWeight =
          SplitKeyValueView(slotRest.value, kBlanks, SplitForm::kTrimSeparators);
      const std::string_view slot = slotRest.key;
      const std::string_view name = nameWeight.key;
      const std::string_view weight = nameWeight.value;
      if (slot.size() == 1 && slot[0] >= '1' && slot[0] <= '5') {
        const std::size_t index = static_cast<std::size_t>(slot[0] - '1');
        planterTemplates[index] = name;
        planterWeights[index] = sys::Atol(weight);
      }
      break;
    }
    case Setting::kFov:
      fov = std::clamp(sys::Atol(value), 10, 170);
      break;
    case Setting::kGridLinesWidth:
      gridLinesWidth = sys::Atol(value);
      break;
    case Setting::kForceDefaultMesh:
      if (IsTrueFlag(value)) forceDefaultMesh = true;
      break;
    case Setting::kDefaultFogEnable:
      if (IsTrueFlag(value)) defaultFogEnable = true;
      break;
    case Setting::kAddTemplate:
      templateList[sys::ToLowerAscii(value)] = "include";
      break;
    case Setting::kRemoveTemplate:
      templateList.erase(sys::ToLowerAscii(value));
      break;
    case Setting::kOther:
      if (menu != nullptr) menu->Interpret(key, value);
      break;
  }
}

void EditorConfig::ExpandPaths() {
  // Folders use '/' inside the editor, whichever separator the settings or a variable used.
  Expand(basePath, "$editorPath", editorPath);
  Expand(basePath, "$gamePath", gamePath);
  basePath = sys::ToSlashes(basePath);

  Expand(toolPath, "$basePath", basePath);
  Expand(toolPath, "$editorPath", editorPath);
  Expand(toolPath, "$gamePath", gamePath);
  toolPath = sys::ToSlashes(toolPath);

  Expand(levelPath, "$basePath", basePath);
  Expand(levelPath, "$editorPath", editorPath);
  Expand(levelPath, "$gamePath", gamePath);
  Expand(levelPath, "$toolPath", toolPath);
  levelPath = sys::ToSlashes(levelPath);

  // The level folder setting names the folder that holds the levels, with or without a separator
  // at its end; the level name is joined to it with one.
  levelsRoot = levelPath;
  levelPath = sys::JoinPath(levelsRoot, levelName) + "/";

  for (std::string* folder : {&texturePath, &objectPath, &standardMeshPath}) {
    Expand(*folder, "$basePath", basePath);
    Expand(*folder, "$editorPath", editorPath);
    Expand(*folder, "$gamePath", gamePath);
    Expand(*folder, "$levelPath", levelPath);
    Expand(*folder, "$levelName", levelName);
    *folder = sys::ToSlashes(*folder);
  }
}

std::string EditorConfig::ExpandToolVars(std::string text) const {
  ReplaceAll(text, "$levelPath", levelPath);
  ReplaceAll(text, "$levelName", levelName);
  ReplaceAll(text, "$basePath", basePath);
  ReplaceAll(text, "$editorPath", editorPath);
  ReplaceAll(text, "$gamePath", gamePath);
  ReplaceAll(text, "$toolPath", toolPath);
  return text;
}

void EditorConfig::DetectGame() {
  const fs::path prefix = winePrefix.empty() ? sys::DefaultWinePrefix() : winePrefix;
  sys::RegistryFailure failure{};
  auto value = sys::ReadMachineString(prefix, kGameRegistryKey, kGameRegistryValue, &failure);
  if (!value) {
    GetLog().Line("Game detection : ", value.reason());
    // A prefix or key that is not there means the game is not installed: nothing to say.
    if (failure == sys::RegistryFailure::kNoRegistry || failure == sys::RegistryFailure::kNoKey) {
      return;
    }
    Prompt().ShowMessage(kDetectCaption, kDetectText);
    return;
  }
  if (value->size() >= kGameDirBuffer) {
    GetLog().Line("Game detection : the install folder is longer than ", kGameDirBuffer - 1,
                  " characters");
    Prompt().ShowMessage(kDetectCaption, kDetectText);
    return;
  }
  // The entry names a Windows folder; the editor reads the same folder through the prefix.
  auto folder = sys::MapWindowsPath(prefix, *value);
  if (!folder) {
    GetLog().Line("Game detection : ", folder.reason());
    Prompt().ShowMessage(kDetectCaption, kDetectText);
    return;
  }
  gamePath = folder->string();
  GetLog().Line("Game detection : ", gamePath);
}

sys::Status EditorConfig::SavePaths(const std::string& path, MissingKeys missing) {
  struct Folder {
    std::string_view key;
    const std::string& setting;
  };
  const Folder folders[] = {
      {"editor.path.game", gamePath},        {"editor.path.level", rawLevelPath},
      {"editor.path.base", rawBasePath},     {"editor.path.texture", rawTexturePath},
      {"editor.path.tool", rawToolPath},     {"editor.path.standardMesh", rawStandardMeshPath},
      {"editor.path.object", rawObjectPath},
  };

  bool present[std::size(folders)] = {};
  // The folder keys are rewritten where they stand, in the settings or in a script they include,
  // as the level configuration's update rewrites its keys.
  LevelConfig::InPlaceRewrite how;
  how.failureLog = "Error : settings not saved : ";
  how.outsideLog = "Error : include outside the editor's folder, not rewritten : ";
  how.makeMissing = false;
  how.rewrite = [&](std::string_view line, std::string& text) {
    line = TrimmedView(line);
    const KeyValueView split = SplitKeyValueView(line, kBlanks, SplitForm::kTrimBlanks);
    const auto folder =
        std::find_if(std::begin(folders), std::end(folders),
                     [&split](const Folder& f) { return sys::EqualsNoCase(split.key, f.key); });
    if (folder == std::end(folders)) {
      text += line;
      return;
    }
    present[folder - std::begin(folders)] = true;
    // A line that reads as the setting already stays as it was written: its backslashes and
    // the spelling of its key.
    if (sys::ToSlashes(split.value) == folder->setting) {
      text += line;
      return;
    }
    // Written as the next save would keep it: trimmed, so an empty folder leaves no blank.
    const std::string rewritten = std::string(folder->key) + ' ' + folder->setting;
    text += TrimmedView(rewritten);
  };
  how.append = [&]() {
    std::vector<std::string> added;
    if (missing != MissingKeys::Append) return added;
    // What the settings give now for a folder the rewrite did not meet: a script it does not
    // write (outside the editor's folder) may hold it already. Read only when needed.
    std::optional<std::array<std::optional<std::string>, std::size(folders)>> given;
    // The game folder is not one the user edits with the others.
    for (std::size_t i = 1; i < std::size(folders); ++i) {
      if (present[i] || folders[i].setting.empty()) continue;
      if (!given) {
        given.emplace();
        ScriptSplice script;
        script.Read(path);
        for (const ScriptSplice::Line* line : script.lines) {
          for (std::size_t k = 0; k < std::size(folders); ++k) {
            if (sys::EqualsNoCase(line->Key(), folders[k].key)) {
              (*given)[k] = sys::ToSlashes(line->Value());
            }
          }
        }
      }
      if ((*given)[i] == folders[i].setting) continue;
      added.push_back(std::string(folders[i].key) + ' ' + folders[i].setting);
    }
    return added;
  };
  return LevelConfig::RewriteInPlace(sys::ToSlashes(path), how);
}
