#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/Device.h"
#include "platform/system/Result.h"

// The colour-coded picture of a map that the 2D map view shows: a system-memory texture that
// is filled on the CPU and copied whole into a default-pool texture of the same size. The
// default-pool one is dropped by a device reset and made again afterwards.
class MapDisplay {
 public:
  // Makes both side x side A8R8G8B8 textures on `device`. Without a device there is nothing to
  // show and every refresh does nothing.
  sys::Status Create(gfx::Device* device, int side);

  // Fills the picture row by row: fillRow(z, texels) writes the `side` texels of row z, then the
  // whole picture is copied to the shown texture.
  void Update(const std::function<void(int z, std::uint32_t* texels)>& fillRow);

  // Drops the shown texture before a device reset.
  void OnLostDevice();
  // Makes the shown texture again after a reset; the caller refreshes it.
  sys::Status OnResetDevice();
  // Drops both textures.
  void Release();

  // The shown texture (null when there is none).
  gfx::Texture* Texture() const { return shown_.get(); }

 private:
  gfx::Device* device_ = nullptr;
  int side_ = 0;
  std::unique_ptr<gfx::Texture> system_;
  std::unique_ptr<gfx::Texture> shown_;
};
