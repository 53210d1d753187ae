#include "platform/image/Color.h"

namespace image {

ColorF Unpack(std::uint32_t argb) {
  return ColorF{static_cast<float>((argb >> 16) & 0xFF) * kByteToUnit,
                static_cast<float>((argb >> 8) & 0xFF) * kByteToUnit,
                static_cast<float>(argb & 0xFF) * kByteToUnit,
                static_cast<float>(argb >> 24) * kByteToUnit};
}

std::uint8_t PackChannel(float v) {
  if (v >= 1.0f) return 255;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

std::uint32_t Pack(const ColorF& color) {
  return (static_cast<std::uint32_t>(PackChannel(color.a)) << 24) |
         (static_cast<std::uint32_t>(PackChannel(color.r)) << 16) |
         (static_cast<std::uint32_t>(PackChannel(color.g)) << 8) | PackChannel(color.b);
}

ColorF Lerp(const ColorF& a, const ColorF& b, float t) {
  return ColorF{a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b),
                a.a + t * (b.a - a.a)};
}

ColorF AdjustSaturation(const ColorF& color, float s) {
  const float grey = color.r * 0.2125f + color.g * 0.7154f + color.b * 0.0721f;
  return ColorF{grey + s * (color.r - grey), grey + s * (color.g - grey),
                grey + s * (color.b - grey), color.a};
}

ColorF AdjustContrast(const ColorF& color, float k) {
  return ColorF{0.5f + k * (color.r - 0.5f), 0.5f + k * (color.g - 0.5f),
                0.5f + k * (color.b - 0.5f), color.a};
}

}  // namespace image
