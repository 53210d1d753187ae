#include "platform/image/Color.h"

namespace image {

ColorF AdjustContrast(const ColorF& color, float k) {
  return ColorF{0.5f + k * (color.r - 0.5f), 0.5f + k * (color.g - 0.5f),
                0.5f + k * (color.b - 0.5f), color.a};
}

}  // namespace image
