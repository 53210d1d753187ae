#include "platform/gfx/RecordingBackend.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gfx {

namespace {

// What a freshly made or discarded object holds until uploaded, so that a missing upload shows.
constexpr std::uint8_t kUndefined = 0xCD;

// Copies a rectangle of one level between two images of the same format and size.
void CopyRect(const image::Level& from, image::Level& to, image::Format format, const Rect& rect) {
  const std::size_t pitch = image::RowPitch(format, from.width);
  const auto unit = static_cast<std::size_t>(image::BytesPerUnit(format));
  int top = rect.top, bottom = rect.bottom, left = rect.left, right = rect.right;
  if (image::IsBlockCompressed(format)) {
    top /= 4;
    left /= 4;
    bottom = (bottom + 3) / 4;
    right = (right + 3) / 4;
  }
  const std::size_t bytes = static_cast<std::size_t>(right - left) * unit;
  for (int row = top; row < bottom; ++row) {
    const std::size_t offset =
        static_cast<std::size_t>(row) * pitch + static_cast<std::size_t>(left) * unit;
    std::memcpy(to.bytes.data() + offset, from.bytes.data() + offset, bytes);
  }
}

}  // namespace

int RecordedDraw::VertexCount() const {
  if (indexed) return static_cast<int>(indices.size());
  return stride > 0 ? static_cast<int>(vertices.size() / static_cast<std::size_t>(stride)) : 0;
}

VertexData RecordedDraw::Vertex(int k) const {
  if (k < 0 || k >= VertexCount()) throw std::out_of_range("RecordedDraw::Vertex: no such vertex");
  const int position = indexed ? indices[static_cast<std::size_t>(k)] - firstVertex : k;
  const std::size_t offset = static_cast<std::size_t>(position) * static_cast<std::size_t>(stride);
  if (position < 0 || offset + static_cast<std::size_t>(layout.stride) > vertices.size()) {
    throw std::out_of_range("RecordedDraw::Vertex: the index lies outside the recorded vertices");
  }
  return DecodeVertex(vertices.data() + offset, layout);
}

RecordingBackend::RecordingBackend(int surfaceWidth, int surfaceHeight)
    : surface_{surfaceWidth, surfaceHeight} {}

void RecordingBackend::ClearRecords() {
  draws_.clear();
  clears_.clear();
  textureUploads_.clear();
  bufferUploads_.clear();
  sequence_ = 0;
}

const image::Image* RecordingBackend::TextureContents(Handle handle) const {
  auto found = textures_.find(handle);
  return found != textures_.end() ? &found->second : nullptr;
}

const std::vector<std::uint8_t>* RecordingBackend::BufferContents(Handle handle) const {
  auto found = buffers_.find(handle);
  return found != buffers_.end() ? &found->second : nullptr;
}

sys::Result<Size> RecordingBackend::Reset(const PresentParameters& parameters) {
  if (failResets_) return sys::Fail("no back buffer");
  ++resets_;
  const int width = parameters.backBufferWidth > 0 ? parameters.backBufferWidth : surface_.width;
  const int height =
      parameters.backBufferHeight > 0 ? parameters.backBufferHeight : surface_.height;
  if (width < 1 || height < 1) return sys::Fail("the surface has no area");
  backBuffer_ = image::Level{width, height, {}};
  backBuffer_.bytes.assign(image::LevelSize(image::Format::A8R8G8B8, width, height), 0);
  return Size{width, height};
}

void RecordingBackend::ContextLost() {
  textures_.clear();
  buffers_.clear();
  targets_.clear();
  pollsLeft_ = lostPolls_;
}

bool RecordingBackend::Restorable() {
  if (pollsLeft_ > 0) {
    --pollsLeft_;
    return false;
  }
  return true;
}

Handle RecordingBackend::CreateTexture(const Texture& texture) {
  const TextureDesc& desc = texture.Desc();
  image::Image storage = image::MakeImage(desc.format, desc.width, desc.height, desc.levels);
  for (image::Level& level : storage.levels)
    std::fill(level.bytes.begin(), level.bytes.end(), kUndefined);
  const Handle handle = nextHandle_++;
  textures_.emplace(handle, std::move(storage));
  return handle;
}

void RecordingBackend::UploadTexture(Handle handle, const Texture& texture, int level,
                                     const Rect& rect) {
  textureUploads_.push_back({handle, texture.Id(), level, rect});
  auto found = textures_.find(handle);
  if (found == textures_.end()) return;
  const auto index = static_cast<std::size_t>(level);
  CopyRect(texture.Pixels().levels[index], found->second.levels[index], texture.Format(), rect);
}

void RecordingBackend::DestroyTexture(Handle handle) { textures_.erase(handle); }

Handle RecordingBackend::CreateBuffer(const Buffer& buffer) {
  const Handle handle = nextHandle_++;
  buffers_.emplace(handle, std::vector<std::uint8_t>(buffer.Size(), kUndefined));
  return handle;
}

void RecordingBackend::UploadBuffer(Handle handle, const Buffer& buffer, std::size_t begin,
                                    std::size_t end, bool discard) {
  bufferUploads_.push_back({handle, buffer.Id(), begin, end, discard});
  auto found = buffers_.find(handle);
  if (found == buffers_.end()) return;
  std::vector<std::uint8_t>& storage = found->second;
  if (discard) std::fill(storage.begin(), storage.end(), kUndefined);
  std::memcpy(storage.data() + begin, buffer.Bytes().data() + begin, end - begin);
}

void RecordingBackend::DestroyBuffer(Handle handle) { buffers_.erase(handle); }

Handle RecordingBackend::CreateRenderTarget(const RenderTarget& target) {
  image::Level pixels{target.Width(), target.Height(), {}};
  pixels.bytes.assign(image::LevelSize(image::Format::A8R8G8B8, pixels.width, pixels.height), 0);
  const Handle handle = nextHandle_++;
  targets_.emplace(handle, std::move(pixels));
  return handle;
}

void RecordingBackend::DestroyRenderTarget(Handle handle) { targets_.erase(handle); }

void RecordingBackend::ReadPixels(Handle target, image::Level& out) {
  const image::Level* pixels = &backBuffer_;
  if (target != 0) {
    auto found = targets_.find(target);
    if (found == targets_.end()) return;
    pixels = &found->second;
  }
  if (pixels->width == out.width && pixels->height == out.height) out.bytes = pixels->bytes;
}

void RecordingBackend::Clear(const DrawState& state, const Bindings& bindings,
                             const ClearCall& clear) {
  const Handle target = bindings.target != nullptr ? bindings.target->BackendHandle() : 0;
  clears_.push_back({sequence_++, presents_, target, clear, state.viewport});
  if (!Has(clear.flags, ClearFlags::Target)) return;
  image::Level* pixels = &backBuffer_;
  if (target != 0) {
    auto found = targets_.find(target);
    if (found == targets_.end()) return;
    pixels = &found->second;
  }
  const Viewport& v = state.viewport;
  for (int y = v.y; y < v.y + v.height && y < pixels->height; ++y) {
    for (int x = v.x; x < v.x + v.width && x < pixels->width; ++x) {
      std::memcpy(pixels->bytes.data() + (static_cast<std::size_t>(y) * pixels->width + x) * 4,
                  &clear.color, 4);
    }
  }
}

void RecordingBackend::Draw(const DrawState& state, const Bindings& bindings,
                            const DrawCall& call) {
  RecordedDraw draw;
  draw.sequence = sequence_++;
  draw.frame = presents_;
  draw.target = bindings.target != nullptr ? bindings.target->BackendHandle() : 0;
  draw.state = state;
  for (int stage = 0; stage < kStageCount; ++stage) {
    const Texture* texture = bindings.textures[static_cast<std::size_t>(stage)];
    if (texture != nullptr) {
      draw.textures[static_cast<std::size_t>(stage)] = {texture->Id(), texture->BackendHandle()};
    }
  }
  draw.primitive = call.primitive;
  draw.primitiveCount = call.primitiveCount;
  draw.indexed = call.indexed;
  draw.userMemory = !call.userVertices.empty();
  draw.stride = call.stride;
  draw.layout = LayoutOf(state.vertexFormat).value_or(VertexLayout{});

  const std::uint8_t* vertexSource = nullptr;
  std::size_t vertexSourceSize = 0;
  if (draw.userMemory) {
    vertexSource = reinterpret_cast<const std::uint8_t*>(call.userVertices.data());
    vertexSourceSize = call.userVertices.size();
  } else if (bindings.stream != nullptr) {
    if (const auto* held = BufferContents(bindings.stream->BackendHandle())) {
      vertexSource = held->data();
      vertexSourceSize = held->size();
    }
  }
  draw.firstVertex = call.indexed ? call.minIndex : call.startVertex;
  const int count = call.indexed ? call.numVertices : call.vertexCount;
  const std::size_t begin =
      static_cast<std::size_t>(draw.firstVertex) * static_cast<std::size_t>(call.stride);
  const std::size_t end =
      begin + static_cast<std::size_t>(count) * static_cast<std::size_t>(call.stride);
  if (vertexSource != nullptr && end <= vertexSourceSize) {
    draw.vertices.assign(vertexSource + begin, vertexSource + end);
  }

  if (call.indexed) {
    if (!call.userIndices.empty()) {
      draw.indices.assign(call.userIndices.begin(), call.userIndices.end());
    } else if (bindings.indices != nullptr) {
      if (const auto* held = BufferContents(bindings.indices->BackendHandle())) {
        const std::size_t first = static_cast<std::size_t>(call.startIndex) * 2;
        const std::size_t bytes = static_cast<std::size_t>(call.indexCount) * 2;
        if (first + bytes <= held->size()) {
          draw.indices.resize(static_cast<std::size_t>(call.indexCount));
          std::memcpy(draw.indices.data(), held->data() + first, bytes);
        }
      }
    }
  }
  draws_.push_back(std::move(draw));
}

bool RecordingBackend::Present() {
  ++presents_;
  if (loseAtPresent_) {
    loseAtPresent_ = false;
    return false;
  }
  return true;
}

}  // namespace gfx
