#include <climits>

#include "GlFixture.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/RenderToSurface.h"
#include "platform/gfx/Sprite.h"
#include "platform/math/Matrix.h"

namespace {

class GlHelpersTest : public GlFixture {};

TEST_F(GlHelpersTest, ASpriteDrawsOneTexelPerScaledPixelFlippedOrNot) {
  // Row 0 red, rows 1 and 2 white, row 3 blue; drawn 8 pixels a texel into (8, 8) .. (40, 40).
  std::vector<std::uint32_t> texels(16, 0xFFFFFFFFu);
  for (int x = 0; x < 4; ++x) {
    texels[static_cast<std::size_t>(x)] = 0xFFFF0000u;
    texels[static_cast<std::size_t>(12 + x)] = 0xFF0000FFu;
  }
  auto texture = MakeTexture(4, 4, texels);
  gfx::Sprite sprite(*device);
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
    device->BeginScene();
    ASSERT_TRUE(sprite.Begin().ok());
    // As the screen quad does it: a flipped image is mirrored within the same rectangle.
    const math::Vec2 scaling{8.0f, flip ? -8.0f : 8.0f};
    const math::Vec2 translation{8.0f, flip ? 40.0f : 8.0f};
    ASSERT_TRUE(
        sprite.Draw(*texture, nullptr, &scaling, nullptr, 0.0f, &translation, 0xFFFFFFFFu).ok());
    ASSERT_TRUE(sprite.End().ok());
    device->EndScene();
    const image::Level pixels = Read();
    EXPECT_EQ(TexelAt(pixels, 20, 9), flip ? 0xFF0000FFu : 0xFFFF0000u) << "top row";
    EXPECT_EQ(TexelAt(pixels, 20, 38), flip ? 0xFFFF0000u : 0xFF0000FFu) << "bottom row";
    EXPECT_EQ(TexelAt(pixels, 20, 24), 0xFFFFFFFFu);
    EXPECT_EQ(TexelAt(pixels, 8, 24), 0xFFFFFFFFu) << "first column";
    EXPECT_EQ(TexelAt(pixels, 39, 24), 0xFFFFFFFFu) << "last column";
    EXPECT_EQ(TexelAt(pixels, 7, 24), 0xFF000000u);
    EXPECT_EQ(TexelAt(pixels, 40, 24), 0xFF000000u);
    EXPECT_EQ(TexelAt(pixels, 20, 7), 0xFF000000u);
    EXPECT_EQ(TexelAt(pixels, 20, 40), 0xFF000000u);
  }

  // A colour tints the texels and its alpha blends them.
  device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
  device->BeginScene();
  sprite.Begin();
  const math::Vec2 scaling{8.0f, 8.0f}, translation{8.0f, 8.0f};
  sprite.Draw(*texture, nullptr, &scaling, nullptr, 0.0f, &translation, 0x80FFFF00u);
  sprite.End();
  device->EndScene();
  EXPECT_TRUE(Near(TexelAt(Read(), 20, 24), 0xC0808000u));
}

// The columns of a band of rows that hold any lit pixel.
struct Extent {
  int left = INT_MAX, right = -1, top = INT_MAX;
  std::uint32_t brightest = 0;
};
Extent LitExtent(const image::Level& pixels, int top, int bottom) {
  Extent e;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      std::uint32_t value = 0;
      std::memcpy(&value,
                  pixels.bytes.data() + (static_cast<std::size_t>(y) * pixels.width + x) * 4, 4);
      if ((value & 0x00FF0000u) == 0) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      if ((value & 0x00FF0000u) > (e.brightest & 0x00FF0000u)) e.brightest = value;
    }
  }
  return e;
}

TEST_F(GlHelpersTest, TextIsPlacedLeftCentredOrRightInItsRectangle) {
  auto font = gfx::Font::Create(*device);
  ASSERT_TRUE(font.ok()) << font.reason();
  ASSERT_TRUE(device->Reset({256, 96, true}).ok());
  device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
  device->BeginScene();
  const std::string text = "Saved 1.0\xB0";  // with the code page's degree sign
  const int line = (*font)->LineHeight();
  EXPECT_EQ((*font)->DrawText(text, {10, 4, 246, 28}, gfx::TextFormat::NoClip, 0xFFFFCC00u), line);
  (*font)->DrawText(text, {10, 36, 246, 60}, gfx::TextFormat::Center | gfx::TextFormat::NoClip,
                    0xFFFFCC00u);
  (*font)->DrawText(text, {10, 68, 246, 92}, gfx::TextFormat::Right | gfx::TextFormat::NoClip,
                    0x99FFCC00u);
  device->EndScene();
  const image::Level pixels = Read();

  const int width = (*font)->TextWidth(text);
  EXPECT_GT(width, 50);
  const Extent left = LitExtent(pixels, 0, 32);
  EXPECT_GE(left.left, 10);
  EXPECT_LE(left.left, 12) << "the first glyph's bearing at most";
  EXPECT_GE(left.top, 4) << "text starts at the rectangle's top";
  EXPECT_LE(left.top, 4 + line / 2);
  EXPECT_NEAR(left.right - left.left + 1, width, 3);
  EXPECT_EQ(left.brightest, 0xFFFFCC00u) << "fully covered pixels take the colour";

  const Extent centre = LitExtent(pixels, 32, 64);
  EXPECT_NEAR((centre.left + centre.right) / 2.0, 128.0, 2.0);

  const Extent right = LitExtent(pixels, 64, 96);
  EXPECT_LE(right.right, 245);
  EXPECT_GE(right.right, 243);
  // Alpha 0x99 over opaque black: 60 % of the colour; the alpha blends too (0.6 x 0.6 + 0.4).
  EXPECT_TRUE(Near(right.brightest, 0xC2997A00u));
}

TEST_F(GlHelpersTest, RenderToTextureKeepsTheTopRowFirst) {
  auto work =
      Made(device->CreateTexture(1024, 1024, 2, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  auto rts = Made(gfx::RenderToSurface::Create(*device, 1024, 1024));
  // What the back buffer held before stays there.
  device->Clear(gfx::ClearFlags::Target, 0xFF404040u, 1.0f);
  device->SetTransform(gfx::TransformType::World, math::Translation(1, 2, 3));

  const gfx::Viewport whole{0, 0, 1024, 1024, 0.0f, 1.0f};
  ASSERT_TRUE(rts->Begin(*work, 0, &whole).ok());
  EXPECT_EQ(device->TargetWidth(), 1024);
  device->Clear(gfx::ClearFlags::Target, 0xFF000000u, 1.0f);
  device->SetLighting(false);
  device->SetColorOp(0, gfx::TextureOp::SelectArg1);
  device->SetColorArg1(0, gfx::TextureArg::Diffuse);
  device->SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device->SetAlphaArg1(0, gfx::TextureArg::Diffuse);
  DrawRect(0, 0, 100, 50, 0xFF00FF00u);  // pixels: the top-left corner

  // A view from above with north (+z) up, as the minimap takes it: a quad to the north-east.
  device->SetTransform(gfx::TransformType::World, math::Identity());
  device->SetTransform(gfx::TransformType::Projection, math::OrthoLH(1024, 1024, 0, 1024));
  device->SetTransform(gfx::TransformType::View,
                       math::LookAtLH({512, 300, 512}, {512, 299, 512}, {0, 0, 1}));
  struct ColorVertex {
    float x, y, z;
    std::uint32_t color;
  };
  const ColorVertex quad[4] = {{700, 0, 912, 0xFF0000FFu},
                               {724, 0, 912, 0xFF0000FFu},
                               {700, 0, 888, 0xFF0000FFu},
                               {724, 0, 888, 0xFF0000FFu}};
  device->SetCullMode(gfx::Cull::None);
  device->SetVertexFormat(gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse);
  device->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                          sizeof(ColorVertex));
  ASSERT_TRUE(rts->End().ok());

  EXPECT_EQ(device->GetRenderTarget(), nullptr);
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
  EXPECT_EQ(TexelAt(Read(), 10, 10), 0xFF404040u);

  auto locked = work->LockRect(0, nullptr, gfx::LockFlags::ReadOnly);
  ASSERT_TRUE(locked.ok());
  auto texel = [&](int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, locked->bits + static_cast<std::size_t>(y) * locked->pitch + x * 4, 4);
    return value;
  };
  EXPECT_EQ(texel(50, 25), 0xFF00FF00u) << "drawn at the top, row 0 at the top";
  EXPECT_EQ(texel(50, 1000), 0xFF000000u);
  EXPECT_EQ(texel(712, 124), 0xFF0000FFu) << "north is up, east is right";
  EXPECT_EQ(texel(712, 900), 0xFF000000u);
  EXPECT_EQ(texel(312, 124), 0xFF000000u);
  ASSERT_TRUE(work->UnlockRect(0).ok());
}

}  // namespace
