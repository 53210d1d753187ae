#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Shapes of the terrain brushes. Files and tool bars store these numbers; any other value
// builds as Square.
enum class BrushShape : int { Dot = 1, Cone = 2, Bell = 3, Circle = 4, Square = 5 };

// The Cone falloff at offset (u, v) from the brush centre: 1 - d / r at distance d, and 0 from
// the radius r outward.
inline float ConeWeight(float u, float v, float r) {
  return std::max(0.0f, 1.0f - std::sqrt(u * u + v * v) / r);
}

// The Bell falloff of a cone weight t in 0 .. 1: the cosine ease (1 - cos(pi t)) / 2, 0 at 0 and
// 1 at 1. The noise's cosine interpolation eases its blend factors with the same curve.
inline float BellWeight(float t) {
  constexpr float kPi = 3.14159265358979f;
  return (1.0f - std::cos(kPi * t)) / 2.0f;
}

// A brush turns a shape, a size and a strength into a square table of weights, the kernel, that
// the painters multiply into their edits: the colour texture's brush weighs each painted texel
// by it, and the vertex drag moves each sample by it.
struct Brush {
  int size = 0;                                      // kernel side in cells (texels or samples)
  int shape = static_cast<int>(BrushShape::Square);  // a BrushShape value
  float strength = 1.0f;                             // multiplies every weight
  std::vector<float> kernel;                         // size x size, row-major; empty until built

  // Fills the kernel for the current shape, size and strength. A size below 1 gives an empty
  // kernel.
  void BuildKernel();

  // Takes size, shape and strength from `other` and builds a kernel of its own.
  void CopyFrom(const Brush& other);

  // The weight of row r, column c (both 0 .. size - 1).
  float Weight(int row, int column) const {
    return kernel[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                  static_cast<std::size_t>(column)];
  }
};
