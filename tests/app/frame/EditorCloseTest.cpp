// The real editor started and closed again and again, as people close it: with the window
// manager's close key, the close button of the window's title bar and File > Exit, each with
// and without an edit before. Every close must end the program with exit code 0. Needs the
// display label (a virtual display).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace desktop;

enum class CloseBy { AltF4, CloseButton, FileExit };

const char* Name(CloseBy by) {
  switch (by) {
    case CloseBy::AltF4:
      return "Alt+F4";
    case CloseBy::CloseButton:
      return "the close button";
    case CloseBy::FileExit:
      return "File > Exit";
  }
  return "";
}

// The editor's visible windows.
std::set<std::string> EditorWindows() {
  std::istringstream ids(Output("xdotool search --onlyvisible --class morvanta"));
  std::set<std::string> windows;
  for (std::string id; std::getline(ids, id);) windows.insert(id);
  return windows;
}

// Raises the terrain under a click on the 2D map, so that the level has unsaved changes.
// `run` names its screenshots: the cases run side by side, each on a display of its own.
void Edit(const std::string& frame, int run) {
  // Keys and clicks reach the view once the window manager has made the frame active.
  ASSERT_TRUE(Activate(frame)) << "the frame did not become active";
  const std::optional<ScreenRect> view = ViewOnScreen();
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";
  const ScreenPoint at{view->x + 200, view->y + 300};
  const std::string shot =
      std::string(MORVANTA_SCREENSHOT_DIR) + "/editor-close-map-" + std::to_string(run) + ".png";
  // The pointer first: the map shows its cross from its first frame on.
  MoveTo(at);
  HoldKeys("Tab");
  ASSERT_TRUE(MapShownAround(
      WaitForScreen(shot, [&](const QImage& image) { return MapShownAround(image, at); }), at))
      << "Tab did not show the map";
  // The view takes the click in at a later pass; events that come before it (a close) are
  // handled first, as with any program that draws in its idle time. So the close waits until the
  // map shows the raised ground.
  ASSERT_TRUE(ClickAndSeeChange(at, shot)) << "the click raised no ground on the map";
}

void Close(const std::string& frame, CloseBy by) {
  switch (by) {
    case CloseBy::AltF4:
      Output("xdotool windowactivate --sync " + frame + " key --clearmodifiers alt+F4");
      break;
    case CloseBy::CloseButton: {
      // The window manager's title bar lies above the maximised frame, its close button at the
      // right end.
      const std::optional<ScreenRect> rect = WindowOnScreen(frame);
      ASSERT_TRUE(rect.has_value());
      ClickAt(rect->x + rect->width - 11, rect->y / 2, 50ms);
      break;
    }
    case CloseBy::FileExit: {
      // The File menu by its mnemonic, then, once it is open (a window of the editor's that was
      // not there before), its Exit item by its own.
      const std::set<std::string> before = EditorWindows();
      Output("xdotool windowactivate --sync " + frame + " key --clearmodifiers alt+f");
      ASSERT_TRUE(WaitFor(
          [&] {
            for (const std::string& window : EditorWindows()) {
              if (!before.contains(window)) return true;
            }
            return false;
          },
          30s))
          << "the File menu did not open";
      Output("xdotool key x");
      break;
    }
  }
}

// Twenty runs in four cases of five, so that the cases can run side by side: run r closes by
// way r % 3, after an edit when r % 6 is 3 or more.
class EditorCloseTest : public testing::TestWithParam<int> {};

TEST_P(EditorCloseTest, EveryWayOfClosingEndsWithZero) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root;
  WriteSmallLevel(root, "Hills", 64, 256);
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(config);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";

  for (int run = GetParam(); run < GetParam() + 5; ++run) {
    const CloseBy by = static_cast<CloseBy>(run % 3);
    const bool edited = run % 6 >= 3;
    SCOPED_TRACE("run " + std::to_string(run) + ", closed by " + Name(by) +
                 (edited ? " after an edit" : " without an edit"));

    // The last run's log goes, so that this run's is the one waited on.
    fs::remove(work / "Morvanta-Log.txt");
    std::optional<Child> editor;
    StartEditor(editor, MORVANTA_EXECUTABLE, work, config);
    const std::string frame = WaitForMaximisedFrame(60s);
    ASSERT_FALSE(frame.empty()) << "no maximised editor window appeared";
    if (edited) {
      ASSERT_TRUE(WaitForLog(work, "Initialization complete.")) << "the level was not made";
      // The splash takes the focus while it stands, and with it the click of the edit.
      ASSERT_TRUE(WaitForSplashGone()) << "the splash did not go";
      Edit(frame, run);
    }
    Close(frame, by);
    if (edited) {
      // The edit left the level unsaved: the editor asks, and No closes it.
      ASSERT_TRUE(Answer("Warning", "n")) << "no unsaved-level question after the edit";
    }
    const std::optional<int> code = editor->Wait(30s);
    ASSERT_TRUE(code.has_value()) << "the editor did not end";
    EXPECT_EQ(*code, 0);
    const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(TwentyTimes, EditorCloseTest, testing::Values(0, 5, 10, 15),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Runs" + std::to_string(info.param) + "To" +
                                  std::to_string(info.param + 4);
                         });

}  // namespace
