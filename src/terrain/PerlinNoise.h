#pragma once

#include <vector>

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
  int seed = 0;               // 0: Generate picks one from the clock and stores it here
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
