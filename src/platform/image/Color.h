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

// The channel of `argb` at bit `shift` (24 alpha, 16 red, 8 green, 0 blue) as a float.
inline float UnpackChannel(std::uint32_t argb, int shift) {
  return static_cast<float>((argb >> shift) & 0xFF) * kByteToUnit;
}

inline ColorF Unpack(std::uint32_t argb) {
  return ColorF{UnpackChannel(argb, 16), UnpackChannel(argb, 8), UnpackChannel(argb, 0),
                UnpackChannel(argb, 24)};
}

// 255 when v >= 1, 0 when v <= 0 (and for NaN), otherwise v x 255 + 0.5 truncated. Written as
// v x 255 + 0.5 held within 0 .. 255.5 and then truncated, which gives exactly those bytes for
// every float, with no branch: loops over rows vectorise.
inline std::uint8_t PackChannel(float v) {
  float t = v * 255.0f + 0.5f;
  t = t > 0.0f ? t : 0.0f;
  t = t < 255.5f ? t : 255.5f;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(t));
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
inline ColorF AdjustContrast(const ColorF& color, float k) {
  return ColorF{0.5f + k * (color.r - 0.5f), 0.5f + k * (color.g - 0.5f),
                0.5f + k * (color.b - 0.5f), color.a};
}

}  // namespace image
