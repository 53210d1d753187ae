// The editor as a person uses it: started on a level, the terrain raised with the mouse on the
// 2D map, Ctrl+S, closed with the window manager's close key and No to the unsaved-level
// question. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::HoldKeys;
using desktop::Output;
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;

using desktop::ReadHeights;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest window below `parent` (the view, which fills the frame's client area), in screen
// coordinates, from xwininfo's tree.
std::optional<Rect> LargestChild(const std::string& parent) {
  std::istringstream lines(Output("xwininfo -tree -id " + parent));
  std::optional<Rect> best;
  std::string line;
  while (std::getline(lines, line)) {
    // "     0x2400012 (has no name): ()  1600x1100+0+60  +0+84"
    int w = 0, h = 0, rx = 0, ry = 0, ax = 0, ay = 0;
    const std::size_t paren = line.rfind(')');
    if (paren == std::string::npos) continue;
    if (std::sscanf(line.c_str() + paren + 1, " %dx%d%d%d %d%d", &w, &h, &rx, &ry, &ax, &ay) != 6) {
      continue;
    }
    if (!best || w * h > best->width * best->height) best = Rect{ax, ay, w, h};
  }
  return best;
}

TEST(EditorEditTest, RaiseTerrainWithTheMouseSaveWithCtrlSAndClose) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(config);

  // The editor's settings open the level "Hills": a 64-cell map of 256 world units.
  constexpr int kSide = 64;
  const fs::path heightmap = desktop::WriteSmallLevel(root, "Hills", kSide, 256);
  const std::vector<std::uint16_t> original = ReadHeights(heightmap);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";

  std::optional<Child> editor;
  StartEditor(editor, MORVANTA_EXECUTABLE, work, config);
  const std::string window = WaitForMaximisedFrame(60s);
  ASSERT_FALSE(window.empty()) << "no maximised editor window appeared";
  ASSERT_TRUE(desktop::WaitForLog(work, "Initialization complete.")) << "the level was not made";
  ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";
  Output("xdotool windowactivate --sync " + window);
  const std::optional<Rect> view = LargestChild(window);
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";

  // The 2D map (Tab) shows the 64 cells over 512 pixels from (10, 10) of the view, z upward; the
  // pointer rests over the cell to be raised before it shows.
  const int cellX = 20;
  const int cellZ = 41;
  const desktop::ScreenPoint cell = desktop::OnMap(view->x, view->y, cellX * 8 + 4, cellZ * 8 + 4);
  desktop::MoveTo(cell);
  HoldKeys("Tab");
  const std::string shot = std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-edit-map.png";
  ASSERT_TRUE(desktop::MapShownAround(
      desktop::WaitForScreen(
          shot, [&](const QImage& image) { return desktop::MapShownAround(image, cell); }),
      cell))
      << "Tab did not show the map";
  ASSERT_TRUE(desktop::ClickAndSeeChange(cell, shot)) << "the click raised nothing on the map";
  // Ctrl+S held until the heightmap is written.
  ASSERT_TRUE(desktop::HoldKeysUntil("ctrl+s", [&] { return ReadHeights(heightmap) != original; }))
      << "Ctrl+S wrote no changed heightmap";

  // Closed with the window manager's close key; the part save leaves the level unsaved, so the
  // editor asks, and No closes it.
  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);

  // The brush went at cell (20, 41): every changed sample lies within its bell (radius 5), the
  // centre rose most, and nothing else changed.
  const std::vector<std::uint16_t> saved = ReadHeights(heightmap);
  ASSERT_EQ(saved.size(), original.size());
  int changed = 0;
  int highest = 0;
  int highestX = -1;
  int highestZ = -1;
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      const std::size_t i = static_cast<std::size_t>(z * kSide + x);
      const int rise = saved[i] - original[i];
      if (rise == 0) continue;
      ++changed;
      EXPECT_GT(rise, 0) << x << "," << z;
      EXPECT_LE(std::abs(x - cellX), 5) << x << "," << z;
      EXPECT_LE(std::abs(z - cellZ), 5) << x << "," << z;
      if (rise > highest) {
        highest = rise;
        highestX = x;
        highestZ = z;
      }
    }
  }
  EXPECT_GT(changed, 9) << "a bell of size 5 moves more than a few samples";
  EXPECT_EQ(highestX, cellX);
  EXPECT_EQ(highestZ, cellZ);

  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

}  // namespace
