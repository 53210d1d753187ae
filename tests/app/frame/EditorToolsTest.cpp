// The editor's settings asking for the folders at start-up, and a Tools command run from the
// menu, as a person does it on an X display with a window manager. Needs the display label.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::CloseFrame;
using desktop::HoldKeys;
using desktop::Output;
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::Trimmed;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

Box BoxOf(const std::string& window) {
  Box box;
  std::istringstream info(Output("xwininfo -id " + window));
  std::string line;
  while (std::getline(info, line)) {
    std::sscanf(line.c_str(), "  Absolute upper-left X: %d", &box.x);
    std::sscanf(line.c_str(), "  Absolute upper-left Y: %d", &box.y);
    std::sscanf(line.c_str(), "  Width: %d", &box.width);
    std::sscanf(line.c_str(), "  Height: %d", &box.height);
  }
  return box;
}

// A visible window named exactly `name`; empty when there is none.
std::string VisibleWindow(const std::string& name) {
  return Trimmed(Output("xdotool search --onlyvisible --name '^" + name + "$' | head -n 1"));
}

TEST(EditorToolsTest, FoldersAskedAfterTheSplashThenAToolRunsWhileTheViewKeepsDrawing) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path levels = root.path() / "my levels";
  // The settings know no folders yet; the level they name lies in "my levels".
  root.WriteCrLf(
      "run/init.con",
      {"editor.path.base !prompt", "editor.openLevel Fixture", "editor.menu.addItem &Record level",
       "editor.menu.setCommand $editorPath/record.sh", "editor.menu.setArguments $levelPath",
       "editor.menu.reload height"});
  root.WriteCrLf("my levels/Fixture/init.con",
                 {"GeometryTemplate.worldSize 1024", "GeometryTemplate.yScale 0.5"});
  root.Write("my levels/Fixture/Heightmap.raw",
             RawHeights(256, [](int x, int z) { return 12000 + 20 * x + 10 * z; }));
  // With its material map, so that the level opens without a word.
  root.Write("my levels/Fixture/Materialmap.raw", std::string(256 * 256, '\x0A'));
  // The tool notes its arguments, then runs until the test lets it go.
  root.Write("run/record.sh",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > args.part\n"
             "mv args.part args\nwhile [ ! -e release ]; do sleep 0.1; done\n");
  fs::permissions(work / "record.sh", fs::perms::owner_all);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";
  std::optional<Child> editor;
  StartEditor(editor, MORVANTA_EXECUTABLE, work, root.path() / "config");

  // The Directories dialog opens once the splash has gone.
  std::string dialog;
  ASSERT_TRUE(WaitFor([&] { return !(dialog = VisibleWindow("Directories")).empty(); }, 60s))
      << "no Directories dialog";
  EXPECT_TRUE(desktop::SplashWindow().empty()) << "the dialog opened under the splash";
  // The levels folder is typed into its edit, the second field after the base folder's Browse.
  Output("xdotool windowactivate --sync " + dialog);
  Output("xdotool key --clearmodifiers Tab Tab ctrl+a");
  Output("xdotool type --delay 20 '" + levels.string() + "'");
  Output("xdotool key --clearmodifiers Return");

  const std::string window = WaitForMaximisedFrame(60s);
  ASSERT_FALSE(window.empty()) << "no maximised editor window appeared";
  ASSERT_TRUE(WaitFor(
      [&] {
        return TempDir::Read(work / "Morvanta-Log.txt").find("Initialization complete.") !=
               std::string::npos;
      },
      30s));
  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_NE(log.find("named=1\nnewLevel=0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("editor.path.level=" + levels.string() + "/Fixture/\n"), std::string::npos)
      << log;
  EXPECT_NE(
      TempDir::Read(work / "init.con").find("\r\neditor.path.level " + levels.string() + "/\r\n"),
      std::string::npos)
      << TempDir::Read(work / "init.con");

  // Tools > Record level, clicked in the menu.
  const std::string view = Trimmed(Output("xdotool search --name '^vexel3d$' | head -n 1"));
  ASSERT_FALSE(view.empty());
  const Box viewBox = BoxOf(view);
  Output("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+t");
  std::string menu;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (std::istringstream ids(Output("xdotool search --onlyvisible --class morvanta"));
             ids >> menu;) {
          const Box box = BoxOf(menu);
          if (menu != window && menu != view && box.height > 10 && box.height < 200) return true;
        }
        return false;
      },
      30s))
      << "the Tools menu did not open";
  Output("xdotool mousemove --window " + menu + " 30 12 click 1");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(work / "args"); }, 30s)) << "the tool did not run";
  EXPECT_EQ(TempDir::Read(work / "args"), levels.string() + "/Fixture/" + '\0');

  // While the tool runs, the view keeps drawing: Tab shows the heightmap's map, blue where the
  // sky was.
  Output("xdotool mousemove " + std::to_string(viewBox.x + viewBox.width - 60) + " " +
         std::to_string(viewBox.y + viewBox.height / 2));
  Output("xdotool windowactivate --sync " + window);
  HoldKeys("Tab");
  const std::string shot = std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-tools-running.png";
  int map = 0;
  WaitFor(
      [&] {
        if (std::system(("import -window root '" + shot + "'").c_str()) != 0) return false;
        const QImage image(QString::fromStdString(shot));
        map = 0;
        for (int y = viewBox.y + 20; y < viewBox.y + 512 && y < image.height(); y += 4) {
          for (int x = viewBox.x + 20; x < viewBox.x + 512 && x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            map += c.blue() > c.red() + 100;
          }
        }
        return map > 10000;
      },
      30s);
  EXPECT_GT(map, 10000) << "the map did not show while the tool ran";
  EXPECT_TRUE(VisibleWindow("Reload confirm").empty()) << "asked before the tool ended";

  // Once the tool has ended, the reload is offered; No keeps the level as it is.
  root.Write("run/release", "");
  std::string question;
  ASSERT_TRUE(WaitFor([&] { return !(question = VisibleWindow("Reload confirm")).empty(); }, 30s))
      << "no reload question after the tool ended";
  Output("xdotool windowactivate --sync " + question + " key --clearmodifiers Escape");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindow("Reload confirm").empty(); }, 30s));

  const std::optional<int> code = CloseFrame(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  const std::string endLog = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_NE(endLog.find("Tool started : " + (work / "record.sh").string()), std::string::npos)
      << endLog;
  EXPECT_NE(endLog.find(" : exit code 0\n"), std::string::npos) << endLog;
}

}  // namespace
