#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <span>
#include <vector>

// Undo and redo of a whole map by full snapshots, shared by the heightmap and the material
// map. Up to ten snapshots are held, oldest first. Undo swaps the map with the snapshot before
// the current position, so that snapshot then holds the state Redo brings back: one buffer per
// step serves both directions.
template <class Cell>
class UndoStore {
 public:
  static constexpr int kCapacity = 10;

  // Forgets every snapshot.
  void Clear() {
    entries_.clear();
    position_ = 0;
  }

  // Stores a copy of `cells` before an edit. The redo states are dropped; when ten snapshots
  // are held the oldest goes.
  void Push(std::span<const Cell> cells) {
    entries_.resize(static_cast<std::size_t>(position_));
    std::vector<Cell> entry;
    if (position_ == kCapacity) {
      entry = std::move(entries_.front());  // reuse the oldest buffer
      entries_.pop_front();
    } else {
      ++position_;
    }
    entry.assign(cells.begin(), cells.end());
    entries_.push_back(std::move(entry));
  }

  // Steps back one snapshot: false (and nothing changed) when there is none. A snapshot of
  // another size (the map was replaced meanwhile) is not swapped.
  bool Undo(std::span<Cell> cells) {
    if (position_ < 1) return false;
    std::vector<Cell>& entry = entries_[static_cast<std::size_t>(position_ - 1)];
    if (entry.size() != cells.size()) return false;
    std::swap_ranges(cells.begin(), cells.end(), entry.begin());
    --position_;
    return true;
  }

  // Steps forward one snapshot: false when there is nothing to redo.
  bool Redo(std::span<Cell> cells) {
    if (position_ >= Count()) return false;
    std::vector<Cell>& entry = entries_[static_cast<std::size_t>(position_)];
    if (entry.size() != cells.size()) return false;
    std::swap_ranges(cells.begin(), cells.end(), entry.begin());
    ++position_;
    return true;
  }

  int Position() const { return position_; }  // snapshots before the current state
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::deque<std::vector<Cell>> entries_;
  int position_ = 0;
};
