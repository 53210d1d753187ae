// The editor as a person uses it on a level with static objects of the fixture game: the house is
// drawn lit and textured, the object whose template is missing as the arrow cube, Object mode
// counts the static objects, and a save writes them back unchanged. Needs the display label (a
// virtual display).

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
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::Trimmed;
using desktop::WaitForMaximisedFrame;

using Area = desktop::ScreenArea;

// The level's objects as the editor writes them: the house straight ahead of the camera, and an
// object whose template the game does not have, three times the cube's size, nearer and to the
// left.
const std::vector<std::string> kObjects = {"rem",
                                           "rem ***  ***",
                                           "rem",
                                           "Object.create house",
                                           "Object.absolutePosition 256/27.3438/300",
                                           "Object.Rotation 0/0/0",
                                           "rem",
                                           "rem ***  ***",
                                           "rem",
                                           "Object.create ghost",
                                           "Object.absolutePosition 246/30.3438/285",
                                           "Object.Rotation 0/0/0",
                                           "Object.geometry.scale 3/3/3"};

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

template <class Test>
int CountPixels(const QImage& image, const Area& area, Test test) {
  int count = 0;
  for (int y = area.top; y < area.bottom && y < image.height(); ++y) {
    for (int x = area.left; x < area.right && x < image.width(); ++x) {
      count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return count;
}

// The wall texture's blue under the sun, and the arrow's red.
bool WallBlue(const QColor& c) {
  return c.blue() > 90 && c.blue() > 2 * c.red() && c.green() < c.blue();
}
bool ArrowRed(const QColor& c) {
  return c.red() > 90 && c.red() > 3 * c.green() && c.red() > 3 * c.blue();
}
// The object count's green.
bool CountGreen(const QColor& c) { return c.green() > 150 && c.red() < 80 && c.blue() < 80; }

TEST(EditorObjectsTest, LevelShowsItsObjectsCountsThemAndSavesThemUnchanged) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";
  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";

  TempDir root;
  // A flat level of 256 cells over 1024 units; the camera stands over the middle of the combat
  // area, (256, 256), 20 units above the ground (14000 x 0.5 / 256 = 27.34), looking along +z.
  desktop::WriteObjectLevel(root, "Objects", game_fixture::Folder().string());
  root.Write("levels/Objects/staticObjects.con", CrLf(kObjects));
  fs::create_directories(root.path() / "config");

  std::optional<Child> editor;
  StartEditor(editor, MORVANTA_EXECUTABLE, root.path() / "run", root.path() / "config");
  const std::string frame = WaitForMaximisedFrame(60s);
  ASSERT_FALSE(frame.empty()) << "no maximised editor window";
  const std::string view = desktop::ViewWindow();
  ASSERT_FALSE(view.empty());
  const Area area = desktop::WindowArea(view);
  Output("xdotool windowactivate --sync " + frame);
  // The pointer rests at the view's right edge, away from the objects.
  Output("xdotool mousemove " + std::to_string(area.right - 5) + " " +
         std::to_string(area.top + 5));

  const std::string shots = MORVANTA_SCREENSHOT_DIR;
  auto showing = [&](const std::string& name, auto seen) {
    return desktop::WaitForScreen(shots + "/editor-objects-" + name + ".png", seen);
  };

  const auto objectsShown = [&](const QImage& image) {
    return CountPixels(image, area, WallBlue) > 400 && CountPixels(image, area, ArrowRed) > 40;
  };
  const QImage level = showing("level", objectsShown);
  ASSERT_FALSE(level.isNull());
  EXPECT_GT(CountPixels(level, area, WallBlue), 400) << "the house's lit, textured walls";
  EXPECT_GT(CountPixels(level, area, ArrowRed), 40) << "the arrow on the cube's top";

  // Object mode counts the static objects in the view's upper right corner.
  const Area corner{area.right - 300, area.top, area.right, area.top + 26};
  EXPECT_EQ(CountPixels(level, corner, CountGreen), 0);
  HoldKeys("F4");
  const auto counted = [&](const QImage& image) {
    return CountPixels(image, corner, CountGreen) > 20;
  };
  EXPECT_TRUE(counted(showing("object-mode", counted))) << "Statics count shown";

  // Save all: the objects are written back as they were read (the file is replaced).
  const fs::path objects = root.path() / "levels/Objects/staticObjects.con";
  const auto written = fs::last_write_time(objects);
  EXPECT_TRUE(desktop::HoldKeysUntil("ctrl+shift+s", [&] {
    return fs::last_write_time(objects) != written;
  })) << "Ctrl+Shift+S did not write the objects";
  EXPECT_EQ(TempDir::Read(objects), CrLf(kObjects));

  const std::optional<int> code = desktop::CloseFrame(*editor, frame);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  const std::string log = TempDir::Read(root.path() / "run/Morvanta-Log.txt");
  EXPECT_NE(log.find("object<-new house"), std::string::npos) << log;
  EXPECT_NE(log.find("object<-new ghost"), std::string::npos);
  EXPECT_EQ(log.find("FATAL"), std::string::npos);
}

}  // namespace
