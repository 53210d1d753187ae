#include <gtest/gtest.h>

#include <cstring>

#include "DeviceFixture.h"

namespace {

class DeviceLossTest : public DeviceFixture {
 protected:
  // A managed texture with a pattern, a default-pool texture and a default-pool buffer, as a scene
  // holds them.
  void SetUp() override {
    DeviceFixture::SetUp();
    tile = Made(device->CreateTexture(8, 8, 0, image::Format::A8R8G8B8, gfx::Pool::Managed));
    for (int level = 0; level < tile->LevelCount(); ++level) {
      auto locked = tile->LockRect(level);
      ASSERT_TRUE(locked.ok());
      for (int y = 0; y < tile->Height(level); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(locked->bits + y * locked->pitch);
        for (int x = 0; x < tile->Width(level); ++x)
          row[x] = 0xFF000000u | static_cast<std::uint32_t>(level << 16 | y << 8 | x);
      }
      ASSERT_TRUE(tile->UnlockRect(level).ok());
    }
    display = Made(device->CreateTexture(8, 8, 1, image::Format::A8R8G8B8, gfx::Pool::Default));
    markers = MakeColorBuffer({{0, 0, 0, 0xFF00D900u}, {1, 0, 0, 0xFF00D900u}, {0, 1, 0, 0u}});
  }

  bool DrawFrame(gfx::Texture* texture) {
    device->SetTexture(0, texture);
    device->SetVertexFormat(kColorFormat);
    device->SetStreamSource(markers.get(), 16);
    bool ok = device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0, 1.0f);
    ok = device->BeginScene() && ok;
    ok = device->DrawPrimitive(gfx::Primitive::TriangleList, 0, 1) && ok;
    ok = device->EndScene() && ok;
    return ok;
  }

  std::unique_ptr<gfx::Texture> tile;
  std::unique_ptr<gfx::Texture> display;
  std::unique_ptr<gfx::VertexBuffer> markers;
};

TEST_F(DeviceLossTest, ManagedTextureSurvivesALostContextWithItsPixels) {
  ASSERT_TRUE(DrawFrame(tile.get()));
  recording->LoseContextAtNextPresent();
  recording->SetLostPolls(2);
  EXPECT_EQ(device->Present(), gfx::PresentResult::DeviceLost);
  EXPECT_EQ(recording->LiveTextureCount(), 0u) << "the context took the backend's copies";

  // While lost: drawing does nothing and presenting keeps failing.
  recording->ClearRecords();
  EXPECT_TRUE(DrawFrame(tile.get()));
  EXPECT_TRUE(recording->Draws().empty());
  EXPECT_TRUE(recording->Clears().empty());
  EXPECT_EQ(device->Present(), gfx::PresentResult::DeviceLost);

  // The frame drawing's recovery: release default-pool objects, wait, reset, recreate.
  display.reset();
  markers.reset();
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::Lost);
  EXPECT_FALSE(device->Reset(device->GetPresentParameters()).ok()) << "still lost";
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::Lost);
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::NotReset);
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::Ok);
  markers = MakeColorBuffer({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});

  ASSERT_TRUE(DrawFrame(tile.get()));
  ASSERT_EQ(recording->Draws().size(), 1u);
  const gfx::Handle handle = recording->Draws().back().textures[0].handle;
  const image::Image* held = recording->TextureContents(handle);
  ASSERT_NE(held, nullptr) << "uploaded again at the first draw";
  ASSERT_EQ(held->levels.size(), tile->Pixels().levels.size());
  for (std::size_t level = 0; level < held->levels.size(); ++level) {
    EXPECT_EQ(held->levels[level].bytes, tile->Pixels().levels[level].bytes) << "level " << level;
  }
  EXPECT_EQ(device->Present(), gfx::PresentResult::Ok);
}

TEST_F(DeviceLossTest, ResetDropsTheDefaultPoolButKeepsManagedObjects) {
  ASSERT_TRUE(DrawFrame(display.get()));
  ASSERT_TRUE(DrawFrame(tile.get()));
  const gfx::Handle tileHandle = tile->BackendHandle();
  EXPECT_EQ(recording->LiveTextureCount(), 2u);
  EXPECT_EQ(recording->LiveBufferCount(), 1u);

  // A resize: the scene should have released its default-pool objects; these were kept.
  ASSERT_TRUE(device->Reset({640, 480, true}).ok());
  EXPECT_TRUE(display->Dropped());
  EXPECT_TRUE(markers->Dropped());
  EXPECT_FALSE(tile->Dropped());
  EXPECT_TRUE(display->Pixels().levels.empty()) << "a dropped texture holds nothing";
  EXPECT_EQ(recording->LiveTextureCount(), 1u);
  EXPECT_EQ(recording->LiveBufferCount(), 0u);
  EXPECT_EQ(tile->BackendHandle(), tileHandle) << "the context lived on: no new upload";

  device->ClearErrors();
  device->SetTexture(0, display.get());
  device->SetStreamSource(markers.get(), 16);
  EXPECT_FALSE(display->LockRect(0).ok());
  EXPECT_FALSE(markers->Lock(0, 0).ok());
  EXPECT_EQ(device->Errors().size(), 4u);
  EXPECT_EQ(device->GetTexture(0), nullptr);
  EXPECT_EQ(device->Errors()[0], "SetTexture: the texture was dropped by a reset");

  // Recreated, everything draws again; the managed tile is not uploaded a second time.
  display = Made(device->CreateTexture(8, 8, 1, image::Format::A8R8G8B8, gfx::Pool::Default));
  markers = MakeColorBuffer({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  recording->ClearRecords();
  ASSERT_TRUE(DrawFrame(tile.get()));
  for (const gfx::RecordedTextureUpload& upload : recording->TextureUploads()) {
    EXPECT_NE(upload.textureId, tile->Id());
  }
  EXPECT_EQ(recording->Draws().size(), 1u);
}

TEST_F(DeviceLossTest, ResourcesExistAndChangeWhileLost) {
  device->OnContextLost();
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::NotReset);
  auto made = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  auto locked = made->LockRect(0);
  ASSERT_TRUE(locked.ok());
  std::memset(locked->bits, 0x5A, locked->pitch * 4);
  ASSERT_TRUE(made->UnlockRect(0).ok());
  EXPECT_EQ(recording->LiveTextureCount(), 0u) << "nothing reaches the backend while lost";

  display.reset();
  markers.reset();
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  markers = MakeColorBuffer({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  ASSERT_TRUE(DrawFrame(made.get()));
  const image::Image* held = recording->TextureContents(made->BackendHandle());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->levels[0].bytes, made->Pixels().levels[0].bytes);
}

}  // namespace
