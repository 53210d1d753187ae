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
    const std::string shot =
        std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-conquest-" + name + ".png";
    if (std::system(("import -window root '" + shot + "'").c_str()) != 0) return QImage();
    return QImage(QString::fromStdString(shot));
  }
  void ClickAt(int x, int y) { desktop::PressAt({x, y}, 500ms); }
  // Waits for the dialog of `caption` to open (true) or, with `open` false, to close.
  static bool Await(const std::string& caption, bool open) {
    return desktop::WaitFor([&] { return DialogShown(caption) == open; }, 10s);
  }

  TempDir root;
  std::optional<Child> windowManager;
  std::optional<Child> editor;
};

TEST_F(EditorConquestTest, PlaceAControlPointAndASpawnerEditSaveAndFindThemBound) {
  desktop::StartEditor(editor, MORVANTA_EXECUTABLE, root.path() / "run", root.path() / "config");
  const std::string frame = desktop::WaitForMaximisedFrame(60s);
  ASSERT_FALSE(frame.empty()) << "no maximised editor window";
  ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";
  const std::optional<ScreenRect> view = desktop::ViewOnScreen();
  const std::optional<ScreenRect> whole = desktop::WindowOnScreen(frame);
  ASSERT_TRUE(view && whole);
  Output("xdotool windowactivate --sync " + frame);
  std::this_thread::sleep_for(1s);
  HoldKeys("F4", 500ms);
  std::this_thread::sleep_for(500ms);

  // The object tool bar: Create static object (an orange cube with a green plus), then Create
  // control point (a flag with the same plus), Create object spawner, one button width apart.
  const QImage bars = Screenshot("tool-bar");
  ASSERT_FALSE(bars.isNull());
  int staticX = -1, plusY = -1;
  for (int x = whole->x; x < whole->x + whole->width && staticX < 0; ++x) {
    for (int y = view->y + view->height; y < whole->y + whole->height && staticX < 0; ++y) {
      if (PlusGreen(bars.pixelColor(x, y)) &&
          CountPixels(bars, x - 14, y - 14, x, y + 1, CubeOrange) > 4) {
        staticX = x;
        plusY = y;
      }
    }
  }
  ASSERT_GE(staticX, 0) << "the Create static object button was not found";
  int pointX = -1;
  for (int x = staticX + 10; x < staticX + 80 && pointX < 0; ++x) {
    if (PlusGreen(bars.pixelColor(x, plusY))) pointX = x;
  }
  ASSERT_GE(pointX, 0) << "the Create control point button was not found";
  const int step = pointX - staticX;
  const int buttonY = plusY - 5;

  // Create control point: its dialog's OK arms it, and a click places it on the ground.
  const QImage before = Screenshot("before");
  const int ax = view->x + view->width / 2;
  const int ay = view->y + view->height * 3 / 4;
  ClickAt(pointX - 5, buttonY);
  ASSERT_TRUE(Await("Control point", true)) << "Control point did not open";
  Screenshot("control-point");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Control point", false));
  std::this_thread::sleep_for(500ms);
  ClickAt(ax, ay);

  // The new point is selected: Return opens its properties, where it is renamed.
  HoldKeys("Return");
  ASSERT_TRUE(Await("Control point", true)) << "Object properties opened no dialog";
  Output("xdotool key ctrl+a");
  Output("xdotool type --delay 60 Bridge");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Control point", false));
  std::this_thread::sleep_for(500ms);

  // Create object spawner: Add... a template in the selection (its dialog's OK), choose it, OK
  // the instance dialog on "(Nearest)", and click beside the point.
  ClickAt(staticX - 5 + 2 * step, buttonY);
  ASSERT_TRUE(Await("Object spawner selection", true)) << "the selection did not open";
  Output("xdotool key Tab space");
  ASSERT_TRUE(Await("Object spawner template", true)) << "Add... opened nothing";
  Screenshot("spawner-template");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Object spawner template", false));
  std::this_thread::sleep_for(300ms);
  Output("xdotool key shift+Tab Down space");
  std::this_thread::sleep_for(300ms);
  Screenshot("selection");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Object Spawner Instance", true)) << "the instance dialog did not open";
  Screenshot("instance");
  Output("xdotool key Return");
  ASSERT_TRUE(Await("Object Spawner Instance", false));
  std::this_thread::sleep_for(500ms);
  const int bx = ax + view->width / 10;
  ClickAt(bx, ay);
  std::this_thread::sleep_for(500ms);
  const QImage placed = Screenshot("placed");

  const fs::path conquest = root.path() / "levels/Field/conquest";
  HoldKeys("ctrl+s");
  ASSERT_TRUE(desktop::WaitFor([&] { return fs::exists(conquest / "ObjectSpawns.con"); }, 10s))
      << "Ctrl+S wrote no Conquest files";
  std::this_thread::sleep_for(500ms);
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
  const int left = ax - view->width / 8, right = bx + view->width / 8;
  const int top = ay - view->height / 6, bottom = ay + view->height / 12;
  EXPECT_GT(CountPixels(placed, left, top, right, bottom, MarkerGreen),
            CountPixels(before, left, top, right, bottom, MarkerGreen) + 50)
      << "the markers' green";

  // The part save leaves the level unsaved: the close asks, and No closes.
  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, frame);
  ASSERT_TRUE(code.has_value()) << "the editor did not end";
  EXPECT_EQ(*code, 0);
}

}  // namespace
