#include <gtest/gtest.h>

#include "DeviceFixture.h"
#include "platform/math/Matrix.h"

namespace {

using gfx::Address;
using gfx::Filter;
using gfx::TextureArg;
using gfx::TextureOp;

class DeviceStateTest : public DeviceFixture {
 protected:
  // A triangle list of one triangle from a fresh buffer on stream 0.
  bool DrawTriangle() {
    triangle =
        MakeColorBuffer({{0, 0, 0, 0xFFFF0000u}, {1, 0, 0, 0xFF00FF00u}, {0, 1, 0, 0xFF0000FFu}});
    device->SetVertexFormat(kColorFormat);
    device->SetStreamSource(triangle.get(), 16);
    return device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1);
  }

  void ExpectDefaults(bool depthBuffer) {
    const gfx::RenderStates& r = device->GetRenderStates();
    EXPECT_EQ(r.zEnable, depthBuffer);
    EXPECT_TRUE(r.zWriteEnable);
    EXPECT_EQ(r.zFunc, gfx::Compare::LessEqual);
    EXPECT_EQ(r.fillMode, gfx::Fill::Solid);
    EXPECT_EQ(r.cullMode, gfx::Cull::CounterClockwise);
    EXPECT_FALSE(r.alphaTestEnable);
    EXPECT_EQ(r.alphaRef, 0u);
    EXPECT_EQ(r.alphaFunc, gfx::Compare::Always);
    EXPECT_FALSE(r.alphaBlendEnable);
    EXPECT_EQ(r.srcBlend, gfx::Blend::One);
    EXPECT_EQ(r.destBlend, gfx::Blend::Zero);
    EXPECT_TRUE(r.lighting);
    EXPECT_FALSE(r.fogEnable);
    EXPECT_EQ(r.fogColor, 0u);
    EXPECT_EQ(r.fogTableMode, gfx::FogMode::None);
    EXPECT_EQ(r.fogStart, 0.0f);
    EXPECT_EQ(r.fogEnd, 1.0f);
    EXPECT_FALSE(r.rangeFogEnable);
    EXPECT_EQ(r.textureFactor, 0xFFFFFFFFu);
    EXPECT_FALSE(r.pointSpriteEnable);
    EXPECT_EQ(r.pointSize, 1.0f);
    EXPECT_EQ(r.pointSizeMin, 1.0f);
    EXPECT_EQ(r.pointSizeMax, 64.0f);

    for (int stage = 0; stage < gfx::kStageCount; ++stage) {
      SCOPED_TRACE(stage);
      const gfx::StageState& s = device->GetStageState(stage);
      EXPECT_EQ(s.colorOp, stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
      EXPECT_EQ(s.colorArg1, TextureArg::Texture);
      EXPECT_EQ(s.colorArg2, TextureArg::Current);
      EXPECT_EQ(s.alphaOp, stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
      EXPECT_EQ(s.alphaArg1, TextureArg::Texture);
      EXPECT_EQ(s.alphaArg2, TextureArg::Current);
      EXPECT_EQ(s.addressU, Address::Wrap);
      EXPECT_EQ(s.addressV, Address::Wrap);
      EXPECT_EQ(s.magFilter, Filter::Point);
      EXPECT_EQ(s.minFilter, Filter::Point);
      EXPECT_EQ(s.mipFilter, Filter::None);
      EXPECT_EQ(s.texCoordIndex, stage);
      EXPECT_EQ(device->GetTexture(stage), nullptr);
    }
    const gfx::DrawState& state = device->State();
    EXPECT_EQ(state.world, math::Identity());
    EXPECT_EQ(state.view, math::Identity());
    EXPECT_EQ(state.projection, math::Identity());
    EXPECT_EQ(state.viewport, (gfx::Viewport{0, 0, device->BackBufferWidth(),
                                             device->BackBufferHeight(), 0.0f, 1.0f}));
    EXPECT_FALSE(state.lightEnabled);
    EXPECT_EQ(state.material.diffuse, (gfx::ColorValue{1, 1, 1, 1}));
    EXPECT_EQ(state.material.ambient, gfx::ColorValue{});
    EXPECT_EQ(state.vertexFormat, gfx::VertexFormat::None);
    EXPECT_EQ(device->GetBindings().stream, nullptr);
    EXPECT_EQ(device->GetBindings().indices, nullptr);
  }

  std::unique_ptr<gfx::VertexBuffer> triangle;
};

TEST_F(DeviceStateTest, StartsWithTheDocumentedDefaults) {
  EXPECT_EQ(device->BackBufferWidth(), 800);
  EXPECT_EQ(device->BackBufferHeight(), 600);
  ExpectDefaults(true);
}

TEST_F(DeviceStateTest, ResetRestoresTheDefaultsAndTakesTheNewSize) {
  device->SetCullMode(gfx::Cull::None);
  device->SetTextureFactor(0x12345678);
  device->SetColorOp(1, TextureOp::AddSigned);
  device->SetTexCoordIndex(2, 0);
  device->SetTransform(gfx::TransformType::View, math::Translation(1, 2, 3));
  device->LightEnable(true);
  device->SetViewport({10, 10, 100, 100, 0.0f, 1.0f});
  auto texture = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  device->SetTexture(0, texture.get());

  ASSERT_TRUE(device->Reset({1024, 768, true}).ok());
  EXPECT_EQ(device->BackBufferWidth(), 1024);
  EXPECT_EQ(device->BackBufferHeight(), 768);
  ExpectDefaults(true);

  ASSERT_TRUE(device->Reset({0, 0, false}).ok());
  EXPECT_EQ(device->BackBufferWidth(), 800) << "size 0 takes the surface's";
  ExpectDefaults(false);
  EXPECT_TRUE(device->Errors().empty());
}

TEST_F(DeviceStateTest, DrawRecordsTheStateInForceAfterASequenceOfChanges) {
  auto tile = Made(device->CreateTexture(8, 8, 0, image::Format::DXT1, gfx::Pool::Managed));
  auto detail = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));

  // The terrain's setup: tile on stage 0, detail added on stage 1 ...
  device->SetZWriteEnable(false);
  device->SetAlphaBlendEnable(true);
  device->SetSrcBlend(gfx::Blend::SrcAlpha);
  device->SetDestBlend(gfx::Blend::InvSrcAlpha);
  device->SetFogEnable(true);
  device->SetFogTableMode(gfx::FogMode::Linear);
  device->SetFogStart(100.0f);
  device->SetFogEnd(900.0f);
  device->SetFogColor(0xFF8090A0);
  device->SetColorOp(0, TextureOp::SelectArg1);
  device->SetAddressU(0, Address::Clamp);
  device->SetAddressV(0, Address::Clamp);
  device->SetColorOp(1, TextureOp::AddSigned);
  device->SetAlphaOp(1, TextureOp::SelectArg1);
  device->SetAlphaArg1(1, TextureArg::Current);
  device->SetMagFilter(1, Filter::Linear);
  device->SetMinFilter(1, Filter::Linear);
  device->SetMipFilter(1, Filter::Linear);
  device->SetTexture(0, tile.get());
  device->SetTexture(1, detail.get());
  const math::Matrix view = math::LookAtLH({0, 50, -100}, {0, 0, 0}, {0, 1, 0});
  device->SetTransform(gfx::TransformType::View, view);
  // ... then some of it changed again before the draw.
  device->SetZWriteEnable(true);
  device->SetColorOp(1, TextureOp::Disable);
  device->SetTexture(1, nullptr);
  device->SetAlphaRef(400);

  ASSERT_TRUE(device->BeginScene());
  ASSERT_TRUE(DrawTriangle());
  ASSERT_TRUE(device->EndScene());
  EXPECT_TRUE(device->Errors().empty());

  ASSERT_EQ(recording->Draws().size(), 1u);
  const gfx::RecordedDraw& draw = recording->Draws().front();
  const gfx::RenderStates& r = draw.state.render;
  EXPECT_TRUE(r.zWriteEnable);
  EXPECT_TRUE(r.alphaBlendEnable);
  EXPECT_EQ(r.srcBlend, gfx::Blend::SrcAlpha);
  EXPECT_EQ(r.destBlend, gfx::Blend::InvSrcAlpha);
  EXPECT_TRUE(r.fogEnable);
  EXPECT_EQ(r.fogTableMode, gfx::FogMode::Linear);
  EXPECT_EQ(r.fogStart, 100.0f);
  EXPECT_EQ(r.fogEnd, 900.0f);
  EXPECT_EQ(r.fogColor, 0xFF8090A0u);
  EXPECT_EQ(r.alphaRef, 255u) << "references above 255 count as 255";
  EXPECT_EQ(draw.state.stages[0].colorOp, TextureOp::SelectArg1);
  EXPECT_EQ(draw.state.stages[0].addressU, Address::Clamp);
  EXPECT_EQ(draw.state.stages[1].colorOp, TextureOp::Disable);
  EXPECT_EQ(draw.state.stages[1].alphaArg1, TextureArg::Current);
  EXPECT_EQ(draw.state.stages[1].mipFilter, Filter::Linear);
  EXPECT_EQ(draw.state.view, view);
  EXPECT_EQ(draw.state.vertexFormat, kColorFormat);
  EXPECT_EQ(draw.textures[0].id, tile->Id());
  EXPECT_NE(draw.textures[0].handle, 0u);
  EXPECT_EQ(draw.textures[1].id, 0u);

  ASSERT_EQ(draw.VertexCount(), 3);
  EXPECT_EQ(draw.Vertex(1).position.x, 1.0f);
  EXPECT_EQ(draw.Vertex(2).diffuse, 0xFF0000FFu);
}

TEST_F(DeviceStateTest, DrawingFromUserMemoryUnbindsTheStream) {
  const float line[2][5] = {{0, 0, 0, 1, 0}, {100, 50, 0, 0, 0}};
  std::uint32_t colored[2][5];
  std::memcpy(colored, line, sizeof line);
  colored[0][4] = 0xFFFF0000u;
  colored[1][4] = 0x33FF0000u;
  ASSERT_TRUE(device->BeginScene());
  ASSERT_TRUE(DrawTriangle());
  device->SetVertexFormat(gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse);
  ASSERT_TRUE(
      device->DrawPrimitiveUP(gfx::Primitive::LineList, 1, std::as_bytes(std::span(colored)), 20));
  EXPECT_EQ(device->GetBindings().stream, nullptr);
  EXPECT_FALSE(device->DrawPrimitive(gfx::Primitive::LineList, 0, 1)) << "stream 0 is unbound";
  ASSERT_EQ(recording->Draws().size(), 2u);
  const gfx::RecordedDraw& draw = recording->Draws().back();
  EXPECT_TRUE(draw.userMemory);
  EXPECT_TRUE(draw.layout.pretransformed);
  EXPECT_EQ(draw.Vertex(1).position.x, 100.0f);
  EXPECT_EQ(draw.Vertex(1).diffuse, 0x33FF0000u);

  const std::uint16_t indices[] = {2, 1, 2};
  device->SetStreamSource(triangle.get(), 16);
  ASSERT_TRUE(device->DrawIndexedPrimitiveUP(gfx::Primitive::LineList, 1, 2, 1, indices,
                                             std::as_bytes(std::span(colored)), 20) == false)
      << "vertices 1 .. 2 lie outside a 2-vertex array";
  ASSERT_TRUE(device->DrawIndexedPrimitiveUP(gfx::Primitive::LineList, 0, 2, 1,
                                             std::span(indices).subspan(1),
                                             std::as_bytes(std::span(colored)), 20) == false)
      << "index 2 lies outside vertices 0 .. 1";
  const std::uint16_t good[] = {1, 0};
  ASSERT_TRUE(device->DrawIndexedPrimitiveUP(gfx::Primitive::LineList, 0, 2, 1, good,
                                             std::as_bytes(std::span(colored)), 20));
  EXPECT_EQ(recording->Draws().back().Vertex(0).position.x, 100.0f);
  EXPECT_EQ(device->GetBindings().stream, nullptr);
}

TEST_F(DeviceStateTest, RefusesMisuseAndChangesNothing) {
  device->SetColorOp(3, TextureOp::Modulate);
  device->SetMagFilter(0, Filter::None);
  device->SetTexCoordIndex(0, 2);
  device->SetViewport({700, 0, 200, 100, 0.0f, 1.0f});
  device->SetViewport({0, 0, 100, 100, 0.5f, 0.25f});
  device->SetVertexFormat(gfx::VertexFormat::Diffuse);
  auto staging =
      Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  device->SetTexture(0, staging.get());
  EXPECT_EQ(device->Errors().size(), 7u);
  EXPECT_EQ(device->GetStageState(0).magFilter, Filter::Point);
  EXPECT_EQ(device->GetStageState(0).texCoordIndex, 0);
  EXPECT_EQ(device->GetViewport().width, 800);
  EXPECT_EQ(device->GetTexture(0), nullptr);

  device->ClearErrors();
  EXPECT_FALSE(DrawTriangle()) << "outside a scene";
  ASSERT_TRUE(device->BeginScene());
  EXPECT_FALSE(device->BeginScene());
  EXPECT_FALSE(device->DrawPrimitive(gfx::Primitive::TriangleList, 1, 1)) << "past the buffer";
  device->SetStreamSource(triangle.get(), 12);
  EXPECT_FALSE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1)) << "stride too small";
  EXPECT_TRUE(device->EndScene());
  EXPECT_FALSE(device->EndScene());
  EXPECT_EQ(device->Errors().size(), 5u);
  EXPECT_TRUE(recording->Draws().empty());

  std::vector<std::string> seen;
  device->SetErrorHandler([&seen](const std::string& reason) { seen.push_back(reason); });
  EXPECT_FALSE(device->Clear(gfx::ClearFlags::None, 0, 1.0f));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Clear: nothing to clear");
}

TEST_F(DeviceStateTest, ClearsRecordTheViewportAndNeedADepthBufferForDepth) {
  device->SetViewport({0, 0, 512, 512, 0.0f, 1.0f});
  EXPECT_TRUE(device->Clear(gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f));
  EXPECT_TRUE(device->Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f));
  ASSERT_EQ(recording->Clears().size(), 2u);
  EXPECT_EQ(recording->Clears()[0].clear.flags, gfx::ClearFlags::ZBuffer);
  EXPECT_EQ(recording->Clears()[1].viewport.width, 512);
  EXPECT_FALSE(device->Clear(gfx::ClearFlags::ZBuffer, 0, 2.0f));

  ASSERT_TRUE(device->Reset({0, 0, false}).ok());
  EXPECT_FALSE(device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0, 1.0f));
  EXPECT_TRUE(device->Clear(gfx::ClearFlags::Target, 0, 1.0f));
}

TEST_F(DeviceStateTest, DestroyingABoundResourceUnbindsIt) {
  auto texture = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  device->SetTexture(2, texture.get());
  ASSERT_TRUE(device->BeginScene());
  ASSERT_TRUE(DrawTriangle());
  EXPECT_EQ(recording->LiveTextureCount(), 1u);
  texture.reset();
  triangle.reset();
  EXPECT_EQ(device->GetTexture(2), nullptr);
  EXPECT_EQ(device->GetBindings().stream, nullptr);
  EXPECT_EQ(recording->LiveTextureCount(), 0u);
  EXPECT_EQ(recording->LiveBufferCount(), 0u);
}

TEST_F(DeviceStateTest, ResourcesOutlivingTheDeviceAreDropped) {
  auto texture = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  auto buffer = MakeColorBuffer({{0, 0, 0, 0}});
  device.reset();
  EXPECT_TRUE(texture->Dropped());
  EXPECT_TRUE(buffer->Dropped());
  EXPECT_FALSE(texture->LockRect(0).ok());
  EXPECT_FALSE(buffer->Lock(0, 0).ok());
}

}  // namespace
