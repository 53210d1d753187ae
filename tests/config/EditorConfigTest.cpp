/*
 * Checks how EditorConfig reads an editor's settings script, turns its folder settings into full
 * paths and writes them back. A load keeps the folder settings with their variables in the raw
 * fields and expands a second set in place; a save writes from the raw fields, so the save tests
 * change those and then compare the bytes on disk. Loading, saving and detection run on real files
 * in temporary folders, while the expansion tests fill the fields by hand and call the expanding
 * methods directly. Questions to the user end in a recording prompt, and game detection looks into
 * a small Wine prefix built for the test.
 */
#include "config/EditorConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "config/UserPrompt.h"
#include "platform/system/Log.h"

namespace {

namespace fs = std::filesystem;
using config_test::TempDir;

// Records what would have been shown to the user.
class RecordingPrompt : public UserPrompt {
 public:
  // Keeps copies, since the views need not outlive the call; the caption is the first of the pair
  // and the text the second.
  void ShowMessage(std::string_view caption, std::string_view text) override {
    messages.emplace_back(caption, text);
  }
  // Notes the base folder as it reads at the moment of the call and leaves the config unchanged,
  // so a test can see both when the question comes and how the load goes on without an answer.
  void AskForFolders(EditorConfig& config) override {
    ++folderRequests;
    basePathWhenAsked = config.basePath;
  }

  std::vector<std::pair<std::string, std::string>> messages;
  int folderRequests = 0;
  std::string basePathWhenAsked;
};

class EditorConfigTest : public testing::Test {
 protected:
  EditorConfigTest() {
    dir_.CopyFixture("editor");
    editorDir_ = dir_.path() / "editor";
    config_.prompt = &prompt_;
    // Nothing creates this folder, so a lookup through the prefix finds no registry and the result
    // does not depend on what is installed on the machine.
    config_.winePrefix = dir_.path() / "no-prefix";
  }

  TempDir dir_;
  fs::path editorDir_;
  // Declared before config_, which holds a pointer to it, so it is destroyed after config_.
  RecordingPrompt prompt_;
  EditorConfig config_;
  sys::LogCapture log_;
};

// Covers one whole load: flags, numbers, expanded folders, raw folders, planter slots and
// templates, then the start of the log.
TEST_F(EditorConfigTest, ReadsEveryKeyOfAWindowsSettingsFile) {
  // Without this the level keys would leave levelName as it was, and the level and texture folders
  // below would lack "Abc".
  config_.takeLevelFromConfig = true;
  ASSERT_TRUE(config_.LoadFrom(editorDir_, "init.con"));
  const std::string editor = editorDir_.string();

  EXPECT_EQ(config_.fileName, "init.con");
  EXPECT_EQ(config_.editorPath, editor);
  EXPECT_EQ(config_.SettingsPath(), editor + "/init.con");
  EXPECT_TRUE(config_.openLevel);
  EXPECT_EQ(config_.levelName, "Abc");  // "editor.OpenLevel Wrong" does not match
  EXPECT_TRUE(config_.defaultFogEnable);
  EXPECT_TRUE(config_.forceDefaultMesh);      // a later "0" does not clear it
  EXPECT_EQ(config_.objectMaxDistance, 500);  // the included script's line comes later
  EXPECT_EQ(config_.fov, 170);
  EXPECT_EQ(config_.gridLinesWidth, 3);

  EXPECT_EQ(config_.gamePath, "D:/KX");
  EXPECT_EQ(config_.basePath, "D:/KX/Mods");
  EXPECT_EQ(config_.levelsRoot, "D:/KX/Mods/levels/");
  EXPECT_EQ(config_.levelPath, "D:/KX/Mods/levels/Abc/");
  // The level folder already ends with '/', and the setting "$levelPath/textures" adds its own.
  // The doubled separator is kept, not folded into one.
  EXPECT_EQ(config_.texturePath, "D:/KX/Mods/levels/Abc//textures");
  EXPECT_EQ(config_.toolPath, editor + "/tools");
  EXPECT_EQ(config_.standardMeshPath, "D:/KX/Mods/standardMeshes");
  EXPECT_EQ(config_.objectPath, "D:/KX/Mods/objects");

  // The raw fields keep the variables but already use '/'. For example "$basePath/levels/" here
  // became levelsRoot "D:/KX/Mods/levels/" above, and levelPath is that root with "Abc/" added.
  EXPECT_EQ(config_.rawBasePath, "$gamePath/Mods");
  EXPECT_EQ(config_.rawLevelPath, "$basePath/levels/");
  EXPECT_EQ(config_.rawTexturePath, "$levelPath/textures");
  EXPECT_EQ(config_.rawToolPath, "$editorPath/tools");
  EXPECT_EQ(config_.rawStandardMeshPath, "$basePath/standardMeshes");
  EXPECT_EQ(config_.rawObjectPath, "$basePath/objects");

  EXPECT_EQ(config_.planterTemplates,
            (std::array<std::string, 5>{"eu_birch_m2", "eu_birtch2_m1", "eu_oak_m1",
                                        "eu_spruce2_m1", "eu_pine3_m1"}));
  EXPECT_EQ(config_.planterWeights, (std::array<std::int32_t, 5>{0, 20, 40, 20, 20}));
  // A map is ordered by its keys, so this holds whatever the order of the template lines in the
  // script.
  EXPECT_EQ(config_.templateList,
            (std::map<std::string, std::string>{
                {"bunker_b", "include"}, {"jeep_c", "include"}, {"tank_a", "include"}}));

  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(prompt_.folderRequests, 0);
  // A search with rfind from position 0 can match only at the start, so this asks that the log
  // begins with these two entries in this order; what follows is left open.
  EXPECT_EQ(
      log_.Text().rfind("Reading init.con@editor : " + editor + "/init.con\nRunning config : ", 0),
      0u)
      << log_.Text();
}

TEST_F(EditorConfigTest, LevelKeysNameTheLevelOnlyWhenAskedTo) {
  config_.takeLevelFromConfig = false;
  config_.levelName = "Opened";
  config_.LoadFrom(editorDir_, "init.con");
  // The flag guards the name alone: the open-level key still sets openLevel, and the folders are
  // expanded with the name given before the load.
  EXPECT_TRUE(config_.openLevel);
  EXPECT_EQ(config_.levelName, "Opened");
  EXPECT_EQ(config_.levelPath, "D:/KX/Mods/levels/Opened/");

  TempDir other;
  // Key names are matched with their case. The second line comes later and would win if it
  // matched, so "Fresh" shows that it was passed over. The first names a level without asking to
  // open one.
  other.Write("init.con", "editor.newLevel Fresh\r\neditor.NewLevel Wrong\r\n");
  EditorConfig fresh;
  fresh.takeLevelFromConfig = true;
  fresh.LoadFrom(other.path(), "init.con");
  EXPECT_FALSE(fresh.openLevel);
  EXPECT_EQ(fresh.levelName, "Fresh");
}

TEST_F(EditorConfigTest, DisplayAndPlanterValues) {
  struct Case {
    const char* line;
    std::int32_t fov;
    std::int32_t slot3Weight;
    const char* slot3Template;
  };
  // The field of view is held to 10..170 and read as a leading whole number: 200 gives 170 and
  // "75.9deg" gives 75. "wide" gives 10 and not the default 90, so text without a number still
  // replaces the default. A slot with nothing after it is emptied with weight 0, while "03" and
  // "6" name no slot and change nothing.
  const Case cases[] = {
      {"editor.display.fov 5", 10, 20, "eu_spruce_large_m1"},
      {"editor.display.fov 200", 170, 20, "eu_spruce_large_m1"},
      {"editor.display.fov wide", 10, 20, "eu_spruce_large_m1"},
      {"editor.display.fov  75.9deg", 75, 20, "eu_spruce_large_m1"},
      {"editor.planter.setTemplate 3 eu_oak_m1 40", 90, 40, "eu_oak_m1"},
      {"editor.planter.setTemplate 3\teu_oak_m1\t\t-5x", 90, -5, "eu_oak_m1"},
      {"editor.planter.setTemplate 3", 90, 0, ""},
      {"editor.planter.setTemplate 03 eu_oak_m1 40", 90, 20, "eu_spruce_large_m1"},
      {"editor.planter.setTemplate 6 eu_oak_m1 40", 90, 20, "eu_spruce_large_m1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("init.con", std::string(c.line) + "\r\n");
    // A new config for each row, so a value that the line does not set shows its default and not
    // the result of the row before.
    EditorConfig config;
    config.LoadFrom(dir.path(), "init.con");
    EXPECT_EQ(config.fov, c.fov) << c.line;
    // Slots count from 1 in the script and from 0 in the arrays, so slot 3 is index 2.
    EXPECT_EQ(config.planterWeights[2], c.slot3Weight) << c.line;
    EXPECT_EQ(config.planterTemplates[2], c.slot3Template) << c.line;
    EXPECT_EQ(config.planterWeights[0], 20) << c.line;
  }
}

// A failed read returns false but the folders are still expanded, so a caller that ignores the
// result has the defaults to work with.
TEST_F(EditorConfigTest, MissingSettingsKeepTheDefaults) {
  config_.levelName = "Abc";
  EXPECT_FALSE(config_.LoadFrom(dir_.path() / "nowhere", "init.con"));
  EXPECT_EQ(config_.objectMaxDistance, 300);
  EXPECT_EQ(config_.fov, 90);
  EXPECT_EQ(config_.gridLinesWidth, 8);
  EXPECT_FALSE(config_.openLevel);
  EXPECT_EQ(config_.planterWeights, (std::array<std::int32_t, 5>{20, 20, 20, 20, 20}));
  EXPECT_EQ(config_.planterTemplates[0], "eu_asp2_m1");
  EXPECT_EQ(config_.levelsRoot, "");
  // With no level folder set, the name is joined without a leading separator: "Abc/" and not
  // "/Abc/", which would be a path from the root.
  EXPECT_EQ(config_.levelPath, "Abc/");
  EXPECT_EQ(config_.texturePath, "");
  const std::string settings = (dir_.path() / "nowhere" / "init.con").string();
  EXPECT_EQ(log_.Text(), "Reading init.con@editor : " + settings +
                             "\nRunning config : " + settings + "\nError : config not found.\n");
  // Reading must not create the settings file it failed to find.
  EXPECT_FALSE(fs::exists(settings));
}

TEST_F(EditorConfigTest, FoldersThatWouldGrowPastAnyPathKeepTheirVariables) {
  // Each folder repeats the one expanded before it a hundred times: 10^2 kB, 10 MB, 1 GB ...
  std::string base, tool, level;
  // Each string is 100 variables of 9 characters, 900 in all. The base folder would grow to 100 *
  // 1000 characters, past the bound of 4096, so it stays at 900; the tools folder would then be
  // 100 * 900 and stays as well.
  for (int i = 0; i < 100; ++i) {
    base += "$gamePath";
    tool += "$basePath";
    level += "$toolPath";
  }
  dir_.Write("big/init.con", "editor.path.game " + std::string(1000, 'g') +
                                 "\r\neditor.path.base " + base + "\r\neditor.path.tool " + tool +
                                 "\r\neditor.path.level " + level + "/\r\n");
  ASSERT_TRUE(config_.LoadFrom(dir_.path() / "big", "init.con"));
  EXPECT_EQ(config_.basePath, base);  // 100 kB once expanded
  EXPECT_EQ(config_.toolPath, tool);
  // The unexpanded setting is 100 * 9 characters and a '/', 901 in all. The looser limit is enough
  // to tell it from an expanded one.
  EXPECT_LT(config_.levelPath.size(), 2000u);
  EXPECT_NE(log_.Text().find("Error : a folder would be longer than 4096 characters, left with "
                             "$gamePath in it"),
            std::string::npos);
  // Within the bound the variables are replaced as ever.
  dir_.Write("small/init.con", "editor.path.game G\r\neditor.path.base " + base + "\r\n");
  EditorConfig small;
  small.winePrefix = config_.winePrefix;
  ASSERT_TRUE(small.LoadFrom(dir_.path() / "small", "init.con"));
  // The same setting with a game folder of one character gives 100 * 1 characters, so it is the
  // length of the result that counts and not the number of variables.
  EXPECT_EQ(small.basePath, std::string(100, 'G'));
}

TEST(EditorConfigLoadTest, LoadReadsFromTheCurrentDirectory) {
  TempDir dir;
  // The name on disk differs in case from the one asked for below, so the load also has to find
  // the file without regard to case.
  dir.Write("INIT.CON", "editor.display.fov 45\r\n");
  // Declared after dir, so it is destroyed before the folder it refers to.
  ScopedCurrentPath inDir(dir.path());
  EditorConfig config;
  const bool loaded = config.Load("init.con");
  EXPECT_TRUE(loaded);
  EXPECT_EQ(config.fov, 45);
  // The editor folder is the current directory with its links resolved, so the temporary path has
  // to be made canonical before the two are compared.
  EXPECT_EQ(config.editorPath, fs::canonical(dir.path()).string());
}

// Path variables expand in a fixed order; each field replaces only its own list of variables.
TEST(EditorConfigExpandTest, ExpandsTheVariablesInTheirFixedOrder) {
  struct Case {
    const char* editor;
    const char* game;
    const char* base;
    const char* tool;
    const char* level;
    const char* name;
    const char* texture;  // also used for the object and mesh folders
    const char* wantBase;
    const char* wantTool;
    const char* wantRoot;
    const char* wantLevel;
    const char* wantTexture;
  };
  // The fourth row shows the order at work. In the base folder $editorPath is replaced before
  // $gamePath, so the one brought in by the game folder stays: "/g/$editorPath". In the tools
  // folder $basePath is replaced first and $editorPath after it, so the same text becomes
  // "/g//ed".
  const Case cases[] = {
      {"/ed", "D:\\KX", "$gamePath\\Mods", "$editorPath\\tools", "$basePath\\levels\\", "Abc",
       "$levelPath\\textures", "D:/KX/Mods", "/ed/tools", "D:/KX/Mods/levels/",
       "D:/KX/Mods/levels/Abc/", "D:/KX/Mods/levels/Abc//textures"},
      // "$toolPath" is replaced in the level folder only.
      {"/ed", "/g", "/b", "$basePath/tools", "$toolPath/levels/", "A", "$toolPath/tex", "/b",
       "/b/tools", "/b/tools/levels/", "/b/tools/levels/A/", "$toolPath/tex"},
      // Variables a field does not replace stay; so does a name in another case.
      {"/ed", "/g", "$basePath/$toolPath/$levelName", "$levelPath/$toolPath", "$GamePath/", "A",
       "$levelName/$toolPath/$LevelPath", "$basePath/$toolPath/$levelName", "$levelPath/$toolPath",
       "$GamePath/", "$GamePath/A/", "A/$toolPath/$LevelPath"},
      // Text a variable brings in is not searched for that variable again, but a variable
      // replaced later in the order still finds its name there.
      {"/ed", "/g/$editorPath", "$gamePath", "$basePath", "$basePath/", "A", "$basePath",
       "/g/$editorPath", "/g//ed", "/g//ed/", "/g//ed/A/", "/g//ed"},
      {"/ed", "/g", "", "", "", "A", "", "", "", "", "A/", ""},
      // The level name is joined to the level folder with one separator, whether or not the
      // setting ends with one.
      {"/ed", "/g", "$editorPath", "", "$basePath", "Abc", "$levelName.$levelName", "/ed", "",
       "/ed", "/ed/Abc/", "Abc.Abc"},
      {"/ed", "/g", "/b", "", "$basePath/levels", "Abc", "$basePath/standardMesh", "/b", "",
       "/b/levels", "/b/levels/Abc/", "/b/standardMesh"},
  };
  for (const Case& c : cases) {
    EditorConfig config;
    config.editorPath = c.editor;
    config.gamePath = c.game;
    config.basePath = c.base;
    config.toolPath = c.tool;
    config.levelPath = c.level;
    config.levelName = c.name;
    config.texturePath = c.texture;
    config.objectPath = c.texture;
    config.standardMeshPath = c.texture;
    // Works in place: the settings put into these fields above are gone afterwards, and only the
    // results remain.
    config.ExpandPaths();
    const std::string row = std::string(c.base) + " | " + c.level + " | " + c.texture;
    EXPECT_EQ(config.basePath, c.wantBase) << row;
    EXPECT_EQ(config.toolPath, c.wantTool) << row;
    EXPECT_EQ(config.levelsRoot, c.wantRoot) << row;
    EXPECT_EQ(config.levelPath, c.wantLevel) << row;
    EXPECT_EQ(config.texturePath, c.wantTexture) << row;
    EXPECT_EQ(config.objectPath, c.wantTexture) << row;
    EXPECT_EQ(config.standardMeshPath, c.wantTexture) << row;
    // The game folder is input only. In the first row it keeps its backslash as "D:\KX", while the
    // base folder built from it reads "D:/KX/Mods".
    EXPECT_EQ(config.gamePath, c.game) << row;
  }
}

TEST(EditorConfigExpandTest, ToolVariables) {
  EditorConfig config;
  config.editorPath = "/ed";
  config.gamePath = "/g";
  config.basePath = "/g/Mods";
  config.toolPath = "/ed/tools";
  config.levelName = "Abc";
  config.levelPath = "/g/Mods/levels/Abc/";
  // A tool's command text keeps its own backslashes, unlike the folders, which come out of
  // ExpandPaths with '/'.
  EXPECT_EQ(config.ExpandToolVars("$toolPath\\compile.exe $levelPath"),
            "/ed/tools\\compile.exe /g/Mods/levels/Abc/");
  EXPECT_EQ(config.ExpandToolVars("$levelName $basePath $editorPath $gamePath $GamePath"),
            "Abc /g/Mods /ed /g $GamePath");
  // "$levelPath" goes first, so its own text is searched for the later variables.
  config.levelPath = "/x/$levelName/";
  EXPECT_EQ(config.ExpandToolVars("$levelPath"), "/x/Abc/");
}

TEST_F(EditorConfigTest, ACopyReexpandsForAnotherLevelName) {
  config_.takeLevelFromConfig = true;
  config_.LoadFrom(editorDir_, "init.con");
  EditorConfig copy = config_;
  copy.levelName = "Saved";
  // The copied folders are already expanded and hold no variables, so they have to go back to
  // their raw form first. Otherwise the new name would be joined to the old result, as in
  // "D:/KX/Mods/levels/Abc/Saved/". The base and tools folders do not depend on the level name and
  // can stay expanded.
  copy.levelPath = copy.rawLevelPath;
  copy.texturePath = copy.rawTexturePath;
  copy.objectPath = copy.rawObjectPath;
  copy.standardMeshPath = copy.rawStandardMeshPath;
  copy.ExpandPaths();
  EXPECT_EQ(copy.levelPath, "D:/KX/Mods/levels/Saved/");
  EXPECT_EQ(copy.texturePath, "D:/KX/Mods/levels/Saved//textures");
  EXPECT_EQ(copy.basePath, config_.basePath);
  EXPECT_EQ(copy.templateList, config_.templateList);
  EXPECT_EQ(config_.levelPath, "D:/KX/Mods/levels/Abc/");
}

TEST_F(EditorConfigTest, SavePathsRewritesTheFolderKeysInPlace) {
  config_.LoadFrom(editorDir_, "init.con");
  // Saving takes the raw field, so the file gets "$gamePath/Other" with its variable; a change to
  // basePath would not reach it.
  config_.rawBasePath = "$gamePath/Other";
  ASSERT_TRUE(config_.SavePaths(config_.SettingsPath()));
  EXPECT_EQ(TempDir::Read(editorDir_ / "init.con"),
            TempDir::Read(config_test::Fixture("editor/init.saved.con")));

  // Saving again changes nothing; the include is not touched.
  ASSERT_TRUE(config_.SavePaths(config_.SettingsPath()));
  EXPECT_EQ(TempDir::Read(editorDir_ / "init.con"),
            TempDir::Read(config_test::Fixture("editor/init.saved.con")));
  EXPECT_EQ(TempDir::Read(editorDir_ / "EXTRA.con"),
            TempDir::Read(config_test::Fixture("editor/EXTRA.con")));
}

// Settings whose folders live in scripts that init.con runs: each folder is rewritten where it
// stands, and a folder that reads as its setting is left as it was written.
TEST_F(EditorConfigTest, SavePathsRewritesEachFolderWhereItStandsInTheScriptsTheSettingsRun) {
  TempDir dir;
  // "run Folders" is found as folders.con in spite of the case, "run absent" has no file behind
  // it, and the last include leads out of the editor folder. Each is a separate case for the save.
  const std::string top =
      "rem mine\r\nrun Folders\r\neditor.display.fov 60\r\n"
      "run sub/tools\r\nrun absent\r\nrun ../shared/object\r\n";
  const std::string folders =
      "editor.path.base D:\\KX\\Mods\r\neditor.path.level $basePath\\levels\\\r\n"
      "editor.path.texture $levelPath\\textures\r\n";
  const std::string tools = "editor.path.tool $editorPath\\tools\r\n";
  const std::string shared = "editor.path.object $basePath\\objects\r\n";
  dir.Write("editor/init.con", top);
  dir.Write("editor/folders.con", folders);
  dir.Write("editor/sub/tools.con", tools);
  dir.Write("shared/object.con", shared);
  auto read = [&dir](const char* name) { return TempDir::Read(dir.path() / name); };
  auto load = [&dir](EditorConfig& config) {
    config.levelName = "Abc";
    config.LoadFrom(dir.path() / "editor", "init.con");
  };
  EditorConfig config;
  load(config);
  ASSERT_EQ(config.rawLevelPath, "$basePath/levels/");
  ASSERT_EQ(config.objectPath, "D:/KX/Mods/objects");

  // Nothing changed: every file stays as it was, backslashes and all, and nothing is added or
  // made.
  ASSERT_TRUE(config.SavePaths(config.SettingsPath(), EditorConfig::MissingKeys::Append));
  EXPECT_EQ(read("editor/init.con"), top);
  EXPECT_EQ(read("editor/folders.con"), folders);
  EXPECT_EQ(read("editor/sub/tools.con"), tools);
  EXPECT_EQ(read("shared/object.con"), shared);
  EXPECT_FALSE(fs::exists(dir.path() / "editor" / "absent.con"));

  // The levels and tools folders change where they stand; the objects folder, which stands
  // outside the editor's folder, is not written there but added to the settings, after the
  // include it overrides.
  config.rawLevelPath = "/data/levels/";
  config.rawToolPath = "/opt/tools";
  config.rawObjectPath = "/data/objects";
  ASSERT_TRUE(config.SavePaths(config.SettingsPath(), EditorConfig::MissingKeys::Append));
  EXPECT_EQ(read("editor/init.con"), top + "editor.path.object /data/objects\r\n");
  EXPECT_EQ(read("editor/folders.con"),
            "editor.path.base D:\\KX\\Mods\r\neditor.path.level /data/levels/\r\n"
            "editor.path.texture $levelPath\\textures\r\n");
  EXPECT_EQ(read("editor/sub/tools.con"), "editor.path.tool /opt/tools\r\n");
  EXPECT_EQ(read("shared/object.con"), shared);
  EXPECT_NE(log_.Text().find("Error : include outside the editor's folder, not rewritten : "),
            std::string::npos)
      << log_.Text();

  EditorConfig again;
  // Loading again proves the result as the editor would see it: the objects line added at the end
  // of init.con is read after the include and wins over it.
  load(again);
  EXPECT_EQ(again.levelsRoot, "/data/levels/");
  EXPECT_EQ(again.toolPath, "/opt/tools");
  EXPECT_EQ(again.objectPath, "/data/objects");
  // A later edit by hand in the included script takes effect.
  dir.Write("editor/folders.con", "editor.path.level /edited/\r\n");
  EditorConfig edited;
  load(edited);
  // This works because the save left no level line in init.con itself. A line added there would be
  // read after the include and hide the edit.
  EXPECT_EQ(edited.levelsRoot, "/edited/");
}

TEST_F(EditorConfigTest, SavePathsWritesAnEmptyFolderAsItsKeyAloneAndKeepsItSo) {
  dir_.Write("plain/init.con", "editor.path.tool old\r\neditor.path.object /o\r\n");
  EditorConfig config;
  // Saving rewrites each folder line it finds, so the object folder needs its value here or it
  // would be emptied too. The tools folder is left empty on purpose.
  config.rawObjectPath = "/o";
  const std::string file = (dir_.path() / "plain" / "init.con").string();
  const std::string saved = "editor.path.tool\r\neditor.path.object /o\r\n";
  ASSERT_TRUE(config.SavePaths(file));
  EXPECT_EQ(TempDir::Read(file), saved);
  ASSERT_TRUE(config.SavePaths(file));
  EXPECT_EQ(TempDir::Read(file), saved);
}

TEST_F(EditorConfigTest, SavePathsAddsNothingAndWritesUnderTheFilesOwnSpelling) {
  dir_.Write("plain/Init.Con", "  rem no folders here \nEditor.Display.Fov 60\n\n");
  EditorConfig config;
  config.rawBasePath = "/b";
  ASSERT_TRUE(config.SavePaths((dir_.path() / "plain" / "init.con").string()));
  // Even with no folder line to change, the lines are written back trimmed and with CR LF ends,
  // and the empty line is kept. The base folder has no line of its own and, without Append, gets
  // none.
  EXPECT_EQ(TempDir::Read(dir_.path() / "plain" / "Init.Con"),
            "rem no folders here\r\nEditor.Display.Fov 60\r\n\r\n");
  // A save under the name as asked for would leave a second file beside Init.Con, differing only
  // in case.
  EXPECT_FALSE(fs::exists(dir_.path() / "plain" / "init.con"));
}

TEST_F(EditorConfigTest, SavePathsAppendsTheMissingFolderKeysWhenAsked) {
  // The key is matched without regard to case and written back in its usual spelling, so the tools
  // folder is replaced in its place and not added a second time.
  dir_.Write("plain/init.con", "editor.path.TOOL old\r\nrem kept\r\n");
  EditorConfig config;
  config.gamePath = "/game";  // not one the user edits with the others: never added
  config.rawToolPath = "$editorPath/tools";
  config.rawLevelPath = "/levels/";
  config.rawObjectPath = "$basePath/objects";
  const std::string file = (dir_.path() / "plain" / "init.con").string();
  ASSERT_TRUE(config.SavePaths(file, EditorConfig::MissingKeys::Append));
  // In the order of the keys; an empty folder adds no line.
  const std::string saved =
      "editor.path.tool $editorPath/tools\r\nrem kept\r\neditor.path.level /levels/\r\n"
      "editor.path.object $basePath/objects\r\n";
  EXPECT_EQ(TempDir::Read(file), saved);
  ASSERT_TRUE(config.SavePaths(file, EditorConfig::MissingKeys::Append));
  EXPECT_EQ(TempDir::Read(file), saved) << "nothing is added twice";

  // A missing file is made with the folders.
  const std::string made = (dir_.path() / "plain" / "new.con").string();
  ASSERT_TRUE(config.SavePaths(made, EditorConfig::MissingKeys::Append));
  EXPECT_EQ(TempDir::Read(made),
            "editor.path.level /levels/\r\neditor.path.tool $editorPath/tools\r\n"
            "editor.path.object $basePath/objects\r\n");
}

TEST_F(EditorConfigTest, SavePathsLeavesAFileItCannotReadAlone) {
  // Writing a file below it makes init.con a folder, which exists but cannot be read as a script.
  // Unlike a missing file, this has to fail and leave the contents in place.
  dir_.Write("unreadable/init.con/inside", "kept");
  EditorConfig config;
  EXPECT_FALSE(config.SavePaths((dir_.path() / "unreadable" / "init.con").string()));
  EXPECT_EQ(TempDir::Read(dir_.path() / "unreadable" / "init.con" / "inside"), "kept");
}

// An editor folder whose settings ask for detection, and a Wine prefix with drive C.
class Installation {
 public:
  Installation() {
    dir_.Write("editor/init.con",
               "editor.path.game !detect\r\neditor.path.base $gamePath\\Mods\r\n"
               "editor.path.level $basePath\\levels\\\r\nrem kept\r\n");
    dir_.Write("prefix/drive_c/Games/Korrandal/Mods/readme.txt", "");
    fs::create_directories(dir_.path() / "prefix" / "dosdevices");
    // Wine maps a drive letter through a link of this name in dosdevices. The target is relative
    // to that folder, hence the "..".
    fs::create_directory_symlink("../drive_c", dir_.path() / "prefix" / "dosdevices" / "c:");
    // Detection gives the path behind the drive link, so the expected text starts from the
    // canonical drive folder; the rest has the case used on disk.
    gameDir = (fs::canonical(dir_.path() / "prefix" / "drive_c") / "Games" / "Korrandal").string();
  }

  // Writes the prefix's registry; without a call the prefix has none.
  void WriteRegistry(const std::string& body) const {
    dir_.Write("prefix/system.reg",
               "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n" + body);
  }

  // Loads the settings with the given prefix (the installation's own by default).
  EditorConfig Load(RecordingPrompt& prompt, const fs::path& prefix = {}) const {
    EditorConfig config;
    // The returned config keeps this pointer, so the caller's prompt has to outlive it.
    config.prompt = &prompt;
    config.winePrefix = prefix.empty() ? dir_.path() / "prefix" : prefix;
    config.levelName = "Abc";
    config.LoadFrom(dir_.path() / "editor", "init.con");
    return config;
  }

  std::string Settings() const { return TempDir::Read(dir_.path() / "editor" / "init.con"); }
  fs::path Missing() const { return dir_.path() / "nothing"; }

  std::string gameDir;

 private:
  TempDir dir_;
};

// Four backslashes here are two in the file, which the registry format reads as one separator.
constexpr char kKey[] = "[Software\\\\OSTVANE\\\\Korrandal] 1\n";

// The second registry has the key under Wow6432Node, where 64-bit Windows keeps the entries of
// 32-bit programs, and spells the folder in another case. Both must give the path as spelled on
// disk, which is also written over "!detect" in the settings.
TEST(GameDetectionTest, FindsTheGameAndExpandsItInTheSameLoad) {
  const std::string registries[] = {
      std::string(kKey) + "\"GAMEDIR\"=\"C:\\\\Games\\\\Korrandal\"\n",
      "[Software\\\\Wow6432Node\\\\OSTVANE\\\\Korrandal] 1\n"
      "\"GAMEDIR\"=\"c:\\\\games\\\\KORRANDAL\"\n",
  };
  for (const std::string& registry : registries) {
    Installation game;
    game.WriteRegistry(registry);
    RecordingPrompt prompt;
    EditorConfig config = game.Load(prompt);
    EXPECT_EQ(config.gamePath, game.gameDir) << registry;
    EXPECT_EQ(config.basePath, game.gameDir + "/Mods") << registry;
    EXPECT_EQ(config.levelPath, game.gameDir + "/Mods/levels/Abc/") << registry;
    // The other folders stay as they were written.
    EXPECT_EQ(game.Settings(), "editor.path.game " + game.gameDir +
                                   "\r\neditor.path.base $gamePath\\Mods\r\n"
                                   "editor.path.level $basePath\\levels\\\r\nrem kept\r\n");
    EXPECT_TRUE(prompt.messages.empty()) << registry;
  }
}

TEST(GameDetectionTest, WithoutAUsableEntryDetectStays) {
  struct Case {
    const char* name;
    std::string registry;  // empty: the prefix does not exist
    bool message;
  };
  // The message comes only when the game's key exists but its folder cannot be used; without the
  // key or the prefix the load stays silent. The long value is "C:\" and 1021 letters, 1024
  // characters, so its NUL would be byte 1025.
  const Case cases[] = {
      {"value missing", std::string(kKey) + "\"Version\"=\"1.0\"\n", true},
      {"value not a string", std::string(kKey) + "\"GAMEDIR\"=dword:00000001\n", true},
      {"drive not mapped", std::string(kKey) + "\"GAMEDIR\"=\"Q:\\\\K\"\n", true},
      // With its terminating NUL the value does not fit the 1024 bytes it is read into.
      {"value too long",
       std::string(kKey) + "\"GAMEDIR\"=\"C:\\\\" + std::string(1021, 'k') + "\"\n", true},
      {"key missing", "[Software\\\\OSTVANE] 1\n\"GAMEDIR\"=\"C:\\\\Games\"\n", false},
      {"no prefix", "", false},
  };
  for (const Case& c : cases) {
    Installation game;
    if (!c.registry.empty()) game.WriteRegistry(c.registry);
    RecordingPrompt prompt;
    EditorConfig config = game.Load(prompt, c.registry.empty() ? game.Missing() : fs::path());
    EXPECT_EQ(config.gamePath, "!detect") << c.name;
    // A failed detection does not stop the expansion: "!detect" is put in for $gamePath like a
    // folder name.
    EXPECT_EQ(config.basePath, "!detect/Mods") << c.name;
    EXPECT_EQ(game.Settings(),
              "editor.path.game !detect\r\neditor.path.base $gamePath\\Mods\r\n"
              "editor.path.level $basePath\\levels\\\r\nrem kept\r\n")
        << c.name;
    if (c.message) {
      // Has to stop the test on failure, as the next lines index the first message.
      ASSERT_EQ(prompt.messages.size(), 1u) << c.name;
      EXPECT_EQ(prompt.messages[0].first, "Morvanta");
      EXPECT_EQ(prompt.messages[0].second,
                "Morvanta could not detect Korrandal installation.\n\nAlthough");
    } else {
      EXPECT_TRUE(prompt.messages.empty()) << c.name;
    }
  }
}

TEST(GameDetectionTest, AValueThatJustFitsIsRead) {
  Installation game;
  // 1023 characters and the terminating NUL fill the buffer exactly.
  game.WriteRegistry(std::string(kKey) + "\"GAMEDIR\"=\"C:\\\\" + std::string(1020, 'k') + "\"\n");
  RecordingPrompt prompt;
  EditorConfig config = game.Load(prompt);
  EXPECT_TRUE(prompt.messages.empty());
  // Cuts the 15 characters of "Games/Korrandal" and keeps the separator before them, which leaves
  // the drive's folder. The long name exists nowhere on disk, so detection accepts a folder
  // without finding it there.
  EXPECT_EQ(config.gamePath,
            game.gameDir.substr(0, game.gameDir.size() - 15) + std::string(1020, 'k'));
}

TEST_F(EditorConfigTest, PromptAsksForTheFoldersAndGoesOnWithWhatItHas) {
  TempDir dir;
  dir.Write("init.con", "editor.path.base !prompt\r\neditor.path.level $basePath\\levels\\\r\n");
  config_.levelName = "Abc";
  config_.LoadFrom(dir.path(), "init.con");
  EXPECT_EQ(prompt_.folderRequests, 1);
  EXPECT_EQ(prompt_.basePathWhenAsked, "!prompt");
  // The recorder gives no answer, so the marker itself is expanded as if it were a folder.
  EXPECT_EQ(config_.levelPath, "!prompt/levels/Abc/");

  // Without an application prompt the request goes to the log.
  EditorConfig unprompted;
  unprompted.LoadFrom(dir.path(), "init.con");
  EXPECT_NE(
      log_.Text().find("The folders are not set (editor.path.base is !prompt in " +
                       (dir.path() / "init.con").string() + "): set them in File > Directories."),
      std::string::npos)
      << log_.Text();
}

TEST(LoggingPromptTest, WritesAMessageAsOneLogLine) {
  sys::LogCapture log;
  GetLoggingPrompt().ShowMessage("Morvanta", "first\n\nsecond");
  // Each line end becomes one blank, so the empty line in the message leaves two blanks between
  // the words.
  EXPECT_EQ(log.Text(), "Message box (Morvanta) : first  second\n");
}

}  // namespace
