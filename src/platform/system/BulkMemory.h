#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

// Memory for the large buffers a level holds: tile pixels, vertex buffers, map cells.
//
// Opening a level fills a few hundred megabytes of memory the process never touched before, and
// the first touch of every page costs a fault: one per 4 KiB page of the ordinary heap. Large
// blocks therefore come from one arena that the system backs with transparent huge pages where
// it allows them (one fault fills 2 MiB). A buffer made for a file to be read into, or to be
// written whole, is not zeroed first: its elements are default-initialised.
namespace sys {

// Blocks of at least this many bytes come from the arena; smaller ones from the heap.
inline constexpr std::size_t kBulkBlockBytes = 8 * 1024;

// `bytes` bytes of uninitialised memory, aligned for any standard type; a block of at least
// kBulkBlockBytes from the arena, a smaller one from the heap. Throws std::bad_alloc.
// Thread-safe.
void* AllocateBulk(std::size_t bytes);
// Gives back a block of AllocateBulk; `bytes` is the size it was asked for with.
void FreeBulk(void* block, std::size_t bytes) noexcept;

// The bytes of the arena's blocks given out now (each rounded up to whole 4 KiB pages), for
// memory reports. 0 in builds that check memory accesses, where every block comes from the heap.
std::size_t BulkBytesInUse();

// A standard allocator over AllocateBulk. It default-initialises: resize() leaves new bytes as
// they are, for a read or a fill to write; give a value (`v.assign(n, 0)`, `Vec(n, 0)`) where
// zeros are wanted.
template <class T>
class BulkAllocator {
 public:
  using value_type = T;

  BulkAllocator() = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBulk(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeBulk(p, n * sizeof(T)); }

  template <class U>
  void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const BulkAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using BulkVector = std::vector<T, BulkAllocator<T>>;
using BulkBytes = BulkVector<std::uint8_t>;

}  // namespace sys
