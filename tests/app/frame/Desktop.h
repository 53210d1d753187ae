#pragma once

// Helpers for tests that drive the editor as a person would, on an X display: programs started
// and ended by the test, commands' output, waiting for a condition.
//
// The editor draws at its own pace, which a loaded machine slows to a few frames a second, so a
// test never waits for a time: after each step it waits for what the step does to show (a window,
// a line in the log, a file written, pixels on the screen), with a timeout that only a fault
// reaches. The view reads its keys and buttons once a pass, and a press that begins and ends
// between two reads still reads as a press, so a tap or a click needs no holding.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Keys as xdotool names them ("Tab", "ctrl+s") held down for `hold`, then let go. What they do
// shows in a later pass of the view: the caller waits for it.
inline void HoldKeys(const std::string& keys, std::chrono::milliseconds hold = 100ms) {
  Output("xdotool keydown " + keys);
  std::this_thread::sleep_for(hold);
  Output("xdotool keyup " + keys);
}

// Keys held down until `done` holds (at most `timeout`), then let go; whether it held.
template <class Done>
inline bool HoldKeysUntil(const std::string& keys, Done done,
                          std::chrono::milliseconds timeout = 30s) {
  Output("xdotool keydown " + keys);
  const bool held = WaitFor(done, timeout);
  Output("xdotool keyup " + keys);
  return held;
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
      30s);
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
// A search that meets a window closing under it ends without an answer, as if nothing were
// found, so the splash counts as gone only when two searches in a row find none.
inline bool WaitForSplashGone(std::chrono::milliseconds timeout = 30s) {
  return WaitFor([] { return SplashWindow().empty() && SplashWindow().empty(); }, timeout);
}

// The editor's log in its folder `work`; empty while there is none.
inline std::string EditorLog(const fs::path& work) {
  std::ifstream in(work / "Morvanta-Log.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How often `text` occurs in `log`.
inline int Occurrences(const std::string& log, const std::string& text) {
  int count = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// Waits until the editor's log in `work` holds `text` at least `count` times; whether it did
// within `timeout`. Every level the editor makes or opens ends its initialisation with the line
// "Initialization complete.", after which the view draws it and reads the input.
inline bool WaitForLog(const fs::path& work, const std::string& text, int count = 1,
                       std::chrono::milliseconds timeout = 60s) {
  return WaitFor([&] { return Occurrences(EditorLog(work), text) >= count; }, timeout);
}

// Taps K `taps` times and waits until the editor's log in `work` shows each tap: the view logs
// the ground under the pointer ("fkx=") in every pass that reads K down, and it reads each tap
// down in a pass of its own, so the last line means that the view has run two passes after
// everything sent to it before the taps (K taps are the view's passes made visible). The pointer
// must rest in the view over the sky, where K finds no ground to set the water's level to.
// Whether every tap showed within `timeout`.
inline bool WaitForViewPasses(const fs::path& work, int taps = 2,
                              std::chrono::milliseconds timeout = 60s) {
  const int before = Occurrences(EditorLog(work), "fkx=");
  std::string keys;
  for (int i = 0; i < taps; ++i) keys += " k";
  Output("xdotool key" + keys);
  return WaitForLog(work, "fkx=", before + taps, timeout);
}

// Starts the editor as StartEditor does and waits up to a minute for its frame to show maximised
// and its level to be made; then waits for the splash to go (it stands over the middle of the
// screen, where the editor's dialogs open, and would take their clicks), and activates the frame.
// The frame's id; empty when it did not show, no level was made or the splash stayed.
inline std::string StartEditorOnFrame(std::optional<Child>& editor, const std::string& program,
                                      const fs::path& work, const fs::path& config) {
  StartEditor(editor, program, work, config);
  const std::string window = WaitForMaximisedFrame(60s);
  if (window.empty()) return window;
  if (!WaitForLog(work, "Initialization complete.")) return std::string();
  if (!WaitForSplashGone()) return std::string();
  Output("xdotool windowactivate --sync " + window);
  return window;
}

// Gives `window` the focus and waits until the window manager reports it active, so that keys
// sent next go to it (a window that just closed may still be handing the focus on); whether it
// became active within 30 seconds.
inline bool Activate(const std::string& window) {
  return WaitFor(
      [&] {
        Output("xdotool windowactivate --sync " + window);
        return Trimmed(Output("xdotool getactivewindow")) == window;
      },
      30s);
}

// Closes the editor's frame `window` with the window manager's close key, as a person would; the
// editor's exit code once it has ended, nothing when it still runs after a minute.
inline std::optional<int> CloseFrame(Child& editor, const std::string& window) {
  Activate(window);
  Output("xdotool key --clearmodifiers alt+F4");
  return editor.Wait(60s);
}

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

// Whether no visible window is titled `title` within `timeout`.
inline bool WaitForWindowGone(const std::string& title, std::chrono::milliseconds timeout = 30s) {
  return WaitFor([&] { return WaitForWindow(title, 0ms).empty(); }, timeout);
}

// Waits for a window titled `title` (a message box), gives it the focus and types `keys` into it
// (its answer); whether the window showed within `timeout`.
inline bool Answer(const std::string& title, const std::string& keys,
                   std::chrono::milliseconds timeout = 30s) {
  const std::string window = WaitForWindow(title, timeout);
  if (window.empty()) return false;
  Output("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys);
  return true;
}

// Closes the editor's frame `window` with the window manager's close key while its level has
// unsaved changes, and answers No when the editor asks whether to save them; the editor's exit
// code once it has ended, nothing when it did not ask or still runs after a minute.
inline std::optional<int> CloseFrameWithoutSaving(Child& editor, const std::string& window) {
  Activate(window);
  Output("xdotool key --clearmodifiers alt+F4");
  if (!Answer("Warning", "n")) return std::nullopt;
  return editor.Wait(60s);
}

// Closes the editor's frame `window` with the window manager's close key and answers No if the
// editor asks whether to save: for tests that tap K to see the view's passes, where the first tap
// after the frame is activated may still take the ground under an earlier pointer position and
// set the water's level. The editor's exit code once it has ended, nothing when it still runs
// after a minute.
inline std::optional<int> CloseFrameDiscarding(Child& editor, const std::string& window) {
  Activate(window);
  Output("xdotool key --clearmodifiers alt+F4");
  std::optional<int> code;
  std::string prompt;
  WaitFor(
      [&] {
        code = editor.Wait(0ms);
        if (code) return true;
        prompt = WaitForWindow("Warning", 0ms);
        return !prompt.empty();
      },
      60s);
  if (code) return code;
  if (prompt.empty()) return std::nullopt;
  Output("xdotool windowactivate --sync " + prompt + " key --clearmodifiers n");
  return editor.Wait(60s);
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

// The id of the editor's view, the native window titled "vexel3d" inside its frame, once found
// within `timeout` (a search that meets another window closing under it finds nothing); empty
// when there is none.
inline std::string ViewWindow(std::chrono::milliseconds timeout = 30s) {
  std::string view;
  WaitFor(
      [&] {
        view = Trimmed(Output("xdotool search --name '^vexel3d$' | head -n 1"));
        return !view.empty();
      },
      timeout);
  return view;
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

// Moves the pointer to `at`, once the X server has it there.
inline void MoveTo(ScreenPoint at) {
  const std::string where = "x:" + std::to_string(at.x) + " y:" + std::to_string(at.y) + " ";
  // A move to where the pointer already is would wait for ever for the pointer to move.
  if (Output("xdotool getmouselocation").starts_with(where)) return;
  Output("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y));
}

// Clicks the left button at `at`; what the click does shows in a later pass of the view.
inline void PressAt(ScreenPoint at) { ClickAt(at.x, at.y); }

// Drags with the left button from `from` to `to`: the button goes down at `from` and is held
// there until `atStart` holds, then at `to` until `atEnd` holds (what the view makes of the button
// at each end, such as paint under it), then let go; whether both held within `timeout` each.
template <class AtStart, class AtEnd>
inline bool DragAt(ScreenPoint from, ScreenPoint to, AtStart atStart, AtEnd atEnd,
                   std::chrono::milliseconds timeout = 30s) {
  MoveTo(from);
  Output("xdotool mousedown 1");
  const bool started = WaitFor(atStart, timeout);
  Output("xdotool mousemove --sync " + std::to_string(to.x) + " " + std::to_string(to.y));
  const bool ended = started && WaitFor(atEnd, timeout);
  Output("xdotool mouseup 1");
  return started && ended;
}

}  // namespace desktop
