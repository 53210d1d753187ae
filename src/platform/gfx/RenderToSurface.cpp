#include "platform/gfx/RenderToSurface.h"

#include <utility>

namespace gfx {

sys::Result<std::unique_ptr<RenderToSurface>> RenderToSurface::Create(Device& device, int width,
                                                                      int height) {
  std::unique_ptr<RenderToSurface> rts(new RenderToSurface(device, width, height));
  if (auto made = rts->MakeTarget(); !made) return made.error();
  return rts;
}

RenderToSurface::~RenderToSurface() {
  if (Begun()) End();
}

sys::Status RenderToSurface::MakeTarget() {
  auto target = device_.CreateRenderTarget(width_, height_);
  if (!target) return target.error();
  target_ = std::move(target).value();
  return {};
}

void RenderToSurface::OnLostDevice() {
  if (!Begun()) target_.reset();
}

void RenderToSurface::OnResetDevice() {
  if (target_ == nullptr || target_->Dropped()) MakeTarget();
}

sys::Status RenderToSurface::Begin(Texture& destination, int level, const Viewport* viewport) {
  if (Begun()) return sys::Fail("RenderToSurface::Begin: already begun");
  const image::Format format = destination.Format();
  if (destination.Dropped() || level < 0 || level >= destination.LevelCount() ||
      destination.Width(level) != width_ || destination.Height(level) != height_ ||
      (format != image::Format::A8R8G8B8 && format != image::Format::X8R8G8B8)) {
    return sys::Fail("RenderToSurface::Begin: the texture has no A8R8G8B8 level of " +
                     std::to_string(width_) + " x " + std::to_string(height_));
  }
  const Viewport area = viewport != nullptr ? *viewport : WholeViewport(width_, height_);
  if (!Fits(area, width_, height_)) {
    return sys::Fail("RenderToSurface::Begin: the viewport lies outside the target");
  }
  if (target_ == nullptr || target_->Dropped()) {
    if (auto made = MakeTarget(); !made) return made.error();
  }

  previousTarget_ = device_.GetRenderTarget();
  previousViewport_ = device_.GetViewport();
  device_.SetRenderTarget(target_.get());
  device_.SetViewport(area);
  openedScene_ = !device_.InScene();
  if (openedScene_) device_.BeginScene();
  destination_ = &destination;
  level_ = level;
  return {};
}

sys::Status RenderToSurface::End() {
  if (!Begun()) return sys::Fail("RenderToSurface::End: not begun");
  if (openedScene_) device_.EndScene();
  Texture& destination = *destination_;
  destination_ = nullptr;
  sys::Status copied = sys::Fail("RenderToSurface::End: a reset dropped the target");
  if (!target_->Dropped()) copied = device_.ReadBack(*target_, destination, level_);
  // A reset meanwhile sends drawing to the back buffer and drops every other target.
  if (device_.GetRenderTarget() == target_.get()) {
    device_.SetRenderTarget(
        previousTarget_ != nullptr && !previousTarget_->Dropped() ? previousTarget_ : nullptr);
    device_.SetViewport(previousViewport_);
  }
  return copied;
}

}  // namespace gfx
