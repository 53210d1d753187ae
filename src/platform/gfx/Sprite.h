#pragma once

#include <cstdint>

#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Types.h"
#include "platform/math/Vector.h"
#include "platform/system/Result.h"

namespace gfx {

// Draws textures as rectangles in render-target pixels. Each Draw takes a rectangle of a texture's
// top level, one texel per pixel, scales it about its top-left corner, turns it about a point,
// moves it, and tints it with a colour; a negative scaling mirrors it.
//
// Between Begin and End the device draws with the sprite's own states (the texture modulated by
// the colour and blended with its alpha; no depth test, culling, fog or lighting; linear filtering
// and clamped addressing); End puts back every state and binding that Begin found. The draws go
// through the device, so they need an open scene (Device::BeginScene) and are recorded by the
// recording backend.
//
//   sprite.Begin();
//   const math::Vec2 scaling{512.0f / 1024.0f, -512.0f / 1024.0f}, at{10.0f, 10.0f + 512.0f};
//   sprite.Draw(texture, nullptr, &scaling, nullptr, 0.0f, &at, 0xFFFFFFFF);  // upside down
//   sprite.End();
class Sprite {
 public:
  explicit Sprite(Device& device) : device_(device) {}
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  // Refused when already begun.
  sys::Status Begin();
  // `source`: a rectangle of level 0 (null: all of it). `scaling` (null: 1, 1) applies first,
  // then a turn of `rotation` radians, clockwise on screen, about `rotationCenter` (null: the
  // origin, in scaled pixels), then `translation` (null: 0, 0), the top-left corner's place on
  // the target. `color` (0xAARRGGBB) multiplies the texels. Refused outside Begin and End, and for
  // a dropped or system-memory texture.
  sys::Status Draw(Texture& texture, const Rect* source, const math::Vec2* scaling,
                   const math::Vec2* rotationCenter, float rotation, const math::Vec2* translation,
                   std::uint32_t color);
  // Puts the device's states back as Begin found them. Refused when not begun.
  sys::Status End();

  // The sprite holds nothing that a reset drops, so these have nothing to release or remake; they
  // exist for the owners that call them around every reset.
  void OnLostDevice() {}
  void OnResetDevice() {}

 private:
  Device& device_;
  bool begun_ = false;
  Device::SavedState saved_;
};

}  // namespace gfx
