#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Splitting independent work items over threads.
namespace sys {

// Calls fn(i) once for every i in [begin, end), on up to `threads` threads (the caller's thread
// among them). Items must be independent: each writes only its own part of the output, so the
// result is the same for any thread count. fn must not throw.
template <class Fn>
void ParallelFor(int begin, int end, int threads, Fn&& fn) {
  const int count = end - begin;
  const int workers = std::clamp(threads, 1, std::max(1, count));
  if (workers <= 1) {
    for (int i = begin; i < end; ++i) fn(i);
    return;
  }
  std::atomic<int> next{begin};
  auto work = [&] {
    for (int i = next.fetch_add(1); i < end; i = next.fetch_add(1)) fn(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers - 1));
  for (int k = 1; k < workers; ++k) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace sys
