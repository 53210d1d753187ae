#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "layers/LayerKinds.h"
#include "terrain/PerlinNoise.h"

// Expects the selector to sample the grid that its seed and octaves make, 512 a side and cosine:
// the grid was made (again) from the values it holds.
inline void ExpectGridMade(const SelectorLayer& layer) {
  const PerlinNoise& made = layer.noise;
  const int cosine = static_cast<int>(NoiseInterpolation::Cosine);
  PerlinNoise expected{512, made.octaveCount, made.firstOctave, cosine, made.seed, {}};
  expected.Generate();
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{511, 300}, std::pair{77, 5}}) {
    EXPECT_EQ(layer.NoiseAt(x, y), expected.Get(x, y)) << x << "," << y;
  }
}
