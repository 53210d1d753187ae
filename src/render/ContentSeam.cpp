#include "render/ContentSeam.h"

namespace content {

void LoadMesh(const std::string&) {}

bool HasMesh(const std::string&) { return false; }

void DrawSkyMesh(const std::string&, const math::Matrix&) {}

bool HasObjectsForMinimap() { return false; }

void DrawObjectsForMinimap() {}

}  // namespace content
