// The editor used as a person would: on an X display with a window manager, keys sent to its
// window fly the camera, open the map, toggle mouse look and switch the mode, and the screen
// shows it. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <QColor>
#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Child;
using desktop::CloseFrame;
using desktop::HoldKeys;
using desktop::Output;
using desktop::StartEditor;
using desktop::StartWindowManager;
using desktop::Trimmed;
using desktop::WaitFor;
using desktop::WaitForMaximisedFrame;

// A rectangle of the screen, in screen pixels.
using Area = desktop::ScreenArea;

// The editor on the display, with its view's place on the screen and screenshots of it.
class EditorSession {
 public:
  bool Start() {
    fs::create_directories(root_.path() / "run");
    fs::create_directories(root_.path() / "config");
    StartEditor(editor_, MORVANTA_EXECUTABLE, root_.path() / "run", root_.path() / "config");
    frame_ = WaitForMaximisedFrame(60s);
    if (frame_.empty() || !desktop::WaitForSplashGone()) return false;
    if (!desktop::WaitForLog(root_.path() / "run", "Initialization complete.")) return false;
    // The view is the frame's native child window; its place on the screen bounds every probe.
    const std::string view = desktop::ViewWindow();
    if (view.empty()) return false;
    view_ = desktop::WindowArea(view);
    Output("xdotool windowactivate --sync " + frame_);
    return view_.Width() > 600 && view_.Height() > 560;
  }

  // A key as xdotool names it, tapped as a person taps it; what it does shows in a later pass.
  void Key(const std::string& key) { HoldKeys(key); }
  void PointAt(int viewX, int viewY) { desktop::MoveTo({view_.left + viewX, view_.top + viewY}); }

  std::string ShotPath(const std::string& name) const {
    return std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-use-" + name + ".png";
  }
  QImage Screenshot(const std::string& name) { return desktop::TakeScreenshot(ShotPath(name)); }
  // Screenshots until one shows what `seen` looks for (the editor draws at its own pace); the
  // last one taken.
  template <class Seen>
  QImage ScreenShowing(const std::string& name, Seen seen) {
    return desktop::WaitForScreen(ShotPath(name), seen);
  }

  // An area of the view, in screen pixels.
  Area InView(int left, int top, int right, int bottom) const {
    return {view_.left + left, view_.top + top, view_.left + right, view_.top + bottom};
  }
  const Area& View() const { return view_; }
  // Reads the view's place again: the frame may still have been laying out its tool bars when
  // the level was made, which moves the view's lower edge.
  void UpdateView() { view_ = desktop::WindowArea(desktop::ViewWindow()); }

  // Closed as a person closes it; the exit code, or nothing when it did not end.
  std::optional<int> Close() { return CloseFrame(*editor_, frame_); }
  std::string Log() const { return TempDir::Read(root_.path() / "run" / "Morvanta-Log.txt"); }

 private:
  // Declared before the editor, so it has ended when the folder is removed.
  TempDir root_;
  std::optional<Child> editor_;
  std::string frame_;
  Area view_;
};

// The pixels of an area that pass a test, and their mean row.
struct Found {
  int count = 0;
  double meanY = 0.0;
};

template <class Test>
Found FindPixels(const QImage& image, const Area& area, Test test) {
  Found found;
  double sumY = 0.0;
  for (int y = area.top; y < area.bottom && y < image.height(); ++y) {
    for (int x = area.left; x < area.right && x < image.width(); ++x) {
      if (test(image.pixelColor(x, y))) {
        ++found.count;
        sumY += y;
      }
    }
  }
  if (found.count > 0) found.meanY = sumY / found.count;
  return found;
}

bool White(const QColor& c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }
// The camera banner's blue, anti-aliased edges aside.
bool BannerBlue(const QColor& c) {
  return c.blue() > 200 && c.green() > 70 && c.green() < 170 && c.red() < 80;
}

TEST(EditorUseTest, KeysFlyTheCameraOpenTheMapToggleMouseLookAndSwitchTheMode) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";

  EditorSession editor;
  ASSERT_TRUE(editor.Start()) << "no maximised editor window with its view appeared";
  // The pointer rests in the view, right of the map, where no probe looks.
  const Area view = editor.View();
  editor.PointAt((view.right - view.left) - 60, (view.bottom - view.top) / 2);

  // The map: its 512-pixel square from (10, 10) of the view, with the camera's white arrow.
  const Area map = editor.InView(10, 10, 522, 522);
  const auto arrowOn = [&](const QImage& image) {
    return FindPixels(image, map, White).count > 20;
  };
  const QImage before = editor.Screenshot("0-start");
  ASSERT_FALSE(before.isNull());
  EXPECT_EQ(FindPixels(before, map, White).count, 0) << "no map before Tab";
  editor.Key("Tab");
  const QImage mapShown = editor.ScreenShowing("1-map", arrowOn);
  ASSERT_TRUE(arrowOn(mapShown)) << "Tab shows the map with the camera's arrow";
  const Found arrow = FindPixels(mapShown, map, White);

  // W, held, flies the camera forward, along +z, which is up on the map.
  const auto arrowMoved = [&](const QImage& image) {
    const Found found = FindPixels(image, map, White);
    return found.count > 20 && found.meanY < arrow.meanY - 5.0;
  };
  desktop::HoldKeysUntil("w", [&] { return arrowMoved(editor.Screenshot("2-forward")); });
  const QImage flown = editor.ScreenShowing("2-forward", arrowMoved);
  EXPECT_TRUE(arrowMoved(flown)) << "the arrow moved up the map";

  // Space: mouse look, with its banner in the view's lower right corner; Space again leaves it.
  editor.UpdateView();
  const Area now = editor.View();
  const Area banner =
      editor.InView(now.Width() - 320, now.Height() - 30, now.Width(), now.Height());
  const auto bannerOn = [&](const QImage& image) {
    return FindPixels(image, banner, BannerBlue).count > 20;
  };
  EXPECT_FALSE(bannerOn(flown));
  editor.Key("space");
  EXPECT_TRUE(bannerOn(editor.ScreenShowing("3-mouse-look", bannerOn)))
      << "Camera mode banner in " << banner.left << "," << banner.top << " to " << banner.right
      << "," << banner.bottom;
  editor.Key("space");
  EXPECT_FALSE(bannerOn(editor.ScreenShowing(
      "4-mouse-look-off", [&](const QImage& image) { return !bannerOn(image); })));

  // F2: Texture mode, where the map shows the colour tiles and no arrow, and the mode's own tool
  // bar replaces the Height one below the view.
  const auto toolBarChanged = [&](const QImage& image) {
    int changed = 0;
    for (int y = now.bottom; y < image.height(); ++y) {
      for (int x = 0; x < 400; ++x) changed += image.pixel(x, y) != before.pixel(x, y);
    }
    return changed > 50;
  };
  editor.Key("F2");
  const QImage texture = editor.ScreenShowing("5-texture-mode", [&](const QImage& image) {
    return toolBarChanged(image) && !arrowOn(image);
  });
  EXPECT_EQ(FindPixels(texture, map, White).count, 0) << "no arrow over the colour tiles";
  EXPECT_TRUE(toolBarChanged(texture)) << "another tool bar below the view";
  editor.Key("F1");
  EXPECT_TRUE(arrowOn(editor.ScreenShowing("6-height-mode", arrowOn)))
      << "back in Height mode the arrow returns";

  const std::optional<int> code = editor.Close();
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(editor.Log().find("FATAL"), std::string::npos) << editor.Log();
}

}  // namespace
