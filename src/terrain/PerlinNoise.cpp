#include "terrain/PerlinNoise.h"

#include <algorithm>
#include <cstdint>

#include "platform/system/CRand.h"
#include "platform/system/Clock.h"
#include "terrain/Brush.h"
#include "terrain/MapGrid.h"

namespace {

// The blend factors of one lattice cell of c samples: f(m) = m / c, cosine-eased when asked.
std::vector<float> Factors(int c, int interpolation) {
  std::vector<float> factors(static_cast<std::size_t>(c));
  for (int m = 0; m < c; ++m) {
    float f = static_cast<float>(m) / static_cast<float>(c);
    if (interpolation == static_cast<int>(NoiseInterpolation::Cosine)) {
      f = BellWeight(f);
    }
    factors[static_cast<std::size_t>(m)] = f;
  }
  return factors;
}

}  // namespace

void PerlinNoise::Generate() {
  values.clear();
  if (size < 1) return;
  const int n = size;
  values.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
  if (seed == 0) seed = static_cast<int>(sys::GetClock().NowMs() & 0xFFFF);
  firstOctave = std::clamp(firstOctave, 0, kNoiseOctaveLimit);
  octaveCount = std::clamp(octaveCount, 0, kNoiseOctaveLimit);
  if (firstOctave + octaveCount > kNoiseOctaveLimit) octaveCount = kNoiseOctaveLimit - firstOctave;

  const bool blend = interpolation == static_cast<int>(NoiseInterpolation::Linear) ||
                     interpolation == static_cast<int>(NoiseInterpolation::Cosine);
  std::vector<float> lattice;
  std::vector<float> top(static_cast<std::size_t>(n));
  std::vector<float> bottom(static_cast<std::size_t>(n));
  // The octaves draw from a generator of their own; the process-wide one is left where the last
  // octave's draws leave it, as if they had been drawn from it.
  sys::CRand rand;
  bool drew = false;
  for (int i = firstOctave; i < firstOctave + octaveCount; ++i) {
    rand.Seed(static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(i) * 12345u);
    drew = true;
    const int latticeSide = 1 << i;
    const int c = n >> i;  // samples per lattice cell
    lattice.resize(static_cast<std::size_t>(latticeSide) * static_cast<std::size_t>(latticeSide));
    for (float& value : lattice) {
      value = static_cast<float>(rand.Next()) / 32768.0f / static_cast<float>(octaveCount);
    }
    if (c == 0) continue;
    const std::vector<float> f = Factors(c, interpolation);
    // The samples the lattice covers: past them (a side that is not a power of two) the last
    // rows and columns get nothing from this octave.
    const int width = latticeSide * c;
    // Lattice row by lattice row: `top` and `bottom` hold, across the whole row of samples, the
    // blend along x of the lattice row and of the next one,
    //   ((1 - fx) L00 + fx L01)(1 - fy) + fy ((1 - fx) L10 + fx L11),
    // so each sample row of the cells only adds the blend along y.
    for (int j = 0; j < latticeSide; ++j) {
      const float* up = lattice.data() + static_cast<std::size_t>(j) * latticeSide;
      const float* down =
          lattice.data() + static_cast<std::size_t>((j + 1) % latticeSide) * latticeSide;
      for (int k = 0; k < latticeSide; ++k) {
        const int next = (k + 1) % latticeSide;
        float* t = top.data() + static_cast<std::size_t>(k) * c;
        float* b = bottom.data() + static_cast<std::size_t>(k) * c;
        if (!blend) {
          std::fill(t, t + c, up[k]);
          continue;
        }
        for (int m = 0; m < c; ++m) {
          const float fx = f[static_cast<std::size_t>(m)];
          t[m] = (1.0f - fx) * up[k] + fx * up[next];
          b[m] = (1.0f - fx) * down[k] + fx * down[next];
        }
      }
      for (int l = 0; l < c; ++l) {
        float* row =
            values.data() + static_cast<std::size_t>(j * c + l) * static_cast<std::size_t>(n);
        const float* t = top.data();
        if (!blend) {
          for (int x = 0; x < width; ++x) row[x] += t[x];
          continue;
        }
        const float* b = bottom.data();
        const float fy = f[static_cast<std::size_t>(l)];
        const float gy = 1.0f - fy;
        for (int x = 0; x < width; ++x) row[x] += t[x] * gy + fy * b[x];
      }
    }
  }
  if (drew) sys::SeedRand(rand.State());
}

float PerlinNoise::Get(int x, int y) const {
  if (size < 1 ||
      values.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
    return 0.0f;
  }
  return values[static_cast<std::size_t>(WrapCoord(y, size)) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(WrapCoord(x, size))];
}
