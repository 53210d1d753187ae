#include "platform/system/CRand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<int> Draw(sys::CRand& rand, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(rand.Next());
  return values;
}

TEST(CRandTest, KnownSequences) {
  struct Case {
    unsigned seed;
    std::vector<int> values;
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    sys::CRand rand;
    rand.Seed(c.seed);
    EXPECT_EQ(Draw(rand, 5), c.values) << "seed " << c.seed;
  }
}

TEST(CRandTest, DiscardLandsWhereSteppingDoes) {
  for (unsigned seed : {1u, 0u, 0xFFFFFFFFu, 4711u}) {
    for (std::uint64_t n : {0ull, 1ull, 2ull, 3ull, 64ull, 1000ull, 65537ull, 262144ull}) {
      sys::CRand stepped(seed);
      for (std::uint64_t i = 0; i < n; ++i) stepped.Next();
      sys::CRand jumped(seed);
      jumped.Discard(n);
      EXPECT_EQ(jumped.State(), stepped.State()) << "seed " << seed << ", " << n << " steps";
      EXPECT_EQ(jumped.Next(), stepped.Next());
    }
  }
}

TEST(CRandTest, UnseededStartsAsSeededWithOne) {
  sys::CRand unseeded;
  EXPECT_EQ(unseeded.State(), 1u);
  EXPECT_EQ(Draw(unseeded, 3), (std::vector<int>{41, 18467, 6334}));
}

TEST(CRandTest, InstancesAreIndependent) {
  sys::CRand reference(7);
  const std::vector<int> expected = Draw(reference, 10);
  sys::CRand a(7), b(7);
  std::vector<int> fromA, fromB;
  for (int i = 0; i < 10; ++i) {
    fromA.push_back(a.Next());
    sys::SeedRand(99);  // the process-wide generator moves on its own
    sys::Rand();
    fromB.push_back(b.Next());
  }
  EXPECT_EQ(fromA, expected);
  EXPECT_EQ(fromB, expected);
}

TEST(CRandTest, GlobalFunctionsShareOneState) {
  sys::SeedRand(1);
  EXPECT_EQ(sys::Rand(), 41);
  EXPECT_EQ(sys::GlobalRand().Next(), 18467);
  EXPECT_EQ(sys::Rand(), 6334);
  sys::SeedRand(1);
  EXPECT_EQ(sys::Rand(), 41);
}

}  // namespace
