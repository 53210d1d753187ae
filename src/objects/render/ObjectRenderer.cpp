#include "objects/render/ObjectRenderer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/Device.h"
#include "platform/image/Mips.h"
#include "render/Engine.h"

namespace {

// The lit pass's alpha test: texels below 40 % alpha are not drawn.
constexpr std::uint32_t kLitAlphaRef = 102;
constexpr std::uint32_t kVeilFactor = 0x33FFEE00u;

struct CubeVertex {
  math::Vec3 position;
  math::Vec3 normal;
  math::Vec2 tex0;
  math::Vec2 tex1;
};
static_assert(sizeof(CubeVertex) == kMeshStride);

// Arrow colours.
constexpr std::uint32_t kArrowBackground = 0xFFE6E6E6u;
constexpr std::uint32_t kArrowBorder = 0xFF404040u;
constexpr std::uint32_t kArrowBody = 0xFFD01818u;

}  // namespace

ObjectRenderer::ObjectRenderer(ObjectManager& objects, MeshRenderer& meshes)
    : objects_(objects), meshes_(meshes) {}

ObjectRenderer::ObjectRenderer() : ObjectRenderer(GetObjectManager(), GetMeshRenderer()) {}

gfx::Device* ObjectRenderer::Device() const {
  EngineDevices* devices = GetDevices();
  return devices != nullptr ? devices->device.get() : nullptr;
}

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
    auto corner = [&](float s, float t) { return face.normal + face.a * s + face.b * t; };
    std::array<math::Vec3, 4> quad = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    // Front faces run clockwise on screen: seen from outside, the normal of (v1 - v0) x (v2 - v0)
    // points at the viewer.
    if (math::Dot(math::Cross(quad[1] - quad[0], quad[2] - quad[0]), face.normal) < 0.0f) {
      std::swap(quad[1], quad[3]);
    }
    const bool capped = face.normal.y != 0.0f;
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
  sub.vertices.resize(vertices.size() * sizeof(CubeVertex));
  std::memcpy(sub.vertices.data(), vertices.data(), sub.vertices.size());
  for (int i = 0; i < sub.indexCount; ++i) sub.indices.push_back(static_cast<std::uint16_t>(i));
  Mesh cube;
  cube.lods.resize(1);
  cube.lods[0].subMeshes.push_back(std::move(sub));
  return cube;
}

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

void ObjectRenderer::Init() {
  if (!initialised) {
    placeholderCube = MakePlaceholderCube();
    initialised = true;
  }
  gfx::Device* device = Device();
  if (device != nullptr && (!arrowTexture_ || arrowTexture_->Dropped() || arrowDevice_ != device)) {
    image::Image pixels = image::MakeImage(image::Format::A8R8G8B8, kArrowSize, kArrowSize, 0);
    image::BuildMipChain(pixels, ArrowTexels());
    auto made = device->CreateTexture(std::move(pixels), gfx::Pool::Managed);
    arrowTexture_ = made ? std::move(made).value() : nullptr;
    arrowDevice_ = device;
  }
  if (!meshes_.HasDeviceObjects()) CreateDeviceObjects();
}

void ObjectRenderer::CreateDeviceObjects() {
  if (!initialised) return;
  meshes_.CreateDeviceObjects();
}

void ObjectRenderer::ReleaseDeviceObjects() {
  if (!initialised) return;
  meshes_.ReleaseDeviceObjects();
}

bool ObjectRenderer::EnsureReady() {
  if (!initialised || !meshes_.HasDeviceObjects() || !arrowTexture_ || arrowTexture_->Dropped() ||
      arrowDevice_ != Device()) {
    Init();
  }
  return Device() != nullptr && meshes_.HasDeviceObjects();
}

void ObjectRenderer::BeginPass(gfx::Device& device) {
  device.SetAddressU(0, gfx::Address::Wrap);
  device.SetAddressV(0, gfx::Address::Wrap);
  meshes_.BindBuffers();
}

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
  meshes_.passStates = {false, true, kLitAlphaRef};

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

void ObjectRenderer::DrawSelection(float cameraX, float cameraY, float cameraZ) {
  if (!EnsureReady()) return;
  gfx::Device& device = *Device();
  cameraPosition = {cameraX, cameraY, cameraZ};
  markerMode = false;
  skipTrees = false;
  meshes_.noShaders = true;

  BeginPass(device);
  device.SetTextureFactor(kVeilFactor);
  device.SetAlphaBlendEnable(true);
  device.SetLighting(false);
  device.SetAlphaTestEnable(true);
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
  meshes_.noShaders = false;
}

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

void ObjectRenderer::DrawObject(const ObjectInstance& instance, bool allowPlaceholder) {
  // A placeholder that is not allowed counts as drawn already.
  meshes_.drawnSomething = !allowPlaceholder;
  const ObjectTemplate* objectTemplate = objects_.TemplateOf(instance);
  math::Matrix matrix;
  BuildWorldMatrix(matrix, &instance.position, &instance.rotation, &instance.scale);
  if (markerMode) return;
  if (objectTemplate != nullptr) DrawTemplate(*objectTemplate, matrix);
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
                 if (found.mesh == nullptr) return;
                 if (skipTrees && found.geometry->isTreeMesh) return;
                 meshes_.DrawMesh(found.mesh, placed, 0);
               });
}

void ObjectRenderer::DrawMesh(const Mesh* mesh, const math::Matrix& matrix, int lod) {
  meshes_.DrawMesh(mesh, matrix, lod);
}

ObjectRenderer& GetObjectRenderer() {
  static ObjectRenderer renderer(GetObjectManager(), GetMeshRenderer());
  return renderer;
}
