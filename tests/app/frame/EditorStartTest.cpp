// The editor as a person starts it: on an X display with a window manager, from a folder of its
// own, closed with the window manager's close key. Needs the display label (a virtual display).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

template <class Check>
bool WaitFor(Check check, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return check();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EditorStartTest, StartsMaximisedWithMenusToolBarsAndViewAndClosesWithZero) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (the display label)";

  const fs::path root =
      fs::path(testing::TempDir()) / ("morvanta-start-" + std::to_string(getpid()));
  const fs::path work = root / "run";
  const fs::path config = root / "config";
  fs::remove_all(root);
  fs::create_directories(work);
  fs::create_directories(config);
  std::ofstream(work / "Morvanta-Log.txt") << "a line from the previous run\n";

  // A virtual display has no window manager; a person's desktop has one.
  Child windowManager({"openbox", "--sm-disable"}, {}, {});
  ASSERT_TRUE(WaitFor(
      [] {
        return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
               std::string::npos;
      },
      10s))
      << "openbox did not start";

  // In the sanitizer build the editor's memory errors still end it with a report; its leak check
  // is left to the headless frame tests, which run the same code: at exit the system's OpenGL
  // driver is unloaded before the check runs, and what it keeps can no longer be told apart.
  std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
  if (!leakOptions.empty()) leakOptions.push_back(':');
  leakOptions.append("detect_leaks=0");
  Child editor({MORVANTA_EXECUTABLE}, work,
               {{"XDG_CONFIG_HOME", config.string()},
                {"QT_QPA_PLATFORM", ""},
                {"LSAN_OPTIONS", leakOptions}});

  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = Output("xdotool search --onlyvisible --name '^Morvanta$' | head -n 1");
        while (!window.empty() && window.back() == '\n') window.pop_back();
        return !window.empty() &&
               Output("xprop -id " + window + " _NET_WM_STATE")
                       .find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
      },
      30s))
      << "no maximised editor window appeared";
  EXPECT_FALSE(editor.Wait(0ms).has_value()) << "the editor ended on its own";

  // Let the view draw a few frames, then look at the screen as a person would.
  std::this_thread::sleep_for(1500ms);
  std::string screenWidth = Output("xdotool getdisplaygeometry | cut -d' ' -f1");
  while (!screenWidth.empty() && screenWidth.back() == '\n') screenWidth.pop_back();
  const std::string geometry = Output("xdotool getwindowgeometry " + window);
  std::string spanning = "Geometry: ";
  spanning.append(screenWidth).append("x");
  EXPECT_NE(geometry.find(spanning), std::string::npos)
      << "the frame spans the screen: " << geometry;
  const std::string shot = MORVANTA_SCREENSHOT;
  ASSERT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  ASSERT_EQ(std::to_string(screen.width()), screenWidth);

  auto light = [&](int x, int y) {
    const QColor c = screen.pixelColor(x, y);
    return c.red() > 180 && c.green() > 180 && c.blue() > 180;
  };
  auto black = [&](int x, int y) { return screen.pixelColor(x, y) == QColor(0, 0, 0); };
  // Down the middle: the window manager's title, then the menu bar and the main tool bar (light),
  // the view (the cleared frame, black) down to the mode tool bar (light) at the bottom.
  const int x = screen.width() / 2;
  int viewTop = 0;
  while (viewTop < screen.height() && !black(x, viewTop)) ++viewTop;
  int viewBottom = screen.height() - 1;
  while (viewBottom > viewTop && !black(x, viewBottom)) --viewBottom;
  int lightAbove = 0;
  for (int y = 0; y < viewTop; ++y) lightAbove += light(x, y);
  int lightBelow = 0;
  for (int y = viewBottom + 1; y < screen.height(); ++y) lightBelow += light(x, y);
  EXPECT_GE(lightAbove, 40) << "menu bar and main tool bar above the view";
  EXPECT_GE(lightBelow, 20) << "the mode tool bar below the view";
  EXPECT_GT(viewBottom - viewTop, screen.height() * 3 / 4) << "the view fills the client area";
  for (int y : {viewTop + 10, (viewTop + viewBottom) / 2, viewBottom - 10}) {
    for (int column : {10, screen.width() / 2, screen.width() - 10}) {
      EXPECT_TRUE(black(column, y)) << column << "," << y;
    }
  }
  // Tool-bar buttons: coloured pictures in the rows just above and below the view.
  auto colours = [&](int y) {
    int count = 0;
    for (int column = 0; column < 400; ++column) {
      const QColor c = screen.pixelColor(column, y);
      count += std::abs(c.red() - c.blue()) > 60 || std::abs(c.green() - c.blue()) > 60;
    }
    return count;
  };
  int mainBar = 0;
  for (int y = viewTop - 30; y < viewTop; ++y) mainBar = std::max(mainBar, colours(y));
  int modeBar = 0;
  for (int y = viewBottom + 1; y < screen.height(); ++y) modeBar = std::max(modeBar, colours(y));
  EXPECT_GT(mainBar, 20) << "the main tool bar's pictures";
  EXPECT_GT(modeBar, 20) << "the height tool bar's pictures";

  // Closed with the window manager's close key, as a person would.
  Output("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  const std::optional<int> code = editor.Wait(20s);
  ASSERT_TRUE(code.has_value()) << "the editor did not end after its window was closed";
  EXPECT_EQ(*code, 0);

  EXPECT_NE(ReadFile(config / "Morvanta" / "Morvanta.conf").find("DockState="), std::string::npos)
      << "the tool-bar layout is saved to the profile";
  ASSERT_TRUE(fs::exists(work / "Morvanta-Log.txt"));
  const std::string log = ReadFile(work / "Morvanta-Log.txt");
  EXPECT_EQ(log.find("previous run"), std::string::npos) << "every run starts a fresh log";
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  fs::remove_all(root);
}

}  // namespace
