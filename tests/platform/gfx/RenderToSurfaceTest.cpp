#include "platform/gfx/RenderToSurface.h"

#include <gtest/gtest.h>

#include "DeviceFixture.h"

namespace {

class RenderToSurfaceTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    rts = Made(gfx::RenderToSurface::Create(*device, 64, 32));
    work =
        Made(device->CreateTexture(128, 64, 2, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  }

  std::unique_ptr<gfx::RenderToSurface> rts;
  std::unique_ptr<gfx::Texture> work;
};

TEST_F(RenderToSurfaceTest, DrawsIntoTheTargetAndCopiesItIntoTheLevel) {
  device->SetViewport({5, 5, 100, 100, 0.0f, 1.0f});
  const gfx::Viewport top{0, 0, 64, 8, 0.0f, 1.0f};
  ASSERT_TRUE(rts->Begin(*work, 1, nullptr).ok());
  EXPECT_TRUE(device->InScene()) << "Begin opens a scene when none is open";
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{0, 0, 64, 32, 0.0f, 1.0f}));
  device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
  device->SetViewport(top);
  device->Clear(gfx::ClearFlags::Target, 0xFFFF0000u, 1.0f);
  auto triangle = MakeColorBuffer({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  device->SetVertexFormat(kColorFormat);
  device->SetStreamSource(triangle.get(), 16);
  ASSERT_TRUE(device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1));
  ASSERT_TRUE(rts->End().ok());

  EXPECT_FALSE(device->InScene());
  EXPECT_EQ(device->GetRenderTarget(), nullptr);
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{5, 5, 100, 100, 0.0f, 1.0f}));
  ASSERT_EQ(recording->Draws().size(), 1u);
  EXPECT_NE(recording->Draws()[0].target, 0u);
  EXPECT_EQ(recording->Draws()[0].state.viewport, top);
  // The recording backend cannot rasterise: the level holds what the clears left.
  EXPECT_EQ(TexelAt(*work, 10, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(*work, 10, 7, 1), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(*work, 10, 8, 1), 0xFF000000u);
  EXPECT_EQ(TexelAt(*work, 63, 31, 1), 0xFF000000u);
}

TEST_F(RenderToSurfaceTest, KeepsAnOpenSceneOpen) {
  ASSERT_TRUE(device->BeginScene());
  const gfx::Viewport area{8, 8, 16, 16, 0.0f, 1.0f};
  ASSERT_TRUE(rts->Begin(*work, 1, &area).ok());
  EXPECT_EQ(device->GetViewport(), area);
  ASSERT_TRUE(rts->End().ok());
  EXPECT_TRUE(device->InScene());
}

TEST_F(RenderToSurfaceTest, RefusesMismatchedLevelsAndViewportsOutsideTheTarget) {
  EXPECT_FALSE(rts->Begin(*work, 0, nullptr).ok()) << "level 0 is 128 x 64";
  const gfx::Viewport outside{32, 0, 64, 32, 0.0f, 1.0f};
  EXPECT_FALSE(rts->Begin(*work, 1, &outside).ok());
  auto tiles = Made(device->CreateTexture(64, 32, 1, image::Format::DXT1, gfx::Pool::SystemMemory));
  EXPECT_FALSE(rts->Begin(*tiles, 0, nullptr).ok());
  EXPECT_FALSE(rts->End().ok());
  ASSERT_TRUE(rts->Begin(*work, 1, nullptr).ok());
  EXPECT_FALSE(rts->Begin(*work, 1, nullptr).ok());
  EXPECT_TRUE(rts->End().ok());
  EXPECT_TRUE(device->Errors().empty());
}

TEST_F(RenderToSurfaceTest, ResetsAndLostDevices) {
  // Released before a reset and made again after it, as the scene's reset steps do.
  rts->OnLostDevice();
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  rts->OnResetDevice();
  ASSERT_TRUE(rts->Begin(*work, 1, nullptr).ok());
  device->Clear(gfx::ClearFlags::Target, 0xFF00FF00u, 1.0f);
  ASSERT_TRUE(rts->End().ok());
  EXPECT_EQ(TexelAt(*work, 0, 0, 1), 0xFF00FF00u);

  // A reset the owner did not prepare for: Begin makes the target again.
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  ASSERT_TRUE(rts->Begin(*work, 1, nullptr).ok());
  ASSERT_TRUE(rts->End().ok());
  EXPECT_EQ(TexelAt(*work, 0, 0, 1), 0u) << "a new target holds zeros";

  // Lost between Begin and End: End fails and the level keeps its pixels.
  ASSERT_TRUE(rts->Begin(*work, 1, nullptr).ok());
  device->Clear(gfx::ClearFlags::Target, 0xFFFFFFFFu, 1.0f);
  device->OnContextLost();
  EXPECT_FALSE(rts->End().ok());
  EXPECT_EQ(TexelAt(*work, 0, 0, 1), 0u);
}

}  // namespace
