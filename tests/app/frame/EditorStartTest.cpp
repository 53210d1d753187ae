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
#include "tests/app/frame/DesktopScreen.h"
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
using desktop::WaitForScreen;

// The screenshot file of `name`, beside the one the build names.
std::string Shot(const std::string& name) {
  std::string shot = MORVANTA_SCREENSHOT;
  shot.replace(shot.rfind(".png"), 4, "-" + name + ".png");
  return shot;
}

// What the screen shows of the editor started on the blank level, down the middle and along the
// rows above and below the view.
struct StartScreen {
  int viewTop = 0, viewBottom = 0;
  int lightAbove = 0, lightBelow = 0;
  bool skyBlack = true;
  std::string notSky;  // where the sky was not black
  int gridLines = 0, ground = 0;
  int mainBar = 0, modeBar = 0;

  // Everything the editor shows once it has drawn its first frames.
  bool Complete(const QImage& screen) const {
    return lightAbove >= 40 && lightBelow >= 20 && viewBottom - viewTop > screen.height() * 3 / 4 &&
           skyBlack && gridLines > 20 && ground > screen.width() / 2 && mainBar > 20 &&
           modeBar > 20;
  }
};

StartScreen LookAt(const QImage& screen) {
  StartScreen seen;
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
  int& viewTop = seen.viewTop;
  while (viewTop < screen.height() && !black(x, viewTop)) ++viewTop;
  int& viewBottom = seen.viewBottom;
  viewBottom = screen.height() - 1;
  while (viewBottom > viewTop && !black(x, viewBottom) && !blue(x, viewBottom)) --viewBottom;
  for (int y = 0; y < viewTop; ++y) seen.lightAbove += light(x, y);
  for (int y = viewBottom + 1; y < screen.height(); ++y) seen.lightBelow += light(x, y);
  // The sky, away from the frame-rate line in the view's upper left corner (as long as a third
  // of the narrowest screen), and below it across the whole width.
  const auto sky = [&](int column, int y) {
    if (black(column, y)) return;
    seen.skyBlack = false;
    seen.notSky += " " + std::to_string(column) + "," + std::to_string(y);
  };
  for (int column : {screen.width() / 2, screen.width() * 3 / 4, screen.width() - 10}) {
    sky(column, viewTop + 10);
  }
  for (int column : {screen.width() / 4, screen.width() / 2, screen.width() - 10}) {
    sky(column, viewTop + (viewBottom - viewTop) / 4);
  }
  for (int column = 0; column < screen.width(); ++column) {
    seen.gridLines += blue(column, viewBottom - 10);
    seen.ground += black(column, viewBottom - 10);
  }
  // Tool-bar buttons: coloured pictures in the rows just above and below the view.
  auto colours = [&](int y) {
    int count = 0;
    for (int column = 0; column < 400; ++column) {
      const QColor c = screen.pixelColor(column, y);
      count += std::abs(c.red() - c.blue()) > 60 || std::abs(c.green() - c.blue()) > 60;
    }
    return count;
  };
  for (int y = std::max(viewTop - 30, 0); y < viewTop; ++y) {
    seen.mainBar = std::max(seen.mainBar, colours(y));
  }
  for (int y = viewBottom + 1; y < screen.height(); ++y) {
    seen.modeBar = std::max(seen.modeBar, colours(y));
  }
  return seen;
}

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
  // Centred on the screen.
  const std::string screenSize = Output("xdotool getdisplaygeometry");
  int screenWidth = 0, screenHeight = 0;
  ASSERT_EQ(std::sscanf(screenSize.c_str(), "%d %d", &screenWidth, &screenHeight), 2);
  EXPECT_NEAR(splashX + splashWidth / 2, screenWidth / 2, 2);
  EXPECT_NEAR(splashY + splashHeight / 2, screenHeight / 2, 40);
  // Its picture on the screen, once it is painted: the sky at the top, the editor's name in light
  // letters.
  auto showsPicture = [&](const QImage& screen) {
    const QColor sky = screen.pixelColor(splashX + 200, splashY + 5);
    int letters = 0;
    for (int x = splashX + 100; x < splashX + 300; ++x) {
      letters += screen.pixelColor(x, splashY + 195).lightness() > 200;
    }
    return sky.blue() > sky.red() + 40 && letters > 20;
  };
  const QImage painted = WaitForScreen(Shot("splash"), [&](const QImage& screen) {
    return showsPicture(screen) || desktop::SplashWindow().empty();
  });
  if (!desktop::SplashWindow().empty() || showsPicture(painted)) {
    EXPECT_TRUE(showsPicture(painted)) << "the splash's picture";
  } else {
    std::printf("The splash had gone before a screenshot: its picture not looked at.\n");
  }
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
    // Looked at until the picture shows over the frame, while the splash is still up.
    const QImage over = WaitForScreen(Shot("splash-over-frame"), [&](const QImage& screen) {
      return showsPicture(screen) || desktop::SplashWindow().empty();
    });
    if (showsPicture(over) || !desktop::SplashWindow().empty()) {
      EXPECT_TRUE(showsPicture(over)) << "the splash over the frame";
    } else {
      std::printf("The splash went before it was seen over the frame: not looked at together.\n");
    }
  } else {
    std::printf("The frame appeared after the splash had gone: not looked at together.\n");
  }

  const std::string window = WaitForMaximisedFrame(60s);
  ASSERT_FALSE(window.empty()) << "no maximised editor window appeared";

  // Five seconds after it appeared it has gone, its window with it.
  ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";
  EXPECT_TRUE(Trimmed(Output("xdotool search --name '^Morvanta splash$'")).empty());
  EXPECT_FALSE(editor->Wait(0ms).has_value()) << "the editor ended on its own";

  // The frame spans the screen.
  const std::string geometry = Output("xdotool getwindowgeometry " + window);
  const std::string spanning = "Geometry: " + std::to_string(screenWidth) + "x";
  EXPECT_NE(geometry.find(spanning), std::string::npos)
      << "the frame spans the screen: " << geometry;

  // The screen as a person sees it once the view has drawn the level.
  const QImage screen = WaitForScreen(
      MORVANTA_SCREENSHOT, [](const QImage& shot) { return LookAt(shot).Complete(shot); });
  ASSERT_FALSE(screen.isNull());
  ASSERT_EQ(screen.width(), screenWidth);
  const StartScreen seen = LookAt(screen);
  EXPECT_GE(seen.lightAbove, 40) << "menu bar and main tool bar above the view";
  EXPECT_GE(seen.lightBelow, 20) << "the mode tool bar below the view";
  EXPECT_GT(seen.viewBottom - seen.viewTop, screen.height() * 3 / 4)
      << "the view fills the client area";
  EXPECT_TRUE(seen.skyBlack) << "sky not black at" << seen.notSky;
  EXPECT_GT(seen.gridLines, 20) << "the blank level's grid lines";
  EXPECT_GT(seen.ground, screen.width() / 2) << "its ground between them";
  EXPECT_GT(seen.mainBar, 20) << "the main tool bar's pictures";
  EXPECT_GT(seen.modeBar, 20) << "the height tool bar's pictures";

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
  const std::string window = WaitForMaximisedFrame(60s);
  ASSERT_FALSE(window.empty()) << "no maximised editor window appeared";
  ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";

  // Looked at once the view shows the tiles.
  const WindowBox maximised = BoxOf(window);
  const auto tilesShown = [](const TileCounts& counts, int least) {
    return counts.redLeft > least && counts.greenRight > least &&
           counts.greenLeft + counts.redRight < (counts.redLeft + counts.greenRight) / 50;
  };
  QImage screen = WaitForScreen(Shot("level"), [&](const QImage& shot) {
    return tilesShown(CountTiles(shot, maximised), 10000);
  });
  ASSERT_FALSE(screen.isNull());
  TileCounts counts = CountTiles(screen, maximised);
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
      30s))
      << "the window was not resized";
  const WindowBox resized = BoxOf(window);
  screen = WaitForScreen(Shot("resized"), [&](const QImage& shot) {
    return tilesShown(CountTiles(shot, resized), 5000);
  });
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
