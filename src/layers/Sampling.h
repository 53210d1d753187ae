#pragma once

// What the kinds' sampling shares: the heightmap lookup at a texel, the blends, and the walk of a
// row in chunks. Each kind's SampleRow gives the same bits as its Sample at every texel: the
// per-texel arithmetic is the same expressions in the same order.

#include <cmath>
#include <cstdint>
#include <limits>

#include "layers/Layer.h"
#include "platform/image/Color.h"
#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"

namespace layers {

// Rows are worked in chunks of this many texels, whose values and children's colours fit on the
// stack.
inline constexpr int kChunk = 128;

// floor(v) as an int for any float: NaN gives 0, values beyond the int range the nearest limit.
inline int FloorToInt(float v) {
  if (!(v == v)) return 0;
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
  return static_cast<int>(std::floor(v));
}

// Where a texel lies along one side of the heightmap: the cell it falls into (c0), the next cell
// (c1), both wrapped over the map, and how far into c0 it lies (f, 0 .. < 1). A tile of
// `tileWidth` texels covers 64 cells; the texel is divided by floor division, so texel -1 lies in
// the last cell of the map, as texel W - 1 does.
struct CellPair {
  int c0 = 0;
  int c1 = 0;
  float f = 0.0f;
};

inline CellPair LocateTexel(int texel, int cells, int tileWidth) {
  const std::int64_t p = static_cast<std::int64_t>(texel) * kMapBlock;
  std::int64_t cell = p / tileWidth;
  std::int64_t rest = p % tileWidth;
  if (rest < 0) {
    rest += tileWidth;
    --cell;
  }
  CellPair pair;
  pair.c0 = static_cast<int>(((cell % cells) + cells) % cells);
  pair.c1 = pair.c0 + 1 == cells ? 0 : pair.c0 + 1;
  pair.f = static_cast<float>(rest) / static_cast<float>(tileWidth);
  return pair;
}

// Steps a CellPair along a row of texels, one texel at a time, without dividing.
class CellWalker {
 public:
  CellWalker(int texel, int cells, int tileWidth) : cells_(cells), tileWidth_(tileWidth) {
    const std::int64_t p = static_cast<std::int64_t>(texel) * kMapBlock;
    std::int64_t cell = p / tileWidth;
    rest_ = p % tileWidth;
    if (rest_ < 0) {
      rest_ += tileWidth;
      --cell;
    }
    cell_ = static_cast<int>(((cell % cells) + cells) % cells);
  }
  CellPair Get() const {
    return {cell_, cell_ + 1 == cells_ ? 0 : cell_ + 1,
            static_cast<float>(rest_) / static_cast<float>(tileWidth_)};
  }
  void Next() {
    rest_ += kMapBlock;
    while (rest_ >= tileWidth_) {
      rest_ -= tileWidth_;
      if (++cell_ == cells_) cell_ = 0;
    }
  }

 private:
  int cells_;
  int tileWidth_;
  int cell_ = 0;
  std::int64_t rest_ = 0;
};

// The bilinear mix of a per-cell value v(column, row) at a texel:
// (v00 (1 - fx) + v10 fx) (1 - fy) + (v01 (1 - fx) + v11 fx) fy.
template <class Value>
inline float Bilinear(const Value& v, const CellPair& x, const CellPair& y) {
  return (v(x.c0, y.c0) * (1.0f - x.f) + v(x.c1, y.c0) * x.f) * (1.0f - y.f) +
         (v(x.c0, y.c1) * (1.0f - x.f) + v(x.c1, y.c1) * x.f) * y.f;
}

// The heightmap of a link when it holds samples, else null.
inline const Heightmap* MapOf(const TerrainLink& terrain) {
  const Heightmap* map = terrain.heightmap;
  if (map == nullptr || map->Width() <= 0 || terrain.tileWidth <= 0) return nullptr;
  if (map->Heights().size() != static_cast<std::size_t>(map->Width()) * map->Width())
    return nullptr;
  return map;
}

// The threshold blend of a value: child1's colour at or below `low`, child2's at or above `high`,
// their mix in between. The tests come in this order, so low >= high never divides.
inline std::uint32_t ThresholdBlend(float v, float low, float high, std::uint32_t c1,
                                    std::uint32_t c2) {
  if (v <= low) return c1;
  if (v >= high) return c2;
  return image::Pack(image::Lerp(image::Unpack(c1), image::Unpack(c2), (v - low) / (high - low)));
}

// Whether the threshold blend of v uses child1's colour, and child2's.
inline bool ThresholdNeedsFirst(float v, float low, float high) { return v <= low || !(v >= high); }
inline bool ThresholdNeedsSecond(float v, float low) { return !(v <= low); }

// The noise gradation: t is v's place between the thresholds, widened to the band tLow .. tHigh
// within 0 .. 1; noise n at or below tLow gives child1's colour, at or above tHigh child2's, their
// mix in between.
struct GradationBand {
  float low;
  float high;
};

inline GradationBand Band(float v, float lowThreshold, float highThreshold, float width) {
  float t;
  if (v <= lowThreshold) {
    t = 0.0f;
  } else if (v >= highThreshold) {
    t = 1.0f;
  } else {
    t = (v - lowThreshold) / (highThreshold - lowThreshold);
  }
  float tLow = t - width;
  if (tLow < 0.0f) tLow = 0.0f;
  float tHigh = t + width;
  if (tHigh > 1.0f) tHigh = 1.0f;
  return {tLow, tHigh};
}

inline std::uint32_t GradationBlend(float n, GradationBand band, std::uint32_t c1,
                                    std::uint32_t c2) {
  if (n <= band.low) return c1;
  if (n >= band.high) return c2;
  return image::Pack(
      image::Lerp(image::Unpack(c1), image::Unpack(c2), (n - band.low) / (band.high - band.low)));
}

inline bool GradationNeedsFirst(float n, GradationBand band) {
  return n <= band.low || !(n >= band.high);
}
inline bool GradationNeedsSecond(float n, GradationBand band) { return !(n <= band.low); }

// Samples `child` along texels x .. x + count - 1 of row y into out, only over the stretch from
// the first to the last texel that `needed` marks: sampling is pure, so texels whose colour is
// not used need not be sampled. A null child gives 0.
inline void SampleNeeded(const Layer* child, int x, int y, int count, const bool* needed,
                         std::uint32_t* out) {
  int first = 0;
  while (first < count && !needed[first]) ++first;
  if (first == count) return;
  int last = count;
  while (!needed[last - 1]) --last;
  if (child == nullptr) {
    for (int i = first; i < last; ++i) out[i] = 0;
    return;
  }
  child->SampleRow(x + first, y, last - first, out + first);
}

// Samples `child` at the texels (u[i], v[i]): stretches along a row go through SampleRow, the
// other texels through Sample.
inline void SamplePoints(const Layer* child, const int* u, const int* v, int count,
                         std::uint32_t* out) {
  if (child == nullptr) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  for (int i = 0; i < count;) {
    int end = i + 1;
    // A stretch never runs past the largest int.
    while (end < count && v[end] == v[i] &&
           static_cast<std::int64_t>(u[end]) == static_cast<std::int64_t>(u[end - 1]) + 1) {
      ++end;
    }
    if (end - i > 1) {
      child->SampleRow(u[i], v[i], end - i, out + i);
    } else {
      out[i] = child->Sample(u[i], v[i]);
    }
    i = end;
  }
}

inline std::uint32_t SampleOrZero(const Layer* layer, int x, int y) {
  return layer != nullptr ? layer->Sample(x, y) : 0u;
}

}  // namespace layers
