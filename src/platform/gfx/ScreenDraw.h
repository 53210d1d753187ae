#pragma once

#include <cstdint>

#include "platform/gfx/Device.h"

namespace gfx {

// A vertex in render-target pixels (XyzRhw | Diffuse | Tex1, 28 bytes), as the sprite and the font
// draw them. Integer coordinates are pixel centres, so a rectangle whose corners lie half a pixel
// before its first pixel and after its last covers those pixels exactly, one texel per pixel.
struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

inline constexpr VertexFormat kScreenVertexFormat =
    VertexFormat::XyzRhw | VertexFormat::Diffuse | VertexFormat::Tex1;

// The states the sprite and the font draw with: the texture modulated by the vertex colour,
// blended over the target with its alpha, no depth test or write, no culling, fog or lighting,
// clamped addressing, the given filter and no mip-mapping, later stages off.
inline void SetScreenStates(Device& device, Texture* texture, Filter filter) {
  device.SetZEnable(false);
  device.SetZWriteEnable(false);
  device.SetFillMode(Fill::Solid);
  device.SetCullMode(Cull::None);
  device.SetAlphaTestEnable(false);
  device.SetAlphaBlendEnable(true);
  device.SetSrcBlend(Blend::SrcAlpha);
  device.SetDestBlend(Blend::InvSrcAlpha);
  device.SetLighting(false);
  device.SetFogEnable(false);
  device.SetPointSpriteEnable(false);
  device.SetTexture(0, texture);
  device.SetColorOp(0, TextureOp::Modulate);
  device.SetColorArg1(0, TextureArg::Texture);
  device.SetColorArg2(0, TextureArg::Diffuse);
  device.SetAlphaOp(0, TextureOp::Modulate);
  device.SetAlphaArg1(0, TextureArg::Texture);
  device.SetAlphaArg2(0, TextureArg::Diffuse);
  device.SetAddressU(0, Address::Clamp);
  device.SetAddressV(0, Address::Clamp);
  device.SetMagFilter(0, filter);
  device.SetMinFilter(0, filter);
  device.SetMipFilter(0, Filter::None);
  device.SetTexCoordIndex(0, 0);
  device.SetColorOp(1, TextureOp::Disable);
  device.SetAlphaOp(1, TextureOp::Disable);
  device.SetVertexFormat(kScreenVertexFormat);
}

}  // namespace gfx
