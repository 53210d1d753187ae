/*
 * Draws meshes by copying each submesh into one shared vertex buffer and one shared index buffer
 * and drawing it from there. DrawMesh sets the world transform and passes the submeshes of one
 * level to DrawSubMesh, which has Stream place the data, then picks the texture, sets the states,
 * draws and puts states back. EnsureDeviceObjects and then BindBuffers must come before the draws;
 * while the buffers do not exist, a draw simply returns. The write positions carry over from draw
 * to draw and return to 0 when a buffer fills up or is made again.
 */
#include "render/MeshRenderer.h"

#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "render/Engine.h"

namespace {

constexpr gfx::VertexFormat kMeshFormat =
    gfx::VertexFormat::Xyz | gfx::VertexFormat::Normal | gfx::VertexFormat::Tex2;
// DrawSubMesh compares a submesh's fvf with kMeshFvf but gives the device kMeshFormat, so the two
// must stand for the same layout.
static_assert(static_cast<std::int32_t>(kMeshFormat) == kMeshFvf);

// A subshader's alpha reference (0 .. 1) as the device's byte; out-of-range and NaN references
// from a script stay within 0 .. 255.
std::uint32_t AlphaRefByte(float reference) {
  const float scaled = reference * 255.0f;
  // The negated test also catches NaN, which fails every ordered comparison and must not reach the
  // integer conversion.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  // The fraction is cut off: a reference of 0.5 gives 127.5 and so 127.
  return static_cast<std::uint32_t>(scaled);
}

}  // namespace

gfx::Device* MeshRenderer::Device() const {
  EngineDevices* devices = GetDevices();
  return devices != nullptr ? devices->device.get() : nullptr;
}

// The device is noted in madeOn_ even when it is null. If one of the two buffers cannot be made,
// its pointer stays empty, HasDeviceObjects reports false and the draws do nothing.
void MeshRenderer::CreateDeviceObjects() {
  vertexBuffer_.reset();
  indexBuffer_.reset();
  vertexWritePosition = 0;
  indexWritePosition = 0;
  gfx::Device* device = Device();
  madeOn_ = device;
  if (device == nullptr) return;
  const gfx::Usage usage = gfx::Usage::WriteOnly | gfx::Usage::Dynamic;
  auto vertices =
      device->CreateVertexBuffer(static_cast<std::size_t>(kVertexCapacity) * kMeshStride, usage,
                                 kMeshFormat, gfx::Pool::Default);
  auto indices = device->CreateIndexBuffer(static_cast<std::size_t>(kIndexCapacity) * 2, usage,
                                           gfx::Pool::Default);
  if (vertices) vertexBuffer_ = std::move(vertices).value();
  if (indices) indexBuffer_ = std::move(indices).value();
}

void MeshRenderer::ReleaseDeviceObjects() {
  vertexBuffer_.reset();
  indexBuffer_.reset();
}

bool MeshRenderer::HasDeviceObjects() const {
  return vertexBuffer_ && indexBuffer_ && !vertexBuffer_->Dropped() && !indexBuffer_->Dropped() &&
         madeOn_ == Device() && madeOn_ != nullptr;
}

void MeshRenderer::EnsureDeviceObjects() {
  if (!HasDeviceObjects()) CreateDeviceObjects();
}

void MeshRenderer::BindBuffers() {
  gfx::Device* device = Device();
  if (device == nullptr || !HasDeviceObjects()) return;
  device->SetStreamSource(vertexBuffer_.get(), kMeshStride);
  device->SetIndices(indexBuffer_.get());
}

void MeshRenderer::DrawMesh(const Mesh* mesh, const math::Matrix& matrix, int lod,
                            gfx::Texture* plainTexture) {
  if (mesh == nullptr || lod < 0 || lod >= mesh->LodCount()) return;
  gfx::Device* device = Device();
  if (device == nullptr || !HasDeviceObjects()) return;
  device->SetTransform(gfx::TransformType::World, matrix);
  for (const SubMesh& sub : mesh->lods[static_cast<std::size_t>(lod)].subMeshes) {
    DrawSubMesh(*device, sub, plainTexture);
  }
}

// Gives back the place of the data through baseVertex and baseIndex. The submesh has to fit both
// capacities, which DrawSubMesh checks before calling.
bool MeshRenderer::Stream(const SubMesh& sub, int& baseVertex, int& baseIndex) {
  // Appended while it ends below the capacity; otherwise everything starts again at 0.
  gfx::LockFlags vertexFlags = gfx::LockFlags::NoOverwrite;
  // With 32000 vertices written, 1000 more would end at 33000, so the buffer is discarded and they
  // go to 0; 700 more would end at 32700 and are appended.
  if (vertexWritePosition + sub.vertexCount >= kVertexCapacity) {
    vertexFlags = gfx::LockFlags::Discard;
    vertexWritePosition = 0;
  }
  baseVertex = vertexWritePosition;
  const std::size_t vertexBytes = static_cast<std::size_t>(sub.vertexCount) * kMeshStride;
  if (vertexBytes > 0) {
    auto locked = vertexBuffer_->Lock(static_cast<std::size_t>(baseVertex) * kMeshStride,
                                      vertexBytes, vertexFlags);
    if (!locked) return false;
    std::memcpy(*locked, sub.vertices.data(), vertexBytes);
    vertexBuffer_->Unlock();
  }
  vertexWritePosition += sub.vertexCount;

  gfx::LockFlags indexFlags = gfx::LockFlags::NoOverwrite;
  // The index buffer wraps on its own, so one buffer may start again at 0 while the other goes on
  // appending.
  if (indexWritePosition + sub.indexCount >= kIndexCapacity) {
    indexFlags = gfx::LockFlags::Discard;
    indexWritePosition = 0;
  }
  baseIndex = indexWritePosition;
  if (sub.indexCount > 0) {
    auto locked = indexBuffer_->Lock(static_cast<std::size_t>(baseIndex) * 2,
                                     static_cast<std::size_t>(sub.indexCount) * 2, indexFlags);
    if (!locked) return false;
    std::uint16_t* out = *locked;
    // The submesh's indices count from its own first vertex and are moved to where Stream put it:
    // base 1000 turns index 5 into 1005. Base plus an index within the submesh stays below 32768,
    // so the sum fits 16 bits.
    const auto base = static_cast<std::uint16_t>(baseVertex);
    for (std::size_t i = 0; i < sub.indices.size(); ++i) {
      out[i] = static_cast<std::uint16_t>(sub.indices[i] + base);
    }
    indexBuffer_->Unlock();
  }
  indexWritePosition += sub.indexCount;
  return true;
}

void MeshRenderer::DrawSubMesh(gfx::Device& device, const SubMesh& sub,
                               gfx::Texture* plainTexture) {
  device.SetVertexFormat(kMeshFormat);
  if (sub.fvf != kMeshFvf) return;

  // Leftover indices are dropped: 7 indices make 2 triangles.
  const int triangles = sub.indexCount / 3;
  const bool fitsBuffers = sub.vertexCount <= kVertexCapacity && sub.indexCount <= kIndexCapacity;
  int baseVertex = 0;
  int baseIndex = 0;
  if (fitsBuffers && !Stream(sub, baseVertex, baseIndex)) return;

  // Every submesh binds its own texture, so none shows the previous draw's. The subshader and
  // its texture are looked up again only when a library changed or the texture's device went.
  TextureLibrary& textures = meshes_.Textures();
  // The generations are compared first, so Dropped is asked only of a texture noted under the
  // present state of both libraries.
  if (sub.seenShaders != meshes_.Generation() || sub.seenTextures != textures.Generation() ||
      (sub.seenTexture != nullptr && sub.seenTexture->Dropped())) {
    sub.seenShader = meshes_.FindShader(sub.shaderName);
    sub.seenTexture = sub.seenShader != nullptr && !sub.seenShader->texture.empty()
                          ? textures.Find(sub.seenShader->texture)
                          : nullptr;
    sub.seenShaders = meshes_.Generation();
    sub.seenTextures = textures.Generation();
  }
  const Shader* shader = sub.seenShader;
  const bool shaderTexture = shader != nullptr && !shader->texture.empty();
  // A subshader that names a texture gets whatever the library found for it; plainTexture stands
  // in only when no texture is named.
  gfx::Texture* texture = shaderTexture             ? sub.seenTexture
                          : plainTexture != nullptr ? plainTexture
                                                    : textures.DefaultTexture();
  device.SetTexture(0, texture);
  if (!noShaders && shaderTexture) {
    if (shader->transparent) {
      device.SetAlphaBlendEnable(true);
      device.SetAlphaTestEnable(true);
      device.SetAlphaRef(AlphaRefByte(shader->alphaTestRef));
    }
    if (skyMode || shader->twosided) device.SetCullMode(gfx::Cull::None);
  }
  // The fog, lighting and stage operations set here are not put back below and stay in force after
  // the draw.
  if (skyMode) {
    device.SetColorOp(0, gfx::TextureOp::SelectArg1);
    device.SetColorArg1(0, gfx::TextureArg::Texture);
    device.SetAlphaOp(0, gfx::TextureOp::SelectArg2);
    device.SetAlphaArg2(0, gfx::TextureArg::Current);
    device.SetFogEnable(false);
    device.SetLighting(false);
    device.SetCullMode(gfx::Cull::None);
  }

  if (triangles >= 1) {
    drawnSomething = true;
    if (fitsBuffers) {
      // Stream has already added baseVertex to each index, so the indices count from the start of
      // the vertex buffer.
      device.DrawIndexedPrimitive(gfx::Primitive::TriangleList, baseVertex, sub.vertexCount,
                                  baseIndex, triangles);
    } else {
      // Too large for the buffers: drawn from its own memory, which unbinds them.
      device.DrawIndexedPrimitiveUP(
          gfx::Primitive::TriangleList, 0, sub.vertexCount, triangles,
          std::span(sub.indices).first(static_cast<std::size_t>(triangles) * 3),
          std::as_bytes(std::span(sub.vertices)), kMeshStride);
      BindBuffers();
    }
  }

  if (shader != nullptr && !noShaders) {
    if (shader->transparent) {
      device.SetAlphaBlendEnable(passStates.alphaBlend);
      device.SetAlphaTestEnable(passStates.alphaTest);
      device.SetAlphaRef(passStates.alphaRef);
    }
    // PassStates holds no culling mode, so a pass is taken to run with counter-clockwise culling.
    if (skyMode || shader->twosided) device.SetCullMode(gfx::Cull::CounterClockwise);
  }
}

// Built on the first call, without buffers; CreateDeviceObjects makes those.
MeshRenderer& GetMeshRenderer() {
  static MeshRenderer renderer(GetMeshLibrary());
  return renderer;
}
