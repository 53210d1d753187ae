// The layer preview as a person sees it: on a small level with the 2D map shown, the noise
// generator opened from the Height tool bar shows its noise over the map at once; a changed seed
// and Proof change the preview; Escape closes the window and the map is still there (the key that
// closed the window does not act again in the view). Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QImage>

#include "platform/image/DdsFile.h"
#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::ClickAt;
using desktop::HoldKeys;
using desktop::MapShownAround;
using desktop::Output;
using desktop::ScreenRect;
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::ViewOnScreen;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;
using desktop::WaitForWindow;
using desktop::WindowOnScreen;

std::string ShotPath(const std::string& name) {
  return std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-preview-" + name + ".png";
}
QImage Screenshot(const std::string& name) { return desktop::TakeScreenshot(ShotPath(name)); }

// The colours at a grid of points over the 2D map's square (512 pixels at (10, 10) in the view).
std::vector<QRgb> MapProbes(const QImage& image, const ScreenRect& view) {
  std::vector<QRgb> probes;
  for (int y = 20; y < 512; y += 24) {
    for (int x = 20; x < 512; x += 24)
      probes.push_back(image.pixel(view.x + 10 + x, view.y + 10 + y));
  }
  return probes;
}

int DistinctColours(const std::vector<QRgb>& probes) {
  return static_cast<int>(std::set<QRgb>(probes.begin(), probes.end()).size());
}

// The centres of the buttons of the tool bar below the view, left to right: runs of at least 8
// columns in which the strip differs from its background.
std::vector<std::pair<int, int>> ToolButtons(const QImage& image, const ScreenRect& view) {
  const int top = view.y + view.height + 2;
  const int bottom = image.height() - 2;
  std::vector<std::pair<int, int>> buttons;
  if (bottom <= top) return buttons;
  const QColor background(image.pixel(image.width() - 5, (top + bottom) / 2));
  auto busy = [&](int x, int* low, int* high) {
    bool any = false;
    for (int y = top; y < bottom; ++y) {
      const QColor c(image.pixel(x, y));
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          60) {
        *low = std::min(*low, y);
        *high = std::max(*high, y);
        any = true;
      }
    }
    return any;
  };
  for (int x = 0; x < image.width() / 2;) {
    int low = bottom, high = top;
    if (!busy(x, &low, &high)) {
      ++x;
      continue;
    }
    const int first = x;
    while (x < image.width() / 2 && busy(x, &low, &high)) ++x;
    if (x - first >= 8) buttons.emplace_back((first + x) / 2, (low + high) / 2);
  }
  return buttons;
}

TEST(EditorPreviewTest, NoiseGeneratorPreviewsOverTheMapAndEscapeLeavesTheMap) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  TempDir root;
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(config);
  desktop::WriteFlatTileLevel(root, "Flat");

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";
  std::optional<Child> editor;
  const std::string window = desktop::StartEditorOnFrame(editor, MORVANTA_EXECUTABLE, work, config);
  ASSERT_FALSE(window.empty())
      << "no maximised editor window appeared, or the splash stayed over it";
  const std::optional<ScreenRect> view = ViewOnScreen();
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";

  // Height mode shows the flat heightmap as one colour on the 2D map. The pointer rests over the
  // sky, off the map.
  const desktop::ScreenPoint sky{view->x + view->width - 60, view->y + 40};
  desktop::MoveTo(sky);
  HoldKeys("F1");
  HoldKeys("Tab");
  const desktop::ScreenPoint middle = desktop::OnMap(view->x, view->y, 256, 256);
  const QImage map = desktop::WaitForScreen(
      ShotPath("0-map"), [&](const QImage& image) { return MapShownAround(image, middle, 240); });
  ASSERT_TRUE(MapShownAround(map, middle, 240)) << "Tab showed no map";
  const std::vector<QRgb> flat = MapProbes(map, *view);
  EXPECT_LE(DistinctColours(flat), 2) << "a flat heightmap";

  // "Set noise parameters" is the Height tool bar's last button but one ("Use noise" is last).
  const auto buttons = ToolButtons(map, *view);
  ASSERT_GE(buttons.size(), 2u) << "no Height tool bar below the view";
  const auto [bx, by] = buttons[buttons.size() - 2];
  ClickAt(bx, by);
  const std::string dialog = WaitForWindow("Noise generator", 30s);
  ASSERT_FALSE(dialog.empty()) << "the noise generator did not open";
  QImage noise;
  ASSERT_TRUE(WaitFor(
      [&] {
        noise = Screenshot("1-noise");
        return !noise.isNull() && DistinctColours(MapProbes(noise, *view)) > 20;
      },
      30s))
      << "the preview shows no noise over the map";
  const std::vector<QRgb> first = MapProbes(noise, *view);

  // Another seed (the arrow of the seed box, which has the focus), then Proof, the button at the
  // window's lower right.
  Output("xdotool windowactivate --sync " + dialog);
  HoldKeys("Up", 200ms);
  const std::optional<ScreenRect> box = WindowOnScreen(dialog);
  ASSERT_TRUE(box.has_value());
  ClickAt(box->x + box->width - 50, box->y + box->height - 25);
  QImage proofed;
  EXPECT_TRUE(WaitFor(
      [&] {
        proofed = Screenshot("2-proof");
        return !proofed.isNull() && MapProbes(proofed, *view) != first;
      },
      30s))
      << "Proof did not change the preview";

  // Escape closes the window; the key does not act again in the view, so the map stays: looked
  // at once the view has run on after the window went.
  HoldKeys("Escape");
  ASSERT_TRUE(WaitFor([&] { return WaitForWindow("Noise generator", 100ms).empty(); }, 30s))
      << "Escape did not close the noise generator";
  desktop::MoveTo(sky);
  ASSERT_TRUE(desktop::WaitForViewPasses(work)) << "the view read no keys after the window went";
  const QImage after = Screenshot("3-closed");
  ASSERT_FALSE(after.isNull());
  EXPECT_EQ(MapProbes(after, *view), flat) << "the heightmap's map is shown again";

  const std::optional<int> code = desktop::CloseFrameDiscarding(*editor, window);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
  EXPECT_NE(log.find("Creating proof quad"), std::string::npos) << log;
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

}  // namespace
