#pragma once

#include <cstdint>
#include <vector>

#include "render/Engine.h"

// One corner of the water: position and a texture-coordinate pair that nothing uses (20 bytes,
// Xyz | Tex1).
struct WaterVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(WaterVertex) == 20);

// The level's water: one translucent blue-green square over the whole map at the water height,
// also where it lies below the ground. The scene sets level and size, then Init; Build again
// whenever the level changes; the frame draws it after the objects, with depth writes off (Draw).
// Main thread only.
class Water {
 public:
  static constexpr std::uint32_t kColor = 0x6600CCFFu;  // about 40 % opaque

  // Takes the devices (GetDevices), makes the six corners and builds them.
  void Init();
  // Two triangles from (0, level, 0) to (size, level, size); nothing before Init.
  void Build();
  // Draws the square in the water colour, blended by its alpha, unculled; the second texture
  // stage is switched off, so nothing the terrain left there tints it.
  void Draw();
  // Frees the corners; nothing draws until the next Init.
  void Release();

  float level = 10.0f;  // world height of the surface
  int size = 0;         // world units a side
  std::vector<WaterVertex> vertices;
  EngineDevices* devices = nullptr;
};
