#pragma once

#include <cstdint>
#include <memory>

#include "objects/ObjectInstance.h"
#include "objects/ObjectManager.h"
#include "objects/ObjectTemplate.h"
#include "objects/TemplateWalk.h"
#include "platform/gfx/Texture.h"
#include "platform/image/Format.h"
#include "platform/math/Matrix.h"
#include "platform/math/Vector.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"

// Draws the level's placed objects with the game's meshes: every object near the camera lit and
// textured with its subshaders (DrawObjects), the selected ones again as a translucent yellow
// veil (DrawSelection), and the static objects from above for the minimap (DrawObjectsForMinimap).
// Each object names an object template; the renderer walks the template's tree of children (see
// WalkTemplate), draws the geometry of each, and falls back to a 2 x 2 x 2 cube with an arrow on
// its top when nothing of the template could be drawn (or every object is to be the cube: the
// object manager's forceDefaultMesh).
//
// One process-wide object, initialised once per run by level initialisation; the meshes stream
// through the mesh renderer's buffers, which ReleaseDeviceObjects and CreateDeviceObjects drop and
// make around a device reset. The device is taken from the engine when something is made or
// drawn; what was made on a device that has gone is made again on the current one. Render states
// are set by each pass and not restored. Main thread only.
class ObjectRenderer {
 public:
  // Objects and templates come from `objects`; meshes are drawn through `meshes`.
  ObjectRenderer(ObjectManager& objects, MeshRenderer& meshes);
  // On the process-wide object manager and mesh renderer.
  ObjectRenderer();
  ObjectRenderer(const ObjectRenderer&) = delete;
  ObjectRenderer& operator=(const ObjectRenderer&) = delete;

  // Builds the placeholder cube once, then makes the arrow texture and the device objects on the
  // current device unless they exist there.
  void Init();
  // The mesh renderer's buffers (default pool), made on the current device with the write
  // positions at 0, or released. Nothing before Init.
  void CreateDeviceObjects();
  void ReleaseDeviceObjects();

  // The lit pass: every placed object whose squared distance from the camera is below
  // viewDistanceSquared, static objects first, then the Conquest lists. Leaves the alpha test off,
  // the world transform the identity and no buffers bound.
  void DrawObjects(float cameraX, float cameraY, float cameraZ);
  // The selected objects, whatever their distance, as a veil of 0xFFEE00 at alpha 0x33 times
  // their textures' alpha.
  void DrawSelection(float cameraX, float cameraY, float cameraZ);
  // Every static object, seen from above for the minimap: blended, tree geometry left out, and
  // no placeholder for an object that has nothing to draw.
  void DrawObjectsForMinimap();
  // One placed object; with allowPlaceholder, the cube when its template drew nothing.
  void DrawObject(const ObjectInstance& instance, bool allowPlaceholder);
  // A template and its children with the world transform `matrix` (see WalkTemplate).
  void DrawTemplate(const ObjectTemplate& objectTemplate, const math::Matrix& matrix);
  // Level `lod` of a mesh (callers pass 0); see MeshRenderer::DrawMesh.
  void DrawMesh(const Mesh* mesh, const math::Matrix& matrix, int lod);

  // The placeholder cube: corners at -1 and +1, faces +z, +x, -z, -x, +y, -y of two triangles
  // each, front faces outside; the top and bottom map the arrow with u = (x + 1) / 2 and
  // v = (z + 1) / 2.
  static Mesh MakePlaceholderCube();
  // The arrow on the cube's top (128 x 128): a red arrow pointing along +v, that is the object's
  // +z, on light grey inside a dark border.
  static image::Bitmap ArrowTexels();
  static constexpr int kArrowSize = 128;

  gfx::Texture* ArrowTexture() const { return arrowTexture_.get(); }
  MeshRenderer& Meshes() { return meshes_; }
  ObjectManager& Objects() { return objects_; }

  bool initialised = false;
  math::Vec3 cameraPosition;
  Mesh placeholderCube;
  // The squared distance below which objects are drawn in the view, in 64 bits: the setting's
  // objectMaxDistance squared.
  std::int64_t viewDistanceSquared = 0;
  int teamPreview = 1;      // 0 none, 1 team 1, 2 team 2: what object spawners show
  bool markerMode = false;  // Conquest markers instead of meshes; static objects draw nothing
  bool skipTrees = false;   // leave out geometry made as "TreeMesh"

 private:
  gfx::Device* Device() const;
  bool EnsureReady();
  // The pass's stage and buffer states shared by the three passes.
  void BeginPass(gfx::Device& device);
  void EndPass(gfx::Device& device);

  ObjectManager& objects_;
  MeshRenderer& meshes_;
  std::unique_ptr<gfx::Texture> arrowTexture_;
  gfx::Device* arrowDevice_ = nullptr;
};

// The process-wide object renderer.
ObjectRenderer& GetObjectRenderer();
