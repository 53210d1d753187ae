#include <cmath>
#include <numbers>

#include "GlFixture.h"
#include "platform/math/Matrix.h"

namespace {

using gfx::TextureArg;
using gfx::TextureOp;

struct ColorVertex {
  float x, y, z;
  std::uint32_t color;
};
constexpr gfx::VertexFormat kColorFormat = gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse;

struct LineVertex {
  float x, y, z, rhw;
  std::uint32_t color;
};
constexpr gfx::VertexFormat kLineFormat = gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse;

class GlRasterTest : public GlFixture {
 protected:
  // Stage 0 passes the vertex colour and alpha through; depth off unless a case wants it; an
  // orthographic view of x and y -32 .. 32 (one unit a pixel, y up) and depth 0 .. 100.
  void Begin(std::uint32_t background = 0xFF000000u) {
    device->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, background, 1.0f);
    device->BeginScene();
    device->SetLighting(false);
    device->SetZEnable(false);
    device->SetColorOp(0, TextureOp::SelectArg1);
    device->SetColorArg1(0, TextureArg::Diffuse);
    device->SetAlphaOp(0, TextureOp::SelectArg1);
    device->SetAlphaArg1(0, TextureArg::Diffuse);
    device->SetTransform(gfx::TransformType::Projection, math::OrthoLH(64, 64, 0, 100));
  }
  image::Level End() {
    device->EndScene();
    return Read();
  }

  // A quad of world units from (x0, y0) to (x1, y1) at depth z, wound clockwise on screen.
  static void DrawWorldRect(float x0, float y0, float x1, float y1, float z, std::uint32_t color) {
    const ColorVertex quad[4] = {
        {x0, y1, z, color}, {x1, y1, z, color}, {x0, y0, z, color}, {x1, y0, z, color}};
    device->SetVertexFormat(kColorFormat);
    device->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                            sizeof(ColorVertex));
  }

  static void DrawLines(std::span<const LineVertex> vertices) {
    device->SetVertexFormat(kLineFormat);
    device->DrawPrimitiveUP(gfx::Primitive::LineList, static_cast<int>(vertices.size() / 2),
                            std::as_bytes(vertices), sizeof(LineVertex));
  }
};

TEST_F(GlRasterTest, AlphaTestComparesTheAlphaByteWithTheReference) {
  // Four texels across the quad, 16 pixels each, with alphas 101, 102, 103 and 255.
  auto texture = MakeTexture(4, 1, {0x65FFFFFFu, 0x66FFFFFFu, 0x67FFFFFFu, 0xFFFFFFFFu});
  struct Case {
    gfx::Compare func;
    bool kept[4];
  };
  const Case cases[] = {
      {gfx::Compare::Never, {false, false, false, false}},
      {gfx::Compare::Less, {true, false, false, false}},
      {gfx::Compare::Equal, {false, true, false, false}},
      {gfx::Compare::LessEqual, {true, true, false, false}},
      {gfx::Compare::Greater, {false, false, true, true}},
      {gfx::Compare::NotEqual, {true, false, true, true}},
      {gfx::Compare::GreaterEqual, {false, true, true, true}},
      {gfx::Compare::Always, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.func));
    Begin(0xFF00FF00u);
    device->SetTexture(0, texture.get());
    device->SetColorOp(0, TextureOp::SelectArg1);
    device->SetColorArg1(0, TextureArg::Texture);
    device->SetAlphaArg1(0, TextureArg::Texture);
    device->SetAlphaTestEnable(true);
    device->SetAlphaRef(102);
    device->SetAlphaFunc(c.func);
    DrawRect(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    const image::Level pixels = End();
    for (int texel = 0; texel < 4; ++texel) {
      const std::uint32_t pixel = TexelAt(pixels, texel * 16 + 8, 32);
      EXPECT_EQ((pixel & 0x00FFFFFF) == 0x00FFFFFF, c.kept[texel]) << "texel " << texel;
    }
  }
}

TEST_F(GlRasterTest, BlendingMixesSourceAndTargetByTheFactors) {
  constexpr std::uint32_t kTarget = 0xFF0000FFu, kSource = 0x80FF0000u;
  const float a = 128.0f / 255.0f;
  auto mix = [](float s, float d, float fs, float fd) {
    return static_cast<std::uint32_t>(std::lround(std::min(1.0f, s * fs + d * fd) * 255.0f));
  };
  auto expected = [&](float fs, float fd) {
    return mix(a, 1.0f, fs, fd) << 24 | mix(1.0f, 0.0f, fs, fd) << 16 | mix(0, 0, fs, fd) << 8 |
           mix(0.0f, 1.0f, fs, fd);
  };
  struct Case {
    bool enable;
    gfx::Blend src, dest;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {true, gfx::Blend::SrcAlpha, gfx::Blend::InvSrcAlpha, expected(a, 1.0f - a)},
      {true, gfx::Blend::One, gfx::Blend::Zero, kSource},
      {true, gfx::Blend::Zero, gfx::Blend::One, kTarget},
      {true, gfx::Blend::One, gfx::Blend::One, expected(1.0f, 1.0f)},
      {false, gfx::Blend::Zero, gfx::Blend::One, kSource},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.src) * 10 + static_cast<int>(c.dest));
    Begin(kTarget);
    device->SetAlphaBlendEnable(c.enable);
    device->SetSrcBlend(c.src);
    device->SetDestBlend(c.dest);
    DrawRect(0, 0, kWidth, kHeight, kSource);
    EXPECT_TRUE(Near(TexelAt(End(), 32, 32), c.expected));
  }
}

TEST_F(GlRasterTest, LinearFogFollowsTheEyeSpaceDepthWithOrWithoutRangeFog) {
  constexpr std::uint32_t kColor = 0xFFFF0000u, kFog = 0xFF0000FFu;
  struct Case {
    float z;         // of the quad
    float eyeShift;  // the view moves the world this far from the eye
    bool rangeFog;
    float visibility;  // (end - depth) / (end - start), clamped
  };
  const Case cases[] = {
      {5, 0, false, 1.0f},   {35, 0, false, 0.75f}, {60, 0, false, 0.5f}, {95, 0, false, 0.15f},
      {150, 0, false, 0.0f}, {10, 50, false, 0.5f}, {60, 0, true, 0.5f},  {35, 0, true, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z + c.eyeShift);
    Begin();
    device->SetTransform(gfx::TransformType::Projection, math::OrthoLH(64, 64, 0, 1000));
    device->SetTransform(gfx::TransformType::View, math::Translation(0, 0, c.eyeShift));
    device->SetFogEnable(true);
    device->SetFogTableMode(gfx::FogMode::Linear);
    device->SetFogStart(10.0f);
    device->SetFogEnd(110.0f);
    device->SetFogColor(kFog);
    device->SetRangeFogEnable(c.rangeFog);
    DrawWorldRect(-32, -32, 32, 32, c.z, kColor);
    const image::Level pixels = End();
    const auto red = static_cast<std::uint32_t>(std::lround(255.0f * c.visibility));
    const std::uint32_t expected = 0xFF000000u | red << 16 | (255 - red);
    EXPECT_TRUE(Near(TexelAt(pixels, 32, 32), expected));
    // Range fog would fog the corners more; the device's table fog does not.
    EXPECT_TRUE(Near(TexelAt(pixels, 1, 1), expected));
  }

  // Pre-transformed vertices are never fogged.
  Begin();
  device->SetFogEnable(true);
  device->SetFogTableMode(gfx::FogMode::Linear);
  device->SetFogStart(0.0f);
  device->SetFogEnd(0.001f);
  device->SetFogColor(kFog);
  DrawRect(0, 0, kWidth, kHeight, kColor);
  EXPECT_TRUE(Near(TexelAt(End(), 32, 32), kColor));
}

TEST_F(GlRasterTest, CullingFollowsTheWindingOnScreen) {
  // Left: clockwise on screen; right: counter-clockwise. Once in pixels, once through the
  // transforms (world y up, so the same screen triangles).
  const LineVertex screen[6] = {{10, 10, 0.5f, 1, 0xFFFFFFFFu}, {30, 10, 0.5f, 1, 0xFFFFFFFFu},
                                {10, 30, 0.5f, 1, 0xFFFFFFFFu}, {40, 10, 0.5f, 1, 0xFFFFFFFFu},
                                {40, 30, 0.5f, 1, 0xFFFFFFFFu}, {60, 10, 0.5f, 1, 0xFFFFFFFFu}};
  const ColorVertex world[6] = {{-22, 22, 50, 0xFFFFFFFFu}, {-2, 22, 50, 0xFFFFFFFFu},
                                {-22, 2, 50, 0xFFFFFFFFu},  {8, 22, 50, 0xFFFFFFFFu},
                                {8, 2, 50, 0xFFFFFFFFu},    {28, 22, 50, 0xFFFFFFFFu}};
  struct Case {
    gfx::Cull cull;
    bool clockwiseShown, counterClockwiseShown;
  };
  const Case cases[] = {{gfx::Cull::None, true, true},
                        {gfx::Cull::CounterClockwise, true, false},
                        {gfx::Cull::Clockwise, false, true}};
  for (const Case& c : cases) {
    for (bool transformed : {false, true}) {
      SCOPED_TRACE(static_cast<int>(c.cull) * 10 + transformed);
      Begin();
      device->SetCullMode(c.cull);
      if (transformed) {
        device->SetVertexFormat(kColorFormat);
        device->DrawPrimitiveUP(gfx::Primitive::TriangleList, 2, std::as_bytes(std::span(world)),
                                sizeof(ColorVertex));
      } else {
        device->SetVertexFormat(kLineFormat);
        device->DrawPrimitiveUP(gfx::Primitive::TriangleList, 2, std::as_bytes(std::span(screen)),
                                sizeof(LineVertex));
      }
      const image::Level pixels = End();
      EXPECT_EQ(TexelAt(pixels, 14, 14) == 0xFFFFFFFFu, c.clockwiseShown);
      EXPECT_EQ(TexelAt(pixels, 44, 14) == 0xFFFFFFFFu, c.counterClockwiseShown);
    }
  }
}

TEST_F(GlRasterTest, WireframeDrawsOnlyTheEdges) {
  const LineVertex triangle[3] = {{10, 10, 0.5f, 1, 0xFFFFFFFFu},
                                  {50, 10, 0.5f, 1, 0xFFFFFFFFu},
                                  {10, 50, 0.5f, 1, 0xFFFFFFFFu}};
  for (gfx::Fill fill : {gfx::Fill::Wireframe, gfx::Fill::Solid}) {
    SCOPED_TRACE(static_cast<int>(fill));
    Begin();
    device->SetFillMode(fill);
    device->SetVertexFormat(kLineFormat);
    device->DrawPrimitiveUP(gfx::Primitive::TriangleList, 1, std::as_bytes(std::span(triangle)),
                            sizeof(LineVertex));
    const image::Level pixels = End();
    if (fill == gfx::Fill::Wireframe) {
      // The edges run through pixel centres, so the lines light these pixels.
      EXPECT_EQ(TexelAt(pixels, 30, 10), 0xFFFFFFFFu) << "top edge";
      EXPECT_EQ(TexelAt(pixels, 10, 30), 0xFFFFFFFFu) << "left edge";
      EXPECT_EQ(TexelAt(pixels, 30, 30), 0xFFFFFFFFu) << "long edge";
    }
    EXPECT_EQ(TexelAt(pixels, 20, 20) == 0xFFFFFFFFu, fill == gfx::Fill::Solid) << "inside";
    EXPECT_EQ(TexelAt(pixels, 12, 12) == 0xFFFFFFFFu, fill == gfx::Fill::Solid) << "inside";
  }
}

TEST_F(GlRasterTest, ScreenSpaceLinesLieOnPixelCentresAndTakeRhwZeroAsOne) {
  Begin();
  const LineVertex lines[4] = {{10, 5, 0, 0, 0xFFFF0000u},
                               {10, 25, 0, 0, 0xFFFF0000u},
                               {5, 40, 0, 0, 0xFF00FF00u},
                               {30, 40, 0, 0, 0xFF00FF00u}};
  DrawLines(lines);
  const image::Level pixels = End();
  for (int y : {6, 15, 23}) {
    EXPECT_EQ(TexelAt(pixels, 10, y), 0xFFFF0000u) << y;
    EXPECT_EQ(TexelAt(pixels, 9, y), 0xFF000000u) << y;
    EXPECT_EQ(TexelAt(pixels, 11, y), 0xFF000000u) << y;
  }
  EXPECT_EQ(TexelAt(pixels, 10, 27), 0xFF000000u) << "past the end";
  for (int x : {6, 15, 28}) {
    EXPECT_EQ(TexelAt(pixels, x, 40), 0xFF00FF00u) << x;
    EXPECT_EQ(TexelAt(pixels, x, 39), 0xFF000000u) << x;
    EXPECT_EQ(TexelAt(pixels, x, 41), 0xFF000000u) << x;
  }
}

TEST_F(GlRasterTest, PointSpritesTakeTheirSizeWithinTheLimitsAndTheTextureUpright) {
  struct SizedPoint {
    float x, y, z, size;
  };
  constexpr gfx::VertexFormat kPointFormat = gfx::VertexFormat::Xyz | gfx::VertexFormat::PSize;
  // Top-left red, top-right green, bottom-left blue, bottom-right white.
  auto texture = MakeTexture(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  struct Case {
    float size, min, max;
    int half;  // half the expected width in pixels
  };
  for (const Case& c : {Case{10, 32, 32, 16}, Case{10, 1, 64, 5}, Case{40, 1, 20, 10}}) {
    SCOPED_TRACE(c.size);
    Begin();
    device->SetTexture(0, texture.get());
    device->SetColorArg1(0, TextureArg::Texture);
    device->SetAlphaArg1(0, TextureArg::Texture);
    device->SetPointSpriteEnable(true);
    device->SetPointSizeMin(c.min);
    device->SetPointSizeMax(c.max);
    const SizedPoint point{0, 0, 50, c.size};  // the centre of pixel (32, 32)
    device->SetVertexFormat(kPointFormat);
    device->DrawPrimitiveUP(gfx::Primitive::PointList, 1, std::as_bytes(std::span(&point, 1)),
                            sizeof point);
    const image::Level pixels = End();
    const int inner = c.half - 1, outer = c.half + 2;
    EXPECT_EQ(TexelAt(pixels, 32 - inner, 32 - inner), 0xFFFF0000u);
    EXPECT_EQ(TexelAt(pixels, 32 + inner, 32 - inner), 0xFF00FF00u);
    EXPECT_EQ(TexelAt(pixels, 32 - inner, 32 + inner), 0xFF0000FFu);
    EXPECT_EQ(TexelAt(pixels, 32 + inner, 32 + inner), 0xFFFFFFFFu);
    EXPECT_EQ(TexelAt(pixels, 32 - outer, 32), 0xFF000000u);
    EXPECT_EQ(TexelAt(pixels, 32 + outer, 32), 0xFF000000u);
    EXPECT_EQ(TexelAt(pixels, 32, 32 - outer), 0xFF000000u);
    EXPECT_EQ(TexelAt(pixels, 32, 32 + outer), 0xFF000000u);
  }

  // Vertices without a size take the point-size state.
  Begin();
  device->SetPointSize(8.0f);
  const ColorVertex point{0, 0, 50, 0xFFFFFFFFu};
  device->SetVertexFormat(kColorFormat);
  device->DrawPrimitiveUP(gfx::Primitive::PointList, 1, std::as_bytes(std::span(&point, 1)),
                          sizeof point);
  const image::Level pixels = End();
  EXPECT_EQ(TexelAt(pixels, 29, 29), 0xFFFFFFFFu);
  EXPECT_EQ(TexelAt(pixels, 35, 35), 0xFFFFFFFFu);
  EXPECT_EQ(TexelAt(pixels, 26, 32), 0xFF000000u);
  EXPECT_EQ(TexelAt(pixels, 38, 32), 0xFF000000u);
}

TEST_F(GlRasterTest, DepthTestKeepsTheNearerSurfaceUnlessTestsOrWritesAreOff) {
  struct Case {
    bool zEnable, zWrite;
    bool nearFirst;
    std::uint32_t expected;
  };
  constexpr std::uint32_t kNear = 0xFF00FF00u, kFar = 0xFFFF0000u;
  const Case cases[] = {{true, true, false, kNear},
                        {true, true, true, kNear},
                        {true, false, true, kFar},
                        {false, true, true, kFar}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zEnable * 100 + c.zWrite * 10 + c.nearFirst);
    Begin();
    device->SetZEnable(c.zEnable);
    device->SetZWriteEnable(c.zWrite);
    if (c.nearFirst) {
      DrawRect(0, 0, kWidth, kHeight, kNear, 0.2f);
      DrawRect(0, 0, kWidth, kHeight, kFar, 0.8f);
    } else {
      DrawRect(0, 0, kWidth, kHeight, kFar, 0.8f);
      DrawRect(0, 0, kWidth, kHeight, kNear, 0.2f);
    }
    EXPECT_EQ(TexelAt(End(), 32, 32), c.expected);
  }
}

TEST_F(GlRasterTest, DepthRunsZeroToOneWithAndWithoutClipControl) {
  for (bool clipControl : {true, false}) {
    SCOPED_TRACE(clipControl);
    auto hidden = gfx::CreateHiddenGlWindow(kWidth, kHeight);
    auto backend = gfx::CreateGlBackend(hidden.get(), gfx::GlOptions{clipControl});
    ASSERT_TRUE(backend.ok()) << backend.reason();
    ASSERT_EQ(gfx::GlInfoOf(**backend)->clipControl, clipControl);
    auto own = Made(gfx::Device::Create(std::move(backend).value(), {kWidth, kHeight, true}));
    own->Clear(gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f);
    own->BeginScene();
    own->SetLighting(false);
    own->SetColorOp(0, TextureOp::SelectArg1);
    own->SetColorArg1(0, TextureArg::Diffuse);
    own->SetTransform(gfx::TransformType::Projection, math::OrthoLH(64, 64, 0, 100));
    own->SetVertexFormat(kColorFormat);
    // Columns of 12 pixels at depths just before the near plane, on it, between, on the far
    // plane and past it. A nearer quad drawn later over the middle column must win.
    const float depths[5] = {-0.5f, 0.0f, 50.0f, 100.0f, 100.5f};
    for (int i = 0; i < 5; ++i) {
      const float x0 = -32.0f + 12.0f * static_cast<float>(i);
      const ColorVertex quad[4] = {{x0, 32, depths[i], 0xFFFFFFFFu},
                                   {x0 + 12, 32, depths[i], 0xFFFFFFFFu},
                                   {x0, -32, depths[i], 0xFFFFFFFFu},
                                   {x0 + 12, -32, depths[i], 0xFFFFFFFFu}};
      own->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                           sizeof(ColorVertex));
    }
    const ColorVertex nearer[4] = {{-8, 32, 49.0f, 0xFF00FF00u},
                                   {-8 + 12, 32, 49.0f, 0xFF00FF00u},
                                   {-8, -32, 49.0f, 0xFF00FF00u},
                                   {-8 + 12, -32, 49.0f, 0xFF00FF00u}};
    own->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(nearer)),
                         sizeof(ColorVertex));
    own->EndScene();
    const image::Level pixels = own->ReadPixels(nullptr).value();
    EXPECT_EQ(TexelAt(pixels, 6, 32), 0xFF000000u) << "before the near plane";
    EXPECT_EQ(TexelAt(pixels, 18, 32), 0xFFFFFFFFu) << "on the near plane";
    EXPECT_EQ(TexelAt(pixels, 30, 32), 0xFF00FF00u) << "the nearer quad";
    EXPECT_EQ(TexelAt(pixels, 42, 32), 0xFFFFFFFFu) << "on the far plane";
    EXPECT_EQ(TexelAt(pixels, 54, 32), 0xFF000000u) << "past the far plane";
    EXPECT_TRUE(own->Errors().empty());
  }
}

TEST_F(GlRasterTest, OneDirectionalLightWithTheMaterial) {
  struct LitVertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t color;
  };
  constexpr gfx::VertexFormat kLitFormat =
      gfx::VertexFormat::Xyz | gfx::VertexFormat::Normal | gfx::VertexFormat::Diffuse;
  struct MeshVertex {
    float x, y, z, nx, ny, nz, u0, v0, u1, v1;
  };
  constexpr gfx::VertexFormat kMeshFormat =
      gfx::VertexFormat::Xyz | gfx::VertexFormat::Normal | gfx::VertexFormat::Tex2;
  static_assert(sizeof(MeshVertex) == 40);
  const float s60 = std::sqrt(3.0f) / 2.0f;
  struct Case {
    const char* name;
    math::Vec3 direction;  // the way the light travels
    math::Matrix world;
    bool vertexColor;  // 0xFF808080 in the vertices
    bool lightOn;
    float expected;
  };
  const Case cases[] = {
      {"facing the light", {0, 0, 1}, math::Identity(), false, true, 1.0f},
      {"at sixty degrees", {0, -s60, 0.5f}, math::Identity(), false, true, 0.7f},
      {"edge on", {0, -1, 0}, math::Identity(), false, true, 0.4f},
      {"turned away by the world matrix",
       {0, 0, 1},
       math::RotationY(std::numbers::pi_v<float>),
       false,
       true,
       0.4f},
      {"stretched, still facing", {0, 0, 1}, math::Scaling(2, 1, 1), false, true, 1.0f},
      {"the vertex colour as diffuse source",
       {0, 0, 1},
       math::Identity(),
       true,
       true,
       0.4f + 0.6f * 128.0f / 255.0f},
      {"light off: emissive only", {0, 0, 1}, math::Identity(), false, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    device->SetLighting(true);
    device->SetCullMode(gfx::Cull::None);
    device->SetColorOp(0, TextureOp::Modulate);
    device->SetColorArg1(0, TextureArg::Texture);
    device->SetColorArg2(0, TextureArg::Current);
    device->SetAlphaArg1(0, TextureArg::Current);
    device->SetTransform(gfx::TransformType::World, c.world);
    gfx::Material material;
    material.diffuse = material.ambient = material.specular = {1, 1, 1, 1};
    device->SetMaterial(material);
    gfx::Light light;
    light.diffuse = {0.6f, 0.6f, 0.6f, 0};
    light.specular = {1, 1, 1, 0};
    light.ambient = {0.4f, 0.4f, 0.4f, 0};
    light.direction = c.direction;
    device->SetLight(light);
    device->LightEnable(c.lightOn);
    if (c.vertexColor) {
      const LitVertex quad[4] = {{-16, 16, 50, 0, 0, -1, 0xFF808080u},
                                 {16, 16, 50, 0, 0, -1, 0xFF808080u},
                                 {-16, -16, 50, 0, 0, -1, 0xFF808080u},
                                 {16, -16, 50, 0, 0, -1, 0xFF808080u}};
      device->SetVertexFormat(kLitFormat);
      device->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                              sizeof(LitVertex));
    } else {
      const MeshVertex quad[4] = {{-16, 16, 0, 0, 0, -1, 0, 0, 0, 0},
                                  {16, 16, 0, 0, 0, -1, 0, 0, 0, 0},
                                  {-16, -16, 0, 0, 0, -1, 0, 0, 0, 0},
                                  {16, -16, 0, 0, 0, -1, 0, 0, 0, 0}};
      device->SetTransform(gfx::TransformType::World, c.world * math::Translation(0, 0, 50));
      device->SetVertexFormat(kMeshFormat);
      device->DrawPrimitiveUP(gfx::Primitive::TriangleStrip, 2, std::as_bytes(std::span(quad)),
                              sizeof(MeshVertex));
    }
    const auto level = static_cast<std::uint32_t>(std::lround(c.expected * 255.0f));
    EXPECT_TRUE(Near(TexelAt(End(), 32, 32), 0xFF000000u | level << 16 | level << 8 | level));
  }
}

TEST_F(GlRasterTest, TheViewportBoundsClearsAndDrawsBothKinds) {
  Begin(0xFF000000u);
  device->SetViewport({16, 8, 32, 24, 0.0f, 1.0f});
  device->Clear(gfx::ClearFlags::Target, 0xFF0000FFu, 1.0f);
  DrawRect(0, 0, kWidth, kHeight, 0xFFFF0000u);  // pixels: cut to the viewport
  const image::Level pixels = End();
  EXPECT_EQ(TexelAt(pixels, 8, 4), 0xFF000000u);
  EXPECT_EQ(TexelAt(pixels, 16, 8), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(pixels, 47, 31), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(pixels, 48, 31), 0xFF000000u);
  EXPECT_EQ(TexelAt(pixels, 47, 32), 0xFF000000u);

  // Transformed geometry fills the viewport with the projection's whole square.
  Begin(0xFF000000u);
  device->SetViewport({16, 8, 32, 24, 0.0f, 1.0f});
  DrawWorldRect(-40, -40, 0, 0, 50, 0xFF00FF00u);  // the lower-left quarter of the projection
  const image::Level quarter = End();
  EXPECT_EQ(TexelAt(quarter, 17, 30), 0xFF00FF00u);
  EXPECT_EQ(TexelAt(quarter, 30, 21), 0xFF00FF00u);
  EXPECT_EQ(TexelAt(quarter, 34, 30), 0xFF000000u);
  EXPECT_EQ(TexelAt(quarter, 17, 18), 0xFF000000u);
  EXPECT_EQ(TexelAt(quarter, 8, 30), 0xFF000000u);
}

}  // namespace
