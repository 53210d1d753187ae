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

  // Starts the editor on the level; its frame and view once shown and the splash has gone.
  void Start() {
    desktop::StartEditor(editor, MORVANTA_EXECUTABLE, root.path() / "run", root.path() / "config");
    frame = desktop::WaitForMaximisedFrame(60s);
    ASSERT_FALSE(frame.empty()) << "no maximised editor window";
    ASSERT_TRUE(desktop::WaitForSplashGone()) << "the splash did not go";
    const std::string viewWindow = desktop::ViewWindow();
    ASSERT_FALSE(viewWindow.empty());
    view = WindowArea(viewWindow);
    whole = WindowArea(frame);
    Output("xdotool windowactivate --sync " + frame);
    std::this_thread::sleep_for(1s);
  }

  void MoveTo(int x, int y) {
    Output("xdotool mousemove --sync " + std::to_string(view.left + x) + " " +
           std::to_string(view.top + y));
    std::this_thread::sleep_for(300ms);
  }
  void Press(int button, std::chrono::milliseconds hold = 400ms) {
    Output("xdotool mousedown " + std::to_string(button));
    std::this_thread::sleep_for(hold);
    Output("xdotool mouseup " + std::to_string(button));
    std::this_thread::sleep_for(400ms);
  }
  QImage Screenshot(const std::string& name) {
    const std::string shot =
        std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-place-" + name + ".png";
    if (std::system(("import -window root '" + shot + "'").c_str()) != 0) return QImage();
    return QImage(QString::fromStdString(shot));
  }

  // Declared first, so that the programs have ended when the folder goes.
  TempDir root;
  std::optional<Child> windowManager;
  std::optional<Child> editor;
  std::string frame;
  Area view;
  Area whole;
};

TEST_F(EditorPlaceTest, PlaceAHouseDragItElsewhereSaveAndFindItThereAgain) {
  Start();
  HoldKeys("F4", 500ms);

  // The Create static object button: the orange cube with a green plus, in the tool bars under
  // the view (the scale button's square has the same orange, but no plus).
  std::this_thread::sleep_for(500ms);
  const QImage bars = Screenshot("tool-bar");
  ASSERT_FALSE(bars.isNull());
  int buttonX = -1, buttonY = -1;
  for (int x = whole.left; x < whole.right && buttonX < 0; ++x) {
    for (int y = view.bottom; y < whole.bottom && buttonX < 0; ++y) {
      if (!PlusGreen(bars.pixelColor(x, y))) continue;
      const Area left{x - 14, y - 14, x, y + 1};
      if (CountPixels(bars, left, CubeOrange) > 4) {
        buttonX = x - 5;
        buttonY = y - 5;
      }
    }
  }
  ASSERT_GE(buttonX, 0) << "the Create static object button was not found";
  Output("xdotool mousemove --sync " + std::to_string(buttonX) + " " + std::to_string(buttonY));
  Output("xdotool click 1");
  ASSERT_TRUE(desktop::WaitFor(
      [] { return !Trimmed(Output("xdotool search --onlyvisible --name '^Add object$'")).empty(); },
      10s))
      << "Add object did not open";
  std::this_thread::sleep_for(500ms);

  // Search, wait for the list to follow, then take its first entry with the keyboard.
  Output("xdotool type --delay 60 hous");
  std::this_thread::sleep_for(1500ms);
  Screenshot("add-object");
  Output("xdotool key Tab Tab Tab Tab");
  std::this_thread::sleep_for(200ms);
  Output("xdotool key space");
  std::this_thread::sleep_for(200ms);
  Output("xdotool key Return");
  ASSERT_TRUE(desktop::WaitFor(
      [] { return Trimmed(Output("xdotool search --onlyvisible --name '^Add object$'")).empty(); },
      10s))
      << "Add object did not close";
  std::this_thread::sleep_for(500ms);

  // One click on the ground in front of the camera places the house; Escape ends placing.
  const int ax = view.Width() / 2;
  const int ay = view.Height() * 3 / 4;
  MoveTo(ax, ay);
  Press(1);
  HoldKeys("Escape");

  // A click on the house selects it; a right-drag carries it to the ground under B.
  MoveTo(ax, ay);
  Press(1);
  const int bx = view.Width() * 3 / 4;
  const int by = view.Height() * 7 / 10;
  Output("xdotool mousedown 3");
  std::this_thread::sleep_for(400ms);
  for (int step = 1; step <= 10; ++step) {
    MoveTo(ax + (bx - ax) * step / 10, ay + (by - ay) * step / 10);
  }
  std::this_thread::sleep_for(400ms);
  Output("xdotool mouseup 3");
  std::this_thread::sleep_for(500ms);
  const QImage dropped = Screenshot("dropped");

  const fs::path objects = root.path() / "levels/Field/staticObjects.con";
  HoldKeys("ctrl+s");
  ASSERT_TRUE(desktop::WaitFor([&] { return fs::exists(objects); }, 10s)) << "Ctrl+S wrote nothing";
  std::this_thread::sleep_for(500ms);
  const Ground b = GroundUnder(view, bx, by);
  float x = 0, y = 0, z = 0;
  ASSERT_TRUE(PositionOf(TempDir::Read(objects), "house", x, y, z)) << TempDir::Read(objects);
  EXPECT_NEAR(x, b.x, 1.0f) << "dropped under B";
  EXPECT_NEAR(z, b.z, 1.0f);
  EXPECT_NEAR(y, kGround, 0.01f) << "on the ground";

  // The part save leaves the level unsaved: the close asks, and No closes.
  const std::optional<int> code = desktop::CloseFrameWithoutSaving(*editor, frame);
  ASSERT_TRUE(code.has_value()) << "the editor did not end";
  EXPECT_EQ(*code, 0);

  // Opened again, the level shows the house at B and nothing at A.
  Start();
  const Area atB{view.left + bx - 70, view.top + by - 90, view.left + bx + 70, view.top + by + 20};
  const Area atA{view.left + ax - 25, view.top + ay - 40, view.left + ax + 25, view.top + ay + 5};
  QImage again = Screenshot("again");
  for (int tries = 0; tries < 30 && CountPixels(again, atB, WallBlue) < 300; ++tries) {
    std::this_thread::sleep_for(300ms);
    again = Screenshot("again");
  }
  EXPECT_GT(CountPixels(again, atB, WallBlue), 300) << "the house's walls at B";
  EXPECT_LT(CountPixels(again, atA, WallBlue), 20) << "nothing left at A";
  EXPECT_GT(CountPixels(dropped, atB, VeiledWall), 300) << "where it was dropped, selected";
  const std::string log = TempDir::Read(root.path() / "run/Morvanta-Log.txt");
  EXPECT_NE(log.find("object<-new house"), std::string::npos) << "read back from the level";
}

}  // namespace
