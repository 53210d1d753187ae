#include "app/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/RecordingBackend.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/Engine.h"
#include "tests/app/SceneTestSupport.h"
#include "tests/render/FakeRenderWindow.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets an environment variable (or removes it, for nothing) for the lifetime of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

ToolItem Tool(std::string command, std::string arguments, std::string directory = "",
              std::string save = "none", std::string reload = "none") {
  ToolItem item;
  item.command = std::move(command);
  item.arguments = std::move(arguments);
  item.directory = std::move(directory);
  item.save = std::move(save);
  item.reload = std::move(reload);
  return item;
}

// The words, each ended by NUL, as the recording script writes them.
std::string NulEnded(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    text += word;
    text.push_back('\0');
  }
  return text;
}

template <class Check>
bool WaitFor(Check check) {
  for (int i = 0; i < 400 && !check(); ++i) std::this_thread::sleep_for(25ms);
  return check();
}

// The level "a b'c" with its folder in the levels root, on an engine that drives it, a tools
// folder with a blank in its name holding "record.sh", and a Wine prefix whose drive C is a
// folder of its own and whose drive Z is the whole file system. record.sh (also installed as a
// fake "wine" in bin/) writes its arguments (each ended by NUL), its working folder and its
// WINEPREFIX into the records folder, then waits until the test lets it go, and ends with 3.
class ToolRunnerTest : public SceneLevelFixture {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<gfx::RecordingBackend>(800, 600);
    ASSERT_TRUE(engine.Create(window, std::move(backend)).ok());
    MakeLevel();
    EditorConfig& config = scene->editorConfig;
    config.editorPath = folder.path().string();
    config.toolPath = (folder.path() / "my tools").string();
    config.basePath = (folder.path() / "base").string();
    config.gamePath = (folder.path() / "prefix" / "drive_c" / "game").string();
    config.winePrefix = folder.path() / "prefix";
    scene->SetLevelName("a b'c");
    fs::create_directories(scene->editorConfig.levelPath);
    engine.SetScene(scene.get());

    const std::string records = (folder.path() / "records").string();
    fs::create_directories(records);
    const std::string script =
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
        records +
        "/args.part'\n"
        "pwd -P > '" +
        records +
        "/folder'\n"
        "printf '%s' \"${WINEPREFIX-unset}\" > '" +
        records +
        "/prefix'\n"
        "mv '" +
        records + "/args.part' '" + records +
        "/args'\n"
        "while [ ! -e '" +
        records +
        "/release' ]; do sleep 0.02; done\n"
        "exit 3\n";
    for (const fs::path& file :
         {folder.path() / "my tools" / "record.sh", folder.path() / "bin" / "wine"}) {
      folder.Write(fs::relative(file, folder.path()), script);
      fs::permissions(file, fs::perms::owner_all);
    }
    folder.Write("my tools/compile.EXE", "not a real program");
    folder.Write("prefix/drive_c/game/readme.txt", "");
    fs::create_directories(folder.path() / "prefix" / "dosdevices");
    fs::create_directory_symlink("../drive_c", folder.path() / "prefix" / "dosdevices" / "c:");
    fs::create_directory_symlink("/", folder.path() / "prefix" / "dosdevices" / "z:");
  }

  void TearDown() override {
    // No tool outlives its test: every started one is let go and reaped.
    Release();
    WaitFor([&] {
      PollEndedTools();
      return log.Text().find("Tool started") == std::string::npos ||
             log.Text().find("Tool ended") != std::string::npos;
    });
  }

  std::string Record(const char* name) const {
    return TempDir::Read(folder.path() / "records" / name);
  }
  bool Recorded() const { return fs::exists(folder.path() / "records" / "args"); }
  void Release() const { folder.Write("records/release", ""); }

  // The Windows path of a Linux folder on drive Z, with a closing '\'.
  static std::string OnDriveZ(const fs::path& folder) {
    std::string windows = "Z:";
    for (const fs::path& part : fs::canonical(folder).relative_path()) {
      windows.push_back('\\');
      windows.append(part.string());
    }
    windows.push_back('\\');
    return windows;
  }

  FakeRenderWindow window;
  Engine engine;
  sys::LogCapture log;
  ScopedEnv noPrefix{"WINEPREFIX", std::nullopt};
  ScopedEnv path{"PATH", (folder.path() / "bin").string() + ":/usr/bin:/bin"};
};

TEST_F(ToolRunnerTest, SplitsAtBlanksOutsideQuotesKeepingBackslashes) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"tool.exe -a  -b", {"tool.exe", "-a", "-b"}},
      {"\"C:\\Program Files\\tool.exe\" x", {"C:\\Program Files\\tool.exe", "x"}},
      {"-o\"a b\"c \"\" end", {"-oa bc", "", "end"}},
      {"$levelPath\\Heightmap.raw 'quoted'", {"$levelPath\\Heightmap.raw", "'quoted'"}},
      {"\"unclosed tail", {"unclosed tail"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitToolCommand(c.text), c.words) << c.text;
}

// How items start: the program and the arguments as the process receives them, or the reason.
TEST_F(ToolRunnerTest, ExpandsEachWordAfterSplitting) {
  const EditorConfig& config = scene->editorConfig;
  const std::string level = config.levelPath;  // ".../levels/a b'c/"
  const std::string tools = config.toolPath;
  const std::string wine = (folder.path() / "bin" / "wine").string();
  const std::string windowsLevel = OnDriveZ(level);
  struct Case {
    const char* name;
    ToolItem item;
    std::vector<std::string> argv;  // program first; empty: the start fails
    bool throughWine = false;
  };
  const Case cases[] = {
      {"quoted program with a blank in its folder",
       Tool("\"$toolPath/record.sh\"", "-l $levelPath"),
       {tools + "/record.sh", "-l", level}},
      {"level name with blank, quote and apostrophe stays one word",
       Tool("$toolPath\\RECORD.SH", "\"name: $levelName\" $levelPath\\Heightmap.raw"),
       {tools + "/record.sh", "name: a b'c", level + "\\Heightmap.raw"}},
      {"empty words add nothing",
       Tool("\"$toolPath/record.sh\"", "\"\" $gamePath/x \"\""),
       {tools + "/record.sh", config.gamePath + "/x"}},
      {"no arguments", Tool("\"$toolPath/record.sh\"", ""), {tools + "/record.sh"}},
      {"program from PATH, the command's other words first",
       Tool("wine --x", "y"),
       {wine, "--x", "y"}},
      {"Windows program through Wine, Windows paths",
       Tool("\"$toolPath/compile.exe\"", "$levelPath $gamePath\\data -n $levelName $basePath"),
       {wine, tools + "/compile.EXE", windowsLevel, "C:\\game\\data", "-n", "a b'c",
        OnDriveZ(folder.path()) + "base"},
       true},
      {"no command", Tool("", "-a"), {}},
      {"command that comes out empty", Tool("\"\"", "-a"), {}},
      {"missing program", Tool("$toolPath/absent.sh", ""), {}},
      {"a folder is no program", Tool("$toolPath", ""), {}},
  };
  for (const Case& c : cases) {
    sys::Result<ToolLaunch> launch = PrepareToolLaunch(c.item, config);
    if (c.argv.empty()) {
      EXPECT_FALSE(launch) << c.name;
      continue;
    }
    ASSERT_TRUE(launch) << c.name << ": " << launch.reason();
    std::vector<std::string> argv{launch->process.program.string()};
    argv.insert(argv.end(), launch->process.arguments.begin(), launch->process.arguments.end());
    EXPECT_EQ(argv, c.argv) << c.name;
    EXPECT_EQ(launch->throughWine, c.throughWine) << c.name;
    if (c.throughWine) {
      using Variable = std::pair<std::string, std::string>;
      EXPECT_EQ(launch->process.environment,
                (std::vector<Variable>{{"WINEPREFIX", config.winePrefix.string()}}));
    } else {
      EXPECT_TRUE(launch->process.environment.empty()) << c.name;
    }
  }
}

// A relative program is the one the editor's folder holds, also for an item that runs in
// another folder: the level's folder holds a decoy under the same relative name.
TEST_F(ToolRunnerTest, ARelativeProgramIsTheOneBesideTheEditorWhateverFolderItRunsIn) {
  sys::ScopedCurrentPath editorFolder(folder.path());
  const std::string level = scene->editorConfig.levelPath;
  const fs::path decoy =
      folder.Write(fs::relative(fs::path(level) / "my tools" / "record.sh", folder.path()),
                   "#!/bin/sh\ntouch '" + (folder.path() / "records" / "decoy").string() + "'\n");
  fs::permissions(decoy, fs::perms::owner_all);
  const fs::path program = folder.path() / "my tools" / "record.sh";

  struct Case {
    const char* name;
    ToolItem item;
    std::optional<std::string> path;  // the PATH the program is looked up in
  };
  const Case cases[] = {
      {"relative path", Tool("\"my tools/RECORD.sh\"", "", "$levelPath"), std::nullopt},
      {"relative PATH entry", Tool("record.sh", "", "$levelPath"), "my tools:/usr/bin"},
      {"relative path from the current folder", Tool("\"./my tools/record.sh\"", "", "$levelPath"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ScopedEnv> path;
    if (c.path) path.emplace("PATH", *c.path);
    sys::Result<ToolLaunch> launch = PrepareToolLaunch(c.item, scene->editorConfig);
    ASSERT_TRUE(launch) << c.name << ": " << launch.reason();
    EXPECT_TRUE(launch->process.program.is_absolute()) << c.name;
    EXPECT_EQ(fs::canonical(launch->process.program), fs::canonical(program)) << c.name;
    EXPECT_EQ(fs::canonical(launch->process.folder), fs::canonical(level)) << c.name;
  }

  RunToolCommand(Tool("\"my tools/record.sh\"", "-l $levelName", "$levelPath"),
                 scene->editorConfig);
  EXPECT_TRUE(ui.shown.empty()) << (ui.shown.empty() ? "" : ui.shown[0].text);
  ASSERT_TRUE(WaitFor([&] { return Recorded(); })) << log.Text();
  EXPECT_EQ(Record("args"), NulEnded({"-l", "a b'c"}));
  EXPECT_EQ(Record("folder"), fs::canonical(level).string() + "\n");
  EXPECT_FALSE(fs::exists(folder.path() / "records" / "decoy"));
}

// Wine runs a batch file through its command interpreter, which would read these characters in
// its command line as commands of its own: such a word is refused, whatever it came from.
TEST_F(ToolRunnerTest, ABatchFileIsGivenNoWordTheCommandInterpreterWouldActOn) {
  folder.Write("my tools/build.bat", "@echo off\r\n");
  folder.Write("my tools/Check.CMD", "@echo off\r\n");
  folder.Write("odd&tools/build.bat", "@echo off\r\n");
  EditorConfig config = scene->editorConfig;
  config.levelName = "a&b";
  struct Case {
    const char* name;
    ToolItem item;
    const char* refused;  // what the reason names; null: it starts
  };
  const Case cases[] = {
      {"a level name with &", Tool("$toolPath/build.bat", "-n $levelName"), "\"&\""},
      {"quoted does not help", Tool("$toolPath/build.bat", "\"x $levelName\""), "\"&\""},
      {"pipe", Tool("$toolPath/build.bat", "a|b"), "\"|\""},
      {"input", Tool("$toolPath/build.bat", "a<b"), "\"<\""},
      {"output", Tool("$toolPath/build.bat", "a>b"), "\">\""},
      {"escape", Tool("$toolPath/build.bat", "a^b"), "\"^\""},
      {"variable", Tool("$toolPath/build.bat", "%PATH%"), "\"%\""},
      {"line break", Tool("$toolPath/build.bat", "\"a\nb\""), "a line break"},
      {".cmd in any case", Tool("$toolPath/check.cmd", "a&b"), "\"&\""},
      {"in the batch file's own path", Tool("$editorPath/odd&tools/build.bat", "x"),
       "batch file's path"},
      {"plain words start", Tool("$toolPath/build.bat", "-x $basePath \"a b\" !x! (y)"), nullptr},
      {"a program that is no batch file takes them as they stand",
       Tool("$toolPath/compile.exe", "$levelName a|b %PATH% ^"), nullptr},
      {"so does a native one", Tool("\"$toolPath/record.sh\"", "$levelName a|b"), nullptr},
  };
  for (const Case& c : cases) {
    sys::Result<ToolLaunch> launch = PrepareToolLaunch(c.item, config);
    if (c.refused == nullptr) {
      EXPECT_TRUE(launch) << c.name << ": " << launch.reason();
      continue;
    }
    ASSERT_FALSE(launch) << c.name;
    EXPECT_NE(launch.reason().find(c.refused), std::string::npos)
        << c.name << ": " << launch.reason();
    EXPECT_NE(launch.reason().find("& | < > ^ %"), std::string::npos) << launch.reason();
  }

  // From the menu: the level "a&b" starts nothing, and the box says why.
  scene->SetLevelName("a&b");
  fs::create_directories(scene->editorConfig.levelPath);
  fs::copy_file(folder.path() / "my tools" / "record.sh", folder.path() / "my tools" / "run.bat");
  RunToolCommand(Tool("$toolPath/run.bat", "$levelName"), scene->editorConfig);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Morvanta Error");
  EXPECT_EQ(ui.shown[0].text.rfind("Could not execute the specified command.\n\nThe argument "
                                   "\"a&b\" holds \"&\"",
                                   0),
            0u)
      << ui.shown[0].text;
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(Recorded());
  EXPECT_EQ(log.Text().find("Tool started"), std::string::npos) << log.Text();
}

TEST_F(ToolRunnerTest, WindowsProgramsNeedWineAndPathsTheirPrefixReaches) {
  EditorConfig& config = scene->editorConfig;
  const ToolItem item = Tool("\"$toolPath/compile.exe\"", "$editorPath");
  // Without drive Z the editor's folder lies on no drive of the prefix.
  fs::remove(folder.path() / "prefix" / "dosdevices" / "z:");
  sys::Result<ToolLaunch> unmapped = PrepareToolLaunch(item, config);
  ASSERT_FALSE(unmapped);
  EXPECT_NE(unmapped.reason().find("$editorPath"), std::string::npos) << unmapped.reason();
  // A variable the command does not use need not be reachable.
  EXPECT_TRUE(PrepareToolLaunch(Tool("\"$toolPath/compile.exe\"", "$gamePath"), config));

  ScopedEnv noWine{"PATH", "/nonexistent"};
  sys::Result<ToolLaunch> withoutWine = PrepareToolLaunch(item, config);
  ASSERT_FALSE(withoutWine);
  EXPECT_NE(withoutWine.reason().find("Wine"), std::string::npos) << withoutWine.reason();
}

TEST_F(ToolRunnerTest, RunsTheToolBesideTheEditorAndOffersTheReloadOnceItHasEnded) {
  const ToolItem item =
      Tool("\"$toolPath/record.sh\"", "-l $levelPath \"\" \"it's \\\"$levelName\\\"\" $basePath\\x",
           "$levelPath", "none", "height");
  RunToolCommand(item, scene->editorConfig);
  EXPECT_TRUE(ui.shown.empty());
  ASSERT_TRUE(WaitFor([&] { return Recorded(); })) << log.Text();

  const std::string level = scene->editorConfig.levelPath;
  // A backslash does not escape a quote: the quotes pair up as they stand.
  EXPECT_EQ(Record("args"),
            NulEnded({"-l", level, "it's \\a b'c\\", scene->editorConfig.basePath + "\\x"}));
  EXPECT_EQ(Record("folder"), fs::canonical(level).string() + "\n");
  EXPECT_EQ(Record("prefix"), "unset");

  // The editor did not wait: the tool still runs, and nothing is asked while it does.
  PollEndedTools();
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(log.Text().find("Tool ended"), std::string::npos);

  Release();
  ui.Answer(MessageAnswer::No);
  ASSERT_TRUE(WaitFor([&] {
    PollEndedTools();
    return !ui.shown.empty();
  }));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Reload confirm");
  EXPECT_NE(ui.shown[0].text.find("heightmap be reloaded"), std::string::npos);
  EXPECT_NE(log.Text().find("Tool started : \"" + scene->editorConfig.toolPath +
                            "/record.sh\" -l \"" + level + "\" "),
            std::string::npos)
      << log.Text();
  EXPECT_NE(log.Text().find(" : exit code 3\n"), std::string::npos) << log.Text();
}

TEST_F(ToolRunnerTest, AWindowsToolRunsThroughWineInTheDetectedPrefix) {
  RunToolCommand(Tool("$toolPath\\compile.exe", "$levelPath\\Heightmap.raw"), scene->editorConfig);
  ASSERT_TRUE(WaitFor([&] { return Recorded(); })) << log.Text();
  EXPECT_EQ(Record("args"),
            NulEnded({scene->editorConfig.toolPath + "/compile.EXE",
                      OnDriveZ(scene->editorConfig.levelPath) + "\\Heightmap.raw"}));
  EXPECT_EQ(Record("prefix"), (folder.path() / "prefix").string());
  EXPECT_EQ(Record("folder"), fs::canonical(fs::current_path()).string() + "\n");
}

TEST_F(ToolRunnerTest, NoReloadAfterTheLevelWasReplaced) {
  RunToolCommand(Tool("\"$toolPath/record.sh\"", "", "", "none", "height"), scene->editorConfig);
  ASSERT_TRUE(WaitFor([&] { return Recorded(); }));
  // Another level took the engine meanwhile; even one at the same address is not the same.
  engine.SetScene(nullptr);
  engine.SetScene(scene.get());
  Release();
  ASSERT_TRUE(WaitFor([&] {
    PollEndedTools();
    return log.Text().find("Tool ended") != std::string::npos;
  }));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_NE(log.Text().find("Tool ended after the level was replaced, no reload : height"),
            std::string::npos)
      << log.Text();
}

TEST_F(ToolRunnerTest, NothingStartsWithoutItsSaveOrWithoutAProgram) {
  struct Case {
    const char* name;
    ToolItem item;
    bool named;
    std::vector<MessageAnswer> answers;
    const char* caption;  // the message shown; null: none
    const char* text;     // how the message begins; null: not checked
  };
  const Case cases[] = {
      {"Save As cancelled",
       Tool("\"$toolPath/record.sh\"", "", "", "height", "height"),
       false,
       {MessageAnswer::Yes},
       "Save confirm",
       nullptr},
      {"no folder for $levelPath",
       Tool("\"$toolPath/record.sh\"", "$levelPath"),
       false,
       {},
       "Morvanta Error",
       nullptr},
      {"missing program",
       Tool("$toolPath/absent.sh", "", "", "none", "height"),
       true,
       {},
       "Morvanta Error",
       "Could not execute the specified command.\n\nThere is no program \""},
      {"no program",
       Tool("", "", "", "none", "height"),
       true,
       {},
       "Morvanta Error",
       "Could not execute the specified command.\n\nThe command names no program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.shown.clear();
    scene->isNamed = c.named ? 1 : 0;
    for (MessageAnswer answer : c.answers) ui.Answer(answer);
    RunToolCommand(c.item, scene->editorConfig);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().caption, c.caption);
    if (c.text) {
      // The box says why, as the log does.
      EXPECT_EQ(ui.shown.back().text.rfind(c.text, 0), 0u) << ui.shown.back().text;
    }
    EXPECT_FALSE(ui.shown.back().ownedByFrame);
    const std::size_t shown = ui.shown.size();
    PollEndedTools();
    EXPECT_EQ(ui.shown.size(), shown) << "no reload is offered";
  }
  EXPECT_EQ(log.Text().find("Tool started"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("Could not execute the specified command. : " +
                            scene->editorConfig.toolPath + "/absent.sh"),
            std::string::npos)
      << log.Text();
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(Recorded());
}

}  // namespace
