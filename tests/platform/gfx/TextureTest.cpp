#include <gtest/gtest.h>

#include <cstring>

#include "DeviceFixture.h"

namespace {

class TextureTest : public DeviceFixture {
 protected:
  // Draws one point with the texture on stage 0, so that it is uploaded.
  void DrawWith(gfx::Texture& texture) {
    device->SetTexture(0, &texture);
    device->SetVertexFormat(gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse);
    const float point[5] = {1, 1, 0, 1, 0};
    ASSERT_TRUE(device->BeginScene());
    ASSERT_TRUE(
        device->DrawPrimitiveUP(gfx::Primitive::PointList, 1, std::as_bytes(std::span(point)), 20));
    ASSERT_TRUE(device->EndScene());
  }
};

TEST_F(TextureTest, MadeWithFullOrPartialChains) {
  auto full = Made(device->CreateTexture(256, 64, 0, image::Format::DXT1, gfx::Pool::Managed));
  EXPECT_EQ(full->LevelCount(), 9);
  EXPECT_EQ(full->Width(8), 1);
  EXPECT_EQ(full->Height(6), 1);
  EXPECT_EQ(full->Pixels().levels[2].bytes.size(), 16u * 4u * 8u)
      << "64 x 16 texels, 16 x 4 blocks";
  auto partial = Made(device->CreateTexture(512, 512, 8, image::Format::DXT1, gfx::Pool::Managed));
  EXPECT_EQ(partial->LevelCount(), 8);
  EXPECT_EQ(partial->Width(7), 4);
  auto one = Made(device->CreateTexture(32, 32, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  EXPECT_EQ(one->LevelCount(), 1);

  EXPECT_FALSE(device->CreateTexture(0, 16, 1, image::Format::A8R8G8B8, gfx::Pool::Managed).ok());
  EXPECT_FALSE(device->CreateTexture(16, 16, 6, image::Format::A8R8G8B8, gfx::Pool::Managed).ok());
  image::Image wrong = image::MakeImage(image::Format::L8, 8, 8, 2);
  wrong.levels[1].bytes.pop_back();
  EXPECT_FALSE(device->CreateTexture(std::move(wrong), gfx::Pool::Managed).ok());
  image::Image loaded = image::MakeImage(image::Format::DXT5, 16, 8, 0);
  auto fromImage = Made(device->CreateTexture(std::move(loaded), gfx::Pool::Managed));
  EXPECT_EQ(fromImage->Format(), image::Format::DXT5);
  EXPECT_EQ(fromImage->LevelCount(), 5);
}

TEST_F(TextureTest, LockHandsOutTheRectangleWithTheLevelsPitch) {
  auto texture = Made(device->CreateTexture(16, 8, 2, image::Format::A8R8G8B8, gfx::Pool::Managed));
  const gfx::Rect rect{3, 2, 7, 5};
  auto locked = texture->LockRect(0, &rect);
  ASSERT_TRUE(locked.ok());
  EXPECT_EQ(locked->pitch, 64u);
  for (int y = 0; y < rect.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(locked->bits + y * locked->pitch);
    for (int x = 0; x < rect.Width(); ++x)
      row[x] = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
  }
  ASSERT_TRUE(texture->UnlockRect(0).ok());
  const image::Level& level = texture->Pixels().levels[0];
  EXPECT_EQ(TexelAt(level, 3, 2), 0xFF000000u);
  EXPECT_EQ(TexelAt(level, 6, 4), 0xFF000203u);
  EXPECT_EQ(TexelAt(level, 7, 4), 0u) << "right edge excluded";
  EXPECT_EQ(TexelAt(level, 3, 5), 0u) << "bottom edge excluded";
  EXPECT_EQ(level.bytes[0 * 64 + 2 * 4], 0) << "blue byte first in memory";
  EXPECT_EQ(level.bytes[2 * 64 + 3 * 4 + 3], 0xFF) << "alpha byte last";
}

TEST_F(TextureTest, CompressedLocksTakeWholeBlocks) {
  auto texture = Made(device->CreateTexture(16, 16, 0, image::Format::DXT1, gfx::Pool::Managed));
  const gfx::Rect blocks{4, 8, 12, 16};
  auto locked = texture->LockRect(0, &blocks);
  ASSERT_TRUE(locked.ok());
  EXPECT_EQ(locked->pitch, 32u) << "4 blocks of 8 bytes";
  EXPECT_EQ(locked->bits, texture->Pixels().levels[0].bytes.data() + 2 * 32 + 8);
  ASSERT_TRUE(texture->UnlockRect(0).ok());

  const gfx::Rect unaligned{2, 0, 6, 4};
  EXPECT_FALSE(texture->LockRect(0, &unaligned).ok());
  const gfx::Rect edge{0, 0, 2, 2};  // the whole of the 2 x 2 level
  EXPECT_TRUE(texture->LockRect(3, &edge).ok());
  EXPECT_TRUE(texture->UnlockRect(3).ok());
}

TEST_F(TextureTest, LocksAreCheckedAndOnePerLevel) {
  auto texture = Made(device->CreateTexture(8, 8, 0, image::Format::A8R8G8B8, gfx::Pool::Managed));
  const gfx::Rect outside{4, 4, 9, 8};
  const gfx::Rect empty{4, 4, 4, 8};
  EXPECT_FALSE(texture->LockRect(0, &outside).ok());
  EXPECT_FALSE(texture->LockRect(0, &empty).ok());
  EXPECT_FALSE(texture->LockRect(4).ok()) << "8 x 8 has four levels";
  EXPECT_FALSE(texture->LockRect(0, nullptr, gfx::LockFlags::Discard).ok());
  EXPECT_FALSE(texture->UnlockRect(0).ok()) << "not locked";
  ASSERT_TRUE(texture->LockRect(0).ok());
  EXPECT_FALSE(texture->LockRect(0).ok()) << "locked twice";
  EXPECT_TRUE(texture->LockRect(1).ok()) << "another level may be locked at the same time";
  device->SetTexture(0, texture.get());
  device->SetVertexFormat(gfx::VertexFormat::XyzRhw);
  const float point[4] = {1, 1, 0, 1};
  ASSERT_TRUE(device->BeginScene());
  EXPECT_FALSE(
      device->DrawPrimitiveUP(gfx::Primitive::PointList, 1, std::as_bytes(std::span(point)), 16))
      << "a locked texture is not drawn";
  EXPECT_EQ(device->Errors().size(), 7u);
}

TEST_F(TextureTest, OnlyTheUnlockedRectangleIsUploadedAgain) {
  auto texture =
      Made(device->CreateTexture(64, 64, 2, image::Format::A8R8G8B8, gfx::Pool::Managed));
  DrawWith(*texture);
  ASSERT_EQ(recording->TextureUploads().size(), 2u) << "first draw: every level whole";
  EXPECT_EQ(recording->TextureUploads()[0].rect, (gfx::Rect{0, 0, 64, 64}));
  EXPECT_EQ(recording->TextureUploads()[1].rect, (gfx::Rect{0, 0, 32, 32}));

  recording->ClearRecords();
  DrawWith(*texture);
  EXPECT_TRUE(recording->TextureUploads().empty()) << "nothing changed";

  const gfx::Rect a{4, 4, 8, 8}, b{20, 10, 24, 12};
  for (const gfx::Rect* rect : {&a, &b}) {
    auto locked = texture->LockRect(0, rect);
    ASSERT_TRUE(locked.ok());
    std::memset(locked->bits, 0x7F, 4);
    ASSERT_TRUE(texture->UnlockRect(0).ok());
  }
  ASSERT_TRUE(texture->LockRect(1, nullptr, gfx::LockFlags::ReadOnly).ok());
  ASSERT_TRUE(texture->UnlockRect(1).ok());
  DrawWith(*texture);
  ASSERT_EQ(recording->TextureUploads().size(), 1u);
  EXPECT_EQ(recording->TextureUploads()[0].level, 0);
  EXPECT_EQ(recording->TextureUploads()[0].rect, (gfx::Rect{4, 4, 24, 12})) << "both rectangles";

  const image::Image* held =
      recording->TextureContents(recording->Draws().back().textures[0].handle);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->levels[0].bytes, texture->Pixels().levels[0].bytes);
  EXPECT_EQ(TexelAt(held->levels[0], 20, 10), 0x7F7F7F7Fu);
}

TEST_F(TextureTest, EditPixelsUploadsTheRectanglesTheEditReports) {
  auto texture =
      Made(device->CreateTexture(64, 64, 3, image::Format::A8R8G8B8, gfx::Pool::Managed));
  DrawWith(*texture);
  recording->ClearRecords();

  ASSERT_TRUE(texture
                  ->EditPixels([](image::Image& pixels) {
                    // Reads level 0 while it writes level 1, as a mip rebuild does.
                    std::memset(pixels.levels[0].bytes.data(), 0x11, 4);
                    std::memcpy(pixels.levels[1].bytes.data() + 4, pixels.levels[0].bytes.data(),
                                4);
                    return std::vector<gfx::Rect>{{0, 0, 1, 1}, {1, 0, 2, 1}, {}};
                  })
                  .ok());
  DrawWith(*texture);
  ASSERT_EQ(recording->TextureUploads().size(), 2u) << "level 2 is unchanged";
  EXPECT_EQ(recording->TextureUploads()[0].rect, (gfx::Rect{0, 0, 1, 1}));
  EXPECT_EQ(recording->TextureUploads()[1].level, 1);
  EXPECT_EQ(recording->TextureUploads()[1].rect, (gfx::Rect{1, 0, 2, 1}));
  EXPECT_EQ(TexelAt(texture->Pixels().levels[1], 1, 0), 0x11111111u);

  ASSERT_TRUE(texture->LockRect(2).ok());
  bool called = false;
  EXPECT_FALSE(texture
                   ->EditPixels([&](image::Image&) {
                     called = true;
                     return std::vector<gfx::Rect>{};
                   })
                   .ok())
      << "refused while a level is locked";
  EXPECT_FALSE(called);
}

TEST_F(TextureTest, UpdateTextureCopiesSystemMemoryIntoTheDefaultPool) {
  auto work =
      Made(device->CreateTexture(16, 16, 2, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  auto display = Made(device->CreateTexture(8, 8, 1, image::Format::A8R8G8B8, gfx::Pool::Default));
  auto full = Made(device->CreateTexture(16, 16, 2, image::Format::A8R8G8B8, gfx::Pool::Default));
  auto locked = work->LockRect(1);
  ASSERT_TRUE(locked.ok());
  std::memset(locked->bits, 0xAB, locked->pitch * 8);
  ASSERT_TRUE(work->UnlockRect(1).ok());

  ASSERT_TRUE(device->UpdateTexture(*work, *display).ok()) << "an 8 x 8 texture takes level 1";
  EXPECT_EQ(display->Pixels().levels[0].bytes, work->Pixels().levels[1].bytes);
  ASSERT_TRUE(device->UpdateTexture(*work, *full).ok());
  EXPECT_EQ(full->Pixels().levels[1].bytes, work->Pixels().levels[1].bytes);
  DrawWith(*display);
  const image::Image* held =
      recording->TextureContents(recording->Draws().back().textures[0].handle);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(TexelAt(held->levels[0], 7, 7), 0xABABABABu);

  auto managed = Made(device->CreateTexture(8, 8, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  auto odd = Made(device->CreateTexture(4, 8, 1, image::Format::A8R8G8B8, gfx::Pool::Default));
  auto dxt = Made(device->CreateTexture(8, 8, 1, image::Format::DXT1, gfx::Pool::Default));
  EXPECT_FALSE(device->UpdateTexture(*work, *managed).ok())
      << "destination not in the default pool";
  EXPECT_FALSE(device->UpdateTexture(*display, *full).ok()) << "source not in system memory";
  EXPECT_FALSE(device->UpdateTexture(*work, *odd).ok()) << "no level of that size";
  EXPECT_FALSE(device->UpdateTexture(*work, *dxt).ok()) << "formats differ";
}

}  // namespace
