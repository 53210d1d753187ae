#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Backend.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/RenderTarget.h"
#include "platform/gfx/State.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/VertexFormat.h"
#include "platform/image/Format.h"
#include "platform/math/Matrix.h"
#include "platform/system/Result.h"

namespace gfx {

// The drawing device. It holds every render state, texture-stage state, transform, the viewport,
// the light and the material, the bound textures and buffers, and every resource's CPU copy; a
// Backend draws with them. States start at the documented defaults (State.h) and return to them
// at every reset.
//
// Misuse (drawing outside a scene, a dropped or locked resource, a range outside a buffer, a
// stage out of range ...) is refused: the call has no effect, returns false or a failure where it
// returns anything, and its reason goes to the error handler.
//
// Loss: when the backend's context goes away (a failed Present, or OnContextLost), the device is
// lost: draws and clears do nothing, Present reports DeviceLost, and TestCooperativeLevel answers
// Lost until the backend can make a context again, then NotReset. Reset then drops every
// default-pool resource that is still alive (using one afterwards is refused), restores the
// default states and makes the device usable. Managed resources need nothing: they are uploaded
// again from their CPU copies when next drawn.
//
// Main thread only.
class Device {
 public:
  using ErrorHandler = std::function<void(const std::string& reason)>;

  // Every state and binding, for helpers (the sprite, the font) that draw with states of their
  // own and leave the device as they found it.
  struct SavedState {
    DrawState state;
    Bindings bindings;
  };

  // A device drawing through `backend`; fails when the backend cannot make its back buffer.
  static sys::Result<std::unique_ptr<Device>> Create(std::unique_ptr<Backend> backend,
                                                     const PresentParameters& parameters);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // ---- Resources ----

  // A texture of width x height with `levels` mip levels (0: the full chain down to 1 x 1),
  // zero-filled.
  sys::Result<std::unique_ptr<Texture>> CreateTexture(int width, int height, int levels,
                                                      image::Format format, Pool pool);
  // A texture holding these pixels (levels largest first, each half the one before).
  sys::Result<std::unique_ptr<Texture>> CreateTexture(image::Image pixels, Pool pool);
  // A vertex buffer of `bytes` bytes for vertices of `format`.
  sys::Result<std::unique_ptr<VertexBuffer>> CreateVertexBuffer(std::size_t bytes, Usage usage,
                                                                VertexFormat format, Pool pool);
  // A buffer of 16-bit indices, `bytes` bytes long (even).
  sys::Result<std::unique_ptr<IndexBuffer>> CreateIndexBuffer(std::size_t bytes, Usage usage,
                                                              Pool pool);
  // Copies a system-memory texture into a default-pool one of the same format. The destination's
  // level 0 takes the source level of the same size (so a 512-texel texture takes level 1 of a
  // 1024-texel one), and each further level the next.
  sys::Status UpdateTexture(const Texture& source, Texture& destination);
  // An off-screen A8R8G8B8 target of width x height without a depth buffer, in the default pool.
  sys::Result<std::unique_ptr<RenderTarget>> CreateRenderTarget(int width, int height);

  // ---- Render states (defaults in RenderStates) ----

  void SetZEnable(bool on) { state_.render.zEnable = on; }
  void SetZWriteEnable(bool on) { state_.render.zWriteEnable = on; }
  void SetZFunc(Compare func) { state_.render.zFunc = func; }
  void SetFillMode(Fill mode) { state_.render.fillMode = mode; }
  void SetCullMode(Cull mode) { state_.render.cullMode = mode; }
  void SetAlphaTestEnable(bool on) { state_.render.alphaTestEnable = on; }
  // 0 .. 255; larger values count as 255.
  void SetAlphaRef(std::uint32_t ref) { state_.render.alphaRef = ref > 255 ? 255 : ref; }
  void SetAlphaFunc(Compare func) { state_.render.alphaFunc = func; }
  void SetAlphaBlendEnable(bool on) { state_.render.alphaBlendEnable = on; }
  void SetSrcBlend(Blend blend) { state_.render.srcBlend = blend; }
  void SetDestBlend(Blend blend) { state_.render.destBlend = blend; }
  void SetLighting(bool on) { state_.render.lighting = on; }
  void SetFogEnable(bool on) { state_.render.fogEnable = on; }
  void SetFogColor(std::uint32_t color) { state_.render.fogColor = color; }
  void SetFogTableMode(FogMode mode) { state_.render.fogTableMode = mode; }
  void SetFogStart(float start) { state_.render.fogStart = start; }
  void SetFogEnd(float end) { state_.render.fogEnd = end; }
  void SetRangeFogEnable(bool on) { state_.render.rangeFogEnable = on; }
  void SetTextureFactor(std::uint32_t color) { state_.render.textureFactor = color; }
  void SetPointSpriteEnable(bool on) { state_.render.pointSpriteEnable = on; }
  void SetPointSize(float size) { state_.render.pointSize = size; }
  void SetPointSizeMin(float size) { state_.render.pointSizeMin = size; }
  void SetPointSizeMax(float size) { state_.render.pointSizeMax = size; }
  const RenderStates& GetRenderStates() const { return state_.render; }

  // ---- Texture stages 0 .. kStageCount - 1 (defaults in StageState) ----

  // Binds a texture (null: none). System-memory and dropped textures cannot be bound.
  void SetTexture(int stage, Texture* texture);
  Texture* GetTexture(int stage) const;
  void SetColorOp(int stage, TextureOp op);
  void SetColorArg1(int stage, TextureArg arg);
  void SetColorArg2(int stage, TextureArg arg);
  void SetAlphaOp(int stage, TextureOp op);
  void SetAlphaArg1(int stage, TextureArg arg);
  void SetAlphaArg2(int stage, TextureArg arg);
  void SetAddressU(int stage, Address address);
  void SetAddressV(int stage, Address address);
  void SetMagFilter(int stage, Filter filter);
  void SetMinFilter(int stage, Filter filter);
  void SetMipFilter(int stage, Filter filter);
  void SetTexCoordIndex(int stage, int index);
  const StageState& GetStageState(int stage) const;

  // ---- Transforms, viewport, light, material ----

  void SetTransform(TransformType type, const math::Matrix& matrix);
  const math::Matrix& GetTransform(TransformType type) const;
  // Must lie inside the render target (the back buffer unless one is set), with
  // 0 <= minZ <= maxZ <= 1. Reset and SetRenderTarget set the whole target.
  void SetViewport(const Viewport& viewport);
  const Viewport& GetViewport() const { return state_.viewport; }
  void SetLight(const Light& light) { state_.light = light; }
  void LightEnable(bool on) { state_.lightEnabled = on; }
  void SetMaterial(const Material& material) { state_.material = material; }

  // ---- Vertex input ----

  void SetVertexFormat(VertexFormat format);
  // Stream 0 (null: none); the stride must hold a vertex of the current format when drawing.
  void SetStreamSource(VertexBuffer* buffer, int stride);
  void SetIndices(IndexBuffer* buffer);

  // ---- Render target ----

  // Where draws and clears go from now on: a render target, or the back buffer (null). The
  // viewport becomes the whole of it. A render target has no depth buffer: while it is set, depth
  // tests and writes are off whatever the states say, and clearing depth is refused.
  void SetRenderTarget(RenderTarget* target);
  RenderTarget* GetRenderTarget() const { return bindings_.target; }
  int TargetWidth() const;
  int TargetHeight() const;

  // The pixels of a render target (null: the back buffer) as A8R8G8B8 words, rows top first.
  // Fails while the device is lost.
  sys::Result<image::Level> ReadPixels(const RenderTarget* target);
  // Copies a render target's pixels, rows top first, into a level of the same size of an
  // A8R8G8B8 or X8R8G8B8 texture of any pool; the level is uploaded again before it is next
  // drawn. Fails while the device is lost, leaving the texture as it was.
  sys::Status ReadBack(const RenderTarget& target, Texture& destination, int level);

  // ---- Drawing ----

  // Fills the viewport of the back buffer with a colour (0xAARRGGBB) and/or the depth buffer
  // with z (0 .. 1). Allowed outside a scene.
  bool Clear(ClearFlags flags, std::uint32_t color, float z);
  bool BeginScene();
  bool EndScene();
  // primitiveCount primitives from vertex startVertex of stream 0. A count of 0 draws nothing.
  bool DrawPrimitive(Primitive primitive, int startVertex, int primitiveCount);
  // primitiveCount primitives from index startIndex of the index buffer; the indices address
  // vertices minIndex .. minIndex + numVertices - 1 of stream 0.
  bool DrawIndexedPrimitive(Primitive primitive, int minIndex, int numVertices, int startIndex,
                            int primitiveCount);
  // Draws from user memory; stream 0 is unbound afterwards.
  bool DrawPrimitiveUP(Primitive primitive, int primitiveCount, std::span<const std::byte> vertices,
                       int stride);
  // Draws indexed from user memory (vertices start at vertex 0); stream 0 and the index buffer are
  // unbound afterwards.
  bool DrawIndexedPrimitiveUP(Primitive primitive, int minIndex, int numVertices,
                              int primitiveCount, std::span<const std::uint16_t> indices,
                              std::span<const std::byte> vertices, int stride);
  // Shows the back buffer; DeviceLost when the device is (or just became) lost.
  PresentResult Present();

  // ---- Loss and reset ----

  DeviceStatus TestCooperativeLevel();
  // Refused while the device is Lost. Drops the default-pool resources still alive, restores the
  // default states and remakes the back buffer.
  sys::Status Reset(const PresentParameters& parameters);
  // The backend's context has gone (or, in tests, is to be treated as gone).
  void OnContextLost();

  // ---- Saving states ----

  SavedState SaveState() const { return {state_, bindings_}; }
  // Puts every state and binding back, the render target excepted. Resources destroyed since they
  // were saved stay unbound.
  void RestoreState(const SavedState& saved);

  // ---- Queries ----

  int BackBufferWidth() const { return backBuffer_.width; }
  int BackBufferHeight() const { return backBuffer_.height; }
  bool HasDepthBuffer() const { return parameters_.depthBuffer; }
  const PresentParameters& GetPresentParameters() const { return parameters_; }
  bool InScene() const { return inScene_; }
  const DrawState& State() const { return state_; }
  const Bindings& GetBindings() const { return bindings_; }
  Backend& GetBackend() { return *backend_; }

  // ---- Errors ----

  // Where refusals go; by default they are kept (the latest 256) for Errors().
  void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
  const std::vector<std::string>& Errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }

 private:
  friend class Texture;
  friend class Buffer;
  friend class RenderTarget;

  Device(std::unique_ptr<Backend> backend, const PresentParameters& parameters, Size backBuffer);

  sys::Error Refuse(std::string reason);
  StageState* Stage(int stage, const char* what);
  void RestoreDefaults();
  void Forget(Texture& texture);
  void Forget(Buffer& buffer);
  void Forget(RenderTarget& target);
  // Makes the backend's object of a target that has none yet (null: the back buffer, which has
  // one); refused when the backend cannot.
  sys::Status PrepareTarget(const RenderTarget* target, const char* what);
  bool CheckDrawable(const char* what);
  bool PrepareTextures(const char* what);
  bool PrepareBuffer(Buffer& buffer, const char* what);
  bool CheckStream(const char* what, std::int64_t firstVertex, std::int64_t vertexCount);
  // Refuses an index that addresses a vertex outside minIndex .. minIndex + numVertices - 1.
  bool CheckIndex(const char* what, int index, int minIndex, int numVertices);

  std::unique_ptr<Backend> backend_;
  PresentParameters parameters_;
  Size backBuffer_;
  DrawState state_;
  Bindings bindings_;
  std::optional<VertexLayout> layout_;
  DeviceStatus status_ = DeviceStatus::Ok;
  bool inScene_ = false;
  std::uint64_t nextId_ = 1;
  std::vector<Texture*> textures_;
  std::vector<Buffer*> buffers_;
  std::vector<RenderTarget*> targets_;
  ErrorHandler errorHandler_;
  std::vector<std::string> errors_;
};

}  // namespace gfx
