#pragma once

// What the kinds' sampling shares: the heightmap lookup at a texel, the blends, and the walk of a
// row in chunks. Each kind's SampleRow gives the same bits as its Sample at every texel: the
// per-texel arithmetic is the same expressions in the same order.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layers/Layer.h"
#include "platform/image/Color.h"
#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"

// The row work of sampling is compiled twice, for processors with AVX2 and for the others, and
// the form for the processor is chosen when the program starts. Both forms give the same bits:
// the same operations in the same order, and no fused multiply-add in either. The helpers below
// are inlined into each form.
#if defined(__x86_64__) && !defined(MORVANTA_NO_VECTOR_CLONES)
#define LAYERS_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LAYERS_VECTOR_CLONES
#endif
#define LAYERS_INLINE [[gnu::always_inline]] inline

namespace layers {

// Rows are worked in chunks of this many texels, whose values and children's colours fit on the
// stack.
inline constexpr int kChunk = 128;

// floor(v) as an int for any float; NaN and values outside the int range give the smallest int,
// as the processor's own conversion does, so FloorTexels gives the same four at once.
LAYERS_INLINE int FloorToInt(float v) {
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return std::numeric_limits<int>::min();
  const int i = static_cast<int>(v);
  return static_cast<float>(i) > v ? i - 1 : i;
}

// FloorToInt of a[i] * m0 + b[i] * m1 + m2 + add, masked with `mask`, for i in 0 .. count - 1:
// the texel arithmetic of the transforms, four texels at a time where the processor can.
LAYERS_INLINE void FloorTexels(const float* a, const float* b, float m0, float m1, float m2,
                               float add, int mask, int count, int* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 v0 = _mm_set1_ps(m0), v1 = _mm_set1_ps(m1), v2 = _mm_set1_ps(m2);
  const __m128 vadd = _mm_set1_ps(add);
  const __m128i vmask = _mm_set1_epi32(mask);
  for (; i + 4 <= count; i += 4) {
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i), v0),
                                                      _mm_mul_ps(_mm_loadu_ps(b + i), v1)),
                                           v2),
                                vadd);
    // Truncation gives the smallest int for NaN and out-of-range values; a truncation above the
    // value steps down by one (the comparison's all-ones is -1), except the smallest int itself,
    // which a value far below the range would otherwise turn into the largest.
    const __m128i t = _mm_cvttps_epi32(p);
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), p));
    const __m128i smallest = _mm_cmpeq_epi32(t, _mm_set1_epi32(std::numeric_limits<int>::min()));
    const __m128i floor = _mm_add_epi32(t, _mm_andnot_si128(smallest, above));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(floor, vmask));
  }
#endif
  for (; i < count; ++i) out[i] = FloorToInt(a[i] * m0 + b[i] * m1 + m2 + add) & mask;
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
inline bool ThresholdNeedsFirst(float v, float low, float high) {
  return (v <= low) | !(v >= high);
}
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

// The texels of one chunk of work: along a row (texels x .. x + count - 1 of row y), or at
// scattered points (xs[i], ys[i]).
struct Texels {
  int x = 0;
  int y = 0;
  const int* xs = nullptr;  // points when not null
  const int* ys = nullptr;
  int count = 0;

  static Texels Row(int x, int y, int count) { return {x, y, nullptr, nullptr, count}; }
  static Texels Points(const int* xs, const int* ys, int count) { return {0, 0, xs, ys, count}; }
  bool IsRow() const { return xs == nullptr; }
  int X(int i) const { return xs != nullptr ? xs[i] : x + i; }
  int Y(int i) const { return xs != nullptr ? ys[i] : y; }
  // The texels from `first` on.
  Texels From(int first, int n) const {
    return xs != nullptr ? Points(xs + first, ys + first, n) : Row(x + first, y, n);
  }
};

// Samples `layer` at the texels into out.
LAYERS_INLINE void SampleTexels(const Layer& layer, const Texels& texels, std::uint32_t* out) {
  if (texels.IsRow()) {
    layer.SampleRow(texels.x, texels.y, texels.count, out);
  } else {
    layer.SamplePoints(texels.xs, texels.ys, texels.count, out);
  }
}

// The stretch of a chunk whose texels use a child's colour: first .. last - 1.
struct Stretch {
  int first = 0;
  int last = 0;
};

// Samples `child` at the texels into out, only over the stretch from the first to the last
// texel that `needed` marks, which it returns: sampling is pure, so texels whose colour is not
// used need not be sampled. The texels outside the stretch are not written. A null child gives 0.
LAYERS_INLINE Stretch SampleNeeded(const Layer* child, const Texels& texels, const bool* needed,
                                   std::uint32_t* out) {
  const int count = texels.count;
  Stretch stretch{0, count};
  while (stretch.first < count && !needed[stretch.first]) ++stretch.first;
  while (stretch.last > stretch.first && !needed[stretch.last - 1]) --stretch.last;
  if (stretch.first == stretch.last) return stretch;
  if (child == nullptr) {
    for (int i = stretch.first; i < stretch.last; ++i) out[i] = 0;
  } else {
    SampleTexels(*child, texels.From(stretch.first, stretch.last - stretch.first),
                 out + stretch.first);
  }
  return stretch;
}

// Samples `child` at the texels (u[i], v[i]) (at most kChunk of them): stretches of 8 texels or
// more along a row go through SampleRow, the others together through SamplePoints.
LAYERS_INLINE void SamplePoints(const Layer* child, const int* u, const int* v, int count,
                                std::uint32_t* out) {
  if (child == nullptr) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  constexpr int kRowStretch = 8;
  // A texel continues the stretch of the one before when it is the next along the same row; a
  // stretch never runs past the largest int.
  bool next[kChunk];
  next[0] = false;
  int run = 1;
  int longest = 1;
  for (int i = 1; i < count; ++i) {
    next[i] = (v[i] == v[i - 1]) &
              (static_cast<std::int64_t>(u[i]) == static_cast<std::int64_t>(u[i - 1]) + 1);
    run = next[i] ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  if (longest == count) {
    child->SampleRow(u[0], v[0], count, out);
    return;
  }
  if (longest < kRowStretch) {
    // No stretch long enough to go along a row: all texels at once.
    child->SamplePoints(u, v, count, out);
    return;
  }
  int su[kChunk];
  int sv[kChunk];
  int at[kChunk];
  int scattered = 0;
  for (int i = 0; i < count;) {
    int end = i + 1;
    while (end < count && next[end]) ++end;
    if (end - i >= kRowStretch) {
      child->SampleRow(u[i], v[i], end - i, out + i);
    } else {
      for (int k = i; k < end; ++k) {
        su[scattered] = u[k];
        sv[scattered] = v[k];
        at[scattered++] = k;
      }
    }
    i = end;
  }
  if (scattered == 0) return;
  std::uint32_t colors[kChunk];
  child->SamplePoints(su, sv, scattered, colors);
  for (int k = 0; k < scattered; ++k) out[at[k]] = colors[k];
}

// out[i] = Pack(Lerp(Unpack(a[i]), Unpack(b[i]), t[i])) along a row, written channel by channel
// so that the loop vectorises; the same arithmetic as the colour functions.
LAYERS_INLINE void LerpRow(const std::uint32_t* a, const std::uint32_t* b, const float* t,
                           int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t ca = a[i];
    const std::uint32_t cb = b[i];
    const float ti = t[i];
    const float ar = image::UnpackChannel(ca, 16), br = image::UnpackChannel(cb, 16);
    const float ag = image::UnpackChannel(ca, 8), bg = image::UnpackChannel(cb, 8);
    const float ab = image::UnpackChannel(ca, 0), bb = image::UnpackChannel(cb, 0);
    const float aa = image::UnpackChannel(ca, 24), ba = image::UnpackChannel(cb, 24);
    out[i] = (static_cast<std::uint32_t>(image::PackChannel(aa + ti * (ba - aa))) << 24) |
             (static_cast<std::uint32_t>(image::PackChannel(ar + ti * (br - ar))) << 16) |
             (static_cast<std::uint32_t>(image::PackChannel(ag + ti * (bg - ag))) << 8) |
             image::PackChannel(ab + ti * (bb - ab));
  }
}

// Chooses between the children's colours and their mix along a chunk: out[i] = c1[i] where
// `first` holds, else c2[i] where `second` holds, else Pack(Lerp(c1[i], c2[i], t[i])). c1 is
// defined over stretch1 and c2 over stretch2, and every texel's choice lies in what is defined
// there: a texel outside stretch2 takes c1, one outside stretch1 takes c2, so only texels in
// both stretches are mixed or chosen between.
template <class Choose>
LAYERS_INLINE void ChooseRow(const std::uint32_t* c1, Stretch stretch1, const std::uint32_t* c2,
                             Stretch stretch2, const float* t, int count, const Choose& choose,
                             std::uint32_t* out) {
  // Every texel lies in a stretch, so the texels outside one are a run at either end.
  std::copy(c1, c1 + stretch2.first, out);
  std::copy(c1 + stretch2.last, c1 + count, out + stretch2.last);
  std::copy(c2, c2 + stretch1.first, out);
  std::copy(c2 + stretch1.last, c2 + count, out + stretch1.last);
  const int bothFirst = std::max(stretch1.first, stretch2.first);
  const int bothLast = std::min(stretch1.last, stretch2.last);
  if (bothFirst >= bothLast) return;
  const int n = bothLast - bothFirst;
  LerpRow(c1 + bothFirst, c2 + bothFirst, t + bothFirst, n, out + bothFirst);
  for (int i = bothFirst; i < bothLast; ++i) {
    const std::uint32_t a = c1[i], b = c2[i], mixed = out[i];
    const int which = choose(i);  // 1: c1, 2: c2, 0: the mix
    out[i] = which == 1 ? a : (which == 2 ? b : mixed);
  }
}

// The threshold blend along a chunk: ThresholdBlend of v[i] with c1[i] and c2[i].
LAYERS_INLINE void ThresholdBlendRow(const float* v, float low, float high, const std::uint32_t* c1,
                                     Stretch stretch1, const std::uint32_t* c2, Stretch stretch2,
                                     int count, std::uint32_t* out) {
  float t[kChunk];
  const float range = high - low;
  for (int i = 0; i < count; ++i) t[i] = (v[i] - low) / range;
  ChooseRow(
      c1, stretch1, c2, stretch2, t, count,
      [&](int i) { return v[i] <= low ? 1 : (v[i] >= high ? 2 : 0); }, out);
}

// The noise gradation along a row: the bands of the values v[i], then GradationBlend of the
// noise n[i] with c1[i] and c2[i].
LAYERS_INLINE void GradationBands(const float* v, float lowThreshold, float highThreshold,
                                  float width, int count, float* bandLow, float* bandHigh) {
  // The division goes first, for every texel, so that the choices below are plain selects.
  const float range = highThreshold - lowThreshold;
  for (int i = 0; i < count; ++i) bandLow[i] = (v[i] - lowThreshold) / range;
  for (int i = 0; i < count; ++i) {
    const float x = v[i];
    float t = x >= highThreshold ? 1.0f : bandLow[i];
    t = x <= lowThreshold ? 0.0f : t;
    const float tLow = t - width;
    const float tHigh = t + width;
    bandLow[i] = tLow < 0.0f ? 0.0f : tLow;
    bandHigh[i] = tHigh > 1.0f ? 1.0f : tHigh;
  }
}

LAYERS_INLINE void GradationBlendRow(const float* n, const float* bandLow, const float* bandHigh,
                                     const std::uint32_t* c1, Stretch stretch1,
                                     const std::uint32_t* c2, Stretch stretch2, int count,
                                     std::uint32_t* out) {
  float t[kChunk];
  for (int i = 0; i < count; ++i) t[i] = (n[i] - bandLow[i]) / (bandHigh[i] - bandLow[i]);
  ChooseRow(
      c1, stretch1, c2, stretch2, t, count,
      [&](int i) { return n[i] <= bandLow[i] ? 1 : (n[i] >= bandHigh[i] ? 2 : 0); }, out);
}

// The cells along a run of texels of one row: the weight of the second cell at each texel, and
// the stretches of texels that lie in one cell.
struct CellRun {
  int first = 0;  // the run's first texel, counted from the row's start
  int count = 0;
  int c0 = 0;
  int c1 = 0;
};

// Fills fx[0 .. count) and runs for the texels x .. x + count - 1 (count at most kChunk); returns
// the number of runs. fx[i] and the run's cells are those LocateTexel gives for texel x + i.
LAYERS_INLINE int CellRuns(int x, int count, int cells, int tileWidth, float* fx, CellRun* runs) {
  const std::int64_t p = static_cast<std::int64_t>(x) * kMapBlock;
  std::int64_t cell = p / tileWidth;
  std::int64_t rest = p % tileWidth;
  if (rest < 0) {
    rest += tileWidth;
    --cell;
  }
  int c0 = static_cast<int>(((cell % cells) + cells) % cells);
  int rests[kChunk];
  int runCount = 0;
  for (int i = 0; i < count; ++i) {
    if (i == 0 || rest < kMapBlock) {
      if (i > 0) runs[runCount - 1].count = i - runs[runCount - 1].first;
      runs[runCount++] = {i, 0, c0, c0 + 1 == cells ? 0 : c0 + 1};
    }
    rests[i] = static_cast<int>(rest);
    rest += kMapBlock;
    while (rest >= tileWidth) {
      rest -= tileWidth;
      if (++c0 == cells) c0 = 0;
    }
  }
  runs[runCount - 1].count = count - runs[runCount - 1].first;
  const float width = static_cast<float>(tileWidth);
  for (int i = 0; i < count; ++i) fx[i] = static_cast<float>(rests[i]) / width;
  return runCount;
}

inline std::uint32_t SampleOrZero(const Layer* layer, int x, int y) {
  return layer != nullptr ? layer->Sample(x, y) : 0u;
}

}  // namespace layers
