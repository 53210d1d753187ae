// The editor as a person paints with it: on a level with one blank colour tile, F2, a stroke on
// the 2D map, Ctrl+S; then "Texture entire map" on the Texture tool bar, Yes, and the terrain
// takes the default sand colour. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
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
using desktop::Trimmed;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;

constexpr int kTileWidth = 1024;

using desktop::TileTexels;

using Area = desktop::ScreenArea;

// The view's place on the screen.
std::optional<Area> ViewArea() {
  const std::string view = desktop::ViewWindow();
  if (view.empty()) return std::nullopt;
  return desktop::WindowArea(view);
}

std::string ShotPath(const std::string& name) {
  return std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-paint-" + name + ".png";
}
QImage Screenshot(const std::string& name) { return desktop::TakeScreenshot(ShotPath(name)); }

// Whether the map shows paint around `at`: the sand of the "(Default)" colour on the blank
// tile's black, dim at the bell's edge (the red of the pointer's cross has no green).
bool PaintAround(const QImage& image, desktop::ScreenPoint at) {
  return desktop::PixelsIn(image, {at.x - 4, at.y - 4, at.x + 5, at.y + 5}, [](const QColor& c) {
           return c.green() > 20 && 2 * c.green() >= c.red() && c.blue() < c.green();
         }) >= 3;
}

// The centre of the last button of the tool bar below the view: the right-most run of columns,
// at least 8 pixels wide, in which the strip below the view differs from its own background.
std::optional<std::pair<int, int>> LastToolButton(const QImage& image, const Area& view) {
  const int top = view.bottom + 2;
  const int bottom = image.height() - 2;
  if (bottom <= top) return std::nullopt;
  const QRgb background = image.pixel(image.width() - 5, (top + bottom) / 2);
  auto busy = [&](int x, int* low, int* high) {
    bool any = false;
    for (int y = top; y < bottom; ++y) {
      const QColor c(image.pixel(x, y));
      const QColor b(background);
      if (std::abs(c.red() - b.red()) + std::abs(c.green() - b.green()) +
              std::abs(c.blue() - b.blue()) >
          60) {
        *low = std::min(*low, y);
        *high = std::max(*high, y);
        any = true;
      }
    }
    return any;
  };
  std::optional<std::pair<int, int>> last;
  for (int x = 0; x < image.width() / 2;) {
    int low = bottom, high = top;
    if (!busy(x, &low, &high)) {
      ++x;
      continue;
    }
    const int first = x;
    while (x < image.width() / 2 && busy(x, &low, &high)) ++x;
    if (x - first >= 8) last = std::make_pair((first + x) / 2, (low + high) / 2);
  }
  return last;
}

// Pixels of the view's lower half in the sand colour: red well above blue, green between.
int SandPixels(const QImage& image, const Area& view) {
  int count = 0;
  for (int y = (view.top + view.bottom) / 2; y < view.bottom - 40; y += 3) {
    for (int x = view.left + 600; x < view.right - 20; x += 3) {
      const QColor c(image.pixel(x, y));
      count += c.red() > 90 && c.red() > c.blue() + 60 && c.green() > c.blue() + 30 &&
               c.green() <= c.red();
    }
  }
  return count;
}

TEST(EditorPaintTest, StrokeSaveAndTextureTheEntireMap) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(config);
  // A 64-cell level of 256 world units: one block, covered by one blank tile of 1024 texels.
  const fs::path tile = desktop::WriteFlatTileLevel(root, "Sand");
  const std::string blank = TempDir::Read(tile);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";
  std::optional<Child> editor;
  const std::string window = desktop::StartEditorOnFrame(editor, MORVANTA_EXECUTABLE, work, config);
  ASSERT_FALSE(window.empty())
      << "no maximised editor window appeared, or the splash stayed over it";
  const std::optional<Area> view = ViewArea();
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";

  // Texture mode and the map of the colour tiles (black as the tile, on the black of the empty
  // view), which show once the view has read both keys; the pointer rests over the sky, off the
  // map.
  desktop::MoveTo({view->right - 60, view->top + 40});
  HoldKeys("F2");
  HoldKeys("Tab");
  ASSERT_TRUE(desktop::WaitForViewPasses(work)) << "the view read no keys";

  // A stroke over the map: map pixels (100, 200) to (110, 200) are texels (200, 400) to
  // (220, 400), two texels of map a pixel, z upward. The button is held at each end until the
  // paint shows there.
  const desktop::ScreenPoint from = desktop::OnMap(view->left, view->top, 100, 200);
  const desktop::ScreenPoint to = desktop::OnMap(view->left, view->top, 110, 200);
  ASSERT_TRUE(desktop::DragAt(
      from, to, [&] { return PaintAround(Screenshot("0-stroke-start"), from); },
      [&] { return PaintAround(Screenshot("0-stroke-end"), to); }))
      << "the stroke painted nothing on the map";
  ASSERT_TRUE(desktop::HoldKeysUntil("ctrl+s", [&] {
    return desktop::RewrittenDifferently(tile, blank);
  })) << "Ctrl+S wrote no painted tile";

  // The default bell of 15 texels went at the stroke's texels: every texel that is no longer
  // black lies within 8 texels of the stroke, and it covers more than a few.
  const image::Bitmap texels = TileTexels(tile);
  ASSERT_EQ(texels.width, kTileWidth);
  int painted = 0;
  for (int y = 0; y < kTileWidth; ++y) {
    for (int x = 0; x < kTileWidth; ++x) {
      if ((texels.At(x, y) & 0x00FFFFFFu) == 0) continue;
      ++painted;
      ASSERT_TRUE(x >= 192 && x <= 228 && y >= 392 && y <= 408) << "painted at " << x << "," << y;
    }
  }
  EXPECT_GT(painted, 100);

  // Texture entire map, the last button of the Texture tool bar; Yes to its warning. The map goes
  // away first, so the terrain shows in the view.
  desktop::MoveTo({view->right - 60, view->top + 40});
  HoldKeys("Tab");
  ASSERT_TRUE(desktop::WaitForViewPasses(work)) << "the view read no keys";
  const QImage before = Screenshot("0-stroke");
  ASSERT_FALSE(before.isNull());
  EXPECT_LT(SandPixels(before, *view), 50) << "the terrain is still black";
  const auto button = LastToolButton(before, *view);
  ASSERT_TRUE(button.has_value()) << "no tool bar below the view";
  Output("xdotool mousemove --sync " + std::to_string(button->first) + " " +
         std::to_string(button->second) + " click 1");
  ASSERT_TRUE(desktop::Answer("Warning", "y")) << "no question before the fill";
  QImage filled;
  const bool sand = WaitFor(
      [&] {
        filled = Screenshot("1-filled");
        return !filled.isNull() && SandPixels(filled, *view) > 500;
      },
      30s);
  EXPECT_TRUE(sand) << "the terrain did not take the sand colour";

  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_NE(log.find("filtering"), std::string::npos) << log;
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

}  // namespace
