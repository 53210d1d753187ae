#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Texture.h"
#include "platform/image/Format.h"
#include "render/Engine.h"

// The sun as one point: position and point size (16 bytes, Xyz | PSize).
struct SunVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float size = 0.0f;
};
static_assert(sizeof(SunVertex) == 16);

// The view's surroundings: the level's sky mesh around the camera, turned about the vertical axis
// by the level's sky rotation, and the sun as a soft disc of fixed screen size. The scene sets
// skyGeometry and rotationDegrees, then Init; every update writes sunVertex; the frame draws the
// sky first, with a view transform that turns but does not move (Draw). The sky mesh stays in the
// mesh library for the rest of the run; Release frees only the sun's texture. Main thread only.
class Sky {
 public:
  static constexpr int kSunSide = 32;
  // The sun is this many pixels wide whatever its distance.
  static constexpr float kSunPixels = 32.0f;
  static constexpr std::uint32_t kSunTint = 0xFFFFEEBBu;

  // Takes the devices (GetDevices), makes the sun's texture (none without a device) and asks the
  // mesh library for the sky mesh (none for an empty name).
  void Init();
  // The sky mesh when the library has one with a level of detail 0, drawn by the mesh renderer
  // in sky mode, then the sun. Starts with depth off and leaves depth on again, with blending on,
  // source alpha over inverse source alpha, for what the frame draws next.
  void Draw();
  // Frees the sun's texture.
  void Release();

  SunVertex sunVertex;
  std::unique_ptr<gfx::Texture> sunTexture;
  std::string skyGeometry;  // the sky mesh's name, from the level configuration
  float rotationDegrees = 0.0f;
  EngineDevices* devices = nullptr;
};

// The sun's disc, 32 x 32 white texels whose alpha counts the 16 x 16 sub-samples of the texel
// within about 14.8 texels of the centre (at most 255): a disc with a soft edge.
image::Bitmap MakeSunDisc();
