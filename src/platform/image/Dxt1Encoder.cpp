// The SSE2 lanes of the DXT1 block encoder, the single-colour tables, and the choice between
// the SSE2 and AVX2 kernels.

#include <emmintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "platform/image/Dxt1Kernel.h"
#include "platform/image/Format.h"

#if !defined(__SSE2__)
#error "The DXT1 encoder needs SSE2 (the x86-64 baseline)."
#endif

namespace image::detail {
namespace {

// For one 8-bit value, the endpoint pair (a, b) whose colour (2a + b) / 3, as a decoder expands
// and truncates it, comes nearest to the value.
struct SinglePair {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
};

struct SingleTables {
  std::array<SinglePair, 256> five;
  std::array<SinglePair, 256> six;
};

void FillSingleTable(std::array<SinglePair, 256>& table, int bits) {
  const int top = (1 << bits) - 1;
  for (int v = 0; v < 256; ++v) {
    int bestError = 1 << 30;
    for (int a = 0; a <= top; ++a) {
      for (int b = 0; b <= top; ++b) {
        const int ea = bits == 5 ? Expand5(a) : Expand6(a);
        const int eb = bits == 5 ? Expand5(b) : Expand6(b);
        const int d = (2 * ea + eb) / 3 - v;
        // Prefer an exact pair of equal endpoints, then the smallest error.
        const int error = d * d * 2 + (a == b ? 0 : 1);
        if (error < bestError) {
          bestError = error;
          table[v] = SinglePair{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
        }
      }
    }
  }
}

const SingleTables& Tables() {
  static const SingleTables tables = [] {
    SingleTables t;
    FillSingleTable(t.five, 5);
    FillSingleTable(t.six, 6);
    return t;
  }();
  return tables;
}

}  // namespace

void EncodeSingleColour(std::uint32_t argb, std::uint8_t* block) {
  const SingleTables& t = Tables();
  const SinglePair r = t.five[(argb >> 16) & 0xFF];
  const SinglePair g = t.six[(argb >> 8) & 0xFF];
  const SinglePair b = t.five[argb & 0xFF];
  std::uint32_t c0 = (r.a << 11) | (g.a << 5) | b.a;
  std::uint32_t c1 = (r.b << 11) | (g.b << 5) | b.b;
  std::uint32_t indices = 0xAAAAAAAAu;  // colour 2 everywhere
  if (c0 < c1) {
    std::swap(c0, c1);
    indices = 0xFFFFFFFFu;  // colour 3 = (c0 + 2 c1) / 3 of the swapped pair: the same colour
  } else if (c0 == c1) {
    indices = 0;  // equal endpoints: only colour 0 is safe to use
  }
  const std::uint32_t words[2] = {c0 | (c1 << 16), indices};
  std::memcpy(block, words, 8);
}

namespace {

// Four lanes of floats or of 32-bit integers.
constexpr int kAllLanes = 0xF;

struct F {
  __m128 v;
};
struct I {
  __m128i v;
};

inline F operator+(F a, F b) { return F{_mm_add_ps(a.v, b.v)}; }
inline F operator-(F a, F b) { return F{_mm_sub_ps(a.v, b.v)}; }
inline F operator*(F a, F b) { return F{_mm_mul_ps(a.v, b.v)}; }
inline F operator/(F a, F b) { return F{_mm_div_ps(a.v, b.v)}; }
inline F Splat(float x) { return F{_mm_set1_ps(x)}; }
inline F Min(F a, F b) { return F{_mm_min_ps(a.v, b.v)}; }
inline F Max(F a, F b) { return F{_mm_max_ps(a.v, b.v)}; }
inline F Sqrt(F a) { return F{_mm_sqrt_ps(a.v)}; }
inline F Greater(F a, F b) { return F{_mm_cmpgt_ps(a.v, b.v)}; }
inline F Equal(F a, F b) { return F{_mm_cmpeq_ps(a.v, b.v)}; }
inline F And(F a, F b) { return F{_mm_and_ps(a.v, b.v)}; }
inline F Select(F mask, F a, F b) {
  return F{_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}
inline int Lanes(F mask) { return _mm_movemask_ps(mask.v); }

inline I operator+(I a, I b) { return I{_mm_add_epi32(a.v, b.v)}; }
inline I operator&(I a, I b) { return I{_mm_and_si128(a.v, b.v)}; }
inline I operator|(I a, I b) { return I{_mm_or_si128(a.v, b.v)}; }
inline I operator^(I a, I b) { return I{_mm_xor_si128(a.v, b.v)}; }
template <int n>
inline I ShiftLeft(I a) {
  return I{_mm_slli_epi32(a.v, n)};
}
template <int n>
inline I ShiftRight(I a) {
  return I{_mm_srli_epi32(a.v, n)};
}
template <int n>
inline I ShiftRightSigned(I a) {
  return I{_mm_srai_epi32(a.v, n)};
}
inline I SplatI(int x) { return I{_mm_set1_epi32(x)}; }
inline I Less(I a, I b) { return I{_mm_cmplt_epi32(a.v, b.v)}; }
inline I Equal(I a, I b) { return I{_mm_cmpeq_epi32(a.v, b.v)}; }
inline I Select(I mask, I a, I b) {
  return I{_mm_or_si128(_mm_and_si128(mask.v, a.v), _mm_andnot_si128(mask.v, b.v))};
}
inline I AndNot(I mask, I a) { return I{_mm_andnot_si128(mask.v, a.v)}; }
inline F AsFloat(I a) { return F{_mm_castsi128_ps(a.v)}; }
inline I Truncate(F a) { return I{_mm_cvttps_epi32(a.v)}; }
inline F ToFloat(I a) { return F{_mm_cvtepi32_ps(a.v)}; }

#include "platform/image/Dxt1EncoderBody.h"

}  // namespace

// The texels of four blocks, transposed so that lane j holds block j, channels 0 .. 255. The
// AVX2 file puts two of these side by side.
void LoadLanes4(const std::uint32_t* texels, __m128i* r, __m128i* g, __m128i* b) {
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  for (int row = 0; row < 4; ++row) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 0 + 4 * row));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 16 + 4 * row));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 32 + 4 * row));
    const __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 48 + 4 * row));
    const __m128i t0 = _mm_unpacklo_epi32(x0, x1);
    const __m128i t1 = _mm_unpacklo_epi32(x2, x3);
    const __m128i t2 = _mm_unpackhi_epi32(x0, x1);
    const __m128i t3 = _mm_unpackhi_epi32(x2, x3);
    const __m128i columns[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
    for (int c = 0; c < 4; ++c) {
      const int p = 4 * row + c;
      r[p] = _mm_and_si128(_mm_srli_epi32(columns[c], 16), byteMask);
      g[p] = _mm_and_si128(_mm_srli_epi32(columns[c], 8), byteMask);
      b[p] = _mm_and_si128(columns[c], byteMask);
    }
  }
}

void EncodeBlocks4(const std::uint32_t* texels, std::uint8_t* out) {
  __m128i r[16], g[16], b[16];
  LoadLanes4(texels, r, g, b);
  Texels t;
  for (int p = 0; p < 16; ++p) {
    t.r[p] = F{_mm_cvtepi32_ps(r[p])};
    t.g[p] = F{_mm_cvtepi32_ps(g[p])};
    t.b[p] = F{_mm_cvtepi32_ps(b[p])};
  }
  I colours{_mm_setzero_si128()}, codes{_mm_setzero_si128()};
  const int flatLanes = EncodeLanes(t, colours, codes);
  if (flatLanes != kAllLanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(colours.v, codes.v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi32(colours.v, codes.v));
  }
  for (int lane = 0; lane < 4; ++lane) {
    if (flatLanes & (1 << lane)) EncodeSingleColour(texels[16 * lane], out + 8 * lane);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

void EncodeBlocks(const std::uint32_t* texels, int count, std::uint8_t* out) {
  alignas(16) std::uint32_t staged[16 * kBatchBlocks];
  std::uint8_t encoded[8 * kBatchBlocks];
  const int width = HasAvx2() && count > 4 ? 8 : 4;
  for (int first = 0; first < count; first += width) {
    const int n = count - first < width ? count - first : width;
    const std::uint32_t* in = texels + 16 * first;
    if (n < width) {
      // Unused lanes repeat the first block; their results are dropped.
      std::memcpy(staged, in, 64 * static_cast<std::size_t>(n));
      for (int k = n; k < width; ++k) std::memcpy(staged + 16 * k, in, 64);
      in = staged;
    }
    if (width == 8) {
      EncodeBlocks8Avx2(in, encoded);
    } else {
      EncodeBlocks4(in, encoded);
    }
    std::memcpy(out + 8 * first, encoded, 8 * static_cast<std::size_t>(n));
  }
}

}  // namespace image::detail
