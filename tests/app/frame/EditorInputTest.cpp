// The view's input as a person gives it, on an X display with a window manager: clicks that
// choose menu items or answer message boxes over the terrain do not edit it, Redo chosen with
// the mouse redoes, and quick key taps are each seen. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <QColor>
#include <QImage>

#include "tests/app/frame/Desktop.h"
#include "tests/app/frame/DesktopLevel.h"
#include "tests/app/frame/DesktopScreen.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace desktop;

// The editor's visible windows.
std::set<std::string> EditorWindows() {
  std::istringstream ids(Output("xdotool search --onlyvisible --class morvanta"));
  std::set<std::string> windows;
  for (std::string id; std::getline(ids, id);) windows.insert(id);
  return windows;
}

// The editor on the display, started on a level of its own settings.
class EditorSession {
 public:
  // `side` samples of `worldSize` units, the ground rising along +z, ahead of the camera, so
  // that it fills the view from a little above its middle down.
  bool Start(int side, int worldSize) {
    heightmap_ = WriteSmallLevel(root_, "Hills", side, worldSize,
                                 [](int, int x, int z) { return 12000 + 400 * z + x % 3; });
    fs::create_directories(root_.path() / "config");
    if (!StartWindowManager(windowManager_)) return false;
    StartEditor(editor_, MORVANTA_EXECUTABLE, root_.path() / "run", root_.path() / "config");
    frame_ = WaitForMaximisedFrame(60s);
    if (frame_.empty() || !WaitForLog(Work(), "Initialization complete.")) return false;
    // The splash stands over the middle of the screen, where the message boxes open.
    if (!WaitForSplashGone()) return false;
    Output("xdotool windowactivate --sync " + frame_);
    const auto frame = WindowOnScreen(frame_);
    const auto view = ViewOnScreen();
    if (!frame || !view) return false;
    frameRect_ = *frame;
    view_ = *view;
    RestPointer();
    return true;
  }

  // The pointer rests in the view's upper right corner, over the sky, off the map.
  void RestPointer() { MoveTo({view_.x + view_.width - 60, view_.y + 40}); }

  // Opens a menu of the menu bar by a click on its title, `titleX` pixels from the frame's left
  // edge; the menu's place on the screen once it shows.
  std::optional<ScreenRect> OpenMenu(int titleX) {
    const std::set<std::string> before = EditorWindows();
    ClickAt(frameRect_.x + titleX, frameRect_.y + 9);
    std::optional<ScreenRect> menu;
    WaitFor(
        [&] {
          for (const std::string& window : EditorWindows()) {
            if (!before.contains(window)) menu = WindowOnScreen(window);
          }
          return menu.has_value();
        },
        30s);
    return menu;
  }
  // Chooses item `index` (0 first) of an open menu whose items are 22 pixels high; whether the
  // menu closed, the item's command done (the frame runs it as the menu closes).
  bool ChooseItem(const ScreenRect& menu, int index) {
    const std::set<std::string> open = EditorWindows();
    ClickAt(menu.x + 40, menu.y + 10 + 22 * index);
    return WaitFor([&] { return EditorWindows().size() < open.size(); }, 30s);
  }

  // A cell of the 2D map: 512 pixels from (10, 10) of the view, z upward.
  ScreenPoint MapCell(int side, int x, int z) const {
    const int cell = 512 / side;
    return {view_.x + 10 + x * cell + cell / 2, view_.y + 522 - (z * cell + cell / 2)};
  }

  std::string ShotPath(const std::string& name) const {
    return fs::path(MORVANTA_SCREENSHOT_DIR) / ("editor-input-" + name + ".png");
  }
  QImage Screenshot(const std::string& name) { return TakeScreenshot(ShotPath(name)); }
  // Whether the 2D map shows: its colours are vivid, while the view behind it (black sky, white
  // ground) has none.
  bool MapShown(const QImage& image) const {
    int vivid = 0;
    for (int y = view_.y + 10; y < view_.y + 522 && y < image.height(); ++y) {
      for (int x = view_.x + 10; x < view_.x + 522 && x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        vivid +=
            std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) >
            100;
      }
    }
    return vivid > 512 * 512 / 2;
  }

  std::optional<int> Close() { return CloseFrame(*editor_, frame_); }
  const fs::path& HeightmapFile() const { return heightmap_; }
  const std::string& Frame() const { return frame_; }
  std::string Log() const { return TempDir::Read(root_.path() / "run" / "Morvanta-Log.txt"); }
  fs::path Work() const { return root_.path() / "run"; }

 private:
  // Declared before the programs, so they have ended when the folder is removed.
  TempDir root_;
  std::optional<Child> windowManager_;
  std::optional<Child> editor_;
  fs::path heightmap_;
  std::string frame_;
  ScreenRect frameRect_;
  ScreenRect view_;
};

TEST(EditorInputTest, ClicksOnMenusAndMessageBoxesLeaveTheTerrainAndRedoRedoes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  constexpr int kSide = 64;
  EditorSession editor;
  ASSERT_TRUE(editor.Start(kSide, 256)) << "no maximised editor window with its view appeared";
  const std::vector<std::uint16_t> original = ReadHeights(editor.HeightmapFile());

  // The map shown, one edit far from where menus and boxes open: cell (56, 6), low on the right.
  // The pointer rests over the cell before the map shows (the map draws a cross there).
  constexpr int kCellX = 56;
  constexpr int kCellZ = 6;
  const ScreenPoint cell = editor.MapCell(kSide, kCellX, kCellZ);
  MoveTo(cell);
  HoldKeys("Tab");
  const auto shown = [&](const QImage& image) { return editor.MapShown(image); };
  ASSERT_TRUE(shown(WaitForScreen(editor.ShotPath("0-map"), shown))) << "Tab showed no map";
  ASSERT_TRUE(ClickAndSeeChange(cell, editor.ShotPath("0-edit")))
      << "the click on the map edited nothing";

  // Edit > Undo and Edit > Redo with the mouse, the menu opening over the map.
  constexpr int kEditTitle = 55;
  std::optional<ScreenRect> menu = editor.OpenMenu(kEditTitle);
  ASSERT_TRUE(menu.has_value()) << "the Edit menu did not open";
  ASSERT_TRUE(editor.ChooseItem(*menu, 0)) << "the Edit menu did not close";
  menu = editor.OpenMenu(kEditTitle);
  ASSERT_TRUE(menu.has_value()) << "the Edit menu did not open again";
  ASSERT_TRUE(editor.ChooseItem(*menu, 1)) << "the Edit menu did not close again";

  // New, OK, and Cancel in the unsaved-level question, its buttons over the terrain ahead.
  HoldKeys("ctrl+n");
  const std::string newLevel = WaitForWindow("New level", 30s);
  ASSERT_FALSE(newLevel.empty()) << "the New level dialog did not open";
  Output("xdotool windowactivate --sync " + newLevel + " key Return");
  const std::string question = WaitForWindow("Warning", 30s);
  ASSERT_FALSE(question.empty()) << "the redone edit left the level unsaved: the editor asks";
  const std::optional<ScreenRect> box = WindowOnScreen(question);
  ASSERT_TRUE(box.has_value());
  editor.Screenshot("1-question");
  // Cancel is the last of the buttons at the bottom of the box.
  ClickAt(box->x + box->width - 50, box->y + box->height - 22, 150ms);
  ASSERT_TRUE(WaitForWindowGone("Warning")) << "Cancel did not close the question";

  // The whole level saved; only the edit, redone, is in it.
  Output("xdotool windowactivate --sync " + editor.Frame());
  ASSERT_TRUE(HoldKeysUntil("ctrl+shift+s", [&] {
    return ReadHeights(editor.HeightmapFile()) != original;
  })) << "Redo did not redo the edit, or the level was not saved";
  const std::vector<std::uint16_t> saved = ReadHeights(editor.HeightmapFile());
  ASSERT_EQ(saved.size(), original.size());
  int changed = 0;
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      const std::size_t i = static_cast<std::size_t>(z * kSide + x);
      if (saved[i] == original[i]) continue;
      ++changed;
      EXPECT_LE(std::abs(x - kCellX), 5) << "a click edited cell " << x << "," << z;
      EXPECT_LE(std::abs(z - kCellZ), 5) << "a click edited cell " << x << "," << z;
    }
  }
  EXPECT_GT(changed, 0);

  const std::optional<int> code = editor.Close();
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(editor.Log().find("FATAL"), std::string::npos) << editor.Log();
  EXPECT_EQ(editor.Log().find("Creating heightmap"), std::string::npos)
      << "Cancel kept the level: no new one was made";
}

TEST(EditorInputTest, EveryQuickTapOfAKeyIsSeen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  EditorSession editor;
  ASSERT_TRUE(editor.Start(64, 256)) << "no maximised editor window with its view appeared";
  const auto shown = [&](const QImage& image) { return editor.MapShown(image); };
  ASSERT_FALSE(shown(editor.Screenshot("0-start")));

  // xdotool's own pace: a press and its release at once, 12 ms to the next key. Each tap of Tab
  // toggles the map once; the view reads each tap down in one pass and up in the next, so a burst
  // takes two passes a tap. A K follows each Tab: the view reads K's taps at the same pace and
  // logs each one (the pointer rests over the sky, where K sets nothing), so once the log shows
  // the K after the last Tab the view has read every Tab of the burst.
  const auto taps = [&](int count, const std::string& name) {
    const int logged = Occurrences(editor.Log(), "fkx=");
    std::string keys;
    for (int i = 0; i < count; ++i) keys += " Tab k";
    Output("xdotool key" + keys + " k");
    EXPECT_TRUE(WaitForLog(editor.Work(), "fkx=", logged + count + 1))
        << "the view did not see every tap of K";
    return shown(editor.Screenshot(name));
  };
  EXPECT_FALSE(taps(4, "1-four-taps")) << "four toggles leave the map hidden";
  EXPECT_TRUE(taps(3, "2-three-taps")) << "three toggles show it";
  EXPECT_TRUE(taps(4, "3-four-more-taps")) << "four more leave it shown";
  EXPECT_FALSE(taps(1, "4-one-tap")) << "one more hides it";

  const std::optional<int> code = editor.Close();
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);
}

}  // namespace
