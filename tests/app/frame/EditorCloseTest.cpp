// The real editor started and closed again and again, as people close it: with the window
// manager's close key, the close button of the window's title bar and File > Exit, each with
// and without an edit before. Every close must end the program with exit code 0. Needs the
// display label (a virtual display).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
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

// Raises the terrain under a click on the 2D map, so that the level has unsaved changes.
void Edit(const std::string& frame) {
  Output("xdotool windowactivate --sync " + frame);
  HoldKeys("Tab", 100ms);
  const std::optional<ScreenRect> view = ViewOnScreen();
  ASSERT_TRUE(view.has_value()) << "the view's window was not found";
  ClickAt(view->x + 200, view->y + 300);
  // The view takes the click in at its next frame; events that come before it (a close) are
  // handled first, as with any program that draws in its idle time.
  std::this_thread::sleep_for(1000ms);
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
    case CloseBy::FileExit:
      // The File menu by its mnemonic, then its Exit item by its own.
      Output("xdotool windowactivate --sync " + frame + " key --clearmodifiers alt+f");
      std::this_thread::sleep_for(300ms);
      Output("xdotool key x");
      break;
  }
}

TEST(EditorCloseTest, EveryWayOfClosingEndsWithZeroTwentyTimes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root;
  WriteSmallLevel(root, "Hills", 64, 256);
  const fs::path work = root.path() / "run";
  const fs::path config = root.path() / "config";
  fs::create_directories(config);

  std::optional<Child> windowManager;
  ASSERT_TRUE(StartWindowManager(windowManager)) << "openbox did not start";

  for (int run = 0; run < 20; ++run) {
    const CloseBy by = static_cast<CloseBy>(run % 3);
    const bool edited = run % 6 >= 3;
    SCOPED_TRACE("run " + std::to_string(run) + ", closed by " + Name(by) +
                 (edited ? " after an edit" : " without an edit"));

    std::optional<Child> editor;
    StartEditor(editor, MORVANTA_EXECUTABLE, work, config);
    const std::string frame = WaitForMaximisedFrame(60s);
    ASSERT_FALSE(frame.empty()) << "no maximised editor window appeared";
    if (edited) Edit(frame);
    Close(frame, by);
    if (edited) {
      // The edit left the level unsaved: the editor asks, and No closes it.
      const std::string prompt = WaitForWindow("Warning", 10s);
      ASSERT_FALSE(prompt.empty()) << "no unsaved-level question after the edit";
      Output("xdotool windowactivate --sync " + prompt + " key n");
    }
    const std::optional<int> code = editor->Wait(30s);
    ASSERT_TRUE(code.has_value()) << "the editor did not end";
    EXPECT_EQ(*code, 0);
    const std::string log = TempDir::Read(work / "Morvanta-Log.txt");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  }
}

}  // namespace
