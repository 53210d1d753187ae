// The editor as a person starts it: on an X display with a window manager, from a folder of its
// own, closed with the window manager's close key. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/platform/image/TestImages.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::CloseFrame;
using desktop::Output;
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::Trimmed;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;

TEST(EditorStartTest, StartsMaximisedWithMenusToolBarsAndViewAndClosesWithZero) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  root.Write("run/Morvanta-Log.txt", "a line from the previous run\n");
  fs::create_directories(config);

  // A virtual display has no window manager; a person's desktop has one.
  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";

  std::optional<Child> editor;
  StartEditor(editor, MORVANTA_EXECUTABLE, work, config);
  // The splash shows first: 400 x 275, centred on the screen, the editor's picture.
  std::string splash;
  ASSERT_TRUE(WaitFor([&] { return !(splash = desktop::SplashWindow()).empty(); }, 30s))
      << "no splash";
  int splashX = 0, splashY = 0, splashWidth = 0, splashHeight = 0;
  {
    const std::string text = Output("xdotool getwindowgeometry " + splash);
    std::sscanf(text.c_str() + text.find("Position: ") + 10, "%d,%d", &splashX, &splashY);
    std::sscanf(text.c_str() + text.find("Geometry: ") + 10, "%dx%d", &splashWidth, &splashHeight);
  }
  EXPECT_EQ(splashWidth, 400);
  EXPECT_EQ(splashHeight, 275);
  // Its picture on the screen: the sky at the top, the editor's name in light letters.
  auto showsPicture = [&](const std::string& name) {
    std::string shot = MORVANTA_SCREENSHOT;
    shot.replace(shot.rfind(".png"), 4, "-" + name + ".png");
    if (std::system(("import -window root '" + shot + "'").c_str()) != 0) return false;
    const QImage screen(QString::fromStdString(shot));
    if (screen.isNull()) return false;
    EXPECT_NEAR(splashX + splashWidth / 2, screen.width() / 2, 2);
    EXPECT_NEAR(splashY + splashHeight / 2, screen.height() / 2, 40);
    const QColor sky = screen.pixelColor(splashX + 200, splashY + 5);
    int letters = 0;
    for (int x = splashX + 100; x < splashX + 300; ++x) {
      letters += screen.pixelColor(x, splashY + 195).lightness() > 200;
    }
    return sky.blue() > sky.red() + 40 && letters > 20;
  };
  EXPECT_TRUE(showsPicture("splash")) << "the splash's picture";
  // Once the frame is on the screen the splash lies over it. (A machine that takes longer than
  // the splash's five seconds to make the frame never shows the two together.)
  bool frameUnderSplash = false;
  WaitFor(
      [&] {
        if (desktop::SplashWindow().empty()) return true;
        frameUnderSplash =
            !Trimmed(Output("xdotool search --onlyvisible --name '^(.* - )?Morvanta$'")).empty();
        return frameUnderSplash;
      },
      30s);
  if (frameUnderSplash) {
    EXPECT_TRUE(showsPicture("splash-over-frame")) << "the splash over the frame";
  } else {
    std::printf("The frame appeared after the splash had gone: not looked at together.\n");
  }

  const std::string window = WaitForMaximisedFrame(30s);
  ASSERT_FALSE(window.empty()) << "no maximised editor window appeared";

  // Five seconds after it appeared it has gone, its window with it.
  ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";
  EXPECT_TRUE(Trimmed(Output("xdotool search --name '^Morvanta splash$'")).empty());
  EXPECT_FALSE(editor->Wait(0ms).has_value()) << "the editor ended on its own";

  // Let the view draw a few frames, then look at the screen as a person would.
  std::this_thread::sleep_for(1500ms);
  const std::string screenWidth = Trimmed(Output("xdotool getdisplaygeometry | cut -d' ' -f1"));
  const std::string geometry = Output("xdotool getwindowgeometry " + window);
  std::string spanning = "Geometry: ";
  spanning.append(screenWidth).append("x");
  EXPECT_NE(geometry.find(spanning), std::string::npos)
      << "the frame spans the screen: " << geometry;
  const std::string shot = MORVANTA_SCREENSHOT;
  ASSERT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  ASSERT_EQ(std::to_string(screen.width()), screenWidth);

  auto light = [&](int x, int y) {
    const QColor c = screen.pixelColor(x, y);
    return c.red() > 180 && c.green() > 180 && c.blue() > 180;
  };
  auto black = [&](int x, int y) { return screen.pixelColor(x, y) == QColor(0, 0, 0); };
  auto blue = [&](int x, int y) {
    const QColor c = screen.pixelColor(x, y);
    return c.blue() - c.red() > 60 && c.blue() - c.green() > 60;
  };
  // Down the middle: the window manager's title, then the menu bar and the main tool bar (light),
  // the view down to the mode tool bar (light) at the bottom. The view shows the blank level the
  // editor starts on: black sky above the horizon, below it black ground under the blue lines
  // of its grid.
  const int x = screen.width() / 2;
  int viewTop = 0;
  while (viewTop < screen.height() && !black(x, viewTop)) ++viewTop;
  int viewBottom = screen.height() - 1;
  while (viewBottom > viewTop && !black(x, viewBottom) && !blue(x, viewBottom)) --viewBottom;
  int lightAbove = 0;
  for (int y = 0; y < viewTop; ++y) lightAbove += light(x, y);
  int lightBelow = 0;
  for (int y = viewBottom + 1; y < screen.height(); ++y) lightBelow += light(x, y);
  EXPECT_GE(lightAbove, 40) << "menu bar and main tool bar above the view";
  EXPECT_GE(lightBelow, 20) << "the mode tool bar below the view";
  EXPECT_GT(viewBottom - viewTop, screen.height() * 3 / 4) << "the view fills the client area";
  // The frame-rate line takes the view's upper left corner.
  for (int y : {viewTop + 10, viewTop + (viewBottom - viewTop) / 4}) {
    for (int column : {screen.width() / 4, screen.width() / 2, screen.width() - 10}) {
      EXPECT_TRUE(black(column, y)) << "sky at " << column << "," << y;
    }
  }
  int gridLines = 0;
  int ground = 0;
  for (int column = 0; column < screen.width(); ++column) {
    gridLines += blue(column, viewBottom - 10);
    ground += black(column, viewBottom - 10);
  }
  EXPECT_GT(gridLines, 20) << "the blank level's grid lines";
  EXPECT_GT(ground, screen.width() / 2) << "its ground between them";
  // Tool-bar buttons: coloured pictures in the rows just above and below the view.
  auto colours = [&](int y) {
    int count = 0;
    for (int column = 0; column < 400; ++column) {
      const QColor c = screen.pixelColor(column, y);
      count += std::abs(c.red() - c.blue()) > 60 || std::abs(c.green() - c.blue()) > 60;
    }
    return count;
  };
  int mainBar = 0;
  for (int y = viewTop - 30; y < viewTop; ++y) mainBar = std::max(mainBar, colours(y));
  int modeBar = 0;
  for (int y = viewBottom + 1; y < screen.height(); ++y) modeBar = std::max(modeBar, colours(y));
  EXPECT_GT(mainBar, 20) << "the main tool bar's pictures";
  EXPECT_GT(modeBar, 20) << "the height tool bar's pictures";

  // Closed with the window manager's close key, as a person would.
  const std::optional<int> code = CloseFrame(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);

  EXPECT_NE(TempDir::Read(config / "Morvanta" / "Morvanta.conf").find("DockState="),
            std::string::npos)
      << "the tool-bar layout is saved to the profile";
  ASSERT_TRUE(fs::exists(work / "Morvanta-Log.txt"));
  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_EQ(log.find("previous run"), std::string::npos) << "every run starts a fresh log";
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

// ---- The editor on a level ----

// A level folder as it comes from a Windows install (CR LF scripts, names in other cases than
// the settings use): 256 cells over 1024 world units, rolling ground, a red tile at block (1, 2)
// and a green one at block (2, 2), the combat area around the point where they meet. The editor's
// folder is "run" in `root`.
void WriteLevel(const TempDir& root) {
  root.WriteCrLf("run/init.con",
                 {"editor.path.level $editorPath/Levels/", "editor.openLevel Fixture"});
  const fs::path level = "run/levels/fixture";
  root.WriteCrLf(
      level / "INIT.CON",
      {"GeometryTemplate.create PatchTerrain terrainGeometry", "GeometryTemplate.texOffsetX 1",
       "GeometryTemplate.texOffsetY 2", "GeometryTemplate.yScale 0.5",
       "GeometryTemplate.worldSize 1024", "game.SetActiveCombatArea 256 256 512 512"});
  root.Write(level / "heightmap.RAW", RawHeights(256, [](int x, int z) {
               return 12000 + 3000 * std::sin(x / 20.0) * std::cos(z / 25.0);
             }));
  root.Write(level / "MATERIALMAP.raw", std::vector<std::uint8_t>(256 * 256, 2));
  root.Write(level / "Textures" / "tx00x00.DDS", image::testing::SolidTileFile(0xFFC82828u, 256));
  root.Write(level / "Textures" / "TX01X00.dds", image::testing::SolidTileFile(0xFF28C828u, 256));
}

struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// The window's place and size on the screen, from xdotool's report.
WindowBox BoxOf(const std::string& window) {
  WindowBox box;
  const std::string text = Output("xdotool getwindowgeometry " + window);
  std::sscanf(text.c_str() + text.find("Position: ") + 10, "%d,%d", &box.x, &box.y);
  std::sscanf(text.c_str() + text.find("Geometry: ") + 10, "%dx%d", &box.width, &box.height);
  return box;
}

// How many pixels of the lower half of `box` are red, and how many green, in its left and right
// halves: the two tiles, seen from above the point where they meet, with the detail texture's
// grain on them.
struct TileCounts {
  int redLeft = 0, greenLeft = 0, redRight = 0, greenRight = 0;
};
TileCounts CountTiles(const QImage& screen, const WindowBox& box) {
  TileCounts counts;
  for (int y = box.y + box.height / 2; y < box.y + box.height; y += 2) {
    for (int x = box.x; x < box.x + box.width; x += 2) {
      if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height()) continue;
      const QColor c = screen.pixelColor(x, y);
      const bool red = c.red() > c.green() + 60 && c.red() > c.blue() + 60;
      const bool green = c.green() > c.red() + 60 && c.green() > c.blue() + 60;
      const bool left = x < box.x + box.width / 2;
      (left ? counts.redLeft : counts.redRight) += red;
      (left ? counts.greenLeft : counts.greenRight) += green;
    }
  }
  return counts;
}

TEST(EditorStartTest, OpensTheLevelItsSettingsNameWithTheTexturedTerrainAlsoAfterAResize) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root;
  const fs::path work = root.path() / "run";
  WriteLevel(root);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";
  std::optional<Child> editor;
  StartEditor(editor, MORVANTA_EXECUTABLE, work, root.path() / "config");
  const std::string window = WaitForMaximisedFrame(30s);
  ASSERT_FALSE(window.empty()) << "no maximised editor window appeared";
  ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";
  std::this_thread::sleep_for(1500ms);

  std::string shot = MORVANTA_SCREENSHOT;
  shot.replace(shot.rfind(".png"), 4, "-level.png");
  ASSERT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  TileCounts counts = CountTiles(screen, BoxOf(window));
  // The camera looks north over the seam: the red tile on the left, the green one on the right.
  EXPECT_GT(counts.redLeft, 10000);
  EXPECT_GT(counts.greenRight, 10000);
  EXPECT_LT(counts.greenLeft + counts.redRight, (counts.redLeft + counts.greenRight) / 50);

  // A smaller window: the device is reset, the tiles and maps stay on screen.
  // The window manager keeps a maximised window's size; mapped anew, the window is an ordinary
  // one that takes the size asked for.
  Output("xdotool windowunmap --sync " + window);
  Output("xdotool windowmap --sync " + window);
  ASSERT_TRUE(WaitFor(
      [&] {
        Output("xdotool windowsize " + window + " 900 700");
        return BoxOf(window).width < 1000;
      },
      10s))
      << "the window was not resized";
  std::this_thread::sleep_for(1500ms);
  const WindowBox resized = BoxOf(window);
  shot.replace(shot.rfind(".png"), 4, "-resized.png");
  ASSERT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
  screen = QImage(QString::fromStdString(shot));
  counts = CountTiles(screen, resized);
  EXPECT_GT(counts.redLeft, 5000);
  EXPECT_GT(counts.greenRight, 5000);
  EXPECT_LT(counts.greenLeft + counts.redRight, (counts.redLeft + counts.greenRight) / 50);

  const std::optional<int> code = CloseFrame(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_NE(log.find("named=1\nnewLevel=0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("texWidth=2 texHeight=1 "), std::string::npos) << log;
  EXPECT_NE(log.find("Initialization complete."), std::string::npos);
}

}  // namespace
