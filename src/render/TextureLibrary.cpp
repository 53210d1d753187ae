#include "render/TextureLibrary.h"

#include <utility>

#include "platform/gfx/Device.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Mips.h"
#include "platform/system/GameFolder.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "render/Engine.h"

namespace {

gfx::Device* CurrentDevice() {
  EngineDevices* devices = GetDevices();
  return devices != nullptr ? devices->device.get() : nullptr;
}

bool Live(const std::unique_ptr<gfx::Texture>& texture) {
  return texture != nullptr && !texture->Dropped();
}

}  // namespace

image::Bitmap TextureLibrary::CheckerTexels() {
  image::Bitmap texels(kCheckerSize, kCheckerSize);
  for (int i = 0; i < kCheckerSize; ++i) {
    for (int j = 0; j < kCheckerSize; ++j) {
      // Adding the two square numbers makes neighbours differ in parity: square (0, 0) is light,
      // (0, 1) dark, (1, 1) light.
      texels.At(j, i) =
          ((i / kCheckerSquare + j / kCheckerSquare) % 2 != 0) ? kCheckerDark : kCheckerLight;
    }
  }
  return texels;
}

void TextureLibrary::CreateDefaultTexture() {
  if (Live(defaultTexture_)) return;
  gfx::Device* device = CurrentDevice();
  if (device == nullptr) return;
  image::Image pixels = image::MakeImage(image::Format::A8R8G8B8, kCheckerSize, kCheckerSize, 0);
  image::BuildMipChain(pixels, CheckerTexels());
  auto made = device->CreateTexture(std::move(pixels), gfx::Pool::Managed);
  defaultTexture_ = made ? std::move(made).value() : nullptr;
  // Advances even when the device refused the texture and the default is null.
  generation_ = sys::NextGeneration();
}

void TextureLibrary::Load(const std::string& name) {
  GetLog().Line("texture<-", name);
  // A live texture is kept, so pointers returned by Find stay valid through repeated loads.
  if (IsLoaded(name)) return;
  auto relative = sys::CheckRelativeName(name);
  if (!relative) {
    GetLog().Line("Error : texture refused : ", relative.reason());
    return;
  }
  const std::string path = sys::JoinPath(baseDirectory, *relative + ".dds");
  GetLog().Line("texture.load", path);
  gfx::Device* device = CurrentDevice();
  if (device == nullptr) return;
  auto bytes = sys::ReadFileBytes(path);
  // A failed read is passed on as a failed decode, so one branch reports both.
  auto pixels = bytes ? image::DecodeTexture(*bytes) : sys::Result<image::Image>(bytes.error());
  if (!pixels) {
    // Logged once per path, though later calls try the file again.
    if (reported_.insert(path).second) {
      GetLog().Line("Error : texture not read : ", path, " : ", pixels.reason());
    }
    return;
  }
  auto made = device->CreateTexture(std::move(pixels).value(), gfx::Pool::Managed);
  if (!made) return;
  // Stored under the name as given, not the checked path, so Find needs the same spelling.
  textures_[name] = std::move(made).value();
  generation_ = sys::NextGeneration();
}

// The library keeps ownership. The result is null when the default is not live either.
gfx::Texture* TextureLibrary::Find(const std::string& name) const {
  auto found = textures_.find(name);
  if (found != textures_.end() && Live(found->second)) return found->second.get();
  return DefaultTexture();
}

gfx::Texture* TextureLibrary::DefaultTexture() const {
  return Live(defaultTexture_) ? defaultTexture_.get() : nullptr;
}

bool TextureLibrary::IsLoaded(const std::string& name) const {
  auto found = textures_.find(name);
  return found != textures_.end() && Live(found->second);
}

TextureLibrary& GetTextureLibrary() {
  static TextureLibrary library;
  return library;
}
