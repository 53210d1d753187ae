#include "terrain/MapDisplay.h"

#include <cstring>

sys::Status MapDisplay::Create(gfx::Device* device, int side) {
  Release();
  device_ = device;
  side_ = side;
  if (device_ == nullptr) return {};
  auto system =
      device_->CreateTexture(side, side, 1, image::Format::A8R8G8B8, gfx::Pool::SystemMemory);
  if (!system) return sys::Fail(system.reason());
  system_ = std::move(system).value();
  return OnResetDevice();
}

void MapDisplay::Update(const std::function<void(int z, std::uint32_t* texels)>& fillRow) {
  if (system_ == nullptr) return;
  auto locked = system_->LockRect(0);
  if (!locked) return;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(side_));
  for (int z = 0; z < side_; ++z) {
    fillRow(z, row.data());
    std::memcpy(locked->bits + static_cast<std::size_t>(z) * locked->pitch, row.data(),
                row.size() * sizeof(std::uint32_t));
  }
  system_->UnlockRect(0);
  if (shown_ != nullptr) device_->UpdateTexture(*system_, *shown_);
}

void MapDisplay::OnLostDevice() { shown_.reset(); }

sys::Status MapDisplay::OnResetDevice() {
  if (device_ == nullptr || system_ == nullptr) return {};
  auto shown = device_->CreateTexture(side_, side_, 1, image::Format::A8R8G8B8, gfx::Pool::Default);
  if (!shown) return sys::Fail(shown.reason());
  shown_ = std::move(shown).value();
  return {};
}

void MapDisplay::Release() {
  shown_.reset();
  system_.reset();
  side_ = 0;
}
