#pragma once

#include <cstdint>

// Colour arithmetic on 0xAARRGGBB words: each channel becomes a single-precision float in 0 .. 1,
// the work is done per channel, and the result is packed back with clamping and rounding. The
// layers, painting and the minimap share these so that they give the same bytes everywhere.
namespace image {

struct ColorF {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// A channel byte c becomes c x 0.003921569, the float nearest 1/255 (bit pattern 0x3B808081).
inline constexpr float kByteToUnit = 0.003921569f;

ColorF Unpack(std::uint32_t argb);

// 255 when v >= 1, 0 when v <= 0 (and for NaN), otherwise v x 255 + 0.5 truncated.
std::uint8_t PackChannel(float v);

// A << 24 | R << 16 | G << 8 | B of the packed channels.
std::uint32_t Pack(const ColorF& color);

// a + t (b - a) for each channel, alpha included.
ColorF Lerp(const ColorF& a, const ColorF& b, float t);

// Saturation s: grey = 0.2125 r + 0.7154 g + 0.0721 b, then each colour channel becomes
// grey + s (channel - grey). 1 keeps the colour, 0 makes it grey; alpha is kept.
ColorF AdjustSaturation(const ColorF& color, float s);

// Contrast k: each colour channel becomes 0.5 + k (channel - 0.5). 1 keeps the colour, 0 makes
// it middle grey; alpha is kept.
ColorF AdjustContrast(const ColorF& color, float k);

}  // namespace image
