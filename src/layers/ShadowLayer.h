#pragma once

#include <cstdint>

#include "layers/Layer.h"
#include "platform/math/Matrix.h"
#include "platform/math/Vector.h"

// The root of the colour-source tree, the only layer the colour texture samples: it samples its
// child, the user's colour tree, and lights the colour with the heightmap's normals and the
// level's sun, so painted colours carry the terrain's shading. It also carries the road tool:
// while roadMode is on, the child is sampled through roadMatrix, which follows the brush along
// its stroke and turns with the camera's heading, laying the child along the painted road.
//
// One root per level; it has no keyword, is never written to or read from a library file and
// cannot be replaced.
class ShadowLayer final : public Layer {
 public:
  // The values a level starts with: ambient 0.6, sun factor 0.4, road mode off, no previous road
  // point, road distance 0, the identity as road matrix; no child.
  explicit ShadowLayer(const TerrainLink& terrain) : terrain(terrain) {}

  // Write and Read do nothing: the root is not kept in the library.
  void Write(sys::LineWriter&) const override {}
  sys::Status Read(LayerReader&) override { return {}; }
  // The child's colour at the texel (or at its road-mode image), its colour channels multiplied
  // by the light at the texel itself: d = normal . sunDirection, at least 0.01, and light =
  // d x sunFactor + ambient. The normal is the mix of the four cells' normals around the texel,
  // not normalised again; alpha is kept; a light above 1 saturates bright channels.
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  std::string GetDisplayName() const override;
  std::string_view Keyword() const override { return {}; }

  // Before every road paint step the Texture mode stores roadX, roadY, roadYaw and brushSize,
  // then calls this: the distance from the previous step's texel is added to roadDistance (kept
  // within 0 .. 512), the texel becomes the previous one, and in road mode the yaw is wrapped
  // into 0 .. 2 pi and roadMatrix rebuilt:
  //   x' = cos f (x - roadX) - sin f (y - roadY) + brushSize - roadDistance
  //   y' = sin f (x - roadX) + cos f (y - roadY) + brushSize,   f = pi/2 - roadYaw.
  void UpdateRoadTransform();

  TerrainLink terrain;
  float ambient = 0.6f;
  float sunFactor = 0.4f;
  math::Vec3 sunDirection;  // the level's sun, used as it is (neither negated nor normalised)
  float roadX = 0.0f;
  float roadY = 0.0f;
  float roadYaw = 0.0f;  // radians
  bool roadMode = false;
  float previousX = -1.0f;  // -1: no previous road step
  float previousY = -1.0f;
  float roadDistance = 0.0f;
  std::int32_t brushSize = 0;
  math::Matrix roadMatrix;  // texel to child texel in road mode; starts as the identity
};
