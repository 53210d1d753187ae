#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gfx/Backend.h"
#include "platform/gfx/State.h"
#include "platform/gfx/VertexFormat.h"
#include "platform/image/Format.h"

namespace gfx {

// A texture as a draw saw it bound; id 0 and handle 0 when the stage had none.
struct RecordedTexture {
  std::uint64_t id = 0;
  Handle handle = 0;
};

// One draw with everything in force when it was made.
struct RecordedDraw {
  int sequence = 0;   // position among the draws and clears recorded
  int frame = 0;      // presents before it
  Handle target = 0;  // the render target drawn into; 0 for the back buffer
  DrawState state;
  std::array<RecordedTexture, kStageCount> textures;
  Primitive primitive = Primitive::TriangleList;
  int primitiveCount = 0;
  bool indexed = false;
  bool userMemory = false;  // drawn from arrays given to the call
  int stride = 0;
  VertexLayout layout;
  // The vertices the draw reads, from vertex firstVertex of its buffer or array on, as the backend
  // held them (so a missing upload shows), stride bytes apart.
  int firstVertex = 0;
  std::vector<std::uint8_t> vertices;
  // Indexed draws: the indices read, in order, as stored (they count from vertex 0, not from
  // firstVertex).
  std::vector<std::uint16_t> indices;

  // Vertices in the order the primitives use them.
  int VertexCount() const;
  VertexData Vertex(int k) const;
};

struct RecordedClear {
  int sequence = 0;
  int frame = 0;
  Handle target = 0;  // the render target cleared; 0 for the back buffer
  ClearCall clear;
  Viewport viewport;
};

struct RecordedTextureUpload {
  Handle handle = 0;
  std::uint64_t textureId = 0;
  int level = 0;
  Rect rect;
};

struct RecordedBufferUpload {
  Handle handle = 0;
  std::uint64_t bufferId = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool discard = false;
};

// A backend that draws nothing and records everything, so that drawing code runs and is checked
// without a display. It keeps its own copy of every uploaded texture and buffer, as a card would:
// draws record vertices from that copy, and a lost context empties it.
//
// It cannot rasterise: the back buffer and render targets hold only what clears put there (a new
// render target holds zeros), so ReadPixels and Device::ReadBack give the cleared pixels.
//
//   auto backend = std::make_unique<gfx::RecordingBackend>(800, 600);
//   gfx::RecordingBackend& recording = *backend;
//   auto device = gfx::Device::Create(std::move(backend), {}).value();
//   ... draw ...
//   const gfx::RecordedDraw& draw = recording.Draws().back();
class RecordingBackend final : public Backend {
 public:
  // The size of the surface a back buffer of size 0 takes.
  explicit RecordingBackend(int surfaceWidth = 800, int surfaceHeight = 600);

  const std::vector<RecordedDraw>& Draws() const { return draws_; }
  const std::vector<RecordedClear>& Clears() const { return clears_; }
  const std::vector<RecordedTextureUpload>& TextureUploads() const { return textureUploads_; }
  const std::vector<RecordedBufferUpload>& BufferUploads() const { return bufferUploads_; }
  int PresentCount() const { return presents_; }
  int ResetCount() const { return resets_; }
  // Forgets the records (not the objects).
  void ClearRecords();

  // What the backend holds for a texture or buffer, or null when it holds nothing by that handle.
  const image::Image* TextureContents(Handle handle) const;
  const std::vector<std::uint8_t>* BufferContents(Handle handle) const;
  std::size_t LiveTextureCount() const { return textures_.size(); }
  std::size_t LiveBufferCount() const { return buffers_.size(); }
  std::size_t LiveRenderTargetCount() const { return targets_.size(); }

  // Trouble on demand: the next Present reports a lost context; after a loss, Restorable answers
  // false this many times before it answers true.
  void LoseContextAtNextPresent() { loseAtPresent_ = true; }
  void SetLostPolls(int polls) { lostPolls_ = polls; }
  // While on, Reset fails as a driver that cannot make the back buffer again would; a failed
  // reset is not counted.
  void FailResets(bool fail) { failResets_ = fail; }

  // Backend
  sys::Result<Size> Reset(const PresentParameters& parameters) override;
  void ContextLost() override;
  bool Restorable() override;
  Handle CreateTexture(const Texture& texture) override;
  void UploadTexture(Handle handle, const Texture& texture, int level, const Rect& rect) override;
  void DestroyTexture(Handle handle) override;
  Handle CreateBuffer(const Buffer& buffer) override;
  void UploadBuffer(Handle handle, const Buffer& buffer, std::size_t begin, std::size_t end,
                    bool discard) override;
  void DestroyBuffer(Handle handle) override;
  Handle CreateRenderTarget(const RenderTarget& target) override;
  void DestroyRenderTarget(Handle handle) override;
  void ReadPixels(Handle target, image::Level& out) override;
  void Clear(const DrawState& state, const Bindings& bindings, const ClearCall& clear) override;
  void Draw(const DrawState& state, const Bindings& bindings, const DrawCall& call) override;
  bool Present() override;

 private:
  Size surface_;
  Handle nextHandle_ = 1;
  std::map<Handle, image::Image> textures_;
  std::map<Handle, std::vector<std::uint8_t>> buffers_;
  std::map<Handle, image::Level> targets_;
  image::Level backBuffer_;
  std::vector<RecordedDraw> draws_;
  std::vector<RecordedClear> clears_;
  std::vector<RecordedTextureUpload> textureUploads_;
  std::vector<RecordedBufferUpload> bufferUploads_;
  int sequence_ = 0;
  int presents_ = 0;
  int resets_ = 0;
  bool loseAtPresent_ = false;
  int lostPolls_ = 0;
  int pollsLeft_ = 0;
  bool failResets_ = false;
};

}  // namespace gfx
