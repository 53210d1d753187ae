#include <gtest/gtest.h>

#include "DeviceFixture.h"

namespace {

using RenderTargetTest = DeviceFixture;

TEST_F(RenderTargetTest, DrawsAndClearsGoToTheTargetWithItsOwnViewport) {
  auto target = Made(device->CreateRenderTarget(256, 128));
  device->SetViewport({10, 10, 100, 100, 0.0f, 1.0f});
  device->SetRenderTarget(target.get());
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{0, 0, 256, 128, 0.0f, 1.0f}));
  EXPECT_EQ(device->TargetWidth(), 256);
  device->SetViewport({0, 0, 256, 200, 0.0f, 1.0f});
  EXPECT_EQ(device->Errors().size(), 1u) << "the viewport must lie inside the target";
  device->ClearErrors();

  EXPECT_FALSE(device->Clear(gfx::ClearFlags::ZBuffer, 0, 1.0f)) << "a target has no depth";
  EXPECT_TRUE(device->Clear(gfx::ClearFlags::Target, 0xFF112233u, 1.0f));
  auto triangle = MakeColorBuffer({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  device->SetVertexFormat(kColorFormat);
  device->SetStreamSource(triangle.get(), 16);
  ASSERT_TRUE(device->BeginScene());
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1));
  device->SetRenderTarget(nullptr);
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1));
  ASSERT_TRUE(device->EndScene());

  ASSERT_EQ(recording->Clears().size(), 1u);
  EXPECT_EQ(recording->Clears()[0].target, target->BackendHandle());
  ASSERT_EQ(recording->Draws().size(), 2u);
  EXPECT_EQ(recording->Draws()[0].target, target->BackendHandle());
  EXPECT_EQ(recording->Draws()[0].state.viewport.width, 256);
  EXPECT_EQ(recording->Draws()[1].target, 0u);
  EXPECT_EQ(recording->Draws()[1].state.viewport.width, 800);
}

TEST_F(RenderTargetTest, ReadBackCopiesTheTargetIntoATextureLevelRowsTopFirst) {
  auto target = Made(device->CreateRenderTarget(8, 4));
  auto work =
      Made(device->CreateTexture(16, 8, 2, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  device->SetRenderTarget(target.get());
  device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
  device->SetViewport({0, 0, 8, 1, 0.0f, 1.0f});
  device->Clear(gfx::ClearFlags::Target, 0xFFFF0000u, 1.0f);  // the top row only
  ASSERT_TRUE(device->ReadBack(*target, *work, 1).ok());
  EXPECT_EQ(TexelAt(*work, 3, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(*work, 3, 1, 1), 0xFF000000u);
  EXPECT_EQ(TexelAt(*work, 7, 3, 1), 0xFF000000u);
  EXPECT_EQ(TexelAt(*work, 3, 0, 0), 0u) << "the other level is untouched";

  EXPECT_FALSE(device->ReadBack(*target, *work, 0).ok()) << "level 0 is 16 x 8";
  auto compressed = Made(device->CreateTexture(8, 4, 1, image::Format::DXT1, gfx::Pool::Managed));
  EXPECT_FALSE(device->ReadBack(*target, *compressed, 0).ok());

  // A managed texture takes the pixels too, and uploads them at its next draw.
  auto shown = Made(device->CreateTexture(8, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  ASSERT_TRUE(device->ReadBack(*target, *shown, 0).ok());
  EXPECT_EQ(shown->DirtyRect(0), (gfx::Rect{0, 0, 8, 4}));
}

TEST_F(RenderTargetTest, AResetDropsTargetsAndALostDeviceReadsNothing) {
  auto target = Made(device->CreateRenderTarget(8, 8));
  auto work =
      Made(device->CreateTexture(8, 8, 1, image::Format::X8R8G8B8, gfx::Pool::SystemMemory));
  device->SetRenderTarget(target.get());
  device->Clear(gfx::ClearFlags::Target, 0xFF00FF00u, 1.0f);
  EXPECT_EQ(recording->LiveRenderTargetCount(), 1u);

  device->OnContextLost();
  EXPECT_FALSE(device->ReadBack(*target, *work, 0).ok());
  EXPECT_EQ(TexelAt(*work, 0, 0, 0), 0u) << "unchanged";
  ASSERT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::NotReset);
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  EXPECT_TRUE(target->Dropped());
  EXPECT_EQ(device->GetRenderTarget(), nullptr);
  device->SetRenderTarget(target.get());
  EXPECT_EQ(device->GetRenderTarget(), nullptr) << "a dropped target is refused";
  device->ClearErrors();

  // Destroying the bound target sends drawing back to the back buffer.
  auto other = Made(device->CreateRenderTarget(4, 4));
  device->SetRenderTarget(other.get());
  other.reset();
  EXPECT_EQ(device->GetRenderTarget(), nullptr);
  EXPECT_EQ(device->GetViewport().width, 800);
  EXPECT_EQ(recording->LiveRenderTargetCount(), 0u);
}

TEST_F(RenderTargetTest, RestoreStatePutsBackStatesAndLiveBindingsOnly) {
  auto kept = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  auto gone = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  auto stream = MakeColorBuffer({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  device->SetTexture(0, kept.get());
  device->SetTexture(1, gone.get());
  device->SetStreamSource(stream.get(), 16);
  device->SetVertexFormat(kColorFormat);
  device->SetCullMode(gfx::Cull::Clockwise);
  device->SetTextureFactor(0x12345678u);
  const gfx::Device::SavedState saved = device->SaveState();

  device->SetCullMode(gfx::Cull::None);
  device->SetTextureFactor(0);
  device->SetColorOp(2, gfx::TextureOp::AddSigned);
  device->SetTexture(0, nullptr);
  device->SetStreamSource(nullptr, 0);
  device->SetVertexFormat(gfx::VertexFormat::XyzRhw);
  gone.reset();
  device->RestoreState(saved);

  EXPECT_EQ(device->GetRenderStates().cullMode, gfx::Cull::Clockwise);
  EXPECT_EQ(device->GetRenderStates().textureFactor, 0x12345678u);
  EXPECT_EQ(device->GetStageState(2).colorOp, gfx::TextureOp::Disable);
  EXPECT_EQ(device->GetTexture(0), kept.get());
  EXPECT_EQ(device->GetTexture(1), nullptr) << "destroyed since it was saved";
  EXPECT_EQ(device->GetBindings().stream, stream.get());
  ASSERT_TRUE(device->BeginScene());
  EXPECT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1))
      << "the vertex format is back";
  EXPECT_TRUE(device->Errors().empty());
}

}  // namespace
