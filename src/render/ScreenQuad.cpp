#include "render/ScreenQuad.h"

#include "platform/math/Vector.h"

ScreenQuad::ScreenQuad() : devices(GetDevices()) { SetRect(0.0f, 0.0f, 0.0f, 0.0f); }

void ScreenQuad::SetRect(float left, float top, float w, float h) {
  x = static_cast<int>(left);
  y = static_cast<int>(top);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

void ScreenQuad::Draw() {
  if (texture == nullptr || sprite == nullptr) return;
  const float textureWidth = static_cast<float>(texture->Width(0));
  const float textureHeight = static_cast<float>(texture->Height(0));
  if (textureWidth <= 0.0f || textureHeight <= 0.0f) return;

  math::Vec2 scaling{static_cast<float>(width) / textureWidth,
                     static_cast<float>(height) / textureHeight};
  math::Vec2 translation{static_cast<float>(x), static_cast<float>(y)};
  if (flipVertical) {
    // Mirrored about the rectangle's horizontal middle: the first row lands on the bottom edge.
    scaling.y = -scaling.y;
    translation.y = static_cast<float>(y + height);
  }
  sprite->Draw(*texture, nullptr, &scaling, nullptr, 0.0f, &translation, 0xFFFFFFFFu);
}
