#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (within a generous bound) for the process to end; its exit code, or nothing.
std::optional<int> AwaitEnd(sys::ProcessId id) {
  for (int i = 0; i < 1000; ++i) {
    if (std::optional<int> code = sys::ReapProcess(id)) return code;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(ProcessTest, StartsTheProgramDirectlyWithItsOwnFolderEnvironmentAndEmptyInput) {
  TempDir dir;
  fs::create_directories(dir.path() / "work dir");
  // A file of the editor's that a started program must not inherit.
  const int own = open((dir.path() / "own.txt").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(own, 3);

  sys::ProcessStart what;
  what.program = "/bin/sh";
  what.arguments = {
      "-c",
      "[ -e /proc/$$/fd/" + std::to_string(own) +
          " ] && inherited=yes || inherited=no;"
          " printf '%s|' \"$0\" \"$1\" > out; pwd -P >> out;"
          " printf '%s|' \"$MV_X\" >> out; cat >> out; echo $inherited >> out; exit 7",
      "a b'c\"; echo no", ""};
  what.folder = dir.path() / "work dir";
  what.environment = {{"MV_X", "$HOME `id`"}};
  auto started = sys::StartProcess(what);
  close(own);
  ASSERT_TRUE(started) << started.reason();
  EXPECT_EQ(AwaitEnd(*started), 7);
  // Arguments arrive as given (no shell read them), input is empty, the editor's file is not
  // inherited.
  EXPECT_EQ(
      TempDir::Read(dir.path() / "work dir" / "out"),
      "a b'c\"; echo no||" + fs::canonical(dir.path() / "work dir").string() + "\n$HOME `id`|no\n");
}

TEST(ProcessTest, FailsToStartWhatIsNotThere) {
  TempDir dir;
  dir.Write("not-executable", "#!/bin/sh\n");
  struct Case {
    const char* name;
    fs::path program;
    fs::path folder;
  };
  const Case cases[] = {
      {"missing program", dir.path() / "absent", {}},
      {"not executable", dir.path() / "not-executable", {}},
      {"a folder", dir.path(), {}},
      {"missing folder", "/bin/true", dir.path() / "absent"},
      {"no program", {}, {}},
  };
  for (const Case& c : cases) {
    sys::ProcessStart what;
    what.program = c.program;
    what.folder = c.folder;
    auto started = sys::StartProcess(what);
    EXPECT_FALSE(started) << c.name;
    if (!started) {
      EXPECT_FALSE(started.reason().empty()) << c.name;
    }
  }
}

TEST(ProcessTest, ReapsWithTheExitCodeOrTheSignal) {
  sys::ProcessStart what;
  what.program = "/bin/sh";
  what.arguments = {"-c", "kill -TERM $$"};
  auto killed = sys::StartProcess(what);
  ASSERT_TRUE(killed) << killed.reason();
  EXPECT_EQ(AwaitEnd(*killed), 128 + 15);
  EXPECT_EQ(sys::ReapProcess(*killed), -1) << "reaped once, then no longer a child";

  what.arguments = {"-c", "sleep 5"};
  auto running = sys::StartProcess(what);
  ASSERT_TRUE(running) << running.reason();
  EXPECT_EQ(sys::ReapProcess(*running), std::nullopt);
  ::kill(*running, SIGKILL);
  EXPECT_EQ(AwaitEnd(*running), 128 + 9);
}

TEST(ProcessTest, FindsProgramsThroughPath) {
  TempDir dir;
  dir.Write("bin/tool", "#!/bin/sh\n");
  fs::permissions(dir.path() / "bin" / "tool", fs::perms::owner_all);
  dir.Write("bin/plain", "not executable");
  const char* saved = std::getenv("PATH");
  const std::string previous = saved ? saved : "";
  setenv("PATH", ("/nonexistent::" + (dir.path() / "bin").string()).c_str(), 1);
  auto tool = sys::FindProgram("tool");
  const bool plainFound = sys::FindProgram("plain").ok();
  const bool slashFound = sys::FindProgram("bin/tool").ok();
  setenv("PATH", previous.c_str(), 1);
  ASSERT_TRUE(tool) << tool.reason();
  EXPECT_EQ(*tool, dir.path() / "bin" / "tool");
  EXPECT_FALSE(plainFound);
  EXPECT_FALSE(slashFound);
}

}  // namespace
