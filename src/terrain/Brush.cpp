#include "terrain/Brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The anti-aliased disc: each cell is sampled 16 x 16 times at (column - centre + m / 16,
// row - centre + n / 16), m and n from -8 to 7, and weighs the share of samples that lie
// strictly inside the circle of radius size / 2. In sixteenths the test is exact integer
// arithmetic: X^2 + Y^2 < 64 size^2. The samples inside form, on every sub-row, one run of
// columns, so each cell counts the overlap of its sixteen columns with that run.
void BuildCircle(Brush& brush) {
  const int size = brush.size;
  const int centre = size / 2;
  const std::int64_t limit = 64 * static_cast<std::int64_t>(size) * size;
  std::vector<int> counts(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  for (int row = 0; row < size; ++row) {
    for (int n = -8; n < 8; ++n) {
      const std::int64_t y = 16 * static_cast<std::int64_t>(row - centre) + n;
      const std::int64_t room = limit - y * y;  // X^2 must stay below this
      if (room <= 0) continue;
      // The largest X with X^2 < room.
      std::int64_t reach = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
      while (reach * reach >= room) --reach;
      while ((reach + 1) * (reach + 1) < room) ++reach;
      for (int column = 0; column < size; ++column) {
        const std::int64_t first = 16 * static_cast<std::int64_t>(column - centre) - 8;
        const std::int64_t last = first + 15;
        const std::int64_t lo = std::max(first, -reach);
        const std::int64_t hi = std::min(last, reach);
        if (hi >= lo) counts[static_cast<std::size_t>(row * size + column)] += int(hi - lo + 1);
      }
    }
  }
  for (std::size_t i = 0; i < counts.size(); ++i) {
    brush.kernel[i] = static_cast<float>(counts[i]) / 256.0f;
  }
}

}  // namespace

void Brush::BuildKernel() {
  kernel.clear();
  if (size < 1) return;
  const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  kernel.assign(cells, 1.0f);
  const float f = static_cast<float>(size) / 2.0f;
  switch (static_cast<BrushShape>(shape)) {
    case BrushShape::Dot:
      std::fill(kernel.begin(), kernel.end(), 0.0f);
      kernel[0] = 1.0f;
      break;
    case BrushShape::Cone:
    case BrushShape::Bell:
      for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
          const float t = ConeWeight(static_cast<float>(c) - f, static_cast<float>(r) - f, f);
          kernel[static_cast<std::size_t>(r * size + c)] =
              shape == static_cast<int>(BrushShape::Bell) ? BellWeight(t) : t;
        }
      }
      break;
    case BrushShape::Circle:
      BuildCircle(*this);
      break;
    default:  // Square, and every value outside 1 .. 5
      break;
  }
  for (float& weight : kernel) weight *= strength;
}

void Brush::CopyFrom(const Brush& other) {
  size = other.size;
  shape = other.shape;
  strength = other.strength;
  BuildKernel();
}
