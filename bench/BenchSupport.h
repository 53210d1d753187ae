#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "platform/gfx/Backend.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/gfx/Texture.h"
#include "platform/system/Path.h"
#include "render/Engine.h"
#include "render/RenderWindow.h"
#include "terrain/TerrainColorTexture.h"

// A fresh folder in the system's temporary folder, named `name` and the process id, removed with
// everything in it at the end of the scope.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A render window without a screen, of a usual editor size, whose cursor stays where it is put
// at construction (its top left corner unless given).
class BenchWindow final : public RenderWindow {
 public:
  BenchWindow() = default;
  explicit BenchWindow(ViewPoint cursor) : cursor_(cursor) {}

  gfx::Size ClientSize() const override { return {1280, 960}; }
  void SetCursorShape(CursorShape) override {}
  ViewPoint CursorPosition() const override { return cursor_; }
  void SetCursorPosition(ViewPoint) override {}

 private:
  ViewPoint cursor_;
};

// The engine of the process, created on the recording device with a BenchWindow.
struct BenchEngine {
  BenchWindow window;
  Engine engine;

  BenchEngine() { engine.Create(window, std::make_unique<gfx::RecordingBackend>(1280, 960)); }
};

// Fills level 0 of every tile with varied DXT1 blocks, as painted ground looks: smooth colour
// endpoints and random codes, so saving and loading work on realistic data.
inline void FillTilesLikePaintedGround(TerrainColorTexture& texture, std::mt19937& random) {
  for (int slot = 0; slot < 256; ++slot) {
    gfx::Texture* tile = texture.Tile(slot);
    if (tile == nullptr) continue;
    auto locked = tile->LockRect(0);
    const std::size_t blocks = static_cast<std::size_t>(tile->Width(0) / 4) *
                               static_cast<std::size_t>(tile->Height(0) / 4);
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint8_t* block = locked->bits + 8 * b;
      const std::uint16_t c0 = static_cast<std::uint16_t>(0x8410 + (b % 256) * 33 + slot);
      const std::uint16_t c1 = static_cast<std::uint16_t>(c0 - 0x0841);
      block[0] = static_cast<std::uint8_t>(c0);
      block[1] = static_cast<std::uint8_t>(c0 >> 8);
      block[2] = static_cast<std::uint8_t>(c1);
      block[3] = static_cast<std::uint8_t>(c1 >> 8);
      const std::uint32_t codes = static_cast<std::uint32_t>(random());
      std::memcpy(block + 4, &codes, 4);
    }
    tile->UnlockRect(0);
  }
}

// A backend that takes every call and does nothing: what is left of a frame is the editor's and
// the device's own work.
class NullBackend final : public gfx::Backend {
 public:
  sys::Result<gfx::Size> Reset(const gfx::PresentParameters& parameters) override {
    return gfx::Size{parameters.backBufferWidth > 0 ? parameters.backBufferWidth : 1280,
                     parameters.backBufferHeight > 0 ? parameters.backBufferHeight : 960};
  }
  void ContextLost() override {}
  bool Restorable() override { return true; }
  gfx::Handle CreateTexture(const gfx::Texture&) override { return ++next_; }
  void UploadTexture(gfx::Handle, const gfx::Texture&, int, const gfx::Rect&) override {}
  void DestroyTexture(gfx::Handle) override {}
  gfx::Handle CreateBuffer(const gfx::Buffer&) override { return ++next_; }
  void UploadBuffer(gfx::Handle, const gfx::Buffer&, std::size_t, std::size_t, bool) override {}
  void DestroyBuffer(gfx::Handle) override {}
  gfx::Handle CreateRenderTarget(const gfx::RenderTarget&) override { return ++next_; }
  void DestroyRenderTarget(gfx::Handle) override {}
  void ReadPixels(gfx::Handle, image::Level&) override {}
  void Clear(const gfx::DrawState&, const gfx::Bindings&, const gfx::ClearCall&) override {}
  void Draw(const gfx::DrawState&, const gfx::Bindings&, const gfx::DrawCall&) override { ++draws; }
  bool Present() override { return true; }

  long long draws = 0;

 private:
  gfx::Handle next_ = 0;
};
