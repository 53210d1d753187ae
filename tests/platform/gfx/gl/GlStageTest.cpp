#include <algorithm>
#include <array>
#include <cmath>

#include "GlFixture.h"

namespace {

using gfx::TextureArg;
using gfx::TextureOp;

// The stage cascade by its formulas, per channel in 0 .. 1: Current starts as the vertex colour,
// a stage without a texture reads opaque white, the first stage whose colour operation is
// Disable ends the cascade, a disabled alpha operation keeps the current alpha, and every stage
// clamps its result.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

Rgba FromArgb(std::uint32_t c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
          static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
          static_cast<float>(c >> 24) / 255.0f};
}

std::uint32_t ToArgb(Rgba c) {
  auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

float Apply(TextureOp op, float arg1, float arg2, float currentAlpha, float current) {
  switch (op) {
    case TextureOp::SelectArg1:
      return arg1;
    case TextureOp::SelectArg2:
      return arg2;
    case TextureOp::Modulate:
      return arg1 * arg2;
    case TextureOp::AddSigned:
      return arg1 + arg2 - 0.5f;
    case TextureOp::BlendCurrentAlpha:
      return arg1 * currentAlpha + arg2 * (1.0f - currentAlpha);
    case TextureOp::Disable:
      break;
  }
  return current;
}

struct StageSetup {
  TextureOp colorOp = TextureOp::Disable;
  TextureArg colorArg1 = TextureArg::Texture;
  TextureArg colorArg2 = TextureArg::Current;
  TextureOp alphaOp = TextureOp::Disable;
  TextureArg alphaArg1 = TextureArg::Texture;
  TextureArg alphaArg2 = TextureArg::Current;
};

struct Inputs {
  std::uint32_t diffuse;
  std::uint32_t factor;
  std::array<std::uint32_t, 3> texels;
  std::array<bool, 3> bound;
};

std::uint32_t Expected(const std::array<StageSetup, 3>& stages, const Inputs& in) {
  const Rgba diffuse = FromArgb(in.diffuse), factor = FromArgb(in.factor);
  Rgba current = diffuse;
  for (int s = 0; s < 3; ++s) {
    const StageSetup& st = stages[static_cast<std::size_t>(s)];
    if (st.colorOp == TextureOp::Disable) break;
    const Rgba texel = in.bound[static_cast<std::size_t>(s)]
                           ? FromArgb(in.texels[static_cast<std::size_t>(s)])
                           : Rgba{1, 1, 1, 1};
    auto arg = [&](TextureArg a) {
      switch (a) {
        case TextureArg::Diffuse:
          return diffuse;
        case TextureArg::Current:
          return current;
        case TextureArg::Texture:
          return texel;
        case TextureArg::TextureFactor:
          return factor;
      }
      return current;
    };
    const Rgba c1 = arg(st.colorArg1), c2 = arg(st.colorArg2);
    const Rgba a1 = arg(st.alphaArg1), a2 = arg(st.alphaArg2);
    Rgba next;
    next.r = Apply(st.colorOp, c1.r, c2.r, current.a, current.r);
    next.g = Apply(st.colorOp, c1.g, c2.g, current.a, current.g);
    next.b = Apply(st.colorOp, c1.b, c2.b, current.a, current.b);
    next.a = Apply(st.alphaOp, a1.a, a2.a, current.a, current.a);
    next.r = std::clamp(next.r, 0.0f, 1.0f), next.g = std::clamp(next.g, 0.0f, 1.0f);
    next.b = std::clamp(next.b, 0.0f, 1.0f), next.a = std::clamp(next.a, 0.0f, 1.0f);
    current = next;
  }
  return ToArgb(current);
}

const char* Name(TextureOp op) {
  static const char* const names[] = {"Disable",  "SelectArg1", "SelectArg2",
                                      "Modulate", "AddSigned",  "BlendCurrentAlpha"};
  return names[static_cast<int>(op)];
}
const char* Name(TextureArg arg) {
  static const char* const names[] = {"Diffuse", "Current", "Texture", "TextureFactor"};
  return names[static_cast<int>(arg)];
}

// Inputs chosen so that every argument differs in every channel, AddSigned overflows in some
// channels and underflows in others, and the alphas make BlendCurrentAlpha uneven.
constexpr Inputs kInputs{
    0xC0806040u, 0x6600CCFFu, {0x80F02010u, 0x40E0A070u, 0xFF3060C0u}, {true, true, true}};

class GlStageTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    for (int s = 0; s < 3; ++s) {
      textures[static_cast<std::size_t>(s)] =
          MakeTexture(1, 1, {kInputs.texels[static_cast<std::size_t>(s)]});
    }
  }

  // Draws a quad of the vertex colour through the stages and returns the pixel it makes, blending
  // off so that the alpha reaches the back buffer as computed.
  std::uint32_t Run(const std::array<StageSetup, 3>& stages, const Inputs& in) {
    device->Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f);
    device->BeginScene();
    device->SetTextureFactor(in.factor);
    for (int s = 0; s < 3; ++s) {
      const StageSetup& st = stages[static_cast<std::size_t>(s)];
      device->SetTexture(s, in.bound[static_cast<std::size_t>(s)]
                                ? textures[static_cast<std::size_t>(s)].get()
                                : nullptr);
      device->SetColorOp(s, st.colorOp);
      device->SetColorArg1(s, st.colorArg1);
      device->SetColorArg2(s, st.colorArg2);
      device->SetAlphaOp(s, st.alphaOp);
      device->SetAlphaArg1(s, st.alphaArg1);
      device->SetAlphaArg2(s, st.alphaArg2);
      device->SetTexCoordIndex(s, s == 2 ? 1 : 0);
    }
    DrawRect(0, 0, kWidth, kHeight, in.diffuse);
    device->EndScene();
    return TexelAt(Read(), kWidth / 2, kHeight / 2);
  }

  std::array<std::unique_ptr<gfx::Texture>, 3> textures;
};

constexpr TextureOp kColorOps[] = {TextureOp::SelectArg1, TextureOp::SelectArg2,
                                   TextureOp::Modulate, TextureOp::AddSigned,
                                   TextureOp::BlendCurrentAlpha};
constexpr TextureOp kAlphaOps[] = {TextureOp::SelectArg1, TextureOp::SelectArg2,
                                   TextureOp::Modulate};
constexpr TextureArg kArgs[] = {TextureArg::Diffuse, TextureArg::Current, TextureArg::Texture,
                                TextureArg::TextureFactor};

// Stage 0 makes Current differ from the vertex colour (texture times diffuse); stage 1 is the
// stage under test, so every argument has its own value.
constexpr StageSetup kMixStage0{TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse,
                                TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse};

TEST_F(GlStageTest, ColourOperationsWithEveryPairOfArguments) {
  for (TextureOp op : kColorOps) {
    for (TextureArg arg1 : kArgs) {
      for (TextureArg arg2 : kArgs) {
        SCOPED_TRACE(std::string(Name(op)) + "(" + Name(arg1) + ", " + Name(arg2) + ")");
        const std::array<StageSetup, 3> stages{kMixStage0,
                                               StageSetup{op, arg1, arg2, TextureOp::SelectArg1,
                                                          TextureArg::Current, TextureArg::Current},
                                               StageSetup{}};
        EXPECT_TRUE(Near(Run(stages, kInputs), Expected(stages, kInputs)));
      }
    }
  }
}

TEST_F(GlStageTest, AlphaOperationsWithEveryPairOfArguments) {
  for (TextureOp op : kAlphaOps) {
    for (TextureArg arg1 : kArgs) {
      for (TextureArg arg2 : kArgs) {
        SCOPED_TRACE(std::string(Name(op)) + "(" + Name(arg1) + ", " + Name(arg2) + ")");
        const std::array<StageSetup, 3> stages{
            kMixStage0,
            StageSetup{TextureOp::SelectArg1, TextureArg::Current, TextureArg::Current, op, arg1,
                       arg2},
            StageSetup{}};
        EXPECT_TRUE(Near(Run(stages, kInputs), Expected(stages, kInputs)));
      }
    }
  }
}

// The stage set-ups the renderers use, and the cascade's rules at its edges.
struct NamedCase {
  const char* name;
  std::array<StageSetup, 3> stages;
  std::array<bool, 3> bound = {true, true, true};
};

TEST_F(GlStageTest, TheRenderersSetUpsAndTheCascadeRules) {
  using A = TextureArg;
  using O = TextureOp;
  const NamedCase cases[] = {
      {"device default: texture times vertex colour, texture alpha",
       {StageSetup{O::Modulate, A::Texture, A::Current, O::SelectArg1, A::Texture, A::Current}}},
      {"terrain: colour tile plus signed detail",
       {StageSetup{O::SelectArg1, A::Texture, A::Current, O::SelectArg1, A::Current, A::Current},
        StageSetup{O::AddSigned, A::Texture, A::Current, O::SelectArg1, A::Current, A::Current}}},
      {"terrain grid: line colour where the grid is opaque, tile elsewhere",
       {StageSetup{O::SelectArg1, A::Current, A::Texture, O::SelectArg1, A::Texture, A::Current},
        StageSetup{O::BlendCurrentAlpha, A::Current, A::Texture, O::SelectArg1, A::Current,
                   A::Texture}}},
      {"brush footprint: vertex colour, outline alpha",
       {StageSetup{O::SelectArg1, A::Current, A::Texture, O::SelectArg2, A::Current, A::Texture}}},
      {"objects: texture times lit colour",
       {StageSetup{O::Modulate, A::Texture, A::Current, O::SelectArg1, A::Texture, A::Current}}},
      {"selection veil",
       {StageSetup{O::SelectArg2, A::Texture, A::TextureFactor, O::Modulate, A::Texture,
                   A::TextureFactor}}},
      {"markers",
       {StageSetup{O::SelectArg1, A::TextureFactor, A::Current, O::Modulate, A::Current,
                   A::TextureFactor}}},
      {"sky",
       {StageSetup{O::SelectArg1, A::Texture, A::Current, O::SelectArg2, A::Current, A::Current}}},
      {"sun",
       {StageSetup{O::Modulate, A::Texture, A::TextureFactor, O::SelectArg1, A::Texture,
                   A::Current}}},
      {"water",
       {StageSetup{O::SelectArg1, A::TextureFactor, A::Current, O::SelectArg1, A::TextureFactor,
                   A::Current}}},
      {"end of frame",
       {StageSetup{O::SelectArg1, A::Texture, A::Current, O::SelectArg1, A::TextureFactor,
                   A::Current}}},
      {"three stages, the third on texture set 1",
       {kMixStage0,
        StageSetup{O::AddSigned, A::Texture, A::Current, O::Modulate, A::Texture, A::Current},
        StageSetup{O::Modulate, A::Diffuse, A::Current, O::SelectArg2, A::Texture, A::Current}}},
      {"a disabled stage ends the cascade, whatever follows",
       {kMixStage0, StageSetup{},
        StageSetup{O::SelectArg1, A::TextureFactor, A::Current, O::SelectArg1, A::TextureFactor,
                   A::Current}}},
      {"a disabled alpha operation keeps the current alpha",
       {kMixStage0,
        StageSetup{O::SelectArg1, A::Texture, A::Current, O::Disable, A::Texture, A::Current}}},
      {"a stage without a texture reads opaque white",
       {StageSetup{O::Modulate, A::Texture, A::Diffuse, O::Modulate, A::Texture, A::Diffuse}},
       {false, true, true}},
      {"stage 0 disabled leaves the vertex colour", {StageSetup{}}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Inputs in = kInputs;
    in.bound = c.bound;
    EXPECT_TRUE(Near(Run(c.stages, in), Expected(c.stages, in)));
  }
}

TEST_F(GlStageTest, StatesThatOnlyChangeUniformsOrUnreadFieldsShareAProgram) {
  const std::array<StageSetup, 3> stages{
      StageSetup{TextureOp::Modulate, TextureArg::Texture, TextureArg::TextureFactor,
                 TextureOp::SelectArg1, TextureArg::TextureFactor, TextureArg::Current}};
  Run(stages, kInputs);
  const int programs = gfx::GlInfoOf(device->GetBackend())->programCount;
  Inputs other = kInputs;
  other.factor = 0x12345678u;
  other.diffuse = 0xFF000000u;
  EXPECT_TRUE(Near(Run(stages, other), Expected(stages, other)));
  // An argument the operation does not read, and a later stage's set-up behind a disabled one.
  std::array<StageSetup, 3> unread = stages;
  unread[0].alphaArg2 = TextureArg::Texture;
  unread[2] = StageSetup{TextureOp::AddSigned, TextureArg::Texture, TextureArg::Current,
                         TextureOp::Modulate,  TextureArg::Texture, TextureArg::Current};
  EXPECT_TRUE(Near(Run(unread, other), Expected(stages, other)));
  EXPECT_EQ(gfx::GlInfoOf(device->GetBackend())->programCount, programs);
}

}  // namespace
