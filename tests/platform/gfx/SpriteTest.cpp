#include "platform/gfx/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DeviceFixture.h"

namespace {

class SpriteTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    texture = Made(device->CreateTexture(64, 32, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
    sprite = std::make_unique<gfx::Sprite>(*device);
    ASSERT_TRUE(device->BeginScene());
  }
  const gfx::RecordedDraw& LastDraw() { return recording->Draws().back(); }

  std::unique_ptr<gfx::Texture> texture;
  std::unique_ptr<gfx::Sprite> sprite;
};

TEST_F(SpriteTest, AFlippedDrawMirrorsTheTextureWithinTheSameRectangle) {
  ASSERT_TRUE(sprite->Begin().ok());
  // The screen quad's way: 512 x 512 at (10, 10), flipped by a negative vertical scaling.
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    const math::Vec2 scaling{8.0f, flip ? -16.0f : 16.0f};
    const math::Vec2 translation{10.0f, flip ? 522.0f : 10.0f};
    ASSERT_TRUE(
        sprite->Draw(*texture, nullptr, &scaling, nullptr, 0, &translation, 0xFFFFFFFFu).ok());
    const gfx::RecordedDraw& draw = LastDraw();
    ASSERT_EQ(draw.VertexCount(), 4);
    EXPECT_TRUE(draw.layout.pretransformed);
    // Vertices: top-left, top-right, bottom-left, bottom-right of the texture.
    const gfx::VertexData topLeft = draw.Vertex(0), bottomRight = draw.Vertex(3);
    EXPECT_EQ(topLeft.tex[0], (math::Vec2{0, 0}));
    EXPECT_EQ(bottomRight.tex[0], (math::Vec2{1, 1}));
    EXPECT_EQ(topLeft.position.x, 9.5f) << "texel edges half a pixel before the centres";
    EXPECT_EQ(bottomRight.position.x, 521.5f);
    EXPECT_EQ(topLeft.position.y, flip ? 521.5f : 9.5f) << "the texture's first row";
    EXPECT_EQ(bottomRight.position.y, flip ? 9.5f : 521.5f);
    EXPECT_EQ(topLeft.rhw, 1.0f);
    EXPECT_EQ(topLeft.diffuse, 0xFFFFFFFFu);
  }
  ASSERT_TRUE(sprite->End().ok());
}

TEST_F(SpriteTest, SourceRectangleRotationAndColour) {
  sprite->Begin();
  const gfx::Rect source{16, 8, 48, 24};  // 32 x 16 texels
  const math::Vec2 centre{16, 8}, translation{100, 50};
  ASSERT_TRUE(sprite
                  ->Draw(*texture, &source, nullptr, &centre, std::numbers::pi_v<float> / 2,
                         &translation, 0x80FF0000u)
                  .ok());
  const gfx::RecordedDraw& draw = LastDraw();
  EXPECT_EQ(draw.Vertex(0).tex[0], (math::Vec2{0.25f, 0.25f}));
  EXPECT_EQ(draw.Vertex(3).tex[0], (math::Vec2{0.75f, 0.75f}));
  // A quarter turn clockwise on screen about the rectangle's middle: the top-left corner goes
  // to the top-right of the turned rectangle.
  EXPECT_NEAR(draw.Vertex(0).position.x, 100 + 16 + 8 - 0.5f, 1e-4);
  EXPECT_NEAR(draw.Vertex(0).position.y, 50 + 8 - 16 - 0.5f, 1e-4);
  EXPECT_NEAR(draw.Vertex(3).position.x, 100 + 16 - 8 - 0.5f, 1e-4);
  EXPECT_NEAR(draw.Vertex(3).position.y, 50 + 8 + 16 - 0.5f, 1e-4);
  EXPECT_EQ(draw.Vertex(1).diffuse, 0x80FF0000u);
  sprite->End();
}

TEST_F(SpriteTest, DrawsWithItsOwnStatesAndEndPutsBackTheCallersStates) {
  auto other = Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::Managed));
  device->SetTexture(0, other.get());
  device->SetCullMode(gfx::Cull::Clockwise);
  device->SetFogEnable(true);
  device->SetColorOp(0, gfx::TextureOp::SelectArg1);
  device->SetColorArg1(0, gfx::TextureArg::TextureFactor);
  device->SetVertexFormat(kColorFormat);
  const gfx::DrawState before = device->State();

  sprite->Begin();
  sprite->Draw(*texture, nullptr, nullptr, nullptr, 0, nullptr, 0xFFFFFFFFu);
  const gfx::RecordedDraw& draw = LastDraw();
  EXPECT_EQ(draw.textures[0].id, texture->Id());
  const gfx::RenderStates& r = draw.state.render;
  EXPECT_FALSE(r.zEnable);
  EXPECT_FALSE(r.fogEnable);
  EXPECT_EQ(r.cullMode, gfx::Cull::None);
  EXPECT_TRUE(r.alphaBlendEnable);
  EXPECT_EQ(r.srcBlend, gfx::Blend::SrcAlpha);
  EXPECT_EQ(r.destBlend, gfx::Blend::InvSrcAlpha);
  EXPECT_EQ(draw.state.stages[0].colorOp, gfx::TextureOp::Modulate);
  EXPECT_EQ(draw.state.stages[0].colorArg2, gfx::TextureArg::Diffuse);
  EXPECT_EQ(draw.state.stages[0].alphaOp, gfx::TextureOp::Modulate);
  EXPECT_EQ(draw.state.stages[0].addressU, gfx::Address::Clamp);
  EXPECT_EQ(draw.state.stages[1].colorOp, gfx::TextureOp::Disable);
  ASSERT_TRUE(sprite->End().ok());

  EXPECT_EQ(device->GetRenderStates(), before.render);
  EXPECT_EQ(device->GetStageState(0), before.stages[0]);
  EXPECT_EQ(device->State().vertexFormat, kColorFormat);
  EXPECT_EQ(device->GetTexture(0), other.get());
}

TEST_F(SpriteTest, RefusesDrawsOutsideBeginAndEndAndUndrawableTextures) {
  EXPECT_FALSE(sprite->Draw(*texture, nullptr, nullptr, nullptr, 0, nullptr, 0).ok());
  EXPECT_FALSE(sprite->End().ok());
  ASSERT_TRUE(sprite->Begin().ok());
  EXPECT_FALSE(sprite->Begin().ok());
  auto staging =
      Made(device->CreateTexture(4, 4, 1, image::Format::A8R8G8B8, gfx::Pool::SystemMemory));
  EXPECT_FALSE(sprite->Draw(*staging, nullptr, nullptr, nullptr, 0, nullptr, 0).ok());
  const gfx::Rect empty{4, 4, 4, 8};
  EXPECT_FALSE(sprite->Draw(*texture, &empty, nullptr, nullptr, 0, nullptr, 0).ok());
  EXPECT_TRUE(recording->Draws().empty());
  EXPECT_TRUE(sprite->End().ok());
}

}  // namespace
