#pragma once

// Helpers for tests that drive the editor as a person would, on an X display: programs started
// and ended by the test, commands' output, waiting for a condition.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program started by the test, ended by it (by its own id) if it is still running at the end.
class Child {
 public:
  Child(std::vector<std::string> argv, const fs::path& folder,
        std::vector<std::pair<std::string, std::string>> environment) {
    pid_ = fork();
    if (pid_ == 0) {
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
      for (const auto& [name, value] : environment) {
        if (value.empty()) {
          unsetenv(name.c_str());
        } else {
          setenv(name.c_str(), value.c_str(), 1);
        }
      }
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code once it ended within `timeout`; nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(50ms);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Output of a command of the test's own making.
inline std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

template <class Check>
inline bool WaitFor(Check check, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return check();
}

// Keys as xdotool names them ("Tab", "ctrl+s") held down for `hold`, then let go, with a pause
// after: the view polls its keys once a pass, so a shorter press might go unseen.
inline void HoldKeys(const std::string& keys, std::chrono::milliseconds hold = 300ms) {
  Output("xdotool keydown " + keys);
  std::this_thread::sleep_for(hold);
  Output("xdotool keyup " + keys);
  std::this_thread::sleep_for(300ms);
}

// `text` without the line ends and spaces a command leaves at its end.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Starts a window manager in `manager`, as a person's desktop has one (a virtual display has
// none); true once it runs.
inline bool StartWindowManager(std::optional<Child>& manager) {
  manager.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, fs::path(),
                  std::vector<std::pair<std::string, std::string>>{});
  return WaitFor(
      [] {
        return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
               std::string::npos;
      },
      10s);
}

// Starts the editor `program` in `editor`, in the folder `work`, with its profile under `config`.
// In the sanitizer build the editor's memory errors still end it with a report; its leak check is
// left to the headless frame tests, which run the same code: at exit the system's OpenGL driver is
// unloaded before the check runs, and what it keeps can no longer be told apart.
inline void StartEditor(std::optional<Child>& editor, const std::string& program,
                        const fs::path& work, const fs::path& config) {
  std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
  if (!leakOptions.empty()) leakOptions.push_back(':');
  leakOptions.append("detect_leaks=0");
  editor.emplace(
      std::vector<std::string>{program}, work,
      std::vector<std::pair<std::string, std::string>>{{"XDG_CONFIG_HOME", config.string()},
                                                       {"QT_QPA_PLATFORM", ""},
                                                       {"LSAN_OPTIONS", leakOptions}});
}

// The id of the editor's frame window once it is shown maximised within `timeout`; empty if not.
// Its title is "<level> - Morvanta" once a level is up.
inline std::string WaitForMaximisedFrame(std::chrono::milliseconds timeout) {
  std::string window;
  const bool shown = WaitFor(
      [&] {
        window =
            Trimmed(Output("xdotool search --onlyvisible --name '^(.* - )?Morvanta$' | head -n 1"));
        return !window.empty() &&
               Output("xprop -id " + window + " _NET_WM_STATE")
                       .find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
      },
      timeout);
  return shown ? window : std::string();
}

// The id of the editor's splash window while it is on the screen; empty when it is not.
inline std::string SplashWindow() {
  return Trimmed(Output("xdotool search --onlyvisible --name '^Morvanta splash$' | head -n 1"));
}

// Waits until the splash has gone, which it does 5 seconds after it appeared, so that it covers
// nothing a test looks at or clicks; true once it has.
inline bool WaitForSplashGone(std::chrono::milliseconds timeout = 15s) {
  return WaitFor([] { return SplashWindow().empty(); }, timeout);
}

// Starts the editor as StartEditor does and waits up to a minute for its frame to show maximised;
// then lets the level be made and a few frames be drawn, waits for the splash to go (it stands
// over the middle of the screen, where the editor's dialogs open, and would take their clicks),
// and activates the frame. The frame's id; empty when it did not show or the splash stayed.
inline std::string StartEditorOnFrame(std::optional<Child>& editor, const std::string& program,
                                      const fs::path& work, const fs::path& config) {
  StartEditor(editor, program, work, config);
  const std::string window = WaitForMaximisedFrame(60s);
  if (window.empty()) return window;
  std::this_thread::sleep_for(1500ms);
  if (!WaitForSplashGone()) return std::string();
  Output("xdotool windowactivate --sync " + window);
  return window;
}

// Closes the editor's frame `window` with the window manager's close key, as a person would; the
// editor's exit code once it has ended, nothing when it still runs after 20 seconds.
inline std::optional<int> CloseFrame(Child& editor, const std::string& window) {
  Output("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  return editor.Wait(20s);
}

// Closes the editor's frame `window` with the window manager's close key while its level has
// unsaved changes, and answers No when the editor asks whether to save them; the editor's exit
// code once it has ended, nothing when it still runs after 20 seconds.
inline std::optional<int> CloseFrameWithoutSaving(Child& editor, const std::string& window) {
  Output("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  std::this_thread::sleep_for(1000ms);
  Output("xdotool key n");
  return editor.Wait(20s);
}

// A rectangle of the screen by its edges, in screen pixels; right and bottom excluded.
struct ScreenArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Where the window `window` lies on the screen, from xwininfo; an edge xwininfo does not give
// stays 0.
inline ScreenArea WindowArea(const std::string& window) {
  ScreenArea area;
  std::istringstream info(Output("xwininfo -id " + window));
  std::string line;
  int width = 0, height = 0;
  while (std::getline(info, line)) {
    std::sscanf(line.c_str(), "  Absolute upper-left X: %d", &area.left);
    std::sscanf(line.c_str(), "  Absolute upper-left Y: %d", &area.top);
    std::sscanf(line.c_str(), "  Width: %d", &width);
    std::sscanf(line.c_str(), "  Height: %d", &height);
  }
  area.right = area.left + width;
  area.bottom = area.top + height;
  return area;
}

// The id of the editor's view, the native window titled "vexel3d" inside its frame; empty while
// there is none.
inline std::string ViewWindow() {
  return Trimmed(Output("xdotool search --name '^vexel3d$' | head -n 1"));
}

// A rectangle of the screen, in screen pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the window `window` lies on the screen, from xwininfo; nothing when it is not found.
inline std::optional<ScreenRect> WindowOnScreen(const std::string& window) {
  if (window.empty()) return std::nullopt;
  const std::string info = Output("xwininfo -id " + window);
  ScreenRect rect;
  int found = 0;
  std::size_t start = 0;
  while (start < info.size()) {
    std::size_t end = info.find('\n', start);
    if (end == std::string::npos) end = info.size();
    const std::string line = info.substr(start, end - start);
    found += std::sscanf(line.c_str(), "  Absolute upper-left X: %d", &rect.x) == 1;
    found += std::sscanf(line.c_str(), "  Absolute upper-left Y: %d", &rect.y) == 1;
    found += std::sscanf(line.c_str(), "  Width: %d", &rect.width) == 1;
    found += std::sscanf(line.c_str(), "  Height: %d", &rect.height) == 1;
    start = end + 1;
  }
  if (found != 4) return std::nullopt;
  return rect;
}

// The editor's view (the native window titled "vexel3d" inside its frame) on the screen.
inline std::optional<ScreenRect> ViewOnScreen() { return WindowOnScreen(ViewWindow()); }

// The id of the first visible window titled `title` (a message box's caption) once one shows
// within `timeout`; empty if none does.
inline std::string WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  std::string window;
  WaitFor(
      [&] {
        window =
            Trimmed(Output("xdotool search --onlyvisible --name '^" + title + "$' | head -n 1"));
        return !window.empty();
      },
      timeout);
  return window;
}

// Clicks the left button at a screen point: moved there first, the button held `hold`.
inline void ClickAt(int x, int y, std::chrono::milliseconds hold = 100ms) {
  // A move to where the pointer already is would wait for ever for the pointer to move.
  const std::string at = "x:" + std::to_string(x) + " y:" + std::to_string(y) + " ";
  if (!Output("xdotool getmouselocation").starts_with(at)) {
    Output("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
  }
  Output("xdotool mousedown 1");
  std::this_thread::sleep_for(hold);
  Output("xdotool mouseup 1");
}

// A point of the screen, in screen pixels.
struct ScreenPoint {
  int x = 0, y = 0;
};

// The screen point of pixel (`mapX`, `mapY`) of the view's 2D map, for the view's upper-left
// corner at (`viewX`, `viewY`): the map's 512 pixels begin 10 pixels in from the corner, z upward.
inline ScreenPoint OnMap(int viewX, int viewY, int mapX, int mapY) {
  return {viewX + 10 + mapX, viewY + 522 - mapY};
}

// Moves the pointer to `at` and waits for it to rest there.
inline void MoveTo(ScreenPoint at) {
  Output("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y));
  std::this_thread::sleep_for(300ms);
}

// Presses the left button at `at` and lets it go, held long enough for the view, which polls its
// buttons once a pass, to see it; then waits `after`.
inline void PressAt(ScreenPoint at, std::chrono::milliseconds after = 300ms) {
  MoveTo(at);
  Output("xdotool mousedown 1");
  std::this_thread::sleep_for(400ms);
  Output("xdotool mouseup 1");
  std::this_thread::sleep_for(after);
}

// Drags with the left button from `from` to `to`, slowly enough for the view to see the button
// down at both ends.
inline void DragAt(ScreenPoint from, ScreenPoint to) {
  MoveTo(from);
  Output("xdotool mousedown 1");
  std::this_thread::sleep_for(400ms);
  Output("xdotool mousemove --sync " + std::to_string(to.x) + " " + std::to_string(to.y));
  std::this_thread::sleep_for(400ms);
  Output("xdotool mouseup 1");
  std::this_thread::sleep_for(300ms);
}

}  // namespace desktop
