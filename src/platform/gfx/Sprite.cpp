#include "platform/gfx/Sprite.h"

#include <cmath>
#include <span>

#include "platform/gfx/ScreenDraw.h"

namespace gfx {

Sprite::~Sprite() {
  if (begun_) End();
}

sys::Status Sprite::Begin() {
  if (begun_) return sys::Fail("Sprite::Begin: already begun");
  saved_ = device_.SaveState();
  begun_ = true;
  return {};
}

sys::Status Sprite::End() {
  if (!begun_) return sys::Fail("Sprite::End: not begun");
  device_.RestoreState(saved_);
  begun_ = false;
  return {};
}

sys::Status Sprite::Draw(Texture& texture, const Rect* source, const math::Vec2* scaling,
                         const math::Vec2* rotationCenter, float rotation,
                         const math::Vec2* translation, std::uint32_t color) {
  if (!begun_) return sys::Fail("Sprite::Draw: outside Begin and End");
  if (texture.Dropped()) return sys::Fail("Sprite::Draw: the texture was dropped");
  if (texture.Desc().pool == Pool::SystemMemory) {
    return sys::Fail("Sprite::Draw: a system-memory texture cannot be drawn");
  }
  const float textureWidth = static_cast<float>(texture.Width());
  const float textureHeight = static_cast<float>(texture.Height());
  const Rect area = source != nullptr ? *source : Rect{0, 0, texture.Width(), texture.Height()};
  if (area.Empty()) return sys::Fail("Sprite::Draw: an empty source rectangle");

  const math::Vec2 scale = scaling != nullptr ? *scaling : math::Vec2{1.0f, 1.0f};
  const math::Vec2 centre = rotationCenter != nullptr ? *rotationCenter : math::Vec2{};
  const math::Vec2 move = translation != nullptr ? *translation : math::Vec2{};
  const float cosine = std::cos(rotation), sine = std::sin(rotation);

  // Corners in the order of a two-triangle strip: top-left, top-right, bottom-left, bottom-right.
  const float cornerX[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const float cornerY[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  ScreenVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    const float x = cornerX[i] * static_cast<float>(area.Width()) * scale.x - centre.x;
    const float y = cornerY[i] * static_cast<float>(area.Height()) * scale.y - centre.y;
    // Texel edges fall half a pixel before the pixel centres, so texel centres meet pixel centres.
    vertices[i].x = x * cosine - y * sine + centre.x + move.x - 0.5f;
    vertices[i].y = x * sine + y * cosine + centre.y + move.y - 0.5f;
    vertices[i].z = 0.0f;
    vertices[i].rhw = 1.0f;
    vertices[i].color = color;
    vertices[i].u =
        (static_cast<float>(area.left) + cornerX[i] * static_cast<float>(area.Width())) /
        textureWidth;
    vertices[i].v =
        (static_cast<float>(area.top) + cornerY[i] * static_cast<float>(area.Height())) /
        textureHeight;
  }

  SetScreenStates(device_, &texture, Filter::Linear);
  if (device_.GetTexture(0) != &texture)
    return sys::Fail("Sprite::Draw: the device refused the texture");
  if (!device_.DrawPrimitiveUP(Primitive::TriangleStrip, 2, std::as_bytes(std::span(vertices)),
                               sizeof(ScreenVertex))) {
    return sys::Fail("Sprite::Draw: the device refused the draw");
  }
  return {};
}

}  // namespace gfx
