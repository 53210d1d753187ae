#include "render/ScreenQuad.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/render/RenderTestSupport.h"

namespace {

class ScreenQuadTest : public RecordingEngineTest {
 protected:
  void SetUp() override {
    RecordingEngineTest::SetUp();
    spriteOwner = std::make_unique<gfx::Sprite>(*device);
  }

  // Draws the quad in a frame of its own and returns what the device drew.
  const gfx::RecordedDraw* DrawOnce(ScreenQuad& quad) {
    recording->ClearRecords();
    device->BeginScene();
    spriteOwner->Begin();
    quad.Draw();
    spriteOwner->End();
    device->EndScene();
    return recording->Draws().empty() ? nullptr : &recording->Draws().back();
  }
  std::unique_ptr<gfx::Texture> Texture(int size) {
    return device->CreateTexture(size, size, 1, image::Format::A8R8G8B8, gfx::Pool::Managed)
        .value();
  }

  std::unique_ptr<gfx::Sprite> spriteOwner;
  gfx::Sprite* sprite() { return spriteOwner.get(); }
};

struct Extent {
  float left, top, right, bottom;
  float vAtTop;  // the v of the vertices on the top edge
};

Extent ExtentOf(const gfx::RecordedDraw& draw) {
  Extent extent{1e9f, 1e9f, -1e9f, -1e9f, 0.0f};
  for (int k = 0; k < draw.VertexCount(); ++k) {
    const gfx::VertexData v = draw.Vertex(k);
    extent.left = std::min(extent.left, v.position.x);
    extent.right = std::max(extent.right, v.position.x);
    if (v.position.y < extent.top) {
      extent.top = v.position.y;
      extent.vAtTop = v.tex[0].y;
    }
    extent.bottom = std::max(extent.bottom, v.position.y);
  }
  return extent;
}

TEST_F(ScreenQuadTest, ConstructedUpsideDownEmptyWithTheEnginesDevices) {
  ScreenQuad quad;
  EXPECT_TRUE(quad.flipVertical);
  EXPECT_EQ(quad.devices, GetDevices());
  EXPECT_EQ(quad.texture, nullptr);
  EXPECT_EQ(quad.sprite, nullptr);
  EXPECT_EQ(quad.x + quad.y + quad.width + quad.height, 0);
}

TEST_F(ScreenQuadTest, RectangleIsTruncatedTowardZero) {
  ScreenQuad quad;
  quad.SetRect(10.9f, 522.0f - 42.67f, 42.67f, -3.7f);
  EXPECT_EQ(quad.x, 10);
  EXPECT_EQ(quad.y, 479);
  EXPECT_EQ(quad.width, 42);
  EXPECT_EQ(quad.height, -3);
}

TEST_F(ScreenQuadTest, StretchesTheTextureOverItsRectangleFlippedOrNot) {
  struct Case {
    int textureSize;
    bool flip;
  };
  for (const Case& c : {Case{512, true}, Case{1024, true}, Case{1024, false}}) {
    SCOPED_TRACE(testing::Message() << c.textureSize << (c.flip ? " flipped" : " upright"));
    auto texture = Texture(c.textureSize);
    ScreenQuad quad;
    quad.sprite = sprite();
    quad.texture = texture.get();
    quad.flipVertical = c.flip;
    quad.SetRect(10.0f, 10.0f, 512.0f, 512.0f);
    const gfx::RecordedDraw* draw = DrawOnce(quad);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->textures[0].id, texture->Id());
    EXPECT_EQ(draw->Vertex(0).diffuse, 0xFFFFFFFFu) << "untinted";
    // The same 512 x 512 pixels from (10, 10) whatever the texture's size (a 1024 texture at
    // half size), pixel centres at the integers.
    const Extent extent = ExtentOf(*draw);
    EXPECT_FLOAT_EQ(extent.left, 9.5f);
    EXPECT_FLOAT_EQ(extent.right, 521.5f);
    EXPECT_FLOAT_EQ(extent.top, 9.5f);
    EXPECT_FLOAT_EQ(extent.bottom, 521.5f);
    // Flipped, the texture's first row (v = 0) lies along the bottom edge.
    EXPECT_FLOAT_EQ(extent.vAtTop, c.flip ? 1.0f : 0.0f);
  }
}

TEST_F(ScreenQuadTest, WithoutTextureOrSpriteNothingIsDrawn) {
  auto texture = Texture(64);
  ScreenQuad noTexture;
  noTexture.sprite = sprite();
  noTexture.SetRect(0, 0, 64, 64);
  EXPECT_EQ(DrawOnce(noTexture), nullptr);
  ScreenQuad noSprite;
  noSprite.texture = texture.get();
  noSprite.SetRect(0, 0, 64, 64);
  EXPECT_EQ(DrawOnce(noSprite), nullptr);
  EXPECT_TRUE(device->Errors().empty());
}

}  // namespace
