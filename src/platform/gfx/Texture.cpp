#include "platform/gfx/Texture.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/gfx/Device.h"

namespace gfx {

namespace {

Rect LevelRect(const image::Level& level) { return {0, 0, level.width, level.height}; }

Rect Clip(const Rect& a, const Rect& within) {
  return {std::max(a.left, within.left), std::max(a.top, within.top),
          std::min(a.right, within.right), std::min(a.bottom, within.bottom)};
}

}  // namespace

Texture::Texture(Device* device, std::uint64_t id, image::Image pixels, Pool pool)
    : device_(device), id_(id), pixels_(std::move(pixels)) {
  desc_.width = pixels_.levels.front().width;
  desc_.height = pixels_.levels.front().height;
  desc_.levels = static_cast<int>(pixels_.levels.size());
  desc_.format = pixels_.format;
  desc_.pool = pool;
  dirty_.resize(pixels_.levels.size());
  locked_.resize(pixels_.levels.size());
  lockedReadOnly_.resize(pixels_.levels.size());
  MarkAllDirty();
}

Texture::~Texture() {
  if (device_ != nullptr) device_->Forget(*this);
}

int Texture::Width(int level) const { return std::max(1, desc_.width >> level); }
int Texture::Height(int level) const { return std::max(1, desc_.height >> level); }

void Texture::MarkAllDirty() {
  for (std::size_t i = 0; i < pixels_.levels.size(); ++i) dirty_[i] = LevelRect(pixels_.levels[i]);
  anyDirty_ = !pixels_.levels.empty();
}

void Texture::Drop() {
  dropped_ = true;
  handle_ = 0;
  pixels_.levels.clear();
  pixels_.levels.shrink_to_fit();
  std::fill(dirty_.begin(), dirty_.end(), Rect{});
  std::fill(locked_.begin(), locked_.end(), Rect{});
  lockCount_ = 0;
  anyDirty_ = false;
}

sys::Error Texture::Refuse(std::string reason) {
  return device_ != nullptr ? device_->Refuse(std::move(reason)) : sys::Fail(std::move(reason));
}

sys::Result<LockedRect> Texture::LockRect(int level, const Rect* rect, LockFlags flags) {
  auto refuse = [this](const std::string& reason) { return Refuse("LockRect: " + reason); };
  if (dropped_) return refuse("the texture was dropped");
  if (level < 0 || level >= desc_.levels) return refuse("no level " + std::to_string(level));
  const auto index = static_cast<std::size_t>(level);
  if (!locked_[index].Empty()) return refuse("level " + std::to_string(level) + " is locked");
  if (Has(flags, LockFlags::Discard) || Has(flags, LockFlags::NoOverwrite)) {
    return refuse("Discard and NoOverwrite are for dynamic buffers");
  }

  image::Level& pixels = pixels_.levels[index];
  const Rect area = rect != nullptr ? *rect : LevelRect(pixels);
  if (area.Empty() || area.left < 0 || area.top < 0 || area.right > pixels.width ||
      area.bottom > pixels.height) {
    return refuse("the rectangle is empty or outside level " + std::to_string(level));
  }
  const std::size_t pitch = image::RowPitch(desc_.format, pixels.width);
  std::size_t offset;
  if (image::IsBlockCompressed(desc_.format)) {
    const bool aligned = area.left % 4 == 0 && area.top % 4 == 0 &&
                         (area.right % 4 == 0 || area.right == pixels.width) &&
                         (area.bottom % 4 == 0 || area.bottom == pixels.height);
    if (!aligned) return refuse("a compressed texture locks whole 4 x 4 blocks");
    offset = static_cast<std::size_t>(area.top / 4) * pitch +
             static_cast<std::size_t>(area.left / 4) *
                 static_cast<std::size_t>(image::BytesPerUnit(desc_.format));
  } else {
    offset = static_cast<std::size_t>(area.top) * pitch +
             static_cast<std::size_t>(area.left) *
                 static_cast<std::size_t>(image::BytesPerUnit(desc_.format));
  }
  locked_[index] = area;
  lockedReadOnly_[index] = Has(flags, LockFlags::ReadOnly);
  ++lockCount_;
  return LockedRect{pixels.bytes.data() + offset, pitch};
}

sys::Status Texture::UnlockRect(int level) {
  auto refuse = [this](const std::string& reason) { return Refuse("UnlockRect: " + reason); };
  if (dropped_) return refuse("the texture was dropped");
  if (level < 0 || level >= desc_.levels || locked_[static_cast<std::size_t>(level)].Empty()) {
    return refuse("level " + std::to_string(level) + " is not locked");
  }
  const auto index = static_cast<std::size_t>(level);
  if (!lockedReadOnly_[index]) {
    dirty_[index] = Union(dirty_[index], locked_[index]);
    anyDirty_ = true;
  }
  locked_[index] = Rect{};
  --lockCount_;
  return {};
}

sys::Status Texture::EditPixels(const std::function<std::vector<Rect>(image::Image&)>& edit) {
  auto refuse = [this](const std::string& reason) { return Refuse("EditPixels: " + reason); };
  if (dropped_) return refuse("the texture was dropped");
  if (lockCount_ > 0) return refuse("a level is locked");
  const std::vector<Rect> changed = edit(pixels_);
  for (std::size_t i = 0; i < changed.size() && i < pixels_.levels.size(); ++i) {
    const Rect area = Clip(changed[i], LevelRect(pixels_.levels[i]));
    if (area.Empty()) continue;
    dirty_[i] = Union(dirty_[i], area);
    anyDirty_ = true;
  }
  return {};
}

}  // namespace gfx
