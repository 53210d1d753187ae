#include "platform/gfx/gl/GlProgram.h"

namespace gfx::gl {

namespace {

// Bit positions of the key's fields.
constexpr int kPretransformed = 0;
constexpr int kNormal = 1;
constexpr int kPointSizeInVertex = 2;
constexpr int kDiffuse = 3;
constexpr int kTexCount = 4;  // 2 bits
constexpr int kLighting = 6;
constexpr int kLightEnabled = 7;
constexpr int kFog = 8;
constexpr int kPointSprite = 9;
constexpr int kPoints = 10;
constexpr int kAlphaFunc = 11;  // 3 bits: 0 no test, else the Compare value + 1
constexpr int kStages = 14;     // 16 bits per stage
constexpr int kStageBits = 16;
// Within a stage's 16 bits.
constexpr int kColorOp = 0;  // 3 bits
constexpr int kColorArg1 = 3;
constexpr int kColorArg2 = 5;
constexpr int kAlphaOp = 7;  // 3 bits
constexpr int kAlphaArg1 = 10;
constexpr int kAlphaArg2 = 12;
constexpr int kTexCoordIndex = 14;
constexpr int kHasTexture = 15;

std::uint64_t Field(std::uint64_t bits, int at, int width) {
  return (bits >> at) & ((std::uint64_t{1} << width) - 1);
}
bool Flag(std::uint64_t bits, int at) { return Field(bits, at, 1) != 0; }

bool ReadsArg1(TextureOp op) { return op != TextureOp::Disable && op != TextureOp::SelectArg2; }
bool ReadsArg2(TextureOp op) { return op != TextureOp::Disable && op != TextureOp::SelectArg1; }

struct Stage {
  TextureOp colorOp, alphaOp;
  TextureArg colorArg1, colorArg2, alphaArg1, alphaArg2;
  int texCoordIndex;
  bool hasTexture;
};

Stage StageOf(std::uint64_t bits, int stage) {
  const std::uint64_t s = Field(bits, kStages + stage * kStageBits, kStageBits);
  return {static_cast<TextureOp>(Field(s, kColorOp, 3)),
          static_cast<TextureOp>(Field(s, kAlphaOp, 3)),
          static_cast<TextureArg>(Field(s, kColorArg1, 2)),
          static_cast<TextureArg>(Field(s, kColorArg2, 2)),
          static_cast<TextureArg>(Field(s, kAlphaArg1, 2)),
          static_cast<TextureArg>(Field(s, kAlphaArg2, 2)),
          static_cast<int>(Field(s, kTexCoordIndex, 1)),
          Flag(s, kHasTexture)};
}

bool StageReadsTexture(const Stage& s) {
  return (ReadsArg1(s.colorOp) && s.colorArg1 == TextureArg::Texture) ||
         (ReadsArg2(s.colorOp) && s.colorArg2 == TextureArg::Texture) ||
         (ReadsArg1(s.alphaOp) && s.alphaArg1 == TextureArg::Texture) ||
         (ReadsArg2(s.alphaOp) && s.alphaArg2 == TextureArg::Texture);
}

const char* ArgName(TextureArg arg) {
  switch (arg) {
    case TextureArg::Diffuse:
      return "diffuse";
    case TextureArg::Current:
      return "current";
    case TextureArg::Texture:
      return "texel";
    case TextureArg::TextureFactor:
      return "uTextureFactor";
  }
  return "current";
}

// The expression of an operation on two arguments, for the channels `swizzle` (".rgb" or ".a").
std::string OpExpression(TextureOp op, TextureArg arg1, TextureArg arg2, const char* swizzle) {
  const std::string a = std::string(ArgName(arg1)) + swizzle;
  const std::string b = std::string(ArgName(arg2)) + swizzle;
  switch (op) {
    case TextureOp::SelectArg1:
      return a;
    case TextureOp::SelectArg2:
      return b;
    case TextureOp::Modulate:
      return a + " * " + b;
    case TextureOp::AddSigned:
      return a + " + " + b + " - 0.5";
    case TextureOp::BlendCurrentAlpha:
      return a + " * current.a + " + b + " * (1.0 - current.a)";
    case TextureOp::Disable:
      break;
  }
  return std::string("current") + swizzle;
}

const char* CompareExpression(Compare func) {
  switch (func) {
    case Compare::Never:
      return "false";
    case Compare::Less:
      return "a8 < uAlphaRef";
    case Compare::Equal:
      return "a8 == uAlphaRef";
    case Compare::LessEqual:
      return "a8 <= uAlphaRef";
    case Compare::Greater:
      return "a8 > uAlphaRef";
    case Compare::NotEqual:
      return "a8 != uAlphaRef";
    case Compare::GreaterEqual:
      return "a8 >= uAlphaRef";
    case Compare::Always:
      break;
  }
  return "true";
}

}  // namespace

ProgramKey KeyOf(const DrawState& state, const VertexLayout& layout, const Bindings& bindings,
                 Primitive primitive) {
  const RenderStates& r = state.render;
  std::uint64_t bits = 0;
  auto set = [&bits](int at, std::uint64_t value) { bits |= value << at; };
  const bool pretransformed = layout.pretransformed;
  set(kPretransformed, pretransformed);
  set(kNormal, layout.normal >= 0);
  set(kPointSizeInVertex, layout.pointSize >= 0);
  set(kDiffuse, layout.diffuse >= 0);
  set(kTexCount, static_cast<std::uint64_t>(layout.texCount));
  const bool lighting = r.lighting && !pretransformed;
  set(kLighting, lighting);
  set(kLightEnabled, lighting && state.lightEnabled);
  set(kFog, r.fogEnable && r.fogTableMode == FogMode::Linear && !pretransformed);
  const bool points = primitive == Primitive::PointList;
  set(kPoints, points);
  set(kPointSprite, points && r.pointSpriteEnable);
  if (r.alphaTestEnable && r.alphaFunc != Compare::Always) {
    set(kAlphaFunc, static_cast<std::uint64_t>(r.alphaFunc) + 1);
  }
  for (int stage = 0; stage < kStageCount; ++stage) {
    const StageState& s = state.stages[static_cast<std::size_t>(stage)];
    if (s.colorOp == TextureOp::Disable) break;
    Stage k{s.colorOp,
            s.alphaOp,
            TextureArg::Diffuse,
            TextureArg::Diffuse,
            TextureArg::Diffuse,
            TextureArg::Diffuse,
            0,
            false};
    if (ReadsArg1(s.colorOp)) k.colorArg1 = s.colorArg1;
    if (ReadsArg2(s.colorOp)) k.colorArg2 = s.colorArg2;
    if (ReadsArg1(s.alphaOp)) k.alphaArg1 = s.alphaArg1;
    if (ReadsArg2(s.alphaOp)) k.alphaArg2 = s.alphaArg2;
    if (StageReadsTexture(k)) {
      k.texCoordIndex = s.texCoordIndex;
      k.hasTexture = bindings.textures[static_cast<std::size_t>(stage)] != nullptr;
    }
    std::uint64_t field = 0;
    field |= static_cast<std::uint64_t>(k.colorOp) << kColorOp;
    field |= static_cast<std::uint64_t>(k.colorArg1) << kColorArg1;
    field |= static_cast<std::uint64_t>(k.colorArg2) << kColorArg2;
    field |= static_cast<std::uint64_t>(k.alphaOp) << kAlphaOp;
    field |= static_cast<std::uint64_t>(k.alphaArg1) << kAlphaArg1;
    field |= static_cast<std::uint64_t>(k.alphaArg2) << kAlphaArg2;
    field |= static_cast<std::uint64_t>(k.texCoordIndex) << kTexCoordIndex;
    field |= static_cast<std::uint64_t>(k.hasTexture) << kHasTexture;
    set(kStages + stage * kStageBits, field);
  }
  return {bits};
}

bool SamplesStage(ProgramKey key, int stage) {
  const Stage s = StageOf(key.bits, stage);
  return s.colorOp != TextureOp::Disable && s.hasTexture;
}

std::string VertexSource(ProgramKey key, bool clipControl) {
  const std::uint64_t k = key.bits;
  const bool pretransformed = Flag(k, kPretransformed);
  const bool normal = Flag(k, kNormal);
  const bool pointSize = Flag(k, kPointSizeInVertex);
  const bool diffuse = Flag(k, kDiffuse);
  const int texCount = static_cast<int>(Field(k, kTexCount, 2));

  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 aPosition;\n";
  if (normal) s += "layout(location = 1) in vec3 aNormal;\n";
  if (pointSize) s += "layout(location = 2) in float aPointSize;\n";
  if (diffuse) s += "layout(location = 3) in vec4 aDiffuse;\n";
  if (texCount >= 1) s += "layout(location = 4) in vec2 aTex0;\n";
  if (texCount >= 2) s += "layout(location = 5) in vec2 aTex1;\n";
  s += "uniform mat4 uWorldViewProj;\n"
       "uniform mat4 uWorldView;\n"
       "uniform mat3 uNormalMatrix;\n"
       "uniform vec4 uScreen;\n"     // viewport x, y, 2 / width, 2 / height
       "uniform vec2 uHalfPixel;\n"  // (1 / width, -1 / height) of the viewport
       "uniform vec3 uToLight;\n"    // view space, unit length
       "uniform vec3 uLightDiffuse;\n"
       "uniform vec3 uLightAmbient;\n"
       "uniform vec4 uMaterialDiffuse;\n"
       "uniform vec3 uMaterialAmbient;\n"
       "uniform vec3 uMaterialEmissive;\n"
       "uniform vec3 uPointSize;\n"  // size, minimum, maximum
       "out vec4 vDiffuse;\n"
       "out vec2 vTex0;\n"
       "out vec2 vTex1;\n"
       "out float vFogDepth;\n"
       "void main() {\n";
  if (pretransformed) {
    // Pixel coordinates with pixel centres on integers; an rhw of 0 counts as 1.
    s += "  float w = 1.0 / (aPosition.w != 0.0 ? aPosition.w : 1.0);\n"
         "  vec2 ndc = vec2((aPosition.x + 0.5 - uScreen.x) * uScreen.z - 1.0,\n"
         "                  1.0 - (aPosition.y + 0.5 - uScreen.y) * uScreen.w);\n";
    s += clipControl ? "  float z = aPosition.z;\n" : "  float z = aPosition.z * 2.0 - 1.0;\n";
    s += "  gl_Position = vec4(ndc * w, z * w, w);\n";
    s += "  vFogDepth = 0.0;\n";
  } else {
    // The matrices are uploaded as stored (row-major), so M * p is the row vector p times M.
    s += "  vec4 p = vec4(aPosition.xyz, 1.0);\n"
         "  gl_Position = uWorldViewProj * p;\n"
         "  gl_Position.xy += uHalfPixel * gl_Position.w;\n";
    if (!clipControl) s += "  gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n";
    s += Flag(k, kFog) ? "  vFogDepth = (uWorldView * p).z;\n" : "  vFogDepth = 0.0;\n";
  }
  if (Flag(k, kLighting)) {
    s += diffuse ? "  vec4 source = aDiffuse;\n" : "  vec4 source = uMaterialDiffuse;\n";
    s += "  vec3 lit = uMaterialEmissive;\n";
    if (Flag(k, kLightEnabled)) {
      s += "  lit += uMaterialAmbient * uLightAmbient;\n";
      if (normal) {
        s += "  lit += source.rgb * uLightDiffuse * max(dot(uNormalMatrix * aNormal, uToLight), "
             "0.0);\n";
      }
    }
    s += "  vDiffuse = vec4(clamp(lit, 0.0, 1.0), clamp(source.a, 0.0, 1.0));\n";
  } else {
    s += diffuse ? "  vDiffuse = aDiffuse;\n" : "  vDiffuse = vec4(1.0);\n";
  }
  s += texCount >= 1 ? "  vTex0 = aTex0;\n" : "  vTex0 = vec2(0.0);\n";
  s += texCount >= 2 ? "  vTex1 = aTex1;\n" : "  vTex1 = vec2(0.0);\n";
  if (Flag(k, kPoints)) {
    s += pointSize ? "  gl_PointSize = clamp(aPointSize, uPointSize.y, uPointSize.z);\n"
                   : "  gl_PointSize = clamp(uPointSize.x, uPointSize.y, uPointSize.z);\n";
  }
  s += "}\n";
  return s;
}

std::string FragmentSource(ProgramKey key) {
  const std::uint64_t k = key.bits;
  std::string s =
      "#version 330 core\n"
      "in vec4 vDiffuse;\n"
      "in vec2 vTex0;\n"
      "in vec2 vTex1;\n"
      "in float vFogDepth;\n"
      "uniform sampler2D uTexture0;\n"
      "uniform sampler2D uTexture1;\n"
      "uniform sampler2D uTexture2;\n"
      "uniform vec4 uTextureFactor;\n"
      "uniform float uAlphaRef;\n"
      "uniform vec3 uFogColor;\n"
      "uniform vec2 uFog;\n"  // end, 1 / (end - start)
      "out vec4 oColor;\n"
      "void main() {\n"
      "  vec4 diffuse = vDiffuse;\n"
      "  vec4 current = diffuse;\n"
      "  vec4 texel;\n"
      "  vec3 color;\n"
      "  float alpha;\n";
  for (int stage = 0; stage < kStageCount; ++stage) {
    const Stage st = StageOf(k, stage);
    if (st.colorOp == TextureOp::Disable) break;
    const std::string n = std::to_string(stage);
    if (StageReadsTexture(st)) {
      if (st.hasTexture) {
        const char* coords = Flag(k, kPointSprite)   ? "gl_PointCoord"
                             : st.texCoordIndex == 0 ? "vTex0"
                                                     : "vTex1";
        s += "  texel = texture(uTexture" + n + ", " + coords + ");\n";
      } else {
        s += "  texel = vec4(1.0);\n";  // a stage without a texture reads opaque white
      }
    }
    s += "  color = " + OpExpression(st.colorOp, st.colorArg1, st.colorArg2, ".rgb") + ";\n";
    s += "  alpha = " + OpExpression(st.alphaOp, st.alphaArg1, st.alphaArg2, ".a") + ";\n";
    s += "  current = clamp(vec4(color, alpha), 0.0, 1.0);\n";
  }
  const auto alphaFunc = Field(k, kAlphaFunc, 3);
  if (alphaFunc != 0) {
    s += "  {\n    float a8 = floor(current.a * 255.0 + 0.5);\n";
    s += std::string("    if (!(") + CompareExpression(static_cast<Compare>(alphaFunc - 1)) +
         ")) discard;\n  }\n";
  }
  if (Flag(k, kFog)) {
    s += "  float fog = clamp((uFog.x - vFogDepth) * uFog.y, 0.0, 1.0);\n"
         "  current.rgb = mix(uFogColor, current.rgb, fog);\n";
  }
  s += "  oColor = current;\n}\n";
  return s;
}

}  // namespace gfx::gl
