// A person places an object and moves it: Object mode, Create static object, a template of the
// fixture game searched for and chosen, a click on the terrain, Escape, a click on the object, a
// right-drag elsewhere, Ctrl+S; the level opened again shows the object where it was dropped.
// Needs the display label (a virtual display).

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
using desktop::Trimmed;

using Area = desktop::ScreenArea;
using desktop::WindowArea;

// The flat ground's height: 14000 x 0.5 / 256.
constexpr float kGround = 27.34375f;

// Where the ground is under view pixel (x, y) for the level's camera: at (256, ground + 20, 256)
// looking along +z, a vertical field of view of 90 degrees.
struct Ground {
  float x, z;
};
Ground GroundUnder(const Area& view, int x, int y) {
  const float aspect = static_cast<float>(view.Width()) / static_cast<float>(view.Height());
  const float vx =
      (2.0f * static_cast<float>(x) / static_cast<float>(view.Width()) - 1.0f) * aspect;
  const float vy = -(2.0f * static_cast<float>(y) / static_cast<float>(view.Height()) - 1.0f);
  const float t = -20.0f / vy;
  return {256.0f + t * vx, 256.0f + t};
}

template <class Test>
int CountPixels(const QImage& image, const Area& area, Test test) {
  int count = 0;
  for (int y = std::max(area.top, 0); y < area.bottom && y < image.height(); ++y) {
    for (int x = std::max(area.left, 0); x < area.right && x < image.width(); ++x) {
      count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return count;
}

bool WallBlue(const QColor& c) {
  return c.blue() > 90 && c.blue() > 2 * c.red() && c.green() < c.blue();
}
// The same walls under the selection's yellow veil.
bool VeiledWall(const QColor& c) { return c.blue() > 120 && c.blue() > c.red() + 40; }
// The Create static object button's cube, in the tool bar under the view.
bool CubeOrange(const QColor& c) {
  return std::abs(c.red() - 200) < 12 && std::abs(c.green() - 160) < 12 &&
         std::abs(c.blue() - 90) < 12;
}

bool PlusGreen(const QColor& c) {
  return c.red() < 45 && c.green() > 125 && c.green() < 155 && c.blue() < 55;
}

// "Object.absolutePosition x/y/z" of the file's object `name`; false when it has none.
bool PositionOf(const std::string& file, const std::string& name, float& x, float& y, float& z) {
  std::istringstream lines(file);
  std::string line;
  bool current = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Object.create ", 0) == 0) current = line.substr(14) == name;
    if (current && std::sscanf(line.c_str(), "Object.absolutePosition %f/%f/%f", &x, &y, &z) == 3) {
      return true;
    }
  }
  return false;
}

class EditorPlaceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";
    ASSERT_TRUE(desktop::StartWindowManager(windowManager)) << "openbox did not start";
    desktop::WriteObjectLevel(root, "Field", game_fixture::Folder().string());
    fs::create_directories(root.path() / "config");
  }

  // Starts the editor on the level; its frame and view once the level is made and the splash
  // has gone.
  void Start() {
    // The last run's log goes, so that this run's is the one waited on.
    fs::remove(root.path() / "run/Morvanta-Log.txt");
    frame = desktop::StartEditorOnFrame(editor, MORVANTA_EXECUTABLE, root.path() / "run",
                                        root.path() / "config");
    ASSERT_FALSE(frame.empty()) << "no maximised editor window, or the splash stayed over it";
    const std::string viewWindow = desktop::ViewWindow();
    ASSERT_FALSE(viewWindow.empty());
    view = WindowArea(viewWindow);
    whole = WindowArea(frame);
  }

  void MoveTo(int x, int y) { desktop::MoveTo({view.left + x, view.top + y}); }
  std::string ShotPath(const std::string& name) const {
    return std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-place-" + name + ".png";
  }
  QImage Screenshot(const std::string& name) { return desktop::TakeScreenshot(ShotPath(name)); }
  // Does `act` and waits until the status line in the view's lower left corner shows a change.
  template <class Act>
  bool StatusChangesAfter(const std::string& name, Act act) {
    return desktop::ChangesAfter(ShotPath(name), desktop::ViewStatusLine(view.left, view.bottom),
                                 act);
  }

  // Declared first, so that the programs have ended when the folder goes.
  TempDir root;
  std::optional<Child> windowManager;
  std::optional<Child> editor;
  std::string frame;
  Area view;
  Area whole;
};

// The Create static object button: the orange cube with a green plus, in the tool bars under the
// view (the scale button's square has the same orange, but no plus); nothing while not shown.
std::optional<desktop::ScreenPoint> FindCreateButton(const QImage& bars, const Area& view,
                                                     const Area& whole) {
  for (int x = whole.left; x < whole.right; ++x) {
    for (int y = view.bottom; y < whole.bottom; ++y) {
      if (!PlusGreen(bars.pixelColor(x, y))) continue;
      const Area left{x - 14, y - 14, x, y + 1};
      if (CountPixels(bars, left, CubeOrange) > 4) return desktop::ScreenPoint{x - 5, y - 5};
    }
  }
  return std::nullopt;
}

TEST_F(EditorPlaceTest, PlaceAHouseDragItElsewhereSaveAndFindItThereAgain) {
  Start();
  HoldKeys("F4");

  // The button shows once the view has read F4.
  std::optional<desktop::ScreenPoint> button;
  desktop::WaitForScreen(ShotPath("tool-bar"), [&](const QImage& image) {
    return (button = FindCreateButton(image, view, whole)).has_value();
  });
  ASSERT_TRUE(button.has_value()) << "the Create static object button was not found";
  desktop::ClickAt(button->x, button->y);
  const std::string addObject = desktop::WaitForWindow("Add object", 30s);
  ASSERT_FALSE(addObject.empty()) << "Add object did not open";
  Output("xdotool windowactivate --sync " + addObject);

  // Search, wait for the list to follow (it is refilled once the keys stop for a moment: its
  // rows change and then keep still), then take its first entry with the keyboard.
  std::optional<desktop::ScreenRect> dialog;
  ASSERT_TRUE(desktop::WaitFor(
      [&] { return (dialog = desktop::WindowOnScreen(addObject)).has_value(); }, 30s));
  const Area list{dialog->x, dialog->y + dialog->height / 2, dialog->x + dialog->width,
                  dialog->y + dialog->height - 50};
  const QImage unfiltered = desktop::WaitForStillScreen(ShotPath("add-object"), list);
  ASSERT_FALSE(unfiltered.isNull());
  Output("xdotool type --delay 60 hous");
  ASSERT_TRUE(desktop::ChangedPixels(unfiltered,
                                     desktop::WaitForScreen(ShotPath("add-object"),
                                                            [&](const QImage& image) {
                                                              return desktop::ChangedPixels(
                                                                         unfiltered, image, list) >
                                                                     50;
                                                            }),
                                     list) > 50)
      << "the search did not refill the list";
  ASSERT_FALSE(desktop::WaitForStillScreen(ShotPath("add-object"), list).isNull());
  Output("xdotool key Tab Tab Tab Tab space Return");
  ASSERT_TRUE(desktop::WaitForWindowGone("Add object")) << "Add object did not close";

  // One click on the ground in front of the camera places the house, selected (under the yellow
  // veil); Escape ends placing, which the status line shows.
  const int ax = view.Width() / 2;
  const int ay = view.Height() * 3 / 4;
  const Area atA{view.left + ax - 25, view.top + ay - 40, view.left + ax + 25, view.top + ay + 5};
  MoveTo(ax, ay);
  desktop::ClickAt(view.left + ax, view.top + ay);
  desktop::WaitForScreen(ShotPath("placed"), [&](const QImage& image) {
    return CountPixels(image, atA, VeiledWall) > 300;
  });
  ASSERT_GT(CountPixels(Screenshot("placed"), atA, VeiledWall), 300) << "no house placed at A";
  ASSERT_TRUE(StatusChangesAfter("escape", [] { HoldKeys("Escape"); }))
      << "Escape did not end placing";

  // A click on the house selects it; a right-drag carries it to the ground under B. The drag
  // starts where the view sees the button go down, which the status line shows.
  desktop::ClickAt(view.left + ax, view.top + ay);
  const int bx = view.Width() * 3 / 4;
  const int by = view.Height() * 7 / 10;
  ASSERT_TRUE(StatusChangesAfter("drag", [] { Output("xdotool mousedown 3"); }))
      << "the view did not start the drag";
  for (int step = 1; step <= 10; ++step) {
    MoveTo(ax + (bx - ax) * step / 10, ay + (by - ay) * step / 10);
  }
  const Area atB{view.left + bx - 70, view.top + by - 90, view.left + bx + 70, view.top + by + 20};
  // Dropped once the house stands at B and keeps still there.
  desktop::WaitForScreen(ShotPath("dropped"), [&](const QImage& image) {
    return CountPixels(image, atB, VeiledWall) > 300;
  });
  const QImage dropped = desktop::WaitForStillScreen(ShotPath("dropped"), atB);
  Output("xdotool mouseup 3");

  const fs::path objects = root.path() / "levels/Field/staticObjects.con";
  float x = 0, y = 0, z = 0;
  ASSERT_TRUE(desktop::HoldKeysUntil("ctrl+s", [&] {
    return fs::exists(objects) && PositionOf(TempDir::Read(objects), "house", x, y, z);
  })) << "Ctrl+S wrote no house";
  const Ground b = GroundUnder(view, bx, by);
  EXPECT_NEAR(x, b.x, 1.0f) << "dropped under B";
  EXPECT_NEAR(z, b.z, 1.0f);
  EXPECT_NEAR(y, kGround, 0.01f) << "on the ground";

  // The part save leaves the level unsaved: the close asks, and No closes.
  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, frame);
  ASSERT_TRUE(code.has_value()) << "the editor did not end";
  EXPECT_EQ(*code, 0);

  // Opened again, the level shows the house at B and nothing at A.
  Start();
  const QImage again = desktop::WaitForScreen(ShotPath("again"), [&](const QImage& image) {
    return CountPixels(image, atB, WallBlue) > 300;
  });
  EXPECT_GT(CountPixels(again, atB, WallBlue), 300) << "the house's walls at B";
  EXPECT_LT(CountPixels(again, atA, WallBlue), 20) << "nothing left at A";
  EXPECT_GT(CountPixels(dropped, atB, VeiledWall), 300) << "where it was dropped, selected";
  const std::string log = TempDir::Read(root.path() / "run/Morvanta-Log.txt");
  EXPECT_NE(log.find("object<-new house"), std::string::npos) << "read back from the level";
}

}  // namespace
