/*
 * Draws a layer into a system-memory texture on several threads, then copies it to the
 * default-pool texture used for display. With a device, Create finishes through OnResetDevice, so
 * first use and recovery share one path. A file-wide pointer lets ProofColorTree reach the current
 * preview without being handed one.
 */
#include "layers/LayerProof.h"

#include <algorithm>
#include <cstdint>

#include "layers/Layer.h"
#include "platform/gfx/Device.h"
#include "platform/system/Parallel.h"
#include "platform/system/WorkerPool.h"

namespace {

LayerProof* current = nullptr;

}  // namespace

LayerProof::LayerProof() : threads_(sys::MachineThreads()) {}

LayerProof::~LayerProof() {
  // A later preview may have taken over the pointer, so it is cleared only when it still names
  // this one.
  if (current == this) current = nullptr;
}

sys::Status LayerProof::Create(gfx::Device* device) {
  // Release also forgets the root and the shown layer, so SetRoot must follow Create, and the
  // render that ends Create finds no layer to draw.
  Release();
  device_ = device;
  current = this;
  if (device_ == nullptr) return {};
  auto staging =
      device_->CreateTexture(kSide, kSide, 1, image::Format::A8R8G8B8, gfx::Pool::SystemMemory);
  if (!staging) return sys::Fail(staging.reason());
  staging_ = std::move(staging).value();
  return OnResetDevice();
}

void LayerProof::OnLostDevice() { texture_.reset(); }

sys::Status LayerProof::OnResetDevice() {
  if (device_ == nullptr || staging_ == nullptr) return {};
  auto texture =
      device_->CreateTexture(kSide, kSide, 1, image::Format::A8R8G8B8, gfx::Pool::Default);
  if (!texture) return sys::Fail(texture.reason());
  texture_ = std::move(texture).value();
  Render();
  return {};
}

void LayerProof::Release() {
  texture_.reset();
  staging_.reset();
  device_ = nullptr;
  root_ = nullptr;
  layer_ = nullptr;
  if (current == this) current = nullptr;
}

void LayerProof::SetRoot(Layer* root) { root_ = root; }

void LayerProof::ShowTree() { layer_ = nullptr; }

void LayerProof::ShowLayer(Layer* layer) { layer_ = layer; }

Layer* LayerProof::Shown() const {
  if (layer_ != nullptr) return layer_;
  return root_ != nullptr ? root_->child1.get() : nullptr;
}

void LayerProof::Render() {
  Layer* layer = Shown();
  if (layer == nullptr || device_ == nullptr || staging_ == nullptr || texture_ == nullptr) return;
  auto locked = staging_->LockRect(0);
  if (!locked) return;
  // Runs once on this thread before the workers start, because it may replace state that the rows
  // share, such as a stripe layer's table.
  layer->PrepareSampling();
  std::uint8_t* bits = locked->bits;
  const std::size_t pitch = locked->pitch;
  sys::ParallelFor(0, kSide, threads_, [&](int y) {
    // Rows start pitch bytes apart, which may exceed 512 x 4 = 2048; each call writes only its own
    // row.
    auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * pitch);
    layer->SampleRow(0, y, kSide, row);
  });
  staging_->UnlockRect(0);
  device_->UpdateTexture(*staging_, *texture_);
}

void LayerProof::SetThreads(int threads) { threads_ = std::max(1, threads); }

LayerProof* CurrentLayerProof() { return current; }

void ProofColorTree() {
  LayerProof* proof = current;
  if (proof == nullptr) return;
  proof->ShowTree();
  proof->Render();
}
