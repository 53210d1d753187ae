#pragma once

#include <memory>

#include "platform/system/Result.h"

class Layer;

namespace gfx {
class Device;
class Texture;
}  // namespace gfx

// The layer preview: the colours of one layer for the texels 0 to 511 in x and y (the top-left
// 512 x 512 texels of the colour texture, one texel per pixel), so that the user sees a layer
// editor's settings without painting the terrain. The scene holds one and draws its texture while
// a tool window is open.
//
// What it shows is referred to, never owned: either the colour tree below the level's root (the
// root's child1, looked up afresh at every render, so a child that the layer selection dialog
// replaced is followed and the old one is never touched), or a layer that lives as long as the
// level (the scene's proof layer). Release forgets both.
//
// Main thread only; rendering spreads the rows over worker threads, which only sample.
class LayerProof {
 public:
  static constexpr int kSide = 512;

  LayerProof();
  ~LayerProof();
  LayerProof(const LayerProof&) = delete;
  LayerProof& operator=(const LayerProof&) = delete;

  // Makes the system-memory staging texture, then the default-pool texture that the preview quad
  // draws, both kSide x kSide A8R8G8B8 with one level, and makes this the current preview (see
  // ProofColorTree). Without a device there is nothing to show and every render does nothing. A
  // failed creation leaves the preview blank.
  sys::Status Create(gfx::Device* device);
  // Drops the default-pool texture before a device reset.
  void OnLostDevice();
  // Makes the default-pool texture again after a reset and renders the shown layer into it, so
  // the preview survives the reset without any button being pressed.
  sys::Status OnResetDevice();
  // Drops both textures, forgets the root and the shown layer, and stops being the current
  // preview.
  void Release();

  // The level's root, whose child1 ShowTree shows. Null: none.
  void SetRoot(Layer* root);
  // Shows the colour tree below the root from the next render on: the root's child1 as it is then.
  void ShowTree();
  // Shows `layer` (null: nothing) from the next render on. It must outlive its use here: the
  // scene's proof layer, which lives until the level's release.
  void ShowLayer(Layer* layer);
  // The layer the next render draws: the fixed one, else the root's child1; null when none.
  Layer* Shown() const;

  // Draws the shown layer into the staging texture and copies it into the shown texture. Does
  // nothing without a layer, either texture or a device.
  void Render();

  // The texture the preview quad draws; null when there is none (no device, or between a lost
  // device and its reset).
  gfx::Texture* Texture() const { return texture_.get(); }
  // The staging texture that Render writes (for tests); null when there is none.
  const gfx::Texture* StagingTexture() const { return staging_.get(); }

  // Threads a render uses (at least 1); the machine's processors unless set. The image is the
  // same for any count.
  void SetThreads(int threads);
  int Threads() const { return threads_; }

 private:
  gfx::Device* device_ = nullptr;
  std::unique_ptr<gfx::Texture> staging_;
  std::unique_ptr<gfx::Texture> texture_;
  Layer* root_ = nullptr;
  Layer* layer_ = nullptr;  // shown instead of the root's child1 when set
  int threads_ = 1;
};

// The preview of the current level: the last LayerProof created and not yet released. Null while
// there is none.
LayerProof* CurrentLayerProof();

// What every layer editor's Proof button calls once it has applied its controls to its layer: the
// current preview shows the whole colour tree below the root (the root's child1, with the edited
// layer's new values in effect wherever it sits) and renders it at once. Does nothing while there
// is no current preview.
void ProofColorTree();
