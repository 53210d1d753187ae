#include "platform/system/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WorkerPoolTest, EveryItemOfEveryRoundRunsOnce) {
  for (int threads : {1, 4}) {
    sys::WorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (int round = 0; round < 200; ++round) {
      const int begin = round % 3;
      const int end = begin + round % 37;  // empty, single and longer rounds
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(end + 1));
      pool.Run(begin, end, [&](int i) { runs[static_cast<std::size_t>(i)]++; });
      // Run returns only once every item is through.
      for (int i = 0; i <= end; ++i) {
        ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), i >= begin && i < end ? 1 : 0)
            << "round " << round << " item " << i << " on " << threads << " threads";
      }
    }
  }
  EXPECT_EQ(sys::WorkerPool(0).Threads(), 1) << "at least the caller's thread";
  EXPECT_GE(sys::MachineThreads(), 1);
}

}  // namespace
