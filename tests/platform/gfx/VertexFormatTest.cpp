#include "platform/gfx/VertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using gfx::VertexFormat;

struct LayoutCase {
  VertexFormat format;
  std::uint32_t bits;
  int stride;
  int normal, pointSize, diffuse, tex0, tex1;
};

TEST(VertexFormatTest, LayoutsOfTheFormatsTheRenderersDraw) {
  const LayoutCase cases[] = {
      // terrain: position, colour, two texture sets
      {VertexFormat::Xyz | VertexFormat::Diffuse | VertexFormat::Tex2, 0x242, 32, -1, -1, 12, 16,
       24},
      // meshes: position, normal, two texture sets
      {VertexFormat::Xyz | VertexFormat::Normal | VertexFormat::Tex2, 0x212, 40, 12, -1, -1, 24,
       32},
      // water: position, one texture set
      {VertexFormat::Xyz | VertexFormat::Tex1, 0x102, 20, -1, -1, -1, 12, -1},
      // markers: position, colour
      {VertexFormat::Xyz | VertexFormat::Diffuse, 0x042, 16, -1, -1, 12, -1, -1},
      // the sun: position, point size
      {VertexFormat::Xyz | VertexFormat::PSize, 0x022, 16, -1, 12, -1, -1, -1},
      // screen lines: pre-transformed position, colour
      {VertexFormat::XyzRhw | VertexFormat::Diffuse, 0x044, 20, -1, -1, 16, -1, -1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(static_cast<std::uint32_t>(c.format), c.bits);
    const auto layout = gfx::LayoutOf(c.format);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->stride, c.stride);
    EXPECT_EQ(layout->normal, c.normal);
    EXPECT_EQ(layout->pointSize, c.pointSize);
    EXPECT_EQ(layout->diffuse, c.diffuse);
    EXPECT_EQ(layout->tex[0], c.tex0);
    EXPECT_EQ(layout->tex[1], c.tex1);
    EXPECT_EQ(layout->pretransformed, (c.bits & 0x004) != 0);
  }
}

TEST(VertexFormatTest, RefusesFormatsWithoutOnePosition) {
  EXPECT_FALSE(gfx::LayoutOf(VertexFormat::None));
  EXPECT_FALSE(gfx::LayoutOf(VertexFormat::Diffuse | VertexFormat::Tex1));
  EXPECT_FALSE(gfx::LayoutOf(VertexFormat::Xyz | VertexFormat::XyzRhw));
  EXPECT_FALSE(gfx::LayoutOf(static_cast<VertexFormat>(0x302)));   // three texture sets
  EXPECT_FALSE(gfx::LayoutOf(static_cast<VertexFormat>(0x1002)));  // unknown bit
}

TEST(VertexFormatTest, DecodesEachComponent) {
  const auto layout =
      *gfx::LayoutOf(VertexFormat::XyzRhw | VertexFormat::Diffuse | VertexFormat::Tex1);
  const float head[5] = {10.0f, 20.0f, 0.5f, 0.25f, 0.0f};
  const std::uint32_t color = 0x80FF0000u;
  const float uv[2] = {0.75f, 0.125f};
  std::uint8_t bytes[28];
  std::memcpy(bytes, head, 16);
  std::memcpy(bytes + 16, &color, 4);
  std::memcpy(bytes + 20, uv, 8);
  const gfx::VertexData v = gfx::DecodeVertex(bytes, layout);
  EXPECT_EQ(v.position.x, 10.0f);
  EXPECT_EQ(v.position.z, 0.5f);
  EXPECT_EQ(v.rhw, 0.25f);
  EXPECT_EQ(v.diffuse, color);
  EXPECT_EQ(v.tex[0].x, 0.75f);
  EXPECT_EQ(v.tex[0].y, 0.125f);

  const auto plain = *gfx::LayoutOf(VertexFormat::Xyz);
  EXPECT_EQ(gfx::DecodeVertex(bytes, plain).diffuse, 0xFFFFFFFFu) << "no colour reads as white";
}

TEST(VertexFormatTest, VerticesPerPrimitive) {
  EXPECT_EQ(gfx::VerticesFor(gfx::Primitive::PointList, 5), 5);
  EXPECT_EQ(gfx::VerticesFor(gfx::Primitive::LineList, 4), 8);
  EXPECT_EQ(gfx::VerticesFor(gfx::Primitive::TriangleList, 12), 36);
  EXPECT_EQ(gfx::VerticesFor(gfx::Primitive::TriangleStrip, 8444), 8446);
  EXPECT_EQ(gfx::VerticesFor(gfx::Primitive::TriangleStrip, 0), 0);
}

}  // namespace
