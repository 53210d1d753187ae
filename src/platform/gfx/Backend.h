#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gfx/Buffer.h"
#include "platform/gfx/RenderTarget.h"
#include "platform/gfx/State.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Types.h"
#include "platform/image/Format.h"
#include "platform/system/Result.h"

namespace gfx {

// The resources bound for drawing. Every pointer is null or a live resource of the device.
struct Bindings {
  std::array<Texture*, kStageCount> textures{};
  VertexBuffer* stream = nullptr;  // stream 0
  int streamStride = 0;
  IndexBuffer* indices = nullptr;
  // Where draws and clears go: a render target, or the back buffer (null). A render target has no
  // depth buffer, so depth tests and writes are off while drawing into it.
  RenderTarget* target = nullptr;
};

// One draw, checked by the device: every vertex and index it reads lies inside its buffer or user
// array, every index lies in [minIndex, minIndex + numVertices), and the buffers and textures it
// reads are uploaded.
struct DrawCall {
  Primitive primitive = Primitive::TriangleList;
  int primitiveCount = 0;  // at least 1
  int stride = 0;          // bytes from one vertex to the next
  bool indexed = false;

  // Plain draws: vertices startVertex .. startVertex + vertexCount - 1 of the stream (or of
  // userVertices).
  int startVertex = 0;
  int vertexCount = 0;

  // Indexed draws: indexCount indices from startIndex of the index buffer (or of userIndices),
  // addressing the vertices minIndex .. minIndex + numVertices - 1.
  int startIndex = 0;
  int indexCount = 0;
  int minIndex = 0;
  int numVertices = 0;

  // Draws from user memory (empty when drawing from the bound buffers). userVertices starts at
  // vertex 0, userIndices at index 0.
  std::span<const std::byte> userVertices;
  std::span<const std::uint16_t> userIndices;
};

struct ClearCall {
  ClearFlags flags = ClearFlags::None;
  std::uint32_t color = 0;  // 0xAARRGGBB
  float z = 1.0f;
};

// What the device asks of a graphics API. The device owns every state and every resource's CPU
// copy and calls a backend only to make, fill and draw with its own objects:
// - Objects are made lazily, at the first draw that needs them: CreateTexture, CreateBuffer or
//   CreateRenderTarget, then uploads of what is dirty. A backend is never asked for anything while
//   the device is lost.
// - Every draw carries the whole DrawState; the backend applies what differs from what it
//   applied last.
// - When the context goes away (ContextLost), every handle is forgotten at once and nothing is
//   destroyed one by one; the device uploads managed resources again when next drawn.
class Backend {
 public:
  virtual ~Backend() = default;

  // Makes (or makes again) the back buffer for these parameters and returns its size. Called when
  // the device is made and at every reset.
  virtual sys::Result<Size> Reset(const PresentParameters& parameters) = 0;
  // The context is gone with every object in it: forget all handles without calling the API.
  virtual void ContextLost() = 0;
  // While the device is lost: whether a context is there again, so that a reset can succeed.
  virtual bool Restorable() = 0;

  // Storage for every level of a texture; contents undefined until uploaded. 0 on failure.
  virtual Handle CreateTexture(const Texture& texture) = 0;
  // Copies a rectangle of a level from the texture's CPU copy (block-aligned for compressed
  // formats).
  virtual void UploadTexture(Handle handle, const Texture& texture, int level,
                             const Rect& rect) = 0;
  virtual void DestroyTexture(Handle handle) = 0;

  // Storage for a buffer; contents undefined until uploaded. 0 on failure.
  virtual Handle CreateBuffer(const Buffer& buffer) = 0;
  // Copies bytes [begin, end) of the buffer's CPU copy. With discard, everything else the backend
  // held for the buffer may be thrown away first.
  virtual void UploadBuffer(Handle handle, const Buffer& buffer, std::size_t begin, std::size_t end,
                            bool discard) = 0;
  virtual void DestroyBuffer(Handle handle) = 0;

  // Storage for an off-screen A8R8G8B8 target of the render target's size; contents undefined
  // until drawn. 0 on failure.
  virtual Handle CreateRenderTarget(const RenderTarget& target) = 0;
  virtual void DestroyRenderTarget(Handle handle) = 0;
  // The pixels of a render target (handle 0: the back buffer) into `out`, which the caller has
  // sized to the target: A8R8G8B8 words, rows top first.
  virtual void ReadPixels(Handle target, image::Level& out) = 0;

  // Fills the viewport of the bound target (and of the depth buffer).
  virtual void Clear(const DrawState& state, const Bindings& bindings, const ClearCall& clear) = 0;
  virtual void Draw(const DrawState& state, const Bindings& bindings, const DrawCall& call) = 0;
  // Shows the back buffer. False when the context was lost.
  virtual bool Present() = 0;
};

}  // namespace gfx
