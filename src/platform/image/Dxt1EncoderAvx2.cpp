// The AVX2 lanes of the DXT1 block encoder: eight blocks per pass, the same bytes as the SSE2
// lanes. This file is compiled for AVX2 and run only where the processor has it, so it uses
// nothing but intrinsics and the encoder's body (no inline functions shared with other files).

#include <immintrin.h>

#include <cstdint>

#include "platform/image/Dxt1Kernel.h"

namespace image::detail {

// In Dxt1Encoder.cpp: four blocks transposed into lanes.
void LoadLanes4(const std::uint32_t* texels, __m128i* r, __m128i* g, __m128i* b);

namespace {

constexpr int kAllLanes = 0xFF;

struct F {
  __m256 v;
};
struct I {
  __m256i v;
};

inline F operator+(F a, F b) { return F{_mm256_add_ps(a.v, b.v)}; }
inline F operator-(F a, F b) { return F{_mm256_sub_ps(a.v, b.v)}; }
inline F operator*(F a, F b) { return F{_mm256_mul_ps(a.v, b.v)}; }
inline F operator/(F a, F b) { return F{_mm256_div_ps(a.v, b.v)}; }
inline F Splat(float x) { return F{_mm256_set1_ps(x)}; }
inline F Min(F a, F b) { return F{_mm256_min_ps(a.v, b.v)}; }
inline F Max(F a, F b) { return F{_mm256_max_ps(a.v, b.v)}; }
inline F Sqrt(F a) { return F{_mm256_sqrt_ps(a.v)}; }
inline F Greater(F a, F b) { return F{_mm256_cmp_ps(a.v, b.v, _CMP_GT_OS)}; }
inline F Equal(F a, F b) { return F{_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
inline F And(F a, F b) { return F{_mm256_and_ps(a.v, b.v)}; }
inline F Select(F mask, F a, F b) {
  return F{_mm256_or_ps(_mm256_and_ps(mask.v, a.v), _mm256_andnot_ps(mask.v, b.v))};
}
inline int Lanes(F mask) { return _mm256_movemask_ps(mask.v); }

inline I operator+(I a, I b) { return I{_mm256_add_epi32(a.v, b.v)}; }
inline I operator&(I a, I b) { return I{_mm256_and_si256(a.v, b.v)}; }
inline I operator|(I a, I b) { return I{_mm256_or_si256(a.v, b.v)}; }
inline I operator^(I a, I b) { return I{_mm256_xor_si256(a.v, b.v)}; }
template <int n>
inline I ShiftLeft(I a) {
  return I{_mm256_slli_epi32(a.v, n)};
}
template <int n>
inline I ShiftRight(I a) {
  return I{_mm256_srli_epi32(a.v, n)};
}
template <int n>
inline I ShiftRightSigned(I a) {
  return I{_mm256_srai_epi32(a.v, n)};
}
inline I SplatI(int x) { return I{_mm256_set1_epi32(x)}; }
inline I Less(I a, I b) { return I{_mm256_cmpgt_epi32(b.v, a.v)}; }
inline I Equal(I a, I b) { return I{_mm256_cmpeq_epi32(a.v, b.v)}; }
inline I Select(I mask, I a, I b) {
  return I{_mm256_or_si256(_mm256_and_si256(mask.v, a.v), _mm256_andnot_si256(mask.v, b.v))};
}
inline I AndNot(I mask, I a) { return I{_mm256_andnot_si256(mask.v, a.v)}; }
inline F AsFloat(I a) { return F{_mm256_castsi256_ps(a.v)}; }
inline I Truncate(F a) { return I{_mm256_cvttps_epi32(a.v)}; }
inline F ToFloat(I a) { return F{_mm256_cvtepi32_ps(a.v)}; }

#include "platform/image/Dxt1EncoderBody.h"

}  // namespace

void EncodeBlocks8Avx2(const std::uint32_t* texels, std::uint8_t* out) {
  __m128i r[2][16], g[2][16], b[2][16];
  LoadLanes4(texels, r[0], g[0], b[0]);
  LoadLanes4(texels + 64, r[1], g[1], b[1]);
  Texels t;
  for (int p = 0; p < 16; ++p) {
    t.r[p] = F{_mm256_cvtepi32_ps(_mm256_set_m128i(r[1][p], r[0][p]))};
    t.g[p] = F{_mm256_cvtepi32_ps(_mm256_set_m128i(g[1][p], g[0][p]))};
    t.b[p] = F{_mm256_cvtepi32_ps(_mm256_set_m128i(b[1][p], b[0][p]))};
  }
  I colours{_mm256_setzero_si256()}, codes{_mm256_setzero_si256()};
  const int flatLanes = EncodeLanes(t, colours, codes);
  if (flatLanes != kAllLanes) {
    // The unpacks work within 128-bit halves: lo holds blocks 0, 1, 4, 5 and hi 2, 3, 6, 7.
    const __m256i lo = _mm256_unpacklo_epi32(colours.v, codes.v);
    const __m256i hi = _mm256_unpackhi_epi32(colours.v, codes.v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  for (int lane = 0; lane < 8; ++lane) {
    if (flatLanes & (1 << lane)) EncodeSingleColour(texels[16 * lane], out + 8 * lane);
  }
}

}  // namespace image::detail
