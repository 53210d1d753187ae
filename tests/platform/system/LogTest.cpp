/*
 * Checks that sys::Log writes each line through to its file, starts the file anew on Open, and
 * drops lines while it has neither a file nor a capture. The first tests use a Log of their own on
 * a file in a TempDir. The last two go through GetLog(), the log shared by the whole process, and
 * read it back from a LogCapture, which takes the lines for as long as it lives.
 */
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "platform/system/Path.h"
#include "tests/support/TempDir.h"

namespace {

TEST(LogTest, EachLineIsWrittenAndFlushedAtOnce) {
  TempDir dir;
  const auto file = dir.path() / "Morvanta-Log.txt";
  dir.Write(file.filename(), "the previous run's log\n");
  sys::Log log;
  log.Line("dropped before the log is open");
  ASSERT_TRUE(log.Open(file));
  log.Line("Loading terrain...");
  log.Line("worldSize=", 2048);
  log.Line("scale ", 0.5f, " ", 1e-7, " ", 100000.0, " ", 1e6);
  // Read while the log is still open: nothing waits in a buffer.
  EXPECT_EQ(TempDir::Read(file),
            "Loading terrain...\nworldSize=2048\nscale 0.5 1e-07 100000 1e+06\n");

  // Opening the same file again empties it, so the next comparison starts at "fresh". Block adds
  // no line ending: the two in its text are the only ones that reach the file.
  ASSERT_TRUE(log.Open(file));
  log.Line("fresh");
  log.Block("OI->Position.x=1\nOI->Position.z=2\n");
  EXPECT_EQ(TempDir::Read(file), "fresh\nOI->Position.x=1\nOI->Position.z=2\n");
  ASSERT_TRUE(log.Open(file));
  log.Line("fresh");
  log.Close();
  log.Line("after close");
  EXPECT_EQ(TempDir::Read(file), "fresh\n");
}

TEST(LogTest, ALogThatCannotBeCreatedSwallowsLines) {
  TempDir dir;
  sys::Log log;
  const sys::Status opened = log.Open(dir.path() / "missing" / "Morvanta-Log.txt");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.reason(), "cannot create " +
                                 sys::Quoted((dir.path() / "missing/Morvanta-Log.txt").string()) +
                                 ": No such file or directory");
  log.Line("nowhere");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(LogTest, LinesGoToTheFileAgainOnceACaptureEnds) {
  TempDir dir;
  const auto file = dir.path() / "Morvanta-Log.txt";
  sys::Log log;
  std::string captured;
  log.SetCapture(&captured);
  log.Line("captured before the file ", 1);
  log.SetCapture(nullptr);
  log.Line("dropped ", 2);
  ASSERT_TRUE(log.Open(file));
  log.SetCapture(&captured);
  log.Line("captured over the file ", 3);
  log.SetCapture(nullptr);
  log.Line("to the file ", 4);
  log.Close();
  log.Line("after close ", 5);
  EXPECT_EQ(captured, "captured before the file 1\ncaptured over the file 3\n");
  EXPECT_EQ(TempDir::Read(file), "to the file 4\n");
}

TEST(LogTest, CaptureTakesTheProcessLogsLinesAndNests) {
  sys::LogCapture outer;
  GetLog().Line("object<-new ", "tank_a");
  {
    sys::LogCapture inner;
    GetLog().Line("inner");
    EXPECT_EQ(inner.Text(), "inner\n");
  }
  GetLog().Line("geometry.commit: ", "tree.sm");
  EXPECT_EQ(outer.Text(), "object<-new tank_a\ngeometry.commit: tree.sm\n");
}

TEST(LogTest, LinesFromSeveralThreadsNeverMix) {
  sys::LogCapture capture;
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) GetLog().Line("thread ", t, " line ", i, " end");
    });
  }
  for (auto& thread : threads) thread.join();

  std::istringstream lines(capture.Text());
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int t = -1, i = -1;
    // Room for the three characters %3s may store and the closing NUL.
    char end[4] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    // Threads may alternate in any way, but the lines of one thread must keep their order, so
    // next[t] counts 0 to 499 for each.
    EXPECT_EQ(i, next[t]++) << line;
    EXPECT_STREQ(end, "end");
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
