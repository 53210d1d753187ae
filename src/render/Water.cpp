/*
 * Keeps the two water triangles in main memory and hands them to the device at each draw, so after
 * a change of level or size Build alone is enough.
 */
#include "render/Water.h"

#include <span>

void Water::Init() {
  devices = GetDevices();
  vertices.assign(6, WaterVertex{});
  Build();
}

void Water::Build() {
  if (vertices.size() != 6) return;
  // Both triangles share the diagonal from (0, 0) to (1, 1); with a size of 512 the second corner
  // is (512, level, 512).
  static constexpr float kCorners[6][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  const float side = static_cast<float>(size);
  for (std::size_t k = 0; k < 6; ++k) {
    vertices[k] = {side * kCorners[k][0], level, side * kCorners[k][1], 0.0f, 0.0f};
  }
}

void Water::Draw() {
  if (devices == nullptr || !devices->device || vertices.size() != 6) return;
  gfx::Device& device = *devices->device;
  device.SetCullMode(gfx::Cull::None);
  device.SetAlphaBlendEnable(true);
  device.SetSrcBlend(gfx::Blend::SrcAlpha);
  device.SetDestBlend(gfx::Blend::InvSrcAlpha);
  device.SetTextureFactor(kColor);
  // Colour and alpha both come from the texture factor alone, so a texture still bound to stage 0
  // has no effect.
  device.SetColorOp(0, gfx::TextureOp::SelectArg1);
  device.SetColorArg1(0, gfx::TextureArg::TextureFactor);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device.SetAlphaArg1(0, gfx::TextureArg::TextureFactor);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  device.SetVertexFormat(gfx::VertexFormat::Xyz | gfx::VertexFormat::Tex1);
  device.DrawPrimitiveUP(gfx::Primitive::TriangleList, 2, std::as_bytes(std::span(vertices)),
                         static_cast<int>(sizeof(WaterVertex)));
}

void Water::Release() {
  vertices.clear();
  vertices.shrink_to_fit();
}
