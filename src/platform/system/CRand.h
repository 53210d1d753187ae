#pragma once

#include <cstdint>

namespace sys {

// The largest value CRand::Next returns.
inline constexpr int kCRandMax = 0x7FFF;

// The classic C runtime's pseudo-random generator, bit for bit: each step sets
// state = state * 214013 + 2531011 (mod 2^32) and yields (state >> 16) & 0x7FFF.
// Stored levels and noise grids depend on this exact sequence: after Seed(1) it starts
// 41, 18467, 6334, 26500, 19169. An unseeded generator behaves as if seeded with 1.
// Instances are independent; one instance is not safe to share between threads.
class CRand {
 public:
  explicit CRand(unsigned seed = 1) : state_(seed) {}

  void Seed(unsigned seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  std::uint32_t State() const { return state_; }
  // Moves on by n steps, as n calls of Next would, in O(log n): the step is an affine map of the
  // state, and its n-th power is composed from its repeated squares.
  void Discard(std::uint64_t n) {
    std::uint32_t mul = 214013u;
    std::uint32_t add = 2531011u;
    std::uint32_t totalMul = 1u;
    std::uint32_t totalAdd = 0u;
    for (; n != 0; n >>= 1) {
      if ((n & 1u) != 0) {
        totalMul *= mul;
        totalAdd = totalAdd * mul + add;
      }
      add = (mul + 1u) * add;
      mul *= mul;
    }
    state_ = state_ * totalMul + totalAdd;
  }

 private:
  std::uint32_t state_;
};

// The process-wide generator that editor code seeds with SeedRand and draws from with Rand,
// one shared state as with the C runtime's own functions. Main thread only: work on other
// threads uses its own CRand.
CRand& GlobalRand();
void SeedRand(unsigned seed);
int Rand();

}  // namespace sys
