#pragma once

#include <string>

#include "platform/math/Matrix.h"

// The sky's mesh and the static objects of the in-game map are drawn by the mesh library and the
// object renderer. Until those are part of the editor, these calls stand in for theirs: no mesh
// is ever loaded or found, and there are no objects to draw. Main thread only.
namespace content {

// Loads the mesh of this name into the mesh library, once.
void LoadMesh(const std::string& name);
// Whether the mesh library holds a mesh of this name.
bool HasMesh(const std::string& name);
// Draws level of detail 0 of the mesh of this name through the object renderer's dynamic
// buffers, turned by `world`, in sky mode; afterwards sky mode is off again.
void DrawSkyMesh(const std::string& name, const math::Matrix& world);
// Whether the object renderer has static objects to draw on the in-game map.
bool HasObjectsForMinimap();
// Draws every static object from above for the in-game map, with the transforms the device holds.
void DrawObjectsForMinimap();

}  // namespace content
