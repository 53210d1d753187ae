#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "terrain/MapGrid.h"

// A square grid of floats, each computed the first time it is read, a block of at most kBlock
// values of a row at a time: a caller that reads a few rows of a large grid computes only the
// blocks it reads, and keeps storage only for the rows it reads.
//
// Reading is safe from several threads at once. A block is computed once, under one of a few
// locks (picked by its row, so that threads on different rows rarely wait for each other), and
// its values are written before its ready flag is set with release order; a reader that sees the
// flag set with acquire order therefore sees the values, and one that does not takes the lock,
// which orders it after the thread that filled the block. Reset must not run while another
// thread reads.
class OnDemandGrid {
 public:
  static constexpr int kBlock = 64;

  // Forgets every value: a grid of side n (none below 1) whose values are computed anew.
  void Reset(int n) {
    if (n < 1) n = 0;
    blocksPerRow_ = (n + kBlock - 1) / kBlock;
    const std::size_t blocks =
        static_cast<std::size_t>(n) * static_cast<std::size_t>(blocksPerRow_);
    if (n != size_) {
      rows_.reset(n > 0 ? new std::unique_ptr<float[]>[static_cast<std::size_t>(n)] : nullptr);
      ready_.reset(n > 0 ? new std::atomic<bool>[blocks] : nullptr);
      size_ = n;
    }
    for (std::size_t b = 0; b < blocks; ++b) ready_[b].store(false, std::memory_order_relaxed);
    unfilled_.store(blocks, std::memory_order_relaxed);
  }

  // The side; 0 before the first Reset.
  int Size() const { return size_; }

  // The values of row y at columns x .. x + count - 1 (0 <= y < side, 0 <= x, x + count <= side,
  // count >= 1). Each block among them that is not there yet is first computed by
  // fill(x0, y, n, out), which writes to out the n values of row y from column x0 on.
  template <class Fill>
  const float* Row(int x, int y, int count, const Fill& fill) const {
    const int last = (x + count - 1) / kBlock;
    for (int block = x / kBlock; block <= last; ++block) Ensure(block, y, fill);
    return rows_[static_cast<std::size_t>(y)].get() + x;
  }

  // The value at (x, y), within the grid.
  template <class Fill>
  float At(int x, int y, const Fill& fill) const {
    Ensure(x / kBlock, y, fill);
    return rows_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  }

  // The values at the points (xs[i], ys[i]), each wrapping over the side (at least 1), into out.
  template <class Fill>
  void Gather(const int* xs, const int* ys, int count, const Fill& fill, float* out) const {
    if ((size_ & (size_ - 1)) == 0) {
      // A side of a power of two wraps by masking: two's complement makes it a floor modulo.
      const int mask = size_ - 1;
      if (unfilled_.load(std::memory_order_acquire) == 0) {
        // Every block is there: no flag to look at.
        for (int i = 0; i < count; ++i) {
          out[i] =
              rows_[static_cast<std::size_t>(ys[i] & mask)][static_cast<std::size_t>(xs[i] & mask)];
        }
        return;
      }
      for (int i = 0; i < count; ++i) out[i] = At(xs[i] & mask, ys[i] & mask, fill);
      return;
    }
    for (int i = 0; i < count; ++i) {
      out[i] = At(WrapCoord(xs[i], size_), WrapCoord(ys[i], size_), fill);
    }
  }

 private:
  static constexpr int kLocks = 16;

  template <class Fill>
  void Ensure(int block, int y, const Fill& fill) const {
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(blocksPerRow_) +
        static_cast<std::size_t>(block);
    if (!ready_[index].load(std::memory_order_acquire)) FillBlock(index, block, y, fill);
  }

  // Kept out of the readers' loops, which mostly find their blocks ready.
  template <class Fill>
  [[gnu::noinline]] void FillBlock(std::size_t index, int block, int y, const Fill& fill) const {
    std::atomic<bool>& ready = ready_[index];
    const std::lock_guard<std::mutex> lock(locks_[y % kLocks]);
    if (ready.load(std::memory_order_relaxed)) return;
    // A row's storage is made with its first block, under the row's lock; it is read only after
    // a block of the row was seen ready, or under the lock.
    std::unique_ptr<float[]>& row = rows_[static_cast<std::size_t>(y)];
    if (!row) row.reset(new float[static_cast<std::size_t>(size_)]);
    const int x0 = block * kBlock;
    fill(x0, y, std::min(kBlock, size_ - x0), row.get() + x0);
    ready.store(true, std::memory_order_release);
    // The count's changes form one release sequence, so a reader that sees it reach 0 (acquire)
    // sees every block's values.
    unfilled_.fetch_sub(1, std::memory_order_acq_rel);
  }

  int size_ = 0;
  int blocksPerRow_ = 0;
  std::unique_ptr<std::unique_ptr<float[]>[]> rows_;  // each row's values, once one is read
  std::unique_ptr<std::atomic<bool>[]> ready_;
  mutable std::atomic<std::size_t> unfilled_{0};  // blocks not filled yet
  mutable std::mutex locks_[kLocks];
};
