#include "platform/system/WorkerPool.h"

#include <algorithm>

namespace sys {

WorkerPool::WorkerPool(int threads) {
  const int extra = std::max(1, threads) - 1;
  workers_.reserve(static_cast<std::size_t>(extra));
  for (int i = 0; i < extra; ++i) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::TakeItems() {
  // Items are taken one at a time under the lock: rounds hold tens of items of a millisecond or
  // so each, so the lock is never what the threads wait for.
  std::unique_lock lock(mutex_);
  while (next_ < end_) {
    const int item = next_++;
    lock.unlock();
    (*fn_)(item);
    lock.lock();
  }
}

void WorkerPool::Work() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    ++busy_;
    lock.unlock();
    TakeItems();
    lock.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}

void WorkerPool::Run(int begin, int end, const std::function<void(int)>& fn) {
  if (end <= begin) return;
  if (workers_.empty() || end - begin == 1) {
    for (int i = begin; i < end; ++i) fn(i);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    fn_ = &fn;
    next_ = begin;
    end_ = end;
    ++round_;
  }
  wake_.notify_all();
  TakeItems();
  // Every item has been taken; the round ends when the workers that took some are through.
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  fn_ = nullptr;
}

int MachineThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace sys
