#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gfx {

namespace {

constexpr std::size_t kKeptErrors = 256;

std::string StageName(int stage) { return "stage " + std::to_string(stage); }

}  // namespace

sys::Result<std::unique_ptr<Device>> Device::Create(std::unique_ptr<Backend> backend,
                                                    const PresentParameters& parameters) {
  if (backend == nullptr) return sys::Fail("no backend to draw with");
  auto size = backend->Reset(parameters);
  if (!size) return sys::Fail("the back buffer could not be made: " + size.reason());
  return std::unique_ptr<Device>(new Device(std::move(backend), parameters, *size));
}

Device::Device(std::unique_ptr<Backend> backend, const PresentParameters& parameters,
               Size backBuffer)
    : backend_(std::move(backend)), parameters_(parameters), backBuffer_(backBuffer) {
  RestoreDefaults();
}

Device::~Device() {
  const bool live = status_ != DeviceStatus::Lost;
  for (Texture* texture : textures_) {
    if (live && texture->handle_ != 0) backend_->DestroyTexture(texture->handle_);
    texture->Drop();
    texture->device_ = nullptr;
  }
  for (Buffer* buffer : buffers_) {
    if (live && buffer->handle_ != 0) backend_->DestroyBuffer(buffer->handle_);
    buffer->Drop();
    buffer->device_ = nullptr;
  }
  for (RenderTarget* target : targets_) {
    if (live && target->handle_ != 0) backend_->DestroyRenderTarget(target->handle_);
    target->handle_ = 0;
    target->dropped_ = true;
    target->device_ = nullptr;
  }
}

sys::Error Device::Refuse(std::string reason) {
  if (errorHandler_) {
    errorHandler_(reason);
  } else {
    if (errors_.size() == kKeptErrors) errors_.erase(errors_.begin());
    errors_.push_back(reason);
  }
  return sys::Fail(std::move(reason));
}

void Device::RestoreDefaults() {
  state_ = DrawState{};
  state_.render.zEnable = parameters_.depthBuffer;
  state_.viewport = WholeViewport(backBuffer_.width, backBuffer_.height);
  bindings_ = Bindings{};
  layout_.reset();
}

// ---- Resources ----

sys::Result<std::unique_ptr<Texture>> Device::CreateTexture(int width, int height, int levels,
                                                            image::Format format, Pool pool) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    return Refuse("CreateTexture: size " + std::to_string(width) + " x " + std::to_string(height) +
                  " is not 1 .. 16384");
  }
  if (levels < 0 || levels > image::FullMipCount(width, height)) {
    return Refuse("CreateTexture: " + std::to_string(levels) + " levels for " +
                  std::to_string(width) + " x " + std::to_string(height));
  }
  return CreateTexture(image::MakeImage(format, width, height, levels), pool);
}

sys::Result<std::unique_ptr<Texture>> Device::CreateTexture(image::Image pixels, Pool pool) {
  if (pixels.levels.empty()) return Refuse("CreateTexture: no levels");
  const int width = pixels.levels.front().width;
  const int height = pixels.levels.front().height;
  if (width < 1 || height < 1 || width > 16384 || height > 16384 ||
      pixels.levels.size() > static_cast<std::size_t>(image::FullMipCount(width, height))) {
    return Refuse("CreateTexture: the image's size or level count is out of range");
  }
  for (std::size_t i = 0; i < pixels.levels.size(); ++i) {
    const image::Level& level = pixels.levels[i];
    const int w = std::max(1, width >> i), h = std::max(1, height >> i);
    if (level.width != w || level.height != h ||
        level.bytes.size() != image::LevelSize(pixels.format, w, h)) {
      return Refuse("CreateTexture: level " + std::to_string(i) + " has the wrong size");
    }
  }
  std::unique_ptr<Texture> texture(new Texture(this, nextId_++, std::move(pixels), pool));
  texture->registryIndex_ = textures_.size();
  textures_.push_back(texture.get());
  return texture;
}

sys::Result<std::unique_ptr<VertexBuffer>> Device::CreateVertexBuffer(std::size_t bytes,
                                                                      Usage usage,
                                                                      VertexFormat format,
                                                                      Pool pool) {
  if (bytes == 0 || bytes > (std::size_t{1} << 30)) {
    return Refuse("CreateVertexBuffer: " + std::to_string(bytes) + " bytes");
  }
  if (format != VertexFormat::None && !LayoutOf(format)) {
    return Refuse("CreateVertexBuffer: not a vertex format the device draws");
  }
  if (pool == Pool::SystemMemory) return Refuse("CreateVertexBuffer: buffers live in the card");
  BufferDesc desc{bytes, usage, pool, format};
  std::unique_ptr<VertexBuffer> buffer(new VertexBuffer(this, nextId_++, desc));
  buffer->registryIndex_ = buffers_.size();
  buffers_.push_back(buffer.get());
  return buffer;
}

sys::Result<std::unique_ptr<IndexBuffer>> Device::CreateIndexBuffer(std::size_t bytes, Usage usage,
                                                                    Pool pool) {
  if (bytes == 0 || bytes % 2 != 0 || bytes > (std::size_t{1} << 30)) {
    return Refuse("CreateIndexBuffer: " + std::to_string(bytes) + " bytes");
  }
  if (pool == Pool::SystemMemory) return Refuse("CreateIndexBuffer: buffers live in the card");
  BufferDesc desc{bytes, usage, pool, VertexFormat::None};
  std::unique_ptr<IndexBuffer> buffer(new IndexBuffer(this, nextId_++, desc));
  buffer->registryIndex_ = buffers_.size();
  buffers_.push_back(buffer.get());
  return buffer;
}

sys::Result<std::unique_ptr<RenderTarget>> Device::CreateRenderTarget(int width, int height) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    return Refuse("CreateRenderTarget: size " + std::to_string(width) + " x " +
                  std::to_string(height) + " is not 1 .. 16384");
  }
  std::unique_ptr<RenderTarget> target(new RenderTarget(this, nextId_++, width, height));
  target->registryIndex_ = targets_.size();
  targets_.push_back(target.get());
  return target;
}

sys::Status Device::UpdateTexture(const Texture& source, Texture& destination) {
  if (source.device_ != this || destination.device_ != this) {
    return Refuse("UpdateTexture: a texture of another device");
  }
  if (source.dropped_ || destination.dropped_) return Refuse("UpdateTexture: a dropped texture");
  if (source.desc_.pool != Pool::SystemMemory || destination.desc_.pool != Pool::Default) {
    return Refuse("UpdateTexture: copies from system memory to the default pool");
  }
  if (source.desc_.format != destination.desc_.format) {
    return Refuse("UpdateTexture: the formats differ");
  }
  if (source.lockCount_ != 0 || destination.lockCount_ != 0) {
    return Refuse("UpdateTexture: a texture is locked");
  }
  int first = 0;
  while (first < source.desc_.levels && (source.Width(first) != destination.Width(0) ||
                                         source.Height(first) != destination.Height(0))) {
    ++first;
  }
  if (first + destination.desc_.levels > source.desc_.levels) {
    return Refuse("UpdateTexture: the source has no levels of the destination's sizes");
  }
  for (int i = 0; i < destination.desc_.levels; ++i) {
    destination.pixels_.levels[static_cast<std::size_t>(i)].bytes =
        source.pixels_.levels[static_cast<std::size_t>(first + i)].bytes;
  }
  destination.MarkAllDirty();
  return {};
}

void Device::Forget(Texture& texture) {
  for (Texture*& bound : bindings_.textures)
    if (bound == &texture) bound = nullptr;
  if (texture.handle_ != 0 && status_ != DeviceStatus::Lost) {
    backend_->DestroyTexture(texture.handle_);
  }
  const std::size_t index = texture.registryIndex_;
  textures_[index] = textures_.back();
  textures_[index]->registryIndex_ = index;
  textures_.pop_back();
}

void Device::Forget(Buffer& buffer) {
  if (bindings_.stream == &buffer) {
    bindings_.stream = nullptr;
    bindings_.streamStride = 0;
  }
  if (bindings_.indices == &buffer) bindings_.indices = nullptr;
  if (buffer.handle_ != 0 && status_ != DeviceStatus::Lost) backend_->DestroyBuffer(buffer.handle_);
  const std::size_t index = buffer.registryIndex_;
  buffers_[index] = buffers_.back();
  buffers_[index]->registryIndex_ = index;
  buffers_.pop_back();
}

void Device::Forget(RenderTarget& target) {
  if (bindings_.target == &target) SetRenderTarget(nullptr);
  if (target.handle_ != 0 && status_ != DeviceStatus::Lost) {
    backend_->DestroyRenderTarget(target.handle_);
  }
  const std::size_t index = target.registryIndex_;
  targets_[index] = targets_.back();
  targets_[index]->registryIndex_ = index;
  targets_.pop_back();
}

// ---- Texture stages ----

StageState* Device::Stage(int stage, const char* what) {
  if (stage < 0 || stage >= kStageCount) {
    Refuse(std::string(what) + ": no " + StageName(stage));
    return nullptr;
  }
  return &state_.stages[static_cast<std::size_t>(stage)];
}

void Device::SetTexture(int stage, Texture* texture) {
  if (Stage(stage, "SetTexture") == nullptr) return;
  if (texture != nullptr) {
    if (texture->device_ != this) {
      Refuse("SetTexture: a texture of another device");
      return;
    }
    if (texture->dropped_) {
      Refuse("SetTexture: the texture was dropped by a reset");
      return;
    }
    if (texture->desc_.pool == Pool::SystemMemory) {
      Refuse("SetTexture: a system-memory texture cannot be drawn");
      return;
    }
  }
  bindings_.textures[static_cast<std::size_t>(stage)] = texture;
}

Texture* Device::GetTexture(int stage) const {
  if (stage < 0 || stage >= kStageCount) return nullptr;
  return bindings_.textures[static_cast<std::size_t>(stage)];
}

void Device::SetColorOp(int stage, TextureOp op) {
  if (StageState* s = Stage(stage, "SetColorOp")) s->colorOp = op;
}
void Device::SetColorArg1(int stage, TextureArg arg) {
  if (StageState* s = Stage(stage, "SetColorArg1")) s->colorArg1 = arg;
}
void Device::SetColorArg2(int stage, TextureArg arg) {
  if (StageState* s = Stage(stage, "SetColorArg2")) s->colorArg2 = arg;
}
void Device::SetAlphaOp(int stage, TextureOp op) {
  if (StageState* s = Stage(stage, "SetAlphaOp")) s->alphaOp = op;
}
void Device::SetAlphaArg1(int stage, TextureArg arg) {
  if (StageState* s = Stage(stage, "SetAlphaArg1")) s->alphaArg1 = arg;
}
void Device::SetAlphaArg2(int stage, TextureArg arg) {
  if (StageState* s = Stage(stage, "SetAlphaArg2")) s->alphaArg2 = arg;
}
void Device::SetAddressU(int stage, Address address) {
  if (StageState* s = Stage(stage, "SetAddressU")) s->addressU = address;
}
void Device::SetAddressV(int stage, Address address) {
  if (StageState* s = Stage(stage, "SetAddressV")) s->addressV = address;
}
void Device::SetMagFilter(int stage, Filter filter) {
  if (filter == Filter::None) {
    Refuse("SetMagFilter: None is only a mip filter");
    return;
  }
  if (StageState* s = Stage(stage, "SetMagFilter")) s->magFilter = filter;
}
void Device::SetMinFilter(int stage, Filter filter) {
  if (filter == Filter::None) {
    Refuse("SetMinFilter: None is only a mip filter");
    return;
  }
  if (StageState* s = Stage(stage, "SetMinFilter")) s->minFilter = filter;
}
void Device::SetMipFilter(int stage, Filter filter) {
  if (StageState* s = Stage(stage, "SetMipFilter")) s->mipFilter = filter;
}
void Device::SetTexCoordIndex(int stage, int index) {
  if (index < 0 || index > 1) {
    Refuse("SetTexCoordIndex: vertices carry texture sets 0 and 1 only");
    return;
  }
  if (StageState* s = Stage(stage, "SetTexCoordIndex")) s->texCoordIndex = index;
}

const StageState& Device::GetStageState(int stage) const {
  return state_.stages[static_cast<std::size_t>(std::clamp(stage, 0, kStageCount - 1))];
}

// ---- Transforms, viewport ----

void Device::SetTransform(TransformType type, const math::Matrix& matrix) {
  switch (type) {
    case TransformType::World:
      state_.world = matrix;
      return;
    case TransformType::View:
      state_.view = matrix;
      return;
    case TransformType::Projection:
      state_.projection = matrix;
      return;
  }
}

const math::Matrix& Device::GetTransform(TransformType type) const {
  switch (type) {
    case TransformType::View:
      return state_.view;
    case TransformType::Projection:
      return state_.projection;
    case TransformType::World:
      break;
  }
  return state_.world;
}

void Device::SetViewport(const Viewport& viewport) {
  if (!Fits(viewport, TargetWidth(), TargetHeight())) {
    Refuse("SetViewport: the viewport lies outside the render target or its depth range");
    return;
  }
  state_.viewport = viewport;
}

// ---- Render target ----

void Device::SetRenderTarget(RenderTarget* target) {
  if (target != nullptr) {
    if (target->device_ != this) {
      Refuse("SetRenderTarget: a target of another device");
      return;
    }
    if (target->dropped_) {
      Refuse("SetRenderTarget: the target was dropped by a reset");
      return;
    }
  }
  bindings_.target = target;
  state_.viewport = WholeViewport(TargetWidth(), TargetHeight());
}

int Device::TargetWidth() const {
  return bindings_.target != nullptr ? bindings_.target->width_ : backBuffer_.width;
}

int Device::TargetHeight() const {
  return bindings_.target != nullptr ? bindings_.target->height_ : backBuffer_.height;
}

sys::Status Device::PrepareTarget(const RenderTarget* target, const char* what) {
  if (target == nullptr || target->handle_ != 0) return {};
  target->handle_ = backend_->CreateRenderTarget(*target);
  if (target->handle_ == 0) {
    return Refuse(std::string(what) + ": the backend could not make a render target");
  }
  return {};
}

sys::Result<image::Level> Device::ReadPixels(const RenderTarget* target) {
  if (target != nullptr && (target->device_ != this || target->dropped_)) {
    return Refuse("ReadPixels: a dropped target or one of another device");
  }
  if (status_ != DeviceStatus::Ok) return Refuse("ReadPixels: the device is lost");
  image::Level pixels;
  pixels.width = target != nullptr ? target->width_ : backBuffer_.width;
  pixels.height = target != nullptr ? target->height_ : backBuffer_.height;
  pixels.bytes.assign(image::LevelSize(image::Format::A8R8G8B8, pixels.width, pixels.height), 0);
  // A target nothing was ever drawn into is made here, so that what is read is what a draw would
  // start from.
  if (auto made = PrepareTarget(target, "ReadPixels"); !made) return made.error();
  backend_->ReadPixels(target != nullptr ? target->handle_ : 0, pixels);
  return pixels;
}

sys::Status Device::ReadBack(const RenderTarget& target, Texture& destination, int level) {
  if (destination.device_ != this || destination.dropped_) {
    return Refuse("ReadBack: a dropped texture or one of another device");
  }
  if (destination.desc_.format != image::Format::A8R8G8B8 &&
      destination.desc_.format != image::Format::X8R8G8B8) {
    return Refuse("ReadBack: the texture is not A8R8G8B8 or X8R8G8B8");
  }
  if (level < 0 || level >= destination.desc_.levels || destination.Width(level) != target.width_ ||
      destination.Height(level) != target.height_) {
    return Refuse("ReadBack: the texture has no level of the target's size");
  }
  if (!destination.locked_[static_cast<std::size_t>(level)].Empty()) {
    return Refuse("ReadBack: the level is locked");
  }
  auto pixels = ReadPixels(&target);
  if (!pixels) return pixels.error();
  const auto index = static_cast<std::size_t>(level);
  destination.pixels_.levels[index].bytes = std::move(pixels->bytes);
  destination.dirty_[index] = Rect{0, 0, target.width_, target.height_};
  destination.anyDirty_ = true;
  return {};
}

// ---- Saving states ----

void Device::RestoreState(const SavedState& saved) {
  state_ = saved.state;
  layout_ = LayoutOf(state_.vertexFormat);
  RenderTarget* target = bindings_.target;
  auto alive = [](const auto& registry, const auto* resource) {
    return resource == nullptr ||
           std::find(registry.begin(), registry.end(), resource) != registry.end();
  };
  bindings_ = Bindings{};
  for (int stage = 0; stage < kStageCount; ++stage) {
    Texture* texture = saved.bindings.textures[static_cast<std::size_t>(stage)];
    if (alive(textures_, texture) && (texture == nullptr || !texture->dropped_)) {
      bindings_.textures[static_cast<std::size_t>(stage)] = texture;
    }
  }
  if (VertexBuffer* stream = saved.bindings.stream;
      stream != nullptr && alive(buffers_, stream) && !stream->dropped_) {
    bindings_.stream = stream;
    bindings_.streamStride = saved.bindings.streamStride;
  }
  if (IndexBuffer* indices = saved.bindings.indices;
      indices != nullptr && alive(buffers_, indices) && !indices->dropped_) {
    bindings_.indices = indices;
  }
  bindings_.target = target;
  if (state_.viewport.width > TargetWidth() - state_.viewport.x ||
      state_.viewport.height > TargetHeight() - state_.viewport.y) {
    state_.viewport = WholeViewport(TargetWidth(), TargetHeight());
  }
}

// ---- Vertex input ----

void Device::SetVertexFormat(VertexFormat format) {
  auto layout = LayoutOf(format);
  if (!layout) {
    Refuse("SetVertexFormat: not a vertex format the device draws");
    return;
  }
  state_.vertexFormat = format;
  layout_ = layout;
}

void Device::SetStreamSource(VertexBuffer* buffer, int stride) {
  if (buffer != nullptr) {
    if (buffer->device_ != this) {
      Refuse("SetStreamSource: a buffer of another device");
      return;
    }
    if (buffer->dropped_) {
      Refuse("SetStreamSource: the buffer was dropped by a reset");
      return;
    }
    if (stride <= 0) {
      Refuse("SetStreamSource: the stride must be positive");
      return;
    }
  }
  bindings_.stream = buffer;
  bindings_.streamStride = buffer != nullptr ? stride : 0;
}

void Device::SetIndices(IndexBuffer* buffer) {
  if (buffer != nullptr) {
    if (buffer->device_ != this) {
      Refuse("SetIndices: a buffer of another device");
      return;
    }
    if (buffer->dropped_) {
      Refuse("SetIndices: the buffer was dropped by a reset");
      return;
    }
  }
  bindings_.indices = buffer;
}

// ---- Drawing ----

bool Device::Clear(ClearFlags flags, std::uint32_t color, float z) {
  const bool target = Has(flags, ClearFlags::Target);
  const bool depth = Has(flags, ClearFlags::ZBuffer);
  if (!target && !depth) {
    Refuse("Clear: nothing to clear");
    return false;
  }
  if (depth && (!parameters_.depthBuffer || bindings_.target != nullptr)) {
    Refuse(bindings_.target != nullptr ? "Clear: a render target has no depth buffer"
                                       : "Clear: the device has no depth buffer");
    return false;
  }
  if (depth && !(z >= 0.0f && z <= 1.0f)) {
    Refuse("Clear: depth outside 0 .. 1");
    return false;
  }
  if (status_ != DeviceStatus::Ok) return true;
  if (!PrepareTarget(bindings_.target, "Clear")) return false;
  backend_->Clear(state_, bindings_, ClearCall{flags, color, z});
  return true;
}

bool Device::BeginScene() {
  if (inScene_) {
    Refuse("BeginScene: a scene is already open");
    return false;
  }
  inScene_ = true;
  return true;
}

bool Device::EndScene() {
  if (!inScene_) {
    Refuse("EndScene: no scene is open");
    return false;
  }
  inScene_ = false;
  return true;
}

bool Device::CheckDrawable(const char* what) {
  if (!inScene_) {
    Refuse(std::string(what) + ": outside BeginScene and EndScene");
    return false;
  }
  if (!layout_) {
    Refuse(std::string(what) + ": no vertex format is set");
    return false;
  }
  for (int stage = 0; stage < kStageCount; ++stage) {
    const Texture* texture = bindings_.textures[static_cast<std::size_t>(stage)];
    if (texture != nullptr && texture->lockCount_ != 0) {
      Refuse(std::string(what) + ": the texture on " + StageName(stage) + " is locked");
      return false;
    }
  }
  return true;
}

bool Device::PrepareTextures(const char* what) {
  for (Texture* texture : bindings_.textures) {
    if (texture == nullptr) continue;
    if (texture->handle_ == 0) {
      texture->handle_ = backend_->CreateTexture(*texture);
      if (texture->handle_ == 0) {
        Refuse(std::string(what) + ": the backend could not make a texture");
        return false;
      }
      texture->MarkAllDirty();
    }
    if (!texture->anyDirty_) continue;
    for (int level = 0; level < texture->desc_.levels; ++level) {
      Rect& dirty = texture->dirty_[static_cast<std::size_t>(level)];
      if (dirty.Empty()) continue;
      backend_->UploadTexture(texture->handle_, *texture, level, dirty);
      dirty = Rect{};
    }
    texture->anyDirty_ = false;
  }
  return true;
}

bool Device::PrepareBuffer(Buffer& buffer, const char* what) {
  if (buffer.locked_) {
    Refuse(std::string(what) + ": a buffer it reads is locked");
    return false;
  }
  if (buffer.handle_ == 0) {
    buffer.handle_ = backend_->CreateBuffer(buffer);
    if (buffer.handle_ == 0) {
      Refuse(std::string(what) + ": the backend could not make a buffer");
      return false;
    }
  }
  if (buffer.dirtyEnd_ > buffer.dirtyBegin_) {
    backend_->UploadBuffer(buffer.handle_, buffer, buffer.dirtyBegin_, buffer.dirtyEnd_,
                           buffer.dirtyDiscard_);
    buffer.dirtyBegin_ = buffer.dirtyEnd_ = 0;
    buffer.dirtyDiscard_ = false;
  }
  return true;
}

bool Device::CheckStream(const char* what, std::int64_t firstVertex, std::int64_t vertexCount) {
  if (bindings_.stream == nullptr) {
    Refuse(std::string(what) + ": no vertex buffer on stream 0");
    return false;
  }
  if (bindings_.streamStride < layout_->stride) {
    Refuse(std::string(what) + ": the stream's stride is smaller than a vertex");
    return false;
  }
  const auto size = static_cast<std::int64_t>(bindings_.stream->Size());
  if (firstVertex < 0 || (firstVertex + vertexCount) * bindings_.streamStride > size) {
    Refuse(std::string(what) + ": the vertices lie outside the vertex buffer");
    return false;
  }
  return true;
}

bool Device::CheckIndex(const char* what, int index, int minIndex, int numVertices) {
  if (index >= minIndex && index < minIndex + numVertices) return true;
  Refuse(std::string(what) + ": index " + std::to_string(index) + " lies outside vertices " +
         std::to_string(minIndex) + " .. " + std::to_string(minIndex + numVertices - 1));
  return false;
}

bool Device::DrawPrimitive(Primitive primitive, int startVertex, int primitiveCount) {
  constexpr const char* kWhat = "DrawPrimitive";
  if (!CheckDrawable(kWhat)) return false;
  if (primitiveCount < 0) {
    Refuse("DrawPrimitive: a negative primitive count");
    return false;
  }
  const std::int64_t vertexCount = VerticesFor(primitive, primitiveCount);
  if (!CheckStream(kWhat, startVertex, vertexCount)) return false;
  if (primitiveCount == 0 || status_ != DeviceStatus::Ok) return true;
  if (!PrepareTarget(bindings_.target, kWhat) || !PrepareTextures(kWhat) ||
      !PrepareBuffer(*bindings_.stream, kWhat)) {
    return false;
  }
  DrawCall call;
  call.primitive = primitive;
  call.primitiveCount = primitiveCount;
  call.stride = bindings_.streamStride;
  call.startVertex = startVertex;
  call.vertexCount = static_cast<int>(vertexCount);
  backend_->Draw(state_, bindings_, call);
  return true;
}

bool Device::DrawIndexedPrimitive(Primitive primitive, int minIndex, int numVertices,
                                  int startIndex, int primitiveCount) {
  constexpr const char* kWhat = "DrawIndexedPrimitive";
  if (!CheckDrawable(kWhat)) return false;
  if (primitiveCount < 0 || numVertices < 0 || startIndex < 0) {
    Refuse("DrawIndexedPrimitive: a negative count or start");
    return false;
  }
  if (bindings_.indices == nullptr) {
    Refuse("DrawIndexedPrimitive: no index buffer");
    return false;
  }
  if (!CheckStream(kWhat, minIndex, numVertices)) return false;
  const std::int64_t indexCount = VerticesFor(primitive, primitiveCount);
  const IndexBuffer& indices = *bindings_.indices;
  if (startIndex + indexCount > static_cast<std::int64_t>(indices.IndexCount())) {
    Refuse("DrawIndexedPrimitive: the indices lie outside the index buffer");
    return false;
  }
  if (primitiveCount == 0) return true;
  // Every index is checked at every draw: the range of the stored indices is found in one pass
  // the compiler can vectorise, and only a draw that fails looks for the index to report.
  const std::uint8_t* stored = indices.Bytes().data() + static_cast<std::size_t>(startIndex) * 2;
  // Flipping the top bit orders the indices as signed numbers, for which the narrowest vector
  // instructions have a minimum and a maximum.
  std::int16_t lowestFlipped = 0x7FFF;
  std::int16_t highestFlipped = -0x8000;
  for (std::int64_t i = 0; i < indexCount; ++i) {
    std::uint16_t index;
    std::memcpy(&index, stored + i * 2, sizeof index);
    const auto flipped = static_cast<std::int16_t>(index ^ 0x8000u);
    lowestFlipped = std::min(lowestFlipped, flipped);
    highestFlipped = std::max(highestFlipped, flipped);
  }
  const int lowest = static_cast<std::uint16_t>(lowestFlipped) ^ 0x8000;
  const int highest = static_cast<std::uint16_t>(highestFlipped) ^ 0x8000;
  if (lowest < minIndex || highest - minIndex >= numVertices) {
    for (std::int64_t i = 0; i < indexCount; ++i) {
      std::uint16_t index;
      std::memcpy(&index, stored + i * 2, sizeof index);
      if (!CheckIndex(kWhat, index, minIndex, numVertices)) return false;
    }
  }
  if (status_ != DeviceStatus::Ok) return true;
  if (!PrepareTarget(bindings_.target, kWhat) || !PrepareTextures(kWhat) ||
      !PrepareBuffer(*bindings_.stream, kWhat) || !PrepareBuffer(*bindings_.indices, kWhat)) {
    return false;
  }
  DrawCall call;
  call.primitive = primitive;
  call.primitiveCount = primitiveCount;
  call.stride = bindings_.streamStride;
  call.indexed = true;
  call.startIndex = startIndex;
  call.indexCount = static_cast<int>(indexCount);
  call.minIndex = minIndex;
  call.numVertices = numVertices;
  backend_->Draw(state_, bindings_, call);
  return true;
}

bool Device::DrawPrimitiveUP(Primitive primitive, int primitiveCount,
                             std::span<const std::byte> vertices, int stride) {
  constexpr const char* kWhat = "DrawPrimitiveUP";
  if (!CheckDrawable(kWhat)) return false;
  if (primitiveCount < 0) {
    Refuse("DrawPrimitiveUP: a negative primitive count");
    return false;
  }
  if (stride < layout_->stride) {
    Refuse("DrawPrimitiveUP: the stride is smaller than a vertex");
    return false;
  }
  const std::int64_t vertexCount = VerticesFor(primitive, primitiveCount);
  if (vertexCount * stride > static_cast<std::int64_t>(vertices.size())) {
    Refuse("DrawPrimitiveUP: fewer vertices than the primitives need");
    return false;
  }
  bindings_.stream = nullptr;
  bindings_.streamStride = 0;
  if (primitiveCount == 0 || status_ != DeviceStatus::Ok) return true;
  if (!PrepareTarget(bindings_.target, kWhat) || !PrepareTextures(kWhat)) return false;
  DrawCall call;
  call.primitive = primitive;
  call.primitiveCount = primitiveCount;
  call.stride = stride;
  call.vertexCount = static_cast<int>(vertexCount);
  call.userVertices = vertices.first(static_cast<std::size_t>(vertexCount * stride));
  backend_->Draw(state_, bindings_, call);
  return true;
}

bool Device::DrawIndexedPrimitiveUP(Primitive primitive, int minIndex, int numVertices,
                                    int primitiveCount, std::span<const std::uint16_t> indices,
                                    std::span<const std::byte> vertices, int stride) {
  constexpr const char* kWhat = "DrawIndexedPrimitiveUP";
  if (!CheckDrawable(kWhat)) return false;
  if (primitiveCount < 0 || minIndex < 0 || numVertices < 0) {
    Refuse("DrawIndexedPrimitiveUP: a negative count or start");
    return false;
  }
  if (stride < layout_->stride) {
    Refuse("DrawIndexedPrimitiveUP: the stride is smaller than a vertex");
    return false;
  }
  const std::int64_t indexCount = VerticesFor(primitive, primitiveCount);
  if (indexCount > static_cast<std::int64_t>(indices.size())) {
    Refuse("DrawIndexedPrimitiveUP: fewer indices than the primitives need");
    return false;
  }
  if ((static_cast<std::int64_t>(minIndex) + numVertices) * stride >
      static_cast<std::int64_t>(vertices.size())) {
    Refuse("DrawIndexedPrimitiveUP: the vertices lie outside the vertex array");
    return false;
  }
  for (const std::uint16_t index : indices.first(static_cast<std::size_t>(indexCount))) {
    if (!CheckIndex(kWhat, index, minIndex, numVertices)) return false;
  }
  bindings_.stream = nullptr;
  bindings_.streamStride = 0;
  bindings_.indices = nullptr;
  if (primitiveCount == 0 || status_ != DeviceStatus::Ok) return true;
  if (!PrepareTarget(bindings_.target, kWhat) || !PrepareTextures(kWhat)) return false;
  DrawCall call;
  call.primitive = primitive;
  call.primitiveCount = primitiveCount;
  call.stride = stride;
  call.indexed = true;
  call.startIndex = 0;
  call.indexCount = static_cast<int>(indexCount);
  call.minIndex = minIndex;
  call.numVertices = numVertices;
  call.userVertices = vertices.first(
      static_cast<std::size_t>((static_cast<std::int64_t>(minIndex) + numVertices) * stride));
  call.userIndices = indices.first(static_cast<std::size_t>(indexCount));
  backend_->Draw(state_, bindings_, call);
  return true;
}

PresentResult Device::Present() {
  if (status_ != DeviceStatus::Ok) return PresentResult::DeviceLost;
  if (!backend_->Present()) {
    OnContextLost();
    return PresentResult::DeviceLost;
  }
  return PresentResult::Ok;
}

// ---- Loss and reset ----

void Device::OnContextLost() {
  if (status_ == DeviceStatus::Lost) return;
  status_ = DeviceStatus::Lost;
  backend_->ContextLost();
  for (Texture* texture : textures_) {
    texture->handle_ = 0;
    if (!texture->dropped_) texture->MarkAllDirty();
  }
  for (Buffer* buffer : buffers_) {
    buffer->handle_ = 0;
    if (!buffer->dropped_) buffer->MarkAllDirty();
  }
  for (RenderTarget* target : targets_) target->handle_ = 0;
}

DeviceStatus Device::TestCooperativeLevel() {
  if (status_ == DeviceStatus::Lost && backend_->Restorable()) status_ = DeviceStatus::NotReset;
  return status_;
}

sys::Status Device::Reset(const PresentParameters& parameters) {
  if (status_ == DeviceStatus::Lost) {
    return Refuse("Reset: the device is lost; wait until TestCooperativeLevel answers NotReset");
  }
  const bool live = status_ == DeviceStatus::Ok;
  for (Texture* texture : textures_) {
    if (texture->desc_.pool != Pool::Default || texture->dropped_) continue;
    if (live && texture->handle_ != 0) backend_->DestroyTexture(texture->handle_);
    texture->Drop();
  }
  for (Buffer* buffer : buffers_) {
    if (buffer->desc_.pool != Pool::Default || buffer->dropped_) continue;
    if (live && buffer->handle_ != 0) backend_->DestroyBuffer(buffer->handle_);
    buffer->Drop();
  }
  for (RenderTarget* target : targets_) {
    if (target->dropped_) continue;
    if (live && target->handle_ != 0) backend_->DestroyRenderTarget(target->handle_);
    target->handle_ = 0;
    target->dropped_ = true;
  }
  bindings_.target = nullptr;
  inScene_ = false;
  auto size = backend_->Reset(parameters);
  if (!size) {
    status_ = DeviceStatus::NotReset;
    return Refuse("Reset: the back buffer could not be made: " + size.reason());
  }
  parameters_ = parameters;
  backBuffer_ = *size;
  RestoreDefaults();
  status_ = DeviceStatus::Ok;
  return {};
}

}  // namespace gfx
