#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "terrain/OnDemandGrid.h"

// How a noise octave fills the samples between its lattice values. Any other value acts as
// None.
enum class NoiseInterpolation : int { None = 0, Linear = 1, Cosine = 2 };

// The highest octave index + 1: octave i has a lattice of 2^i x 2^i values.
inline constexpr int kNoiseOctaveLimit = 10;

// A square grid of multi-octave value noise in [0, 1): each octave is a lattice of random
// values from the C runtime's generator, seeded reproducibly, interpolated over the grid and
// summed. The lattice wraps, so the noise tiles seamlessly over its side.
struct PerlinNoise {
  int size = 0;               // N, samples per side
  int octaveCount = 0;        // octaves summed
  int firstOctave = 0;        // index of the coarsest octave
  int interpolation = 0;      // a NoiseInterpolation value
  int seed = 0;               // 0: Generate picks one from the clock (never 0) and keeps it here
  std::vector<float> values;  // N x N, row-major (row y, column x); empty before Generate

  // Recomputes the values from the parameters. The octaves are first kept within what the
  // generator can use (firstOctave and octaveCount within 0 .. 10, and firstOctave +
  // octaveCount <= 10), and the fields keep those values. Seeds are taken modulo 2^32, as the
  // generator takes them. Reseeds the process-wide generator (SeedRand), as every octave
  // starts from its own seed. A size below 1 leaves no values.
  void Generate();

  // The value at (x, y), both wrapping over N: Get(x, y) = Get(x + N, y) = Get(x, y - N).
  // 0 when there are no values.
  float Get(int x, int y) const;
};

// The blend factors of every octave of a grid side and an interpolation (PerlinNoise.cpp).
struct NoiseFactorTable;

// The grid that PerlinNoise::Generate makes, value for value, computed only where it is read:
// each block of a row is summed over the octaves, in the same order and with the same float
// operations as Generate, the first time it is read. A caller that samples a few rows of the grid
// never pays for the rest. Reading is safe from several threads at once (see OnDemandGrid); Make
// is not, and must not run while another thread reads.
class OnDemandNoise {
 public:
  // Takes the grid that noise.Generate() would make now. The parameters are resolved as Generate
  // resolves them and kept in `noise` (the octaves kept within what the generator can use, a seed
  // of 0 replaced by one from the clock), and the process-wide generator is left where Generate
  // leaves it; noise.values are not touched. A size below 1 makes an empty grid.
  void Make(PerlinNoise& noise);

  // The side; 0 when empty.
  int Size() const { return grid_.Size(); }

  // The value at (x, y), both wrapping over the side, as PerlinNoise::Get; 0 when empty.
  float Get(int x, int y) const;

  // Get at the points (xs[i], ys[i]), into out; nothing when empty.
  void Gather(const int* xs, const int* ys, int count, float* out) const;

  // The count values of row y from column x on, within the grid (0 <= y < side, 0 <= x,
  // x + count <= side, count >= 1).
  const float* Row(int x, int y, int count) const;

 private:
  void Fill(int x0, int y, int count, float* out) const;

  int seed_ = 0;
  int firstOctave_ = 0;
  int octaveCount_ = 0;
  bool blend_ = false;
  std::shared_ptr<const NoiseFactorTable>
      factors_;  // the blend factors of every octave, when blending
  OnDemandGrid grid_;
};
