#pragma once

#include <cstdint>

// The block encoder behind the DXT1 functions; shared by Dxt1.cpp and the encoder's tests.
namespace image::detail {

// The most blocks EncodeBlocks takes at once.
inline constexpr int kBatchBlocks = 8;

// Encodes `count` blocks (1 .. kBatchBlocks). `texels` holds block k's 16 texels, 0xAARRGGBB,
// row-major, at texels[16 k]; the 8-byte blocks go to out[8 k]. Alpha is ignored: every block
// is in four-colour mode (or uses only its first colour when both endpoints are equal), so
// every texel decodes opaque. Runs the AVX2 kernel where the processor has it; the bytes depend
// only on the texels.
void EncodeBlocks(const std::uint32_t* texels, int count, std::uint8_t* out);

// The kernels behind EncodeBlocks, which give the same bytes: four blocks with SSE2, eight with
// AVX2 (call only when HasAvx2()).
void EncodeBlocks4(const std::uint32_t* texels, std::uint8_t* out);
void EncodeBlocks8Avx2(const std::uint32_t* texels, std::uint8_t* out);
bool HasAvx2();

// A block whose 16 texels are all `argb`: every texel takes colour 2 = (2 c0 + c1) / 3 of the
// endpoint pair per channel that comes nearest to the channel.
void EncodeSingleColour(std::uint32_t argb, std::uint8_t* block);

}  // namespace image::detail
