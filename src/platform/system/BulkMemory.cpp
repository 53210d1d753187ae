#include "platform/system/BulkMemory.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <sys/mman.h>

// Builds that check every memory access take every block from the heap, where the checker can
// see the end of each one.
#if defined(__SANITIZE_ADDRESS__)
#define MORVANTA_BULK_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANTA_BULK_FROM_HEAP 1
#endif
#endif

namespace sys {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Address space taken from the system at once; only what is touched becomes memory.
constexpr std::size_t kChunkBytes = std::size_t{64} << 20;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// Blocks of whole pages cut from chunks of address space aligned to huge pages, first fit in
// address order, so that what is in use stays packed at the start of the first chunks. A block
// given back merges with the free space beside it; a chunk that is wholly free again goes back
// to the system, except a last one of the usual size, which is kept for the next level.
class Arena {
 public:
  void* Allocate(std::size_t bytes) {
    const std::size_t size = RoundUp(bytes, kPage);
    std::lock_guard lock(mutex_);
    for (const auto& chunk : chunks_) {
      if (void* block = Take(*chunk, size)) return block;
    }
    Chunk& chunk = NewChunk(size);
    return Take(chunk, size);
  }

  void Free(void* block, std::size_t bytes) noexcept {
    const std::size_t size = RoundUp(bytes, kPage);
    char* at = static_cast<char*>(block);
    std::lock_guard lock(mutex_);
    const auto owner = std::find_if(chunks_.begin(), chunks_.end(), [at](const auto& chunk) {
      return at >= chunk->base && at < chunk->base + chunk->size;
    });
    if (owner == chunks_.end()) return;  // not ours: nothing to give back
    Chunk& chunk = **owner;
    std::size_t offset = static_cast<std::size_t>(at - chunk.base);
    std::size_t length = size;
    auto next = chunk.free.lower_bound(offset);
    if (next != chunk.free.begin()) {
      const auto before = std::prev(next);
      if (before->first + before->second == offset) {
        offset = before->first;
        length += before->second;
        chunk.free.erase(before);
      }
    }
    if (next != chunk.free.end() && offset + length == next->first) {
      length += next->second;
      chunk.free.erase(next);
    }
    chunk.free.emplace(offset, length);
    chunk.used -= size;
    inUse_ -= size;
    if (chunk.used == 0 && (chunks_.size() > 1 || chunk.size > kChunkBytes)) {
      ::munmap(chunk.base, chunk.size);
      chunks_.erase(owner);
    }
  }

  std::size_t InUse() {
    std::lock_guard lock(mutex_);
    return inUse_;
  }

 private:
  struct Chunk {
    char* base = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    std::map<std::size_t, std::size_t> free;  // offset -> length, in address order
  };

  void* Take(Chunk& chunk, std::size_t size) {
    for (auto range = chunk.free.begin(); range != chunk.free.end(); ++range) {
      if (range->second < size) continue;
      const std::size_t offset = range->first;
      const std::size_t left = range->second - size;
      chunk.free.erase(range);
      if (left > 0) chunk.free.emplace(offset + size, left);
      chunk.used += size;
      inUse_ += size;
      return chunk.base + offset;
    }
    return nullptr;
  }

  Chunk& NewChunk(std::size_t atLeast) {
    const std::size_t size = std::max(kChunkBytes, RoundUp(atLeast, kHugePage));
    // Mapped a huge page larger, then trimmed to a range that starts on a huge page.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* const raw = static_cast<char*>(mapped);
    char* const base = raw + (RoundUp(reinterpret_cast<std::uintptr_t>(raw), kHugePage) -
                              reinterpret_cast<std::uintptr_t>(raw));
    if (base > raw) ::munmap(raw, static_cast<std::size_t>(base - raw));
    char* const end = raw + size + kHugePage;
    if (end > base + size) ::munmap(base + size, static_cast<std::size_t>(end - (base + size)));
    // Where the system does not give huge pages, ordinary ones serve the same.
    ::madvise(base, size, MADV_HUGEPAGE);
    auto chunk = std::make_unique<Chunk>();
    chunk->base = base;
    chunk->size = size;
    chunk->free.emplace(0, size);
    chunks_.push_back(std::move(chunk));
    return *chunks_.back();
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t inUse_ = 0;
};

#if !defined(MORVANTA_BULK_FROM_HEAP)
// Made at the first use and never destroyed: blocks may be given back by objects destroyed
// after any static one.
Arena& TheArena() {
  static Arena* const arena = new Arena;
  return *arena;
}
#endif

}  // namespace

void* AllocateBulk(std::size_t bytes) {
#if !defined(MORVANTA_BULK_FROM_HEAP)
  if (bytes >= kBulkBlockBytes) return TheArena().Allocate(bytes);
#endif
  return ::operator new(bytes);
}

void FreeBulk(void* block, [[maybe_unused]] std::size_t bytes) noexcept {
  if (block == nullptr) return;
#if !defined(MORVANTA_BULK_FROM_HEAP)
  if (bytes >= kBulkBlockBytes) {
    TheArena().Free(block, bytes);
    return;
  }
#endif
  ::operator delete(block);
}

std::size_t BulkBytesInUse() {
#if !defined(MORVANTA_BULK_FROM_HEAP)
  return TheArena().InUse();
#else
  return 0;
#endif
}

}  // namespace sys
