/*
 * Draws placed objects and Conquest markers, and builds the world-space triangles and box an
 * object is picked by. An object pass gets its device objects through EnsureReady, sets its render
 * states and hands instances to DrawObject, which builds a world matrix, walks the template and
 * falls back to a placeholder cube when nothing was drawn. A marker pass sets markerMode instead,
 * which sends DrawObject to the marker methods and their one shared vertex buffer. Collision
 * arrives through a callback set in the ObjectManager and uses the same walk and the same cube.
 * Modes such as markerMode outlive a pass, so each object pass sets them again at its start.
 */
#include "objects/render/ObjectRenderer.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "platform/gfx/Device.h"
#include "platform/image/Mips.h"
#include "platform/system/Numbers.h"
#include "render/Engine.h"

namespace {

// The lit pass's alpha test: texels below 40 % alpha are not drawn.
constexpr std::uint32_t kLitAlphaRef = 102;
// Texture factor of the selection pass, alpha in the top byte: 0x33 is 51 of 255, so an opaque
// texel comes out with an alpha of 0.2.
constexpr std::uint32_t kVeilFactor = 0x33FFEE00u;

// These vertices are copied byte for byte into a SubMesh, so the field order has to match
// kMeshFvf. The position must stay first, because AppendMeshTriangles reads it from the first
// three floats.
struct CubeVertex {
  math::Vec3 position;
  math::Vec3 normal;
  math::Vec2 tex0;
  math::Vec2 tex1;
};
static_assert(sizeof(CubeVertex) == kMeshStride);

// Arrow colours.
constexpr std::uint32_t kArrowBackground = 0xFFE6E6E6u;
// Border and body are opaque like the background: the lit pass's alpha test must let the whole
// face through.
constexpr std::uint32_t kArrowBorder = 0xFF404040u;
constexpr std::uint32_t kArrowBody = 0xFFD01818u;

}  // namespace

// Registers a callback that captures `this`, so the renderer must stay at its address for as long
// as the manager may call it. The destructor takes the callback out again.
ObjectRenderer::ObjectRenderer(ObjectManager& objects, MeshRenderer& meshes)
    : placeholderCube(MakePlaceholderCube()), objects_(objects), meshes_(meshes) {
  // Picking needs collision from the first object on, device or not: the cube is made here, and
  // Init only adds what needs a device.
  objects_.collisionBuilder = [this](ObjectInstance& instance) { BuildObjectCollision(instance); };
  // The owner tells the destructor whether the callback is still this renderer's: another renderer
  // made on the same manager replaces both values.
  objects_.collisionBuilderOwner = this;
}

ObjectRenderer::ObjectRenderer() : ObjectRenderer(GetObjectManager(), GetMeshRenderer()) {}

ObjectRenderer::~ObjectRenderer() {
  // When a later renderer has taken over the callback, clearing it here would leave that one's
  // objects without collision.
  if (objects_.collisionBuilderOwner != this) return;
  objects_.collisionBuilder = nullptr;
  objects_.collisionBuilderOwner = nullptr;
}

// Asked for anew at each use, as the engine's device can be missing or replaced. Callers test for
// null, and compare the result with arrowDevice_ or markerDevice_ to see whether a resource
// belongs to the current device.
gfx::Device* ObjectRenderer::Device() const {
  EngineDevices* devices = GetDevices();
  return devices != nullptr ? devices->device.get() : nullptr;
}

// Builds a cube from -1 to 1 on each axis. Its faces share no vertices, since each needs its own
// normal: 6 faces of 2 triangles give 36 vertices, with the indices simply counting 0 to 35.
Mesh ObjectRenderer::MakePlaceholderCube() {
  struct Face {
    math::Vec3 normal;
    math::Vec3 a;  // two axes spanning the face
    math::Vec3 b;
  };
  constexpr std::array<Face, 6> kFaces = {{
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  }};
  std::vector<CubeVertex> vertices;
  for (const Face& face : kFaces) {
    // The normal has length 1, so it also serves as the centre of the face. For the +z face,
    // corner(-1, -1) is (-1, -1, 1).
    auto corner = [&](float s, float t) { return face.normal + face.a * s + face.b * t; };
    std::array<math::Vec3, 4> quad = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    // Front faces run clockwise on screen: seen from outside, the normal of (v1 - v0) x (v2 - v0)
    // points at the viewer.
    if (math::Dot(math::Cross(quad[1] - quad[0], quad[2] - quad[0]), face.normal) < 0.0f) {
      // Exchanging corners 1 and 3 reverses the winding and keeps the diagonal from 0 to 2. For +z
      // the product is (0, 0, 4), along the normal, and the order stays; for +x it is (-4, 0, 0),
      // against the normal, and the corners are swapped.
      std::swap(quad[1], quad[3]);
    }
    // Only the top and bottom faces get arrow coordinates, taken from x and z. The tip at v = 0.88
    // lands at z = 0.76, so on both faces the arrow points along the object's +z.
    const bool capped = face.normal.y != 0.0f;
    // Two triangles on either side of the 0 to 2 diagonal, both with the winding settled above.
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const math::Vec3 p = quad[static_cast<std::size_t>(k)];
      CubeVertex v;
      v.position = p;
      v.normal = face.normal;
      if (capped) v.tex0 = {(p.x + 1.0f) / 2.0f, (p.z + 1.0f) / 2.0f};
      vertices.push_back(v);
    }
  }
  SubMesh sub;
  sub.formatCode = kFormatPosNormalTex2;
  sub.vertexSize = kMeshStride;
  sub.fvf = kMeshFvf;
  sub.vertexCount = static_cast<std::int32_t>(vertices.size());
  sub.indexCount = sub.vertexCount;
  // The vertex store is raw bytes, so its size is the count times the vertex size, not the count.
  sub.vertices.resize(vertices.size() * sizeof(CubeVertex));
  std::memcpy(sub.vertices.data(), vertices.data(), sub.vertices.size());
  for (int i = 0; i < sub.indexCount; ++i) sub.indices.push_back(static_cast<std::uint16_t>(i));
  Mesh cube;
  cube.lods.resize(1);
  cube.lods[0].subMeshes.push_back(std::move(sub));
  return cube;
}

// Paints the arrow texel by texel, sampling at texel centres. The border is tested first and wins
// over the arrow, and the arrow wins over the background.
image::Bitmap ObjectRenderer::ArrowTexels() {
  image::Bitmap texels(kArrowSize, kArrowSize);
  const float n = static_cast<float>(kArrowSize);
  for (int row = 0; row < kArrowSize; ++row) {
    for (int column = 0; column < kArrowSize; ++column) {
      // u across, v down the rows; the arrow runs from v = 0.15 to its tip at v = 0.88.
      const float u = (static_cast<float>(column) + 0.5f) / n;
      const float v = (static_cast<float>(row) + 0.5f) / n;
      const float across = std::fabs(u - 0.5f);
      const bool shaft = v >= 0.15f && v <= 0.58f && across <= 0.1f;
      // The head's half width shrinks from 0.323 at v = 0.5 to zero at the tip, v = 0.88. It
      // overlaps the shaft down to v = 0.58, where it is still 0.255 wide to each side against the
      // shaft's 0.1, so no gap can show between them.
      const bool head = v >= 0.5f && v <= 0.88f && across <= (0.88f - v) * 0.85f;
      const bool border =
          row < 6 || column < 6 || row >= kArrowSize - 6 || column >= kArrowSize - 6;
      texels.At(column, row) = border            ? kArrowBorder
                               : (shaft || head) ? kArrowBody
                                                 : kArrowBackground;
    }
  }
  return texels;
}

// May be called again at any time: the texture is remade only when it is absent, dropped or from
// another device, and the mesh renderer's objects only when it has none.
void ObjectRenderer::Init() {
  // Set before anything else, because CreateDeviceObjects returns at once while it is false.
  initialised = true;
  gfx::Device* device = Device();
  if (device != nullptr && (!arrowTexture_ || arrowTexture_->Dropped() || arrowDevice_ != device)) {
    image::Image pixels = image::MakeImage(image::Format::A8R8G8B8, kArrowSize, kArrowSize, 0);
    image::BuildMipChain(pixels, ArrowTexels());
    auto made = device->CreateTexture(std::move(pixels), gfx::Pool::Managed);
    // A failed creation leaves the texture null. EnsureReady then calls Init again at the next
    // pass, but does not hold the pass back for it; the cube is handed a null texture meanwhile.
    arrowTexture_ = made ? std::move(made).value() : nullptr;
    arrowDevice_ = device;
  }
  if (!meshes_.HasDeviceObjects()) CreateDeviceObjects();
}

void ObjectRenderer::CreateDeviceObjects() {
  if (!initialised) return;
  meshes_.CreateDeviceObjects();
  // Dropped first, because MakeMarkerBuffer keeps a buffer that still looks usable on the same
  // device.
  markerBuffer_.reset();
  MakeMarkerBuffer();
}

// Gives up the mesh renderer's objects and the marker buffer, which lives in the default pool. The
// arrow texture is in the managed pool and is kept. The next pass gets the rest back through
// EnsureReady and MakeMarkerBuffer.
void ObjectRenderer::ReleaseDeviceObjects() {
  if (!initialised) return;
  meshes_.ReleaseDeviceObjects();
  markerBuffer_.reset();
  markerDevice_ = nullptr;
}

// Run at the start of each pass, so a missed Init, a release or a new device is made good there.
// The result leaves out the arrow texture and the marker buffer: object passes can run without
// either, and BeginMarkerPass tests the buffer itself.
bool ObjectRenderer::EnsureReady() {
  if (!initialised || !meshes_.HasDeviceObjects() || !arrowTexture_ || arrowTexture_->Dropped() ||
      arrowDevice_ != Device()) {
    Init();
  }
  return Device() != nullptr && meshes_.HasDeviceObjects();
}

// Needs a successful EnsureReady, as it binds the mesh renderer's buffers. These stay bound for
// all the draws up to EndPass.
void ObjectRenderer::BeginPass(gfx::Device& device) {
  device.SetAddressU(0, gfx::Address::Wrap);
  device.SetAddressV(0, gfx::Address::Wrap);
  meshes_.BindBuffers();
}

// Unbinds the buffers and puts back the alpha test and the world transform. Blending, lighting and
// the texture stages stay as the pass left them.
void ObjectRenderer::EndPass(gfx::Device& device) {
  device.SetAlphaTestEnable(false);
  device.SetTransform(gfx::TransformType::World, math::Identity());
  device.SetStreamSource(nullptr, 0);
  device.SetIndices(nullptr);
}

void ObjectRenderer::DrawObjects(float cameraX, float cameraY, float cameraZ) {
  if (!EnsureReady()) return;
  gfx::Device& device = *Device();
  cameraPosition = {cameraX, cameraY, cameraZ};
  markerMode = false;
  skipTrees = false;
  meshes_.noShaders = false;

  BeginPass(device);
  device.SetAlphaBlendEnable(false);
  device.SetLighting(true);
  device.SetAlphaTestEnable(true);
  device.SetAlphaRef(kLitAlphaRef);
  device.SetAlphaFunc(gfx::Compare::GreaterEqual);
  device.SetCullMode(gfx::Cull::CounterClockwise);
  device.SetColorOp(0, gfx::TextureOp::Modulate);
  device.SetColorArg1(0, gfx::TextureArg::Texture);
  device.SetColorArg2(0, gfx::TextureArg::Current);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device.SetAlphaArg1(0, gfx::TextureArg::Texture);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  // Tells the mesh renderer the blending, alpha test and alpha reference that were just set on the
  // device, so the two must be changed together.
  meshes_.passStates = {false, true, kLitAlphaRef};

  // Compared as squares, which saves a root per object: with a limit of 90000, an object is drawn
  // when its position is less than 300 from the camera. The size of the object plays no part.
  const double limit = static_cast<double>(viewDistanceSquared);
  objects_.ForEachList([&](const InstanceList& list) {
    for (const auto& instance : list) {
      if (!instance) continue;
      const math::Vec3 d = instance->position - cameraPosition;
      const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
      if (static_cast<double>(distanceSquared) < limit) DrawObject(*instance, true);
    }
  });
  EndPass(device);
}

// Draws the selected objects once more in one flat translucent colour. There is no distance limit,
// and an object without a mesh gets its veil on the cube.
void ObjectRenderer::DrawSelection(float cameraX, float cameraY, float cameraZ) {
  if (!EnsureReady()) return;
  gfx::Device& device = *Device();
  cameraPosition = {cameraX, cameraY, cameraZ};
  markerMode = false;
  skipTrees = false;
  // The veil is made by the texture stages set below, which a pixel shader would replace.
  meshes_.noShaders = true;

  BeginPass(device);
  device.SetTextureFactor(kVeilFactor);
  device.SetAlphaBlendEnable(true);
  device.SetLighting(false);
  device.SetAlphaTestEnable(true);
  // Only fully transparent results are dropped. The tested alpha is the texel's times 0.2, so the
  // lit pass's reference of 102 would reject even an opaque texel, which comes out at 51.
  device.SetAlphaRef(1);
  device.SetAlphaFunc(gfx::Compare::GreaterEqual);
  device.SetColorOp(0, gfx::TextureOp::SelectArg2);
  device.SetColorArg2(0, gfx::TextureArg::TextureFactor);
  device.SetAlphaOp(0, gfx::TextureOp::Modulate);
  device.SetAlphaArg1(0, gfx::TextureArg::Texture);
  device.SetAlphaArg2(0, gfx::TextureArg::TextureFactor);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  meshes_.passStates = {true, true, 1};

  for (const ObjectInstance* instance : objects_.selection) {
    if (instance != nullptr) DrawObject(*instance, true);
  }
  EndPass(device);
  // Put back at once, since DrawMesh can also be called from outside a pass and would otherwise go
  // on without shaders.
  meshes_.noShaders = false;
}

// Draws the static objects only, without trees, without placeholder cubes and at any distance.
// cameraPosition is left as the last pass set it.
void ObjectRenderer::DrawObjectsForMinimap() {
  if (!EnsureReady()) return;
  gfx::Device& device = *Device();
  markerMode = false;
  skipTrees = true;
  meshes_.noShaders = false;

  BeginPass(device);
  device.SetAlphaBlendEnable(true);
  device.SetLighting(true);
  device.SetAlphaTestEnable(true);
  device.SetAlphaRef(kLitAlphaRef);
  device.SetAlphaFunc(gfx::Compare::GreaterEqual);
  device.SetColorOp(0, gfx::TextureOp::Modulate);
  device.SetColorArg1(0, gfx::TextureArg::Texture);
  device.SetColorArg2(0, gfx::TextureArg::Current);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device.SetAlphaArg1(0, gfx::TextureArg::Texture);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  meshes_.passStates = {true, true, kLitAlphaRef};

  for (const auto& instance : objects_.staticObjects) {
    if (instance) DrawObject(*instance, false);
  }
  EndPass(device);
  skipTrees = false;
}

// A spawner's name belongs to a spawner template, which names one object template per team. With
// teamPreview at neither 1 nor 2 the result is null, and DrawObject shows the cube.
// BuildObjectCollision makes the same choice by team, so that what is picked matches what is seen.
const ObjectTemplate* ObjectRenderer::TemplateShown(const ObjectInstance& instance) const {
  if (instance.isObjectSpawner && objects_.conquest != nullptr) {
    if (const ObjectSpawnerTemplate* spawner =
            objects_.conquest->FindObjectSpawnerTemplate(instance.templateName)) {
      if (teamPreview == 1) return objects_.LookupByName(spawner->team1Template);
      if (teamPreview == 2) return objects_.LookupByName(spawner->team2Template);
      return nullptr;
    }
  }
  return objects_.TemplateOf(instance);
}

void ObjectRenderer::DrawObject(const ObjectInstance& instance, bool allowPlaceholder) {
  // A placeholder that is not allowed counts as drawn already.
  meshes_.drawnSomething = !allowPlaceholder;
  // Starts as the identity, so BuildWorldMatrix leaves just the instance's own scaling, rotation
  // and translation.
  math::Matrix matrix;
  BuildWorldMatrix(matrix, &instance.position, &instance.rotation, &instance.scale);
  // Markers end here and never reach a template or the cube. The first flag that matches decides,
  // and an instance with none of the three draws nothing.
  if (markerMode) {
    if (instance.isControlPoint) {
      DrawControlPointMarker(instance, matrix);
    } else if (instance.isObjectSpawner) {
      DrawObjectSpawnerMarker(instance, matrix);
    } else if (instance.isSoldierSpawn) {
      DrawSoldierSpawnMarker(instance, matrix);
    }
    return;
  }
  const ObjectTemplate* objectTemplate = TemplateShown(instance);
  if (objectTemplate != nullptr) DrawTemplate(*objectTemplate, matrix);
  // Reached with the flag still false when there is no template, when its walk drew no mesh, or
  // when forceDefaultMesh kept DrawTemplate from walking. The cube takes the object's full matrix,
  // scale included.
  if (!meshes_.drawnSomething) meshes_.DrawMesh(&placeholderCube, matrix, 0, arrowTexture_.get());
}

void ObjectRenderer::DrawTemplate(const ObjectTemplate& objectTemplate,
                                  const math::Matrix& matrix) {
  // Every object is the placeholder while the setting asks for it, also when its mesh was read
  // for an earlier level.
  if (objects_.forceDefaultMesh) return;
  WalkTemplate(objects_, objectTemplate, matrix, TemplateChildren::Drawn,
               [this](const ObjectTemplate& t, const math::Matrix& placed) {
                 const ObjectTemplate::Resolved& found = objects_.Resolve(t);
                 // Returning here skips this one template; the walk still goes on to its children,
                 // so a template without a mesh can serve as a mere group.
                 if (found.mesh == nullptr) return;
                 // The geometry is used without a null test: Resolve has to supply one whenever it
                 // supplies a mesh.
                 if (skipTrees && found.geometry->isTreeMesh) return;
                 meshes_.DrawMesh(found.mesh, placed, 0);
               });
}

void ObjectRenderer::DrawMesh(const Mesh* mesh, const math::Matrix& matrix, int lod) {
  meshes_.DrawMesh(mesh, matrix, lod);
}

// ---- Collision ----

void ObjectRenderer::BuildObjectCollision(ObjectInstance& instance) {
  // Set by AppendMeshTriangles once it has written a triangle. A member carries it because those
  // calls sit inside the walk's callback.
  appended_ = false;
  instance.collisionVertices.clear();
  // An inside-out box: the first triangle's limits replace these values in the min and max steps,
  // with no special case for an empty box.
  instance.boundsMin = {FLT_MAX, FLT_MAX, FLT_MAX};
  instance.boundsMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  math::Matrix matrix;
  BuildWorldMatrix(matrix, &instance.position, &instance.rotation, &instance.scale);

  const ObjectTemplate* objectTemplate = nullptr;
  // A spawner with no team previewed, or with an unknown spawner template, keeps a null template
  // and is picked as the cube.
  if (instance.isObjectSpawner) {
    const ConquestManager* conquest = objects_.conquest;
    const ObjectSpawnerTemplate* spawner =
        conquest != nullptr ? conquest->FindObjectSpawnerTemplate(instance.templateName) : nullptr;
    if (spawner != nullptr && teamPreview == 1) {
      objectTemplate = objects_.LookupByName(spawner->team1Template);
    } else if (spawner != nullptr && teamPreview == 2) {
      objectTemplate = objects_.LookupByName(spawner->team2Template);
    }
  } else {
    objectTemplate = objects_.LookupByName(instance.templateName);
  }
  // The box grows as the triangles are appended. While every object is drawn as the cube, each
  // is picked as the cube too.
  if (objectTemplate != nullptr && !objects_.forceDefaultMesh) {
    AppendTemplateTriangles(instance, *objectTemplate, matrix);
  }
  // Also covers a template whose meshes gave no usable triangle, so such an object can still be
  // picked where its cube is drawn.
  if (!appended_) AppendMeshTriangles(instance, &placeholderCube, matrix, 0);
}

void ObjectRenderer::AppendTemplateTriangles(ObjectInstance& instance,
                                             const ObjectTemplate& objectTemplate,
                                             const math::Matrix& matrix) {
  // Unlike drawing, this walk enters the children of a kit, and trees are not filtered out.
  WalkTemplate(objects_, objectTemplate, matrix, TemplateChildren::Collided,
               [&](const ObjectTemplate& t, const math::Matrix& placed) {
                 const ObjectTemplate::Resolved& found = objects_.Resolve(t);
                 if (found.mesh != nullptr) AppendMeshTriangles(instance, found.mesh, placed, 0);
               });
}

// Appends one level of a mesh to the instance in world space, three vertices per triangle, and
// widens the instance's box to match. Counts and indices are checked against the data really held,
// so a damaged mesh loses triangles but is not read out of bounds.
void ObjectRenderer::AppendMeshTriangles(ObjectInstance& instance, const Mesh* mesh,
                                         const math::Matrix& matrix, int lod) {
  if (mesh == nullptr || lod < 0 || lod >= mesh->LodCount()) return;
  std::vector<math::Vec3>& out = instance.collisionVertices;
  const math::Matrix& m = matrix;
  auto transform = [&m](const std::uint8_t* at) {
    // Copied rather than cast: the vertex store is plain bytes and promises no float alignment.
    float p[3];
    std::memcpy(p, at, sizeof p);
    return math::Vec3{p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0],
                      p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1],
                      p[0] * m.m[0][2] + p[1] * m.m[1][2] + p[2] * m.m[2][2] + m.m[3][2]};
  };
  for (const SubMesh& sub : mesh->lods[static_cast<std::size_t>(lod)].subMeshes) {
    // A position is the vertex's first three floats: a vertex shorter than that, in the file or
    // in memory, has none.
    constexpr std::size_t kPosition = 3 * sizeof(float);
    if (sub.vertexSize < static_cast<std::int32_t>(kPosition) ||
        sub.stride < static_cast<std::int32_t>(kPosition) || sub.vertexCount <= 0) {
      continue;
    }
    const std::size_t stride = static_cast<std::size_t>(sub.stride);
    // The number of vertices whose position lies wholly inside the data. The last one needs only
    // its first 12 bytes: with a stride of 40 and 92 bytes, (92 - 12) / 40 + 1 gives 3. The early
    // test for short data keeps the unsigned subtraction from wrapping.
    const std::size_t count = std::min(
        static_cast<std::size_t>(sub.vertexCount),
        sub.vertices.size() >= kPosition ? (sub.vertices.size() - kPosition) / stride + 1 : 0);
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(sub.indexCount, 0)), sub.indices.size());
    // Drops the indices of an unfinished last triangle: 8 become 6.
    const std::size_t whole = n - n % 3;
    if (whole == 0 || count == 0) continue;
    // Gives up the rest of this mesh, not only this submesh. Later meshes of the same template
    // still come through here and may fit. The test counts all corners, including those of
    // triangles skipped further down.
    if (out.size() + whole > kMaxCollisionVertices) return;
    const std::uint8_t* bytes = sub.vertices.data();
    // Vertices are shared between triangles: each is transformed once when there are fewer of
    // them than corners.
    const bool shared = count <= whole;
    if (shared) {
      // A member, so that its memory is reused from one submesh and object to the next.
      transformed_.resize(count);
      for (std::size_t v = 0; v < count; ++v) transformed_[v] = transform(bytes + v * stride);
    }
    // The box grows with the triangles as they are written: each triangle's own box first, so
    // that the running box waits on one step per triangle.
    float loX = FLT_MAX, loY = FLT_MAX, loZ = FLT_MAX;
    float hiX = -FLT_MAX, hiY = -FLT_MAX, hiZ = -FLT_MAX;
    const std::size_t start = out.size();
    // Grown by doubling: an exact reserve per submesh would copy the list again for each one.
    if (out.capacity() < start + whole) out.reserve(std::max(start + whole, 2 * out.capacity()));
    auto corner = [&](std::uint16_t index) {
      return shared ? transformed_[index]
                    : transform(bytes + static_cast<std::size_t>(index) * stride);
    };
    for (std::size_t k = 0; k < whole; k += 3) {
      const std::uint16_t* at = &sub.indices[k];
      // Must come before corner(), which does no check of its own. One bad index drops the whole
      // triangle and keeps the list in multiples of three.
      if (at[0] >= count || at[1] >= count || at[2] >= count) continue;
      const math::Vec3 a = corner(at[0]);
      const math::Vec3 b = corner(at[1]);
      const math::Vec3 c = corner(at[2]);
      out.push_back(a);
      out.push_back(b);
      out.push_back(c);
      loX = std::min(loX, std::min(a.x, std::min(b.x, c.x)));
      loY = std::min(loY, std::min(a.y, std::min(b.y, c.y)));
      loZ = std::min(loZ, std::min(a.z, std::min(b.z, c.z)));
      hiX = std::max(hiX, std::max(a.x, std::max(b.x, c.x)));
      hiY = std::max(hiY, std::max(a.y, std::max(b.y, c.y)));
      hiZ = std::max(hiZ, std::max(a.z, std::max(b.z, c.z)));
    }
    // When all triangles were skipped, appended_ has to stay as it was, or the cube would not step
    // in.
    if (out.size() == start) continue;
    appended_ = true;
    math::Vec3& boxLo = instance.boundsMin;
    math::Vec3& boxHi = instance.boundsMax;
    boxLo = {std::min(boxLo.x, loX), std::min(boxLo.y, loY), std::min(boxLo.z, loZ)};
    boxHi = {std::max(boxHi.x, hiX), std::max(boxHi.y, hiY), std::max(boxHi.z, hiZ)};
  }
}

// ---- Conquest markers ----

namespace {

// Has no alpha of its own; each user puts one into the top byte.
constexpr std::uint32_t kMarkerGreen = 0x00D900u;
constexpr float kPi = 3.14159265f;

// An alpha of 0 .. 1 as a byte, rounded.
std::uint32_t AlphaByte(float a) {
  // The last test is written as !(a > 0) so that a NaN also gives 0. An alpha of 0.5 becomes 128.
  if (a >= 1.0f) return 255;
  if (!(a > 0.0f)) return 0;
  return static_cast<std::uint32_t>(a * 255.0f + 0.5f);
}

// A texture factor: alpha `a` (the product, cut to an integer, its low byte) over `rgb`.
std::uint32_t Factor(float a, std::uint32_t rgb) {
  // Here `a` runs from 0 to 255, not 0 to 1 as in AlphaByte: 200 over 0xFFCC00 gives 0xC8FFCC00. A
  // value of 256 would wrap to 0, so callers keep their products below that.
  const std::uint32_t byte = static_cast<std::uint32_t>(sys::TruncateToInt32(a)) & 0xFFu;
  return byte << 24 | (rgb & 0xFFFFFFu);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The near factor of a marker at distance d: 1 - d x rate, at least 0.1.
float Near(float d, float rate) { return std::max(1.0f - d * rate, 0.1f); }

float Distance(math::Vec3 a, math::Vec3 b) {
  const math::Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A grid of `segments` x `bands` cells, two triangles each, with the corner of step (s, b).
template <class Corner>
void AppendGrid(std::vector<ObjectRenderer::MarkerVertex>& out, int segments, int bands,
                Corner corner) {
  auto at = [&](int s, int b) {
    const math::Vec3 p = corner(s, b);
    // The alpha rises from 0 at the first band to 1 in the middle and falls back to 0 at the last,
    // so shapes fade out towards both ends. With 8 bands, step 2 gets 0.5.
    const float t = static_cast<float>(b) / static_cast<float>(bands);
    const float alpha = 1.0f - 2.0f * std::fabs(t - 0.5f);
    out.push_back({p.x, p.y, p.z, AlphaByte(alpha) << 24 | kMarkerGreen});
  };
  // Corners run one step past the last cell in both directions. For the round shapes, step
  // `segments` lands on the angle of step 0 again and closes the surface.
  for (int s = 0; s < segments; ++s) {
    for (int b = 0; b < bands; ++b) {
      at(s, b);
      at(s, b + 1);
      at(s + 1, b + 1);
      at(s + 1, b + 1);
      at(s + 1, b);
      at(s, b);
    }
  }
}

// The cylinder of radius 1 around the y axis, from y -1 to 1.
auto Cylinder(int segments, int bands) {
  // Captured by value, as the lambda is used after this function has returned. The tube has no end
  // caps.
  return [segments, bands](int s, int b) {
    const float angle = (static_cast<float>(s) / static_cast<float>(segments) - 0.5f) * 2.0f * kPi;
    return math::Vec3{std::cos(angle),
                      2.0f * (static_cast<float>(b) / static_cast<float>(bands) - 0.5f),
                      std::sin(angle)};
  };
}

}  // namespace

// The order is fixed, because the kSphereFirst, kCylinderFirst and kPoleFirst ranges point into
// it. The sphere takes 32 x 16 x 6 = 3072 vertices, the 16-sided tube 768 and the 8-sided one 384,
// together the 4224 reserved.
std::vector<ObjectRenderer::MarkerVertex> ObjectRenderer::MarkerVertices() {
  std::vector<MarkerVertex> out;
  out.reserve(4224);
  AppendGrid(out, 32, 16, [](int s, int b) {
    const float latitude = (static_cast<float>(b) / 16.0f - 0.5f) * kPi;
    const float longitude = (static_cast<float>(s) / 32.0f - 0.5f) * 2.0f * kPi;
    return math::Vec3{std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                      std::cos(latitude) * std::sin(longitude)};
  });
  AppendGrid(out, 16, 8, Cylinder(16, 8));
  AppendGrid(out, 8, 8, Cylinder(8, 8));
  return out;
}

// Keeps a usable buffer and otherwise builds a new one. The member is set only after the data is
// written and unlocked, so after a failure it is null and BeginMarkerPass refuses the pass.
void ObjectRenderer::MakeMarkerBuffer() {
  gfx::Device* device = Device();
  if (device == nullptr) return;
  if (markerBuffer_ && !markerBuffer_->Dropped() && markerDevice_ == device) return;
  markerBuffer_.reset();
  auto made = device->CreateVertexBuffer(kMarkerBufferBytes, gfx::Usage::WriteOnly,
                                         gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse,
                                         gfx::Pool::Default);
  if (!made) return;
  std::unique_ptr<gfx::VertexBuffer> buffer = std::move(made).value();
  const std::vector<MarkerVertex> shapes = MarkerVertices();
  const std::size_t bytes = shapes.size() * sizeof(MarkerVertex);
  auto locked = buffer->Lock(0, bytes, gfx::LockFlags::None);
  if (!locked) return;
  std::memcpy(*locked, shapes.data(), bytes);
  if (!buffer->Unlock()) return;
  markerBuffer_ = std::move(buffer);
  markerDevice_ = device;
}

// True means that the device objects, the marker buffer and the Conquest data are all there; the
// callers use objects_.conquest without another test. EndMarkerPass belongs only after a true
// result.
bool ObjectRenderer::BeginMarkerPass(gfx::Device& device, float cameraX, float cameraY,
                                     float cameraZ) {
  if (!EnsureReady()) return false;
  MakeMarkerBuffer();
  if (!markerBuffer_ || objects_.conquest == nullptr) return false;
  cameraPosition = {cameraX, cameraY, cameraZ};
  markerMode = true;
  // Translucent shapes must not hide one another or what is drawn later, so they leave the depth
  // buffer alone.
  device.SetZWriteEnable(false);
  device.SetAlphaBlendEnable(true);
  device.SetColorOp(0, gfx::TextureOp::SelectArg1);
  // The colour comes from the texture factor alone, so the green in the vertices does not show.
  // Their alpha does count: at stage 0, Current is the vertex colour, and its alpha is multiplied
  // by the factor's.
  device.SetColorArg1(0, gfx::TextureArg::TextureFactor);
  device.SetAlphaOp(0, gfx::TextureOp::Modulate);
  device.SetAlphaArg1(0, gfx::TextureArg::Current);
  device.SetAlphaArg2(0, gfx::TextureArg::TextureFactor);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  device.SetVertexFormat(gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse);
  device.SetStreamSource(markerBuffer_.get(), sizeof(MarkerVertex));
  return true;
}

void ObjectRenderer::EndMarkerPass(gfx::Device& device) {
  device.SetTransform(gfx::TransformType::World, math::Identity());
  device.SetZWriteEnable(true);
}

// Draws the same triangles twice, as lines and then filled, each with its own factor. `first`
// counts vertices, not triangles. The fill mode ends as solid, which later draws rely on.
void ObjectRenderer::DrawMarkerShape(gfx::Device& device, int first, int triangles,
                                     std::uint32_t wireColor, std::uint32_t solidColor) {
  device.SetFillMode(gfx::Fill::Wireframe);
  device.SetTextureFactor(wireColor);
  device.DrawPrimitive(gfx::Primitive::TriangleList, first, triangles);
  device.SetFillMode(gfx::Fill::Solid);
  device.SetTextureFactor(solidColor);
  device.DrawPrimitive(gfx::Primitive::TriangleList, first, triangles);
}

// Runs from the top of the control point's sphere to the marker, in world coordinates. The line
// grows stronger towards the marker: with a factor alpha of 0xBB (187), the ends come out at about
// 37 and 187 of 255.
void ObjectRenderer::DrawLinkLine(gfx::Device& device, const ControlPointLinks::End& from,
                                  math::Vec3 to, std::uint32_t factor) {
  const std::array<MarkerVertex, 2> line = {{
      {from.position.x, from.position.y + from.radius, from.position.z, 0x33000000u | kMarkerGreen},
      {to.x, to.y, to.z, 0xFF000000u | kMarkerGreen},
  }};
  device.SetTransform(gfx::TransformType::World, math::Identity());
  device.SetTextureFactor(factor);
  device.DrawPrimitiveUP(gfx::Primitive::LineList, 1, std::as_bytes(std::span(line)),
                         static_cast<int>(sizeof(MarkerVertex)));
}

void ObjectRenderer::DrawControlPoints(float cameraX, float cameraY, float cameraZ) {
  gfx::Device* device = Device();
  if (device == nullptr || !BeginMarkerPass(*device, cameraX, cameraY, cameraZ)) return;
  for (const auto& instance : objects_.conquest->controlPoints) {
    // No line is drawn in this pass, so the buffer bound by BeginMarkerPass serves all the points.
    if (instance) DrawObject(*instance, true);
  }
  EndMarkerPass(*device);
}

void ObjectRenderer::DrawObjectSpawners(float cameraX, float cameraY, float cameraZ) {
  gfx::Device* device = Device();
  if (device == nullptr || !BeginMarkerPass(*device, cameraX, cameraY, cameraZ)) return;
  device->SetCullMode(gfx::Cull::None);
  // Built afresh in each pass and before the first marker, which looks up its line in it. The
  // soldier spawn pass refills the same member with a different key.
  links_.Build(*objects_.conquest, ControlPointLinks::By::ObjectSpawnerId);
  for (const auto& instance : objects_.conquest->objectSpawners) {
    if (!instance) continue;
    // The previous spawner's link line unbound the buffer.
    device->SetStreamSource(markerBuffer_.get(), sizeof(MarkerVertex));
    DrawObject(*instance, true);
  }
  EndMarkerPass(*device);
}

void ObjectRenderer::DrawSoldierSpawns(float cameraX, float cameraY, float cameraZ) {
  gfx::Device* device = Device();
  if (device == nullptr || !BeginMarkerPass(*device, cameraX, cameraY, cameraZ)) return;
  device->SetCullMode(gfx::Cull::None);
  links_.Build(*objects_.conquest, ControlPointLinks::By::SpawnGroupId);
  for (const auto& instance : objects_.conquest->soldierSpawns) {
    if (!instance) continue;
    device->SetStreamSource(markerBuffer_.get(), sizeof(MarkerVertex));
    DrawObject(*instance, true);
  }
  EndMarkerPass(*device);
}

void ObjectRenderer::DrawControlPointMarker(const ObjectInstance& instance,
                                            const math::Matrix& matrix) {
  gfx::Device* device = Device();
  const ConquestManager* conquest = objects_.conquest;
  if (device == nullptr || conquest == nullptr) return;
  // Without a template there is no radius to show (nor to fade by).
  const ControlPointTemplate* t = conquest->FindControlPointTemplate(instance.templateName);
  if (t == nullptr) return;
  const float d = Distance(cameraPosition, instance.position);
  const float r = t->radius;
  // Fades over the 20 units outside the sphere: 0 at the surface or within, 0.5 at 10 units out, 1
  // from 20 units on.
  const float fade = Clamp01((d - r) * 0.05f);
  // Falls with distance down to 0.1, which is reached at 360 units.
  const float near = Near(d, 0.0025f);
  // The unit sphere is scaled by the radius first and then placed, so the instance's own scale
  // applies on top of the radius.
  const math::Matrix world = math::Scaling(r, r, r) * matrix;
  device->SetTransform(gfx::TransformType::World, world);

  constexpr std::uint32_t kShell = 0xFFCC00u;
  device->SetCullMode(gfx::Cull::CounterClockwise);
  // The outer side, weaker as the camera comes close but never below the floors of 0.25 and 0.3.
  // With a radius of 20 and the camera 30 away, fade is 0.5 and near 0.925, so the wire alpha is
  // 92.
  DrawMarkerShape(*device, kSphereFirst, kSphereTriangles,
                  Factor(std::max(fade, 0.25f) * near * 200.0f, kShell),
                  Factor(std::max(fade, 0.3f) * near * 80.0f, kShell));
  // The inner side does the opposite: full strength with the camera inside, gone from 20 units
  // outside. Culling the other way round shows the faces that look inwards.
  const float inside = 1.0f - fade;
  device->SetCullMode(gfx::Cull::Clockwise);
  DrawMarkerShape(*device, kSphereFirst, kSphereTriangles, Factor(inside * 200.0f, kShell),
                  Factor(inside * 80.0f, kShell));

  constexpr std::uint32_t kPole = 0xFF7700u;
  // Applied before the sphere's matrix, so the pole is 0.07 of the radius thick and reaches from
  // the bottom of the sphere to its top.
  device->SetTransform(gfx::TransformType::World, math::Scaling(0.07f, 1.0f, 0.07f) * world);
  device->SetCullMode(gfx::Cull::CounterClockwise);
  DrawMarkerShape(*device, kPoleFirst, kPoleTriangles, Factor(near * 200.0f, kPole),
                  Factor(near * 75.0f, kPole));
}

void ObjectRenderer::DrawObjectSpawnerMarker(const ObjectInstance& instance,
                                             const math::Matrix& matrix) {
  gfx::Device* device = Device();
  if (device == nullptr) return;
  const math::Vec3 p = instance.position;
  const float near = Near(Distance(cameraPosition, p), 0.005f);
  // The cylinder holds the object's box: its widest horizontal reach from the position (5 for a
  // box too wide to be the object's own), and its height above it.
  const float toMin = std::hypot(instance.boundsMin.x - p.x, instance.boundsMin.z - p.z);
  const float toMax = std::hypot(instance.boundsMax.x - p.x, instance.boundsMax.z - p.z);
  float radius = std::max(toMin, toMax);
  if (radius > 500.0f) radius = 5.0f;
  const float height = std::max(instance.boundsMin.y - p.y, instance.boundsMax.y - p.y);
  // The cylinder spans -1 to 1, so the height counts both up and down from the position: a box 4
  // high above it gives a tube reaching 6 each way before the instance's own scale.
  device->SetTransform(gfx::TransformType::World,
                       math::Scaling(radius + 0.5f, 1.5f * height, radius + 0.5f) * matrix);
  constexpr std::uint32_t kGreen = 0x009900u;
  DrawMarkerShape(*device, kCylinderFirst, kCylinderTriangles, Factor(near * 150.0f, kGreen),
                  Factor(near * 125.0f, kGreen));
  // A spawner whose id has no link gets no line. Drawing one unbinds the marker buffer, so it has
  // to come after the shape.
  if (const ControlPointLinks::End* end = links_.Find(instance.osId)) {
    DrawLinkLine(*device, *end, p, 0xBB009900u);
  }
}

void ObjectRenderer::DrawSoldierSpawnMarker(const ObjectInstance& instance,
                                            const math::Matrix& matrix) {
  gfx::Device* device = Device();
  const ConquestManager* conquest = objects_.conquest;
  if (device == nullptr || conquest == nullptr) return;
  const float near = Near(Distance(cameraPosition, instance.position), 0.005f);
  // A fixed size, as a soldier spawn has no mesh to enclose: radius 1.6 and 5 units up and down,
  // before the instance's scale.
  device->SetTransform(gfx::TransformType::World, math::Scaling(1.6f, 5.0f, 1.6f) * matrix);
  constexpr std::uint32_t kRed = 0xFF3300u;
  DrawMarkerShape(*device, kCylinderFirst, kCylinderTriangles, Factor(near * 100.0f, kRed),
                  Factor(near * 70.0f, kRed));
  const SoldierSpawnTemplate* t = conquest->FindSoldierSpawnTemplate(instance.templateName);
  // A spawn without a template still gets its cylinder and is looked up as group -1.
  if (const ControlPointLinks::End* end = links_.Find(t != nullptr ? t->group : -1)) {
    DrawLinkLine(*device, *end, instance.position, 0xBBFF3300u);
  }
}

ObjectRenderer& GetObjectRenderer() {
  // The Conquest data attaches to the object manager first, so that every object, Conquest ones
  // included, is drawn and collided.
  GetConquestManager();
  // Made at the first call and kept until the program ends. Its destructor still reads the object
  // manager, which therefore has to outlive it.
  static ObjectRenderer renderer(GetObjectManager(), GetMeshRenderer());
  return renderer;
}
