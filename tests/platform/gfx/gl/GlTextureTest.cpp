#include <array>

#include "GlFixture.h"

namespace {

using gfx::TextureArg;
using gfx::TextureOp;

class GlTextureTest : public GlFixture {
 protected:
  // Stage 0 shows the texture's colour and alpha as they are; point sampling.
  static void ShowTexture(gfx::Texture* texture) {
    device->SetTexture(0, texture);
    device->SetColorOp(0, TextureOp::SelectArg1);
    device->SetColorArg1(0, TextureArg::Texture);
    device->SetAlphaOp(0, TextureOp::SelectArg1);
    device->SetAlphaArg1(0, TextureArg::Texture);
  }

  // Draws the texture over the whole back buffer on a cleared background and reads it back.
  static image::Level DrawWhole(gfx::Texture* texture, std::uint32_t background = 0xFF000000u) {
    device->Clear(gfx::ClearFlags::Target, background, 1.0f);
    device->BeginScene();
    ShowTexture(texture);
    DrawRect(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    device->EndScene();
    return Read();
  }

  static void Write(gfx::Texture& texture, int level, const gfx::Rect* rect,
                    std::span<const std::uint8_t> bytes, std::size_t rowBytes) {
    auto locked = texture.LockRect(level, rect);
    ASSERT_TRUE(locked.ok());
    const std::size_t rows = bytes.size() / rowBytes;
    for (std::size_t row = 0; row < rows; ++row) {
      std::memcpy(locked->bits + row * locked->pitch, bytes.data() + row * rowBytes, rowBytes);
    }
    ASSERT_TRUE(texture.UnlockRect(level).ok());
  }

  static void CheckDxt1PunchThrough() {
    auto texture = Made(device->CreateTexture(4, 8, 1, image::Format::DXT1, gfx::Pool::Managed));
    // Top block: colour 0 <= colour 1 selects three colours and transparent black; rows use
    // indices 0, 1, 2 and 3. Bottom block: colour 0 > colour 1, four opaque colours, index 3.
    const auto threeColour = Block(0x001F, 0xF800, {0x00, 0x55, 0xAA, 0xFF});
    const auto fourColour = Block(0xF800, 0x001F, {0xFF, 0xFF, 0xFF, 0xFF});
    Write(*texture, 0, nullptr, Join({threeColour, fourColour}), 8);

    device->Clear(gfx::ClearFlags::Target, 0xFF00FF00u, 1.0f);
    device->BeginScene();
    ShowTexture(texture.get());
    device->SetAlphaBlendEnable(true);
    device->SetSrcBlend(gfx::Blend::SrcAlpha);
    device->SetDestBlend(gfx::Blend::InvSrcAlpha);
    DrawRect(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    device->EndScene();
    const image::Level pixels = Read();
    // Each texel row is 8 pixels high.
    EXPECT_TRUE(Near(TexelAt(pixels, 32, 4), 0xFF0000FFu)) << "colour 0";
    EXPECT_TRUE(Near(TexelAt(pixels, 32, 12), 0xFFFF0000u)) << "colour 1";
    EXPECT_TRUE(Near(TexelAt(pixels, 32, 20), 0xFF800080u)) << "half-way";
    EXPECT_TRUE(Near(TexelAt(pixels, 32, 28), 0xFF00FF00u)) << "transparent: the background shows";
    EXPECT_TRUE(Near(TexelAt(pixels, 32, 44), 0xFF5500AAu)) << "four-colour blocks stay opaque";

    // The same texels through the alpha test alone.
    device->Clear(gfx::ClearFlags::Target, 0xFF00FF00u, 1.0f);
    device->BeginScene();
    ShowTexture(texture.get());
    device->SetAlphaTestEnable(true);
    device->SetAlphaRef(1);
    device->SetAlphaFunc(gfx::Compare::GreaterEqual);
    DrawRect(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    device->EndScene();
    const image::Level tested = Read();
    EXPECT_TRUE(Near(TexelAt(tested, 32, 20), 0xFF800080u));
    EXPECT_EQ(TexelAt(tested, 32, 28), 0xFF00FF00u);
  }

  // A compressed texture takes a block-aligned rectangle: the top-right block of four.
  static void CheckDxt1Rectangle() {
    auto tiles = Made(device->CreateTexture(8, 8, 1, image::Format::DXT1, gfx::Pool::Managed));
    const auto blue = Block(0x001F, 0x001F, {0, 0, 0, 0});
    Write(*tiles, 0, nullptr, Join({blue, blue, blue, blue}), 16);
    EXPECT_TRUE(Near(TexelAt(DrawWhole(tiles.get()), 48, 16), 0xFF0000FFu));
    const gfx::Rect block{4, 0, 8, 4};
    const auto red = Block(0xF800, 0xF800, {0, 0, 0, 0});
    Write(*tiles, 0, &block, red, 8);
    const image::Level changed = DrawWhole(tiles.get());
    EXPECT_TRUE(Near(TexelAt(changed, 48, 16), 0xFFFF0000u));
    EXPECT_TRUE(Near(TexelAt(changed, 16, 16), 0xFF0000FFu));
    EXPECT_TRUE(Near(TexelAt(changed, 48, 48), 0xFF0000FFu));
  }

  // Runs `check` on a device whose backend does without compressed textures.
  template <class Check>
  static void WithoutS3tc(Check check) {
    auto hidden = gfx::CreateHiddenGlWindow(kWidth, kHeight);
    auto backend = gfx::CreateGlBackend(hidden.get(), gfx::GlOptions{true, false});
    ASSERT_TRUE(backend.ok()) << backend.reason();
    ASSERT_FALSE(gfx::GlInfoOf(**backend)->s3tc);
    auto own = Made(gfx::Device::Create(std::move(backend).value(), {kWidth, kHeight, true}));
    std::swap(device, own);
    check();
    EXPECT_TRUE(device->Errors().empty());
    std::swap(device, own);
  }

  static std::span<const std::uint8_t> BytesOf(const std::vector<std::uint32_t>& texels) {
    return {reinterpret_cast<const std::uint8_t*>(texels.data()), texels.size() * 4};
  }

  // A DXT1 block: two 5:6:5 colours and sixteen 2-bit indices, row by row, the first texel in
  // the lowest bits.
  static std::array<std::uint8_t, 8> Block(std::uint16_t c0, std::uint16_t c1,
                                           std::array<std::uint8_t, 4> rows) {
    return {static_cast<std::uint8_t>(c0 & 0xFF),
            static_cast<std::uint8_t>(c0 >> 8),
            static_cast<std::uint8_t>(c1 & 0xFF),
            static_cast<std::uint8_t>(c1 >> 8),
            rows[0],
            rows[1],
            rows[2],
            rows[3]};
  }
  static std::vector<std::uint8_t> Join(std::initializer_list<std::array<std::uint8_t, 8>> blocks) {
    std::vector<std::uint8_t> bytes;
    for (const auto& block : blocks)
      for (std::uint8_t byte : block) bytes.push_back(byte);
    return bytes;
  }
};

TEST_F(GlTextureTest, A8R8G8B8KeepsItsByteOrderThroughUploadAndReadBack) {
  auto texture = MakeTexture(2, 1, {0x80FF4020u, 0x11223344u});
  const std::uint8_t stored[] = {0x20, 0x40, 0xFF, 0x80, 0x44, 0x33, 0x22, 0x11};
  ASSERT_EQ(texture->Pixels().levels[0].bytes.size(), sizeof stored);
  EXPECT_EQ(std::memcmp(texture->Pixels().levels[0].bytes.data(), stored, sizeof stored), 0)
      << "blue first in memory";
  const image::Level pixels = DrawWhole(texture.get());
  EXPECT_EQ(TexelAt(pixels, 10, 10), 0x80FF4020u);
  EXPECT_EQ(TexelAt(pixels, 50, 10), 0x11223344u);
  EXPECT_EQ(pixels.bytes[(10 * kWidth + 10) * 4 + 0], 0x20) << "read back blue first too";
  EXPECT_EQ(pixels.bytes[(10 * kWidth + 10) * 4 + 3], 0x80);
}

TEST_F(GlTextureTest, EveryUncompressedFormatSamplesAsItsColour) {
  struct Case {
    image::Format format;
    std::vector<std::uint8_t> texel;  // as stored, little-endian
    std::uint32_t expected;
  };
  const Case cases[] = {
      {image::Format::X8R8G8B8, {0x20, 0x40, 0xFF, 0x00}, 0xFFFF4020u},
      {image::Format::R5G6B5, {0x00, 0xFC}, 0xFFFF8200u},    // r 31, g 32, b 0
      {image::Format::A1R5G5B5, {0x1F, 0x7C}, 0x00FF00FFu},  // a 0, r 31, b 31
      {image::Format::A1R5G5B5, {0xE0, 0x83}, 0xFF00FF00u},  // a 1, g 31
      {image::Format::X1R5G5B5, {0x00, 0x7C}, 0xFFFF0000u},  // r 31, the top bit ignored
      {image::Format::A4R4G4B4, {0x40, 0x8F}, 0x88FF4400u},
      {image::Format::A8, {0x80}, 0x80000000u},
      {image::Format::L8, {0x80}, 0xFF808080u},
      {image::Format::R8G8B8, {0x20, 0x40, 0xFF}, 0xFFFF4020u},
      {image::Format::A8B8G8R8, {0x20, 0x40, 0xFF, 0x80}, 0x802040FFu},
      {image::Format::X8B8G8R8, {0x20, 0x40, 0xFF, 0x00}, 0xFF2040FFu},
      {image::Format::A8L8, {0x80, 0x40}, 0x40808080u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format) * 1000 + c.texel[0]);
    auto texture = Made(device->CreateTexture(1, 1, 1, c.format, gfx::Pool::Managed));
    Write(*texture, 0, nullptr, c.texel, c.texel.size());
    EXPECT_TRUE(Near(TexelAt(DrawWhole(texture.get()), 32, 32), c.expected));
  }
}

TEST_F(GlTextureTest, Dxt1PunchThroughAlphaIsTransparentBlack) { CheckDxt1PunchThrough(); }

TEST_F(GlTextureTest, DriversWithoutCompressedTexturesGetDecodedBlocks) {
  WithoutS3tc(CheckDxt1PunchThrough);
  WithoutS3tc(CheckDxt1Rectangle);
}

TEST_F(GlTextureTest, APartialMipChainIsSampledDownToItsLastLevel) {
  // 16 x 16 with three of its five levels: red, green, blue.
  auto texture =
      Made(device->CreateTexture(16, 16, 3, image::Format::A8R8G8B8, gfx::Pool::Managed));
  const std::uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int level = 0; level < 3; ++level) {
    const int side = 16 >> level;
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(side * side), colours[level]);
    Write(*texture, level, nullptr, BytesOf(texels), static_cast<std::size_t>(side) * 4);
  }
  struct Case {
    int size;  // of the quad in pixels
    gfx::Filter mip;
    std::uint32_t expected;
  };
  const Case cases[] = {{16, gfx::Filter::Point, colours[0]}, {8, gfx::Filter::Point, colours[1]},
                        {4, gfx::Filter::Point, colours[2]},  {2, gfx::Filter::Point, colours[2]},
                        {1, gfx::Filter::Point, colours[2]},  {4, gfx::Filter::None, colours[0]},
                        {2, gfx::Filter::Linear, colours[2]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size * 10 + static_cast<int>(c.mip));
    device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
    device->BeginScene();
    ShowTexture(texture.get());
    device->SetMipFilter(0, c.mip);
    DrawRect(20, 20, static_cast<float>(20 + c.size), static_cast<float>(20 + c.size), 0xFFFFFFFFu);
    device->EndScene();
    EXPECT_TRUE(Near(TexelAt(Read(), 20 + c.size / 2, 20 + c.size / 2), c.expected));
  }
}

TEST_F(GlTextureTest, OnlyTheLockedRectangleChangesAfterTheFirstUpload) {
  // 8 x 8 texels over 64 x 64 pixels: 8 pixels a texel.
  auto texture = MakeTexture(8, 8, std::vector<std::uint32_t>(64, 0xFFFF0000u));
  EXPECT_EQ(TexelAt(DrawWhole(texture.get()), 20, 20), 0xFFFF0000u);
  const gfx::Rect rect{2, 2, 4, 4};
  Write(*texture, 0, &rect, BytesOf(std::vector<std::uint32_t>(4, 0xFF00FF00u)), 8);
  const image::Level pixels = DrawWhole(texture.get());
  EXPECT_EQ(TexelAt(pixels, 20, 20), 0xFF00FF00u);
  EXPECT_EQ(TexelAt(pixels, 31, 31), 0xFF00FF00u);
  EXPECT_EQ(TexelAt(pixels, 32, 20), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(pixels, 10, 10), 0xFFFF0000u);

  CheckDxt1Rectangle();
}

TEST_F(GlTextureTest, ADefaultPoolTextureTakesTheLevelsOfASystemMemoryOne) {
  auto staging =
      Made(device->CreateTexture(16, 16, 2, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  Write(*staging, 1, nullptr, BytesOf(std::vector<std::uint32_t>(64, 0xFF123456u)), 32);
  auto display = Made(device->CreateTexture(8, 8, 1, image::Format::A8R8G8B8, gfx::Pool::Default));
  ASSERT_TRUE(device->UpdateTexture(*staging, *display).ok());
  EXPECT_EQ(TexelAt(DrawWhole(display.get()), 32, 32), 0xFF123456u);
}

TEST_F(GlTextureTest, ManagedTexturesSurviveResetsAndALostContext) {
  auto tile = MakeTexture(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  auto display = MakeTexture(1, 1, {0xFF808080u}, gfx::Pool::Default);
  auto check = [&](int width, int height) {
    device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
    device->BeginScene();
    ShowTexture(tile.get());
    DrawRect(0, 0, static_cast<float>(width), static_cast<float>(height), 0xFFFFFFFFu);
    device->EndScene();
    EXPECT_EQ(device->Present(), gfx::PresentResult::Ok);
    const image::Level pixels = Read();
    ASSERT_EQ(pixels.width, width);
    EXPECT_EQ(TexelAt(pixels, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(pixels, width - 2, 1), 0xFF00FF00u);
    EXPECT_EQ(TexelAt(pixels, 1, height - 2), 0xFF0000FFu);
    EXPECT_EQ(TexelAt(pixels, width - 2, height - 2), 0xFFFFFFFFu);
  };
  check(kWidth, kHeight);
  EXPECT_EQ(TexelAt(DrawWhole(display.get()), 5, 5), 0xFF808080u);

  // A resize: the back buffer takes the new size, default-pool textures go, managed ones stay.
  ASSERT_TRUE(device->Reset({40, 24, true}).ok());
  EXPECT_TRUE(display->Dropped());
  check(40, 24);

  // A lost context: the backend makes a new one, and the tile is uploaded again.
  const int programs = gfx::GlInfoOf(device->GetBackend())->programCount;
  EXPECT_GT(programs, 0);
  device->OnContextLost();
  EXPECT_EQ(device->Present(), gfx::PresentResult::DeviceLost);
  EXPECT_EQ(device->TestCooperativeLevel(), gfx::DeviceStatus::NotReset);
  ASSERT_TRUE(device->Reset({kWidth, kHeight, true}).ok());
  EXPECT_EQ(gfx::GlInfoOf(device->GetBackend())->programCount, 0) << "a new context";
  check(kWidth, kHeight);
}

}  // namespace
