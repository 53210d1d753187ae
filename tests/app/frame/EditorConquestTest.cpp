// A person places Conquest objects: Object mode, Create control point (OK), a click on the
// ground, Return to edit the point and rename it, Create object spawner with Add... in the
// selection, a click nearby, Ctrl+S; the saved files bind the spawner to the point, and the view
// shows both markers. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <QColor>
#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/objects/GameFixture.h"
#include "tests/support/RawHeights.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::HoldKeys;
using desktop::Output;
using desktop::ScreenRect;
using desktop::Trimmed;

bool PlusGreen(const QColor& c) {
  return c.red() < 45 && c.green() > 125 && c.green() < 155 && c.blue() < 55;
}
bool CubeOrange(const QColor& c) {
  return std::abs(c.red() - 200) < 12 && std::abs(c.green() - 160) < 12 &&
         std::abs(c.blue() - 90) < 12;
}
// The markers' green lines.
bool MarkerGreen(const QColor& c) {
  return c.green() > 110 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
}

int CountPixels(const QImage& image, int left, int top, int right, int bottom,
                bool (*test)(const QColor&)) {
  int count = 0;
  for (int y = std::max(top, 0); y < bottom && y < image.height(); ++y) {
    for (int x = std::max(left, 0); x < right && x < image.width(); ++x) {
      count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return count;
}

bool DialogShown(const std::string& caption) {
  return !Trimmed(Output("xdotool search --onlyvisible --name '^" + caption + "$'")).empty();
}

class EditorConquestTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";
    ASSERT_TRUE(desktop::StartWindowManager(windowManager)) << "openbox did not start";
    desktop::WriteObjectLevel(root, "Field", game_fixture::Folder().string());
    fs::create_directories(root.path() / "config");
  }

  QImage Screenshot(const std::string& name) {
    return desktop::TakeScreenshot(std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-conquest-" +
                                   name + ".png");
  }
  // Waits for the dialog of `caption` to open (true) or, with `open` false, to close.
  static bool Await(const std::string& caption, bool open) {
    return desktop::WaitFor([&] { return DialogShown(caption) == open; }, 30s);
  }
  // Waits until the window titled `caption` has the focus again, as after a dialog it opened
  // closes, so that keys go to it.
  static bool AwaitFocus(const std::string& caption) {
    return desktop::WaitFor(
        [&] { return Trimmed(Output("xdotool getactivewindow getwindowname")) == caption; }, 30s);
  }

  TempDir root;
  std::optional<Child> windowManager;
  std::optional<Child> editor;
};

// Where the object tool bar's Create static object button has its green plus, and the next
// plus to its right (Create control point); nothing while the tool bar is not shown.
struct ObjectBar {
  int staticX = -1, plusY = -1, pointX = -1;
};
std::optional<ObjectBar> FindObjectBar(const QImage& bars, const ScreenRect& view,
                                       const ScreenRect& whole) {
  ObjectBar bar;
  for (int x = whole.x; x < whole.x + whole.width && bar.staticX < 0; ++x) {
    for (int y = view.y + view.height; y < whole.y + whole.height && bar.staticX < 0; ++y) {
      if (PlusGreen(bars.pixelColor(x, y)) &&
          CountPixels(bars, x - 14, y - 14, x, y + 1, CubeOrange) > 4) {
        bar.staticX = x;
        bar.plusY = y;
      }
    }
  }
  if (bar.staticX < 0) return std::nullopt;
  for (int x = bar.staticX + 10; x < bar.staticX + 80 && bar.pointX < 0; ++x) {
    if (PlusGreen(bars.pixelColor(x, bar.plusY))) bar.pointX = x;
  }
  if (bar.pointX < 0) return std::nullopt;
  return bar;
}

TEST_F(EditorConquestTest, PlaceAControlPointAndASpawnerEditSaveAndFindThemBound) {
  const fs::path work = root.path() / "run";
  const std::string frame =
      desktop::StartEditorOnFrame(editor, MORVANTA_EXECUTABLE, work, root.path() / "config");
  ASSERT_FALSE(frame.empty()) << "no maximised editor window, or the splash stayed over it";
  const std::optional<ScreenRect> view = desktop::ViewOnScreen();
  const std::optional<ScreenRect> whole = desktop::WindowOnScreen(frame);
  ASSERT_TRUE(view && whole);
  HoldKeys("F4");

  // The object tool bar, once the view has read F4: Create static object (an orange cube with a
  // green plus), then Create control point (a flag with the same plus), Create object spawner,
  // one button width apart.
  std::optional<ObjectBar> bar;
  const QImage before = desktop::WaitForScreen(
      std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-conquest-before.png",
      [&](const QImage& image) { return (bar = FindObjectBar(image, *view, *whole)).has_value(); });
  ASSERT_TRUE(bar.has_value()) << "the Create static object and control point buttons were not "
                                  "found";
  const int step = bar->pointX - bar->staticX;
  const int buttonY = bar->plusY - 5;

  // Does `act` (a click that places something) and waits until the status line in the view's
  // lower left corner shows a change (from the placing hint to what is selected).
  const auto places = [&](const std::string& name, int x, int y) {
    return desktop::ChangesAfter(
        std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-conquest-" + name + ".png",
        desktop::ViewStatusLine(view->x, view->y + view->height), [&] { desktop::ClickAt(x, y); });
  };

  // Create control point: its dialog's OK arms it, and a click places it on the ground.
  const int ax = view->x + view->width / 2;
  const int ay = view->y + view->height * 3 / 4;
  desktop::ClickAt(bar->pointX - 5, buttonY);
  ASSERT_TRUE(Await("Control point", true)) << "Control point did not open";
  Screenshot("control-point");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Control point", false));
  ASSERT_TRUE(places("point", ax, ay)) << "the click placed no control point";

  // The new point is selected: Return opens its properties, where it is renamed.
  HoldKeys("Return");
  ASSERT_TRUE(Await("Control point", true)) << "Object properties opened no dialog";
  Output("xdotool key ctrl+a");
  Output("xdotool type --delay 60 Bridge");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Control point", false));

  // Create object spawner: Add... a template in the selection (its dialog's OK), choose it, OK
  // the instance dialog on "(Nearest)", and click beside the point.
  desktop::ClickAt(bar->staticX - 5 + 2 * step, buttonY);
  ASSERT_TRUE(Await("Object spawner selection", true)) << "the selection did not open";
  ASSERT_TRUE(AwaitFocus("Object spawner selection"));
  Output("xdotool key Tab space");
  ASSERT_TRUE(Await("Object spawner template", true)) << "Add... opened nothing";
  Screenshot("spawner-template");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Object spawner template", false));
  ASSERT_TRUE(AwaitFocus("Object spawner selection")) << "the selection did not get the focus back";
  Output("xdotool key shift+Tab Down space");
  Screenshot("selection");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Object Spawner Instance", true)) << "the instance dialog did not open";
  Screenshot("instance");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Object Spawner Instance", false));
  const int bx = ax + view->width / 10;
  ASSERT_TRUE(places("spawner", bx, ay)) << "the click placed no spawner";
  // The markers' region once the view has drawn both.
  const int left = ax - view->width / 8, right = bx + view->width / 8;
  const int top = ay - view->height / 6, bottom = ay + view->height / 12;
  const QImage placed = desktop::WaitForStillScreen(
      std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-conquest-placed.png",
      {left, top, right, bottom});
  ASSERT_FALSE(placed.isNull()) << "the view kept changing";

  // Ctrl+S writes the Conquest files; held until the last of them is there.
  const fs::path conquest = root.path() / "levels/Field/conquest";
  ASSERT_TRUE(desktop::HoldKeysUntil("ctrl+s", [&] {
    return fs::exists(conquest / "ObjectSpawns.con") &&
           fs::exists(conquest / "ControlPoints.con") &&
           fs::exists(conquest / "ControlPointTemplates.con") &&
           fs::exists(conquest / "ObjectSpawnTemplates.con");
  })) << "Ctrl+S wrote no Conquest files";
  const std::string templates = TempDir::Read(conquest / "ControlPointTemplates.con");
  EXPECT_NE(templates.find("ObjectTemplate.create ControlPoint UnnamedControlTemplate\r\n"),
            std::string::npos)
      << templates;
  EXPECT_NE(templates.find("ObjectTemplate.setControlPointName Bridge\r\n"), std::string::npos)
      << templates;
  EXPECT_NE(templates.find("ObjectTemplate.objectSpawnerId 1\r\n"), std::string::npos);
  const std::string spawnerTemplates = TempDir::Read(conquest / "ObjectSpawnTemplates.con");
  EXPECT_NE(spawnerTemplates.find("ObjectTemplate.create ObjectSpawner UnnamedSpawner\r\n"),
            std::string::npos)
      << spawnerTemplates;
  const std::string spawners = TempDir::Read(conquest / "ObjectSpawns.con");
  EXPECT_NE(spawners.find("Object.create UnnamedSpawner\r\n"), std::string::npos) << spawners;
  EXPECT_NE(spawners.find("Object.setOSId 1\r\n"), std::string::npos)
      << "bound to the nearest control point: " << spawners;
  const std::string points = TempDir::Read(conquest / "ControlPoints.con");
  EXPECT_NE(points.find("Object.create UnnamedControlTemplate\r\n"), std::string::npos) << points;

  // Both markers are drawn where they were placed.
  EXPECT_GT(CountPixels(placed, left, top, right, bottom, MarkerGreen),
            CountPixels(before, left, top, right, bottom, MarkerGreen) + 50)
      << "the markers' green";

  // The part save leaves the level unsaved: the close asks, and No closes.
  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, frame);
  ASSERT_TRUE(code.has_value()) << "the editor did not end";
  EXPECT_EQ(*code, 0);
}

}  // namespace
