#include "platform/system/BulkMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A block filled with a pattern of its own, so that two blocks given the same memory show it.
struct Block {
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::uint8_t mark = 0;
};

void Fill(const Block& block) { std::memset(block.bytes, block.mark, block.size); }

bool Intact(const Block& block) {
  return std::all_of(block.bytes, block.bytes + block.size,
                     [&](std::uint8_t b) { return b == block.mark; });
}

TEST(BulkMemoryTest, BlocksOfEverySizeAreTheirOwnUntilGivenBack) {
  // Sizes around the arena's threshold and its page, tile levels, a vertex buffer and a block
  // larger than the arena takes from the system at once.
  const std::size_t sizes[] = {
      1,      4095,   4096,    sys::kBulkBlockBytes - 1,   sys::kBulkBlockBytes, 8193, 32768,
      270336, 524288, 3 << 20, (std::size_t{65} << 20) + 7};
  std::mt19937 random(7);
  std::vector<Block> live;
  std::uint8_t mark = 1;
  for (int round = 0; round < 6; ++round) {
    for (std::size_t size : sizes) {
      Block block{static_cast<std::uint8_t*>(sys::AllocateBulk(size)), size, mark++};
      ASSERT_NE(block.bytes, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % alignof(std::max_align_t), 0u);
      Fill(block);
      live.push_back(block);
    }
    // Every other block goes back in a shuffled order, so that freed space is cut up, merged
    // again and reused by the next round.
    std::shuffle(live.begin(), live.end(), random);
    for (std::size_t i = 0; i < live.size() / 2; ++i) {
      ASSERT_TRUE(Intact(live[i])) << "size " << live[i].size;
      sys::FreeBulk(live[i].bytes, live[i].size);
    }
    live.erase(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
  }
  for (const Block& block : live) {
    ASSERT_TRUE(Intact(block)) << "size " << block.size;
    sys::FreeBulk(block.bytes, block.size);
  }
}

TEST(BulkMemoryTest, ThreadsTakeAndGiveBackBlocksAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> broken(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &broken] {
      std::vector<Block> held;
      for (int i = 0; i < 200; ++i) {
        const std::size_t size =
            sys::kBulkBlockBytes + static_cast<std::size_t>((i * 7919 + t) % 300000);
        Block block{static_cast<std::uint8_t*>(sys::AllocateBulk(size)), size,
                    static_cast<std::uint8_t>(t * 31 + i)};
        Fill(block);
        held.push_back(block);
        if (held.size() > 8) {
          if (!Intact(held.front())) ++broken[static_cast<std::size_t>(t)];
          sys::FreeBulk(held.front().bytes, held.front().size);
          held.erase(held.begin());
        }
      }
      for (const Block& block : held) {
        if (!Intact(block)) ++broken[static_cast<std::size_t>(t)];
        sys::FreeBulk(block.bytes, block.size);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(broken, std::vector<int>(8, 0));
}

TEST(BulkMemoryTest, VectorsHoldTheValuesGivenAndKeepThemWhenTheyGrow) {
  sys::BulkBytes filled(100000, 0xAB);
  EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](std::uint8_t b) { return b == 0xAB; }));
  sys::BulkBytes zeroed(100000, 0);
  EXPECT_TRUE(std::all_of(zeroed.begin(), zeroed.end(), [](std::uint8_t b) { return b == 0; }));
  sys::BulkVector<float> floats;
  floats.assign(5000, 0.5f);
  EXPECT_EQ(floats.front(), 0.5f);
  EXPECT_EQ(floats.back(), 0.5f);
  floats.resize(6000);
  EXPECT_EQ(floats.size(), 6000u);
  EXPECT_EQ(floats[4999], 0.5f) << "growing keeps what was there";
  const sys::BulkBytes copy = filled;
  EXPECT_EQ(copy, filled);
  sys::BulkBytes moved = std::move(filled);
  EXPECT_EQ(moved, copy);
}

}  // namespace
