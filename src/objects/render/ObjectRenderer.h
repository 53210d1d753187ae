#pragma once

#include <cstdint>
#include <memory>

#include "objects/ConquestManager.h"
#include "objects/ObjectInstance.h"
#include "objects/ObjectManager.h"
#include "objects/ObjectTemplate.h"
#include "objects/TemplateWalk.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Texture.h"
#include "platform/image/Format.h"
#include "platform/math/Matrix.h"
#include "platform/math/Vector.h"
#include "render/MeshLibrary.h"
#include "render/MeshRenderer.h"

// Draws the level's placed objects with the game's meshes: every object near the camera lit and
// textured with its subshaders (DrawObjects), the selected ones again as a translucent yellow
// veil (DrawSelection), the Conquest objects' markers (DrawControlPoints, DrawObjectSpawners,
// DrawSoldierSpawns), and the static objects from above for the minimap (DrawObjectsForMinimap).
// It also builds the collision triangles that picking reads (BuildObjectCollision): it is the
// object manager's collision builder from construction on.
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
  // Hands the collision builder back when the manager still has this one's.
  ~ObjectRenderer();
  ObjectRenderer(const ObjectRenderer&) = delete;
  ObjectRenderer& operator=(const ObjectRenderer&) = delete;

  // Builds the placeholder cube once, then makes the arrow texture and the device objects on the
  // current device unless they exist there.
  void Init();
  // The mesh renderer's buffers and the marker buffer (default pool, the marker shapes written
  // into it), made on the current device with the write positions at 0, or released. Nothing
  // before Init.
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
  // One placed object; with allowPlaceholder, the cube when its template drew nothing. An object
  // spawner shows the object template its spawner template names for the previewed team (none at
  // preview 0); without a spawner template, the template of its own name. In markerMode a
  // Conquest object draws its marker instead and a static object nothing.
  void DrawObject(const ObjectInstance& instance, bool allowPlaceholder);
  // A template and its children with the world transform `matrix` (see WalkTemplate).
  void DrawTemplate(const ObjectTemplate& objectTemplate, const math::Matrix& matrix);
  // Level `lod` of a mesh (callers pass 0); see MeshRenderer::DrawMesh.
  void DrawMesh(const Mesh* mesh, const math::Matrix& matrix, int lod);

  // ---- Collision ----

  // Rebuilds the object's world-space triangles and their box from its template tree (the walk
  // of drawing, but with the children of a "kit"); an object spawner collides as the object
  // template of its previewed team, or as nothing at preview 0 or without a spawner template.
  // Only whole triangles count. When no triangle came of it, or while every object is drawn as
  // the placeholder (the object manager's forceDefaultMesh), the object collides as the
  // placeholder cube. At most kMaxCollisionVertices vertices are kept.
  void BuildObjectCollision(ObjectInstance& instance);
  // The recursive parts: a template and its children with `matrix`, and level `lod` of a mesh,
  // each growing the object's box by what it appends. A submesh whose vertices are shorter than
  // a position, or a triangle with an index past its vertices, adds nothing.
  void AppendTemplateTriangles(ObjectInstance& instance, const ObjectTemplate& objectTemplate,
                               const math::Matrix& matrix);
  void AppendMeshTriangles(ObjectInstance& instance, const Mesh* mesh, const math::Matrix& matrix,
                           int lod);
  static constexpr std::size_t kMaxCollisionVertices = 3u << 20;

  // ---- Conquest markers ----

  // The three marker passes, after the selection's veil: every control point as a translucent
  // yellow sphere of its capture radius with an orange pole, every object spawner and soldier
  // spawn as a green or orange-red cylinder with a line to the control point it belongs to. No
  // distance test. They leave the world transform the identity and depth writes on.
  void DrawControlPoints(float cameraX, float cameraY, float cameraZ);
  void DrawObjectSpawners(float cameraX, float cameraY, float cameraZ);
  void DrawSoldierSpawns(float cameraX, float cameraY, float cameraZ);
  // One marker at the object's world matrix `matrix`. A control point whose template is missing
  // draws nothing.
  void DrawControlPointMarker(const ObjectInstance& instance, const math::Matrix& matrix);
  void DrawObjectSpawnerMarker(const ObjectInstance& instance, const math::Matrix& matrix);
  void DrawSoldierSpawnMarker(const ObjectInstance& instance, const math::Matrix& matrix);

  // A marker vertex: position and 0xAARRGGBB colour, 16 bytes.
  struct MarkerVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint32_t color = 0;
  };
  // The marker shapes as the marker buffer holds them: the unit sphere (32 segments x 16 bands)
  // from vertex 0, the cylinder of radius 1 from y -1 to 1 (16 x 8) from 3072, the thin cylinder
  // (8 x 8) from 3840; two triangles a grid cell. The alpha fades from 1 at the middle band to 0
  // at the ends, over the colour 0x00D900.
  static std::vector<MarkerVertex> MarkerVertices();
  static constexpr std::size_t kMarkerBufferBytes = 129536;
  static constexpr int kSphereFirst = 0;
  static constexpr int kSphereTriangles = 1024;
  static constexpr int kCylinderFirst = 3072;
  static constexpr int kCylinderTriangles = 256;
  static constexpr int kPoleFirst = 3840;
  static constexpr int kPoleTriangles = 128;
  gfx::VertexBuffer* MarkerBuffer() const { return markerBuffer_.get(); }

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
  // The Conquest data attached to the object manager; null when none is.
  ConquestManager* Conquest() const { return objects_.conquest; }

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
  // The object template an object shows: its own, or a spawner's team template.
  const ObjectTemplate* TemplateShown(const ObjectInstance& instance) const;
  // Makes and fills the marker buffer on the current device unless it is there.
  void MakeMarkerBuffer();
  // The states the three marker passes share; false when there is nothing to draw with.
  bool BeginMarkerPass(gfx::Device& device, float cameraX, float cameraY, float cameraZ);
  void EndMarkerPass(gfx::Device& device);
  // Draws `triangles` of the marker buffer from `first`, as wireframe in one colour and then
  // solid in another (0xAARRGGBB texture factors).
  void DrawMarkerShape(gfx::Device& device, int first, int triangles, std::uint32_t wireColor,
                       std::uint32_t solidColor);
  // A link line from a control point (at its radius above it) to `to`.
  void DrawLinkLine(gfx::Device& device, const ControlPointLinks::End& from, math::Vec3 to,
                    std::uint32_t factor);
  // The pass's stage and buffer states shared by the three passes.
  void BeginPass(gfx::Device& device);
  void EndPass(gfx::Device& device);

  ObjectManager& objects_;
  MeshRenderer& meshes_;
  std::unique_ptr<gfx::Texture> arrowTexture_;
  gfx::Device* arrowDevice_ = nullptr;
  std::unique_ptr<gfx::VertexBuffer> markerBuffer_;
  gfx::Device* markerDevice_ = nullptr;
  // Where each spawner's and soldier spawn's link line ends, rebuilt by each marker pass.
  ControlPointLinks links_;
  // Whether the collision being built has appended a triangle.
  bool appended_ = false;
  // A submesh's vertices in world space, while its triangles are appended.
  std::vector<math::Vec3> transformed_;
};

// The process-wide object renderer.
ObjectRenderer& GetObjectRenderer();
