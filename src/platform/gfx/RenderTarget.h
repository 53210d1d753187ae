#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/Types.h"

namespace gfx {

class Device;

// An off-screen colour target of A8R8G8B8 pixels without a depth buffer, drawn into instead of
// the back buffer while it is the device's render target (Device::SetRenderTarget). It lives in
// the default pool: a reset drops it, and a lost context takes its pixels. Made by
// Device::CreateRenderTarget and owned by the caller; destroying it while it is the render target
// sends drawing back to the back buffer. RenderToSurface is the usual way to use one.
class RenderTarget {
 public:
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // True once a reset has dropped it (or its device is gone): every use is refused.
  bool Dropped() const { return dropped_; }

  std::uint64_t Id() const { return id_; }
  // For backends: the backend's object (0 before the first use and after a lost context).
  Handle BackendHandle() const { return handle_; }

 private:
  friend class Device;
  RenderTarget(Device* device, std::uint64_t id, int width, int height)
      : device_(device), id_(id), width_(width), height_(height) {}

  Device* device_;
  std::uint64_t id_;
  int width_;
  int height_;
  bool dropped_ = false;
  mutable Handle handle_ = 0;  // made at the first draw, clear or read that needs it
  std::size_t registryIndex_ = 0;
};

}  // namespace gfx
