#pragma once

#include "platform/gfx/Sprite.h"
#include "platform/gfx/Texture.h"
#include "render/Engine.h"

// A textured rectangle placed in view pixels and drawn through a sprite: the scene's map images
// (heightmap, material map, minimap, layer preview) and one image per colour-texture tile.
// A quad owns neither its texture nor its sprite: the scene points it at the current texture
// after every device reset and shares one sprite among all quads.
struct ScreenQuad {
  // Upside down by default: the maps' first row is their southern edge, drawn at the bottom.
  ScreenQuad();

  // Stores the rectangle, each value truncated toward zero.
  void SetRect(float x, float y, float width, float height);

  // Stretches the whole texture over the rectangle, untinted, mirrored top to bottom while
  // flipVertical is set. The caller opens the sprite (Sprite::Begin) before the first quad of a
  // frame and closes it after the last; a quad without a texture or a sprite draws nothing.
  void Draw();

  bool flipVertical = true;
  EngineDevices* devices = nullptr;  // from GetDevices at construction
  gfx::Sprite* sprite = nullptr;     // shared; not owned
  int x = 0;                         // top-left corner, view pixels
  int y = 0;
  int width = 0;  // size on screen, pixels
  int height = 0;
  gfx::Texture* texture = nullptr;  // not owned
};
