#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/Types.h"
#include "platform/gfx/VertexFormat.h"
#include "platform/math/Matrix.h"

namespace gfx {

// The render states. The member initialisers are the device's documented defaults, which hold
// after creation and after every reset: the renderers never save or restore states and rely on
// what the device starts with and on what the previous drawing left.
struct RenderStates {
  bool zEnable = true;  // false instead when the device has no depth buffer
  bool zWriteEnable = true;
  Compare zFunc = Compare::LessEqual;
  Fill fillMode = Fill::Solid;
  Cull cullMode = Cull::CounterClockwise;
  bool alphaTestEnable = false;
  std::uint32_t alphaRef = 0;  // 0 .. 255, compared with the pixel's alpha byte
  Compare alphaFunc = Compare::Always;
  bool alphaBlendEnable = false;
  Blend srcBlend = Blend::One;
  Blend destBlend = Blend::Zero;
  bool lighting = true;
  bool fogEnable = false;
  std::uint32_t fogColor = 0x00000000;  // 0xAARRGGBB; the alpha byte is not used
  FogMode fogTableMode = FogMode::None;
  float fogStart = 0.0f;
  float fogEnd = 1.0f;
  bool rangeFogEnable = false;
  std::uint32_t textureFactor = 0xFFFFFFFF;
  bool pointSpriteEnable = false;
  float pointSize = 1.0f;  // for points whose vertices carry no size
  float pointSizeMin = 1.0f;
  float pointSizeMax = 64.0f;

  friend bool operator==(const RenderStates&, const RenderStates&) = default;
};

// The states of one texture stage. The member initialisers are the defaults of stage 0; later
// stages default to Disable for both operations and to their own index for the coordinate set
// (DefaultStageState).
struct StageState {
  TextureOp colorOp = TextureOp::Modulate;
  TextureArg colorArg1 = TextureArg::Texture;
  TextureArg colorArg2 = TextureArg::Current;
  TextureOp alphaOp = TextureOp::SelectArg1;
  TextureArg alphaArg1 = TextureArg::Texture;
  TextureArg alphaArg2 = TextureArg::Current;
  Address addressU = Address::Wrap;
  Address addressV = Address::Wrap;
  Filter magFilter = Filter::Point;
  Filter minFilter = Filter::Point;
  Filter mipFilter = Filter::None;
  int texCoordIndex = 0;

  friend bool operator==(const StageState&, const StageState&) = default;
};

StageState DefaultStageState(int stage);

// The one directional light. Lit vertices take their diffuse colour from the vertex when the
// format has one and from the material otherwise; ambient and emissive come from the material;
// there is no specular highlight, no global ambient, and normals are not renormalised.
struct Light {
  ColorValue diffuse{1.0f, 1.0f, 1.0f, 0.0f};
  ColorValue specular;
  ColorValue ambient;
  math::Vec3 direction{0.0f, 0.0f, 1.0f};  // the way the light travels
  friend bool operator==(const Light&, const Light&) = default;
};

// The default material reflects all diffuse light and nothing else.
struct Material {
  ColorValue diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  float power = 0.0f;
  friend bool operator==(const Material&, const Material&) = default;
};

// Every value the device holds for drawing, apart from the resources bound (see Bindings in
// Backend.h). A backend receives it whole with every draw.
struct DrawState {
  RenderStates render;
  std::array<StageState, kStageCount> stages{DefaultStageState(0), DefaultStageState(1),
                                             DefaultStageState(2)};
  math::Matrix world;
  math::Matrix view;
  math::Matrix projection;
  Viewport viewport;
  Light light;
  bool lightEnabled = false;
  Material material;
  VertexFormat vertexFormat = VertexFormat::None;
};

}  // namespace gfx
