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

// Defined here, as the per-texel loops of painting and the in-game map call them for every texel.
inline ColorF Unpack(std::uint32_t argb) {
  return ColorF{static_cast<float>((argb >> 16) & 0xFF) * kByteToUnit,
                static_cast<float>((argb >> 8) & 0xFF) * kByteToUnit,
                static_cast<float>(argb & 0xFF) * kByteToUnit,
                static_cast<float>(argb >> 24) * kByteToUnit};
}

// 255 when v >= 1, 0 when v <= 0 (and for NaN), otherwise v x 255 + 0.5 truncated.
inline std::uint8_t PackChannel(float v) {
  if (v >= 1.0f) return 255;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// A << 24 | R << 16 | G << 8 | B of the packed channels.
inline std::uint32_t Pack(const ColorF& color) {
  return (static_cast<std::uint32_t>(PackChannel(color.a)) << 24) |
         (static_cast<std::uint32_t>(PackChannel(color.r)) << 16) |
         (static_cast<std::uint32_t>(PackChannel(color.g)) << 8) | PackChannel(color.b);
}

// a + t (b - a) for each channel, alpha included.
inline ColorF Lerp(const ColorF& a, const ColorF& b, float t) {
  return ColorF{a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b),
                a.a + t * (b.a - a.a)};
}

// Saturation s: grey = 0.2125 r + 0.7154 g + 0.0721 b, then each colour channel becomes
// grey + s (channel - grey). 1 keeps the colour, 0 makes it grey; alpha is kept.
inline ColorF AdjustSaturation(const ColorF& color, float s) {
  const float grey = color.r * 0.2125f + color.g * 0.7154f + color.b * 0.0721f;
  return ColorF{grey + s * (color.r - grey), grey + s * (color.g - grey),
                grey + s * (color.b - grey), color.a};
}

// Contrast k: each colour channel becomes 0.5 + k (channel - 0.5). 1 keeps the colour, 0 makes
// it middle grey; alpha is kept.
ColorF AdjustContrast(const ColorF& color, float k);

}  // namespace image
