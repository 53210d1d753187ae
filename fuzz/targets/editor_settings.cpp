// libFuzzer: -max_len=2048
//
// The editor's settings: the settings script init.con with its includes (a.con and sub/b.con,
// after lines "----"), the folders with their path variables, game detection through a Wine
// prefix whose registry names the game's folder, and the rewrite of the folders by SavePaths
// (where they stand, in the settings or the scripts they run).
// SavePaths is checked as a round trip: loading what it wrote gives the same settings, and
// saving again changes nothing.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "config/EditorConfig.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/system/TextFile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"editor/init.con", "editor/a.con", "editor/sub/b.con"};

// A Wine prefix whose registry names C:\Games\Korrandal and whose drive C: is a folder that
// holds it; made once.
const fs::path& WinePrefix() {
  static const fs::path prefix = [] {
    const fs::path folder = fuzz::Scratch::Get().Kept("prefix");
    fs::create_directories(folder / "drive_c" / "Games" / "Korrandal");
    fs::create_directories(folder / "dosdevices");
    fs::create_directory_symlink("../drive_c", folder / "dosdevices" / "c:");
    std::ofstream(folder / "system.reg")
        << "WINE REGISTRY Version 2\n\n[Software\\\\OSTVANE\\\\Korrandal] 1700000000\n"
           "\"GAMEDIR\"=\"C:\\\\Games\\\\Korrandal\"\n";
    return folder;
  }();
  return prefix;
}

struct Loaded {
  bool ok = false;
  EditorConfig config;
};

void Load(Loaded& loaded, const fs::path& editorDir) {
  loaded.config.winePrefix = WinePrefix();
  loaded.config.takeLevelFromConfig = true;
  loaded.ok = loaded.config.LoadFrom(editorDir, "init.con");
}

auto Settings(const EditorConfig& c) {
  return std::tie(c.openLevel, c.defaultFogEnable, c.forceDefaultMesh, c.objectMaxDistance, c.fov,
                  c.levelName, c.gamePath, c.basePath, c.levelPath, c.texturePath,
                  c.standardMeshPath, c.objectPath, c.toolPath, c.rawBasePath, c.rawLevelPath,
                  c.rawTexturePath, c.rawStandardMeshPath, c.rawObjectPath, c.rawToolPath,
                  c.planterTemplates, c.planterWeights, c.templateList, c.levelsRoot,
                  c.gridLinesWidth);
}

// Whether the rewrite may read differently: it trims the lines of the settings and of the
// scripts they run, and keeps lines longer than the reader does, so trimming moves where the
// reader cuts them. ("run" lines it keeps as they stand, so no line becomes an include or stops
// being one.)
bool RewriteChangesMeaning(const std::vector<std::string_view>& files) {
  for (const std::string_view file : files) {
    for (const std::string_view line : fuzz::TextLineViews(file)) {
      if (line.size() > kMaxScriptLine) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const auto files =
      fuzz::SplitFiles(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  scratch.WriteFiles(kFiles, files);
  const fs::path editorDir = scratch.Path("editor");
  const fs::path settings = editorDir / "init.con";

  Loaded first;
  Load(first, editorDir);
  FUZZ_CHECK(first.ok);
  FUZZ_CHECK(first.config.fov >= 10 && first.config.fov <= 170);
  FUZZ_CHECK(first.config.levelPath.ends_with('/'));
  for (const std::string* raw : {&first.config.rawBasePath, &first.config.rawLevelPath,
                                 &first.config.rawTexturePath, &first.config.rawToolPath,
                                 &first.config.rawObjectPath, &first.config.rawStandardMeshPath}) {
    FUZZ_CHECK(raw->find('\\') == std::string::npos);
  }

  // A settings file that is no script is never rewritten (it would be garbled).
  if (!sys::CheckScriptText(files[0])) {
    FUZZ_CHECK(!first.config.SavePaths(settings.string()));
    FUZZ_CHECK(fuzz::ReadFile(settings) == files[0]);
    return 0;
  }

  // The loader rewrites the file itself after game detection; compare with what it read.
  const bool changesMeaning = RewriteChangesMeaning(files);
  const sys::Status savedPaths = first.config.SavePaths(settings.string());
  // An included script that is no script is left as it is, and a save that reaches it says so.
  bool allText = true;
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (sys::CheckScriptText(files[i])) continue;
    allText = false;
    FUZZ_CHECK(!fs::exists(scratch.Path(kFiles[i])) ||
               fuzz::ReadFile(scratch.Path(kFiles[i])) == files[i]);
  }
  if (!allText) return 0;
  FUZZ_CHECK(savedPaths);
  const std::string saved = fuzz::ReadFile(settings);

  Loaded second;
  Load(second, editorDir);
  FUZZ_CHECK(second.ok);
  if (changesMeaning) return 0;
  FUZZ_CHECK(Settings(second.config) == Settings(first.config));

  // A folder an included script gives may hold bytes that no script holds, and the settings file
  // holds them once saved: from then on it is left as it is.
  FUZZ_CHECK(second.config.SavePaths(settings.string()).ok() == sys::CheckScriptText(saved).ok());
  FUZZ_CHECK(fuzz::ReadFile(settings) == saved);
  return 0;
}
