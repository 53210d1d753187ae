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
  std::vector<float> top;
  std::vector<float> bottom;
  for (int i = firstOctave; i < firstOctave + octaveCount; ++i) {
    sys::SeedRand(static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(i) * 12345u);
    const int latticeSide = 1 << i;
    const int c = n >> i;  // samples per lattice cell
    lattice.resize(static_cast<std::size_t>(latticeSide) * static_cast<std::size_t>(latticeSide));
    for (float& value : lattice) {
      value = static_cast<float>(sys::Rand()) / 32768.0f / static_cast<float>(octaveCount);
    }
    if (c == 0) continue;
    const std::vector<float> f = Factors(c, interpolation);
    top.resize(static_cast<std::size_t>(c));
    bottom.resize(static_cast<std::size_t>(c));
    auto at = [&](int j, int k) { return lattice[static_cast<std::size_t>(j * latticeSide + k)]; };
    for (int j = 0; j < latticeSide; ++j) {
      for (int k = 0; k < latticeSide; ++k) {
        const float l00 = at(j, k);
        const float l01 = at(j, (k + 1) % latticeSide);
        const float l10 = at((j + 1) % latticeSide, k);
        const float l11 = at((j + 1) % latticeSide, (k + 1) % latticeSide);
        float* cell = values.data() +
                      static_cast<std::size_t>(j * c) * static_cast<std::size_t>(n) +
                      static_cast<std::size_t>(k * c);
        if (!blend) {
          for (int l = 0; l < c; ++l) {
            float* row = cell + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
            for (int m = 0; m < c; ++m) row[m] += l00;
          }
          continue;
        }
        // ((1 - fx) L00 + fx L01)(1 - fy) + fy ((1 - fx) L10 + fx L11); the two rows of the
        // bracket do not depend on the row of the cell.
        for (int m = 0; m < c; ++m) {
          const float fx = f[static_cast<std::size_t>(m)];
          top[static_cast<std::size_t>(m)] = (1.0f - fx) * l00 + fx * l01;
          bottom[static_cast<std::size_t>(m)] = (1.0f - fx) * l10 + fx * l11;
        }
        for (int l = 0; l < c; ++l) {
          const float fy = f[static_cast<std::size_t>(l)];
          const float gy = 1.0f - fy;
          float* row = cell + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
          for (int m = 0; m < c; ++m) {
            row[m] +=
                top[static_cast<std::size_t>(m)] * gy + fy * bottom[static_cast<std::size_t>(m)];
          }
        }
      }
    }
  }
}

float PerlinNoise::Get(int x, int y) const {
  if (size < 1 ||
      values.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
    return 0.0f;
  }
  return values[static_cast<std::size_t>(WrapCoord(y, size)) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(WrapCoord(x, size))];
}
