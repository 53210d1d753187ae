#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sys {

// Threads kept for work that comes in many short rounds (a tile of the colour texture at a time),
// where starting threads for every round would cost more than the round. Run hands out the items
// of one round to the pool's threads and the caller's and returns once all are done; as with
// ParallelFor, items must be independent, so the result is the same for any thread count.
// One caller at a time; the pool is not re-entered from an item.
class WorkerPool {
 public:
  // A pool that runs rounds on `threads` threads, the caller's among them (at least 1).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls fn(i) once for every i in [begin, end). fn must not throw.
  void Run(int begin, int end, const std::function<void(int)>& fn);

 private:
  void Work();
  void TakeItems();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* fn_ = nullptr;
  int next_ = 0;
  int end_ = 0;
  int busy_ = 0;             // workers inside the current round
  std::uint64_t round_ = 0;  // counts rounds, so a worker joins each one once
  bool stopping_ = false;
};

// The threads a pool of the machine's size has: one per processor, at least 1.
int MachineThreads();

}  // namespace sys
