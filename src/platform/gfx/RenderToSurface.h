#pragma once

#include <memory>

#include "platform/gfx/Device.h"
#include "platform/gfx/RenderTarget.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Types.h"
#include "platform/system/Result.h"

namespace gfx {

// Draws into a texture level: between Begin and End every draw and clear goes to an off-screen
// A8R8G8B8 target of the given size without a depth buffer (so depth tests and writes are off),
// through its own viewport; End copies the target into the texture level, rows top first (the
// row at the top of the viewport becomes row 0), and sends drawing back where it went before.
// The texture may be in any pool: a system-memory texture then holds what was drawn, ready to be
// locked and read.
//
//   auto rts = gfx::RenderToSurface::Create(*device, 1024, 1024).value();
//   const gfx::Viewport whole{0, 0, 1024, 1024, 0.0f, 1.0f};
//   rts->Begin(*work, 0, &whole);
//   ... set transforms, draw ...
//   rts->End();  // level 0 of work holds the picture
//
// The target lives in the default pool: OnLostDevice releases it before a reset and
// OnResetDevice makes it again (Begin also makes it again when a reset dropped it).
class RenderToSurface {
 public:
  static sys::Result<std::unique_ptr<RenderToSurface>> Create(Device& device, int width,
                                                              int height);
  ~RenderToSurface();
  RenderToSurface(const RenderToSurface&) = delete;
  RenderToSurface& operator=(const RenderToSurface&) = delete;

  // `destination` must have a level `level` of the target's size in A8R8G8B8 or X8R8G8B8, and
  // stays the caller's; it must outlive End. `viewport` (null: the whole target) must lie inside
  // the target. Opens a scene when none is open. Refused when already begun.
  sys::Status Begin(Texture& destination, int level, const Viewport* viewport = nullptr);
  // Closes the scene Begin opened, copies the target into the destination level and restores the
  // previous render target and viewport. Fails (with the level unchanged) when the device was
  // lost meanwhile, or when not begun.
  sys::Status End();
  bool Begun() const { return destination_ != nullptr; }

  int Width() const { return width_; }
  int Height() const { return height_; }

  void OnLostDevice();
  void OnResetDevice();

 private:
  RenderToSurface(Device& device, int width, int height)
      : device_(device), width_(width), height_(height) {}
  sys::Status MakeTarget();

  Device& device_;
  int width_;
  int height_;
  std::unique_ptr<RenderTarget> target_;
  Texture* destination_ = nullptr;
  int level_ = 0;
  bool openedScene_ = false;
  RenderTarget* previousTarget_ = nullptr;
  Viewport previousViewport_;
};

}  // namespace gfx
