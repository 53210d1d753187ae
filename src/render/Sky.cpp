#include "render/Sky.h"

#include <algorithm>
#include <span>

#include "platform/image/Convert.h"
#include "platform/math/Matrix.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"

namespace {

constexpr float kDegreesToRadians = 0.017453293f;

}  // namespace

image::Bitmap MakeSunDisc() {
  image::Bitmap disc(Sky::kSunSide, Sky::kSunSide);
  for (int y = 0; y < Sky::kSunSide; ++y) {
    for (int x = 0; x < Sky::kSunSide; ++x) {
      int inside = 0;
      for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
          const float sx = static_cast<float>(x - 16) + static_cast<float>(i) / 16.0f;
          const float sy = static_cast<float>(y - 16) + static_cast<float>(j) / 16.0f;
          if (sx * sx + sy * sy < 220.0f) ++inside;
        }
      }
      disc.At(x, y) = (static_cast<std::uint32_t>(std::min(inside, 255)) << 24) | 0xFFFFFFu;
    }
  }
  return disc;
}

void Sky::Init() {
  devices = GetDevices();
  sunTexture.reset();
  if (devices != nullptr && devices->device) {
    image::Image pixels;
    pixels.format = image::Format::A8R8G8B8;
    pixels.levels.push_back(image::ToLevel(MakeSunDisc()));
    auto made = devices->device->CreateTexture(std::move(pixels), gfx::Pool::Managed);
    if (made) sunTexture = std::move(made).value();
  }
  // A level without a sky names no mesh: there is nothing to look for.
  if (!skyGeometry.empty()) GetMeshLibrary().GetOrLoadMesh(skyGeometry);
}

void Sky::Draw() {
  if (devices == nullptr || !devices->device) return;
  gfx::Device& device = *devices->device;

  device.SetAddressU(0, gfx::Address::Wrap);
  device.SetAddressV(0, gfx::Address::Wrap);
  device.SetZEnable(false);
  device.SetZWriteEnable(false);
  device.SetAlphaBlendEnable(false);
  const math::Matrix turn = math::RotationY(rotationDegrees * kDegreesToRadians);
  device.SetLighting(false);

  const Mesh* mesh = skyGeometry.empty() ? nullptr : GetMeshLibrary().FindMesh(skyGeometry);
  if (mesh != nullptr && mesh->LodCount() > 0) {
    // The sky's texture as it is; its alpha is the current colour's, and blending stays off, so
    // the sky is opaque.
    device.SetColorOp(0, gfx::TextureOp::SelectArg1);
    device.SetColorArg1(0, gfx::TextureArg::Texture);
    device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
    device.SetAlphaArg1(0, gfx::TextureArg::Current);
    device.SetColorOp(1, gfx::TextureOp::Disable);
    device.SetAlphaOp(1, gfx::TextureOp::Disable);
    device.SetFogEnable(false);
    device.SetCullMode(gfx::Cull::None);
    // Through the mesh renderer's streaming buffers, as the objects are drawn, with the
    // subshaders and in sky mode; blending and the alpha test are off in this pass.
    MeshRenderer& meshes = GetMeshRenderer();
    meshes.EnsureDeviceObjects();
    meshes.BindBuffers();
    meshes.passStates = {false, false, 0};
    meshes.noShaders = false;
    meshes.skyMode = true;
    meshes.DrawMesh(mesh, turn, 0);
    device.SetTransform(gfx::TransformType::World, math::Identity());
    meshes.skyMode = false;
  }

  // The sun: the disc tinted pale warm white, blended by its alpha.
  device.SetAlphaBlendEnable(true);
  device.SetSrcBlend(gfx::Blend::SrcAlpha);
  device.SetDestBlend(gfx::Blend::InvSrcAlpha);
  device.SetColorOp(0, gfx::TextureOp::Modulate);
  device.SetColorArg1(0, gfx::TextureArg::Texture);
  device.SetColorArg2(0, gfx::TextureArg::TextureFactor);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device.SetAlphaArg1(0, gfx::TextureArg::Texture);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  device.SetVertexFormat(gfx::VertexFormat::Xyz | gfx::VertexFormat::PSize);
  device.SetTextureFactor(kSunTint);
  device.SetPointSizeMin(kSunPixels);
  device.SetPointSizeMax(kSunPixels);
  device.SetPointSpriteEnable(true);
  device.SetTexture(0, sunTexture.get());
  device.DrawPrimitiveUP(gfx::Primitive::PointList, 1, std::as_bytes(std::span(&sunVertex, 1)),
                         static_cast<int>(sizeof(SunVertex)));
  device.SetTexture(0, nullptr);

  device.SetZEnable(true);
  device.SetZWriteEnable(true);
}

void Sky::Release() { sunTexture.reset(); }
