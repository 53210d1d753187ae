#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/system/CRand.h"
#include "platform/system/Clock.h"
#include "terrain/Brush.h"
#include "terrain/PerlinNoise.h"

namespace {

PerlinNoise Generated(int size, int octaves, int first, int interpolation, int seed) {
  PerlinNoise noise{size, octaves, first, interpolation, seed, {}};
  noise.Generate();
  return noise;
}

TEST(PerlinNoiseTest, OneOctaveWithoutInterpolationIsFourBlocksOfTheFirstDraws) {
  const PerlinNoise noise = Generated(512, 1, 1, 0, 1);
  // Octave 1 seeds with 1 + 12345 and draws its 2 x 2 lattice row by row.
  sys::CRand generator(1 + 12345);
  float lattice[4];
  for (float& value : lattice) value = static_cast<float>(generator.Next()) / 32768.0f;
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      ASSERT_EQ(noise.values[static_cast<std::size_t>(y * 512 + x)],
                lattice[(y / 256) * 2 + x / 256])
          << x << "," << y;
    }
  }
}

TEST(PerlinNoiseTest, LinearOctaveMatchesHandComputedBlends) {
  const PerlinNoise noise = Generated(8, 1, 1, 1, 3);
  sys::CRand generator(3 + 12345);
  float l[4];
  for (float& value : l) value = static_cast<float>(generator.Next()) / 32768.0f;
  // Cell (0, 0) blends L00 = l[0], L01 = l[1], L10 = l[2], L11 = l[3] at fx = x / 4, fy = y / 4;
  // cell (1, 1) wraps back to the first row and column.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int j = y / 4, k = x / 4;
      const float a00 = l[j * 2 + k], a01 = l[j * 2 + (k + 1) % 2];
      const float a10 = l[((j + 1) % 2) * 2 + k], a11 = l[((j + 1) % 2) * 2 + (k + 1) % 2];
      const float fx = (x % 4) / 4.0f, fy = (y % 4) / 4.0f;
      const float expected =
          ((1 - fx) * a00 + fx * a01) * (1 - fy) + fy * ((1 - fx) * a10 + fx * a11);
      EXPECT_FLOAT_EQ(noise.Get(x, y), expected) << x << "," << y;
    }
  }
}

TEST(PerlinNoiseTest, CosineOctaveEasesBetweenTheLatticeValues) {
  const PerlinNoise noise = Generated(16, 1, 2, 2, 42);
  sys::CRand generator(42 + 2 * 12345);
  std::vector<float> l(16);
  for (float& value : l) value = static_cast<float>(generator.Next()) / 32768.0f;
  // At the lattice points the value is the lattice value; halfway the cosine weight is 1/2.
  EXPECT_FLOAT_EQ(noise.Get(4, 8), l[2 * 4 + 1]);
  EXPECT_FLOAT_EQ(noise.Get(2, 0), (l[0] + l[1]) / 2);
  const float eased = (1 - std::cos(3.14159265f * 0.25f)) / 2;
  EXPECT_FLOAT_EQ(noise.Get(1, 0), (1 - eased) * l[0] + eased * l[1]);
}

TEST(PerlinNoiseTest, SameParametersGiveTheSameValuesAndGetWraps) {
  const PerlinNoise a = Generated(512, 9, 1, 2, 1);
  const PerlinNoise b = Generated(512, 9, 1, 2, 1);
  EXPECT_EQ(a.values, b.values);
  const PerlinNoise other = Generated(512, 9, 1, 2, 2);
  EXPECT_NE(a.values, other.values);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{17, 500}, std::pair{511, 3}}) {
    EXPECT_EQ(a.Get(x, y), a.Get(x + 512, y));
    EXPECT_EQ(a.Get(x, y), a.Get(x, y - 512));
    EXPECT_EQ(a.Get(x, y), a.Get(x - 5 * 512, y + 3 * 512));
  }
}

TEST(PerlinNoiseTest, ValuesStayBelowOne) {
  for (int interpolation : {0, 1, 2, 7}) {
    const PerlinNoise noise = Generated(256, 9, 1, interpolation, 77);
    float low = 1, high = 0;
    for (float v : noise.values) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LT(high, 1.0f);
    EXPECT_GT(high, low);
  }
  // One octave reaches at most 32767 / 32768: seed 1 + 12345 x 9 draws it somewhere in 512 x 512.
  const PerlinNoise fine = Generated(512, 1, 9, 0, 1);
  float high = 0;
  for (float v : fine.values) high = std::max(high, v);
  EXPECT_EQ(high, 32767.0f / 32768.0f);
}

TEST(PerlinNoiseTest, OctavesAreKeptWithinWhatTheGeneratorCanUse) {
  struct Case {
    int first, count;
    int keptFirst, keptCount;
  };
  for (const Case& c : {Case{1, 9, 1, 9}, Case{3, 9, 3, 7}, Case{10, 3, 10, 0}, Case{-4, 2, 0, 2},
                        Case{2, -5, 2, 0}, Case{1000000, 5, 10, 0}, Case{5, 2147483647, 5, 5}}) {
    PerlinNoise noise{64, c.count, c.first, 1, 5, {}};
    noise.Generate();
    EXPECT_EQ(noise.firstOctave, c.keptFirst);
    EXPECT_EQ(noise.octaveCount, c.keptCount);
    ASSERT_EQ(noise.values.size(), 64u * 64u);
    if (c.keptCount == 0) {
      for (float v : noise.values) ASSERT_EQ(v, 0.0f);
    }
  }
}

TEST(PerlinNoiseTest, SeedsBeyondTheDialogRangeStillGenerate) {
  for (int seed : {-1, -2147483647 - 1, 2147483647, 70000}) {
    const PerlinNoise noise = Generated(32, 3, 1, 2, seed);
    EXPECT_EQ(noise.seed, seed);
    EXPECT_EQ(noise.values.size(), 32u * 32u);
  }
}

TEST(PerlinNoiseTest, SeedZeroPicksOneFromTheClock) {
  sys::FakeClock clock(0x12345678);
  sys::ScopedClock scoped(clock);
  const PerlinNoise noise = Generated(16, 2, 1, 1, 0);
  EXPECT_EQ(noise.seed, 0x5678);
  EXPECT_EQ(noise.values, Generated(16, 2, 1, 1, 0x5678).values);

  // A reading whose low 16 bits are 0 still gives a seed of its own, which the grid keeps.
  clock.Set(0x30000);
  const PerlinNoise unlucky = Generated(16, 2, 1, 1, 0);
  EXPECT_EQ(unlucky.seed, 1);
  EXPECT_EQ(unlucky.values, Generated(16, 2, 1, 1, 1).values);
}

TEST(PerlinNoiseTest, OctavesFinerThanTheGridAddNothing) {
  // Octave 5 on an 8-sample grid has 0 samples per lattice cell.
  EXPECT_EQ(Generated(8, 1, 5, 1, 3).values, std::vector<float>(64, 0.0f));
  // A side that is not a power of two: octave 1 fills 2 x 2 cells of 2, row 4 gets nothing.
  const PerlinNoise odd = Generated(5, 1, 1, 0, 3);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(odd.Get(x, 4), 0.0f);
  EXPECT_GT(odd.Get(0, 0), 0.0f);
}

// The noise sample by sample, octave by octave, in the plainest form: each octave draws its
// lattice from the process-wide generator and adds its blend to every sample it covers.
std::vector<float> PlainNoise(int n, int first, int count, int interpolation, int seed) {
  std::vector<float> values(static_cast<std::size_t>(n) * n, 0.0f);
  const bool blend = interpolation == 1 || interpolation == 2;
  for (int i = first; i < first + count; ++i) {
    sys::SeedRand(static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(i) * 12345u);
    const int side = 1 << i, c = n >> i;
    std::vector<float> l(static_cast<std::size_t>(side) * side);
    for (float& v : l) v = static_cast<float>(sys::Rand()) / 32768.0f / static_cast<float>(count);
    auto at = [&](int j, int k) { return l[static_cast<std::size_t>(j % side * side + k % side)]; };
    auto factor = [&](int m) {
      const float f = static_cast<float>(m) / static_cast<float>(c);
      return interpolation == 2 ? BellWeight(f) : f;
    };
    for (int y = 0; y < side * c; ++y) {
      for (int x = 0; x < side * c; ++x) {
        const int j = y / c, k = x / c;
        float add = at(j, k);
        if (blend) {
          const float fx = factor(x % c), fy = factor(y % c);
          const float top = (1.0f - fx) * at(j, k) + fx * at(j, k + 1);
          const float bottom = (1.0f - fx) * at(j + 1, k) + fx * at(j + 1, k + 1);
          add = top * (1.0f - fy) + fy * bottom;
        }
        values[static_cast<std::size_t>(y) * n + x] += add;
      }
    }
  }
  return values;
}

TEST(PerlinNoiseTest, EverySampleHasTheBitsOfThePlainSumAndTheGeneratorEndsWhereItsDrawsDo) {
  struct Case {
    int size, first, count, interpolation, seed;
  };
  for (const Case& c : {Case{512, 1, 9, 2, 1}, Case{512, 0, 10, 1, -7}, Case{256, 3, 4, 0, 99},
                        Case{100, 1, 6, 2, 12345}, Case{37, 2, 5, 1, 3}, Case{64, 7, 3, 2, 8},
                        Case{5, 0, 3, 7, 2}, Case{1, 0, 2, 1, 4}, Case{64, 4, 0, 2, 5}}) {
    const std::vector<float> plain = PlainNoise(c.size, c.first, c.count, c.interpolation, c.seed);
    sys::SeedRand(0xC0FFEE);  // with no octave drawn, the generator is left alone
    const int plainNext = sys::Rand();
    sys::SeedRand(0xC0FFEE);
    const PerlinNoise noise = Generated(c.size, c.count, c.first, c.interpolation, c.seed);
    ASSERT_EQ(noise.values.size(), plain.size());
    EXPECT_EQ(std::memcmp(noise.values.data(), plain.data(), plain.size() * sizeof(float)), 0)
        << c.size << " " << c.first << " " << c.count << " " << c.interpolation;
    if (c.count > 0) {
      PlainNoise(c.size, c.first, c.count, c.interpolation, c.seed);
      const int expected = sys::Rand();
      Generated(c.size, c.count, c.first, c.interpolation, c.seed);
      EXPECT_EQ(sys::Rand(), expected) << c.size << " " << c.first << " " << c.count;
    } else {
      EXPECT_EQ(sys::Rand(), plainNext);
    }
  }
}

// The grid made on demand has the bits of the generated one, read in any order from several
// threads at once, resolves its parameters as Generate does and leaves the process-wide generator
// where Generate leaves it.
TEST(PerlinNoiseTest, OnDemandGridIsTheGeneratedOne) {
  sys::FakeClock clock(0x12345678);
  sys::ScopedClock scoped(clock);
  struct Case {
    int size, first, count, interpolation, seed;
  };
  for (const Case& c :
       {Case{512, 1, 9, 2, 1}, Case{512, 0, 10, 1, -7}, Case{512, 1, 8, 2, 0},
        Case{256, 3, 4, 0, 99}, Case{100, 1, 6, 2, 12345}, Case{37, 2, 5, 1, 3},
        Case{64, 7, 3, 2, 8}, Case{5, 0, 3, 7, 2}, Case{1, 0, 2, 1, 4}, Case{64, 4, 0, 2, 5},
        Case{130, -4, 20, 2, 77}, Case{64, 12, 3, 1, 9}, Case{0, 1, 3, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.size << " " << c.first << " " << c.count << " "
                                      << c.interpolation << " " << c.seed);
    sys::SeedRand(0xC0FFEE);
    const PerlinNoise generated = Generated(c.size, c.count, c.first, c.interpolation, c.seed);
    const int generatedNext = sys::Rand();

    PerlinNoise noise{c.size, c.count, c.first, c.interpolation, c.seed, {}};
    sys::SeedRand(0xC0FFEE);
    OnDemandNoise onDemand;
    onDemand.Make(noise);
    EXPECT_EQ(sys::Rand(), generatedNext);
    EXPECT_EQ(noise.seed, generated.seed);
    EXPECT_EQ(noise.firstOctave, generated.firstOctave);
    EXPECT_EQ(noise.octaveCount, generated.octaveCount);
    EXPECT_TRUE(noise.values.empty());
    const int n = c.size;
    if (n < 1) {
      EXPECT_EQ(onDemand.Size(), 0);
      EXPECT_EQ(onDemand.Get(3, 4), 0.0f);
      continue;
    }
    ASSERT_EQ(onDemand.Size(), n);

    // Four readers: rows bottom up in uneven pieces, wrapping points in a scattered order, rows
    // top down whole, and points one by one.
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    readers.emplace_back([&] {
      for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; x += 37) {
          const int take = std::min(37, n - x);
          const float* row = onDemand.Row(x, y, take);
          for (int i = 0; i < take; ++i) wrong += bits(row[i]) != bits(generated.Get(x + i, y));
        }
      }
    });
    // Gathers scattered wrapping points, a chunk at a time; once every block is there, the
    // grid reads without looking at its flags, so this runs again at the end.
    auto gather = [&] {
      const int cells = n * n;
      std::vector<int> xs, ys;
      std::vector<float> got(100);
      for (int start = 0; start < cells; start += 100) {
        xs.clear();
        ys.clear();
        for (int i = start; i < std::min(start + 100, cells); ++i) {
          const int cell = static_cast<int>((static_cast<long long>(i) * 7919) % cells);
          xs.push_back(cell % n - 3 * n);
          ys.push_back(cell / n + n);
        }
        const int count = static_cast<int>(xs.size());
        onDemand.Gather(xs.data(), ys.data(), count, got.data());
        for (int i = 0; i < count; ++i) {
          const float expected =
              generated.Get(xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)]);
          wrong += bits(got[static_cast<std::size_t>(i)]) != bits(expected);
        }
      }
    };
    readers.emplace_back(gather);
    readers.emplace_back([&] {
      for (int y = 0; y < n; ++y) {
        const float* row = onDemand.Row(0, y, n);
        for (int x = 0; x < n; ++x) wrong += bits(row[x]) != bits(generated.Get(x, y));
      }
    });
    readers.emplace_back([&] {
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) wrong += bits(onDemand.Get(x, y)) != bits(generated.Get(x, y));
      }
    });
    for (std::thread& reader : readers) reader.join();
    gather();
    EXPECT_EQ(wrong.load(), 0);
  }
}

TEST(PerlinNoiseTest, NoValuesWithoutASize) {
  const PerlinNoise empty = Generated(0, 3, 1, 1, 1);
  EXPECT_TRUE(empty.values.empty());
  EXPECT_EQ(empty.Get(3, 4), 0.0f);
}

}  // namespace
