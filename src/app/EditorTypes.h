#pragma once

// The value sets of the edited scene. The numbers are the ones the frame's commands, the key
// bindings and the save routines use. The brush shapes and the ground materials live with the
// maps (terrain/Brush.h, terrain/MaterialMap.h).

enum class EditMode : int { Height = 1, Texture = 2, Object = 3, Material = 4 };

// The unit of saving; equal to EditMode for 1 to 4.
enum class LevelPart : int {
  Heightmap = 1,
  ColorTexture = 2,
  Objects = 3,  // static objects with the Conquest files
  MaterialMap = 4,
  Minimap = 5,
};

// How much of a new level's colour texture is made.
enum class NewTextureMode : int { Full = 0, LargeIsland = 1, SmallIsland = 2 };

enum class ObjectTransform : int { Move = 1, Rotate = 2, Scale = 3 };

enum class ObjectAxis : int { X = 1, Y = 2, Z = 3 };

enum class HeightTool : int { RaiseLower = 1, Level = 2, Set = 3, Smooth = 4, VertexDrag = 5 };
