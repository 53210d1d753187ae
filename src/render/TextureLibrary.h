#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/gfx/Texture.h"
#include "platform/image/Format.h"
#include "platform/system/Generation.h"

// The game's textures that the meshes' shaders name, each loaded once from the game's texture
// folder the first time a mesh that uses it is read, and looked up by name at every draw. A name
// that is not here draws with a grey checkerboard, so an object whose texture is missing still
// shows its shape. Textures stay for the whole run.
//
// The library takes the device from the engine (GetDevices) each time it makes a texture. A
// texture whose device has gone (a test's engine, replaced by the next) counts as not loaded: it
// is loaded again on the current device when asked for, and Find answers the checkerboard until
// then. Main thread only.
class TextureLibrary {
 public:
  static constexpr int kCheckerSize = 256;
  static constexpr int kCheckerSquare = 32;
  static constexpr std::uint32_t kCheckerDark = 0xFFBBBBBBu;
  static constexpr std::uint32_t kCheckerLight = 0xFFEEEEEEu;

  TextureLibrary() = default;
  TextureLibrary(const TextureLibrary&) = delete;
  TextureLibrary& operator=(const TextureLibrary&) = delete;

  // Makes the checkerboard on the current device unless the library holds a live one: 256 x 256
  // texels in squares of 32, 0xFFBBBBBB where (row / 32 + column / 32) is odd, else 0xFFEEEEEE,
  // with a box-filtered mip chain. Nothing without a device. Level initialisation calls it every
  // time, before any mesh is read.
  void CreateDefaultTexture();

  // Makes sure the texture `name` (a path below baseDirectory without extension, as a shader
  // gives it) is loaded: logs "texture<-" and the name, and unless it is already here, logs
  // "texture.load" and the path and reads name + ".dds" in baseDirectory (found without regard to
  // case) into a managed texture. A file that cannot be read stores nothing, so the next request
  // tries again; it is logged with its path and the reason the first time only. A name that
  // could reach outside the texture folder is refused with a log line.
  void Load(const std::string& name);

  // The texture `name`, else the checkerboard (null when there is none yet). Adds nothing.
  gfx::Texture* Find(const std::string& name) const;
  // The checkerboard (null when there is none yet).
  gfx::Texture* DefaultTexture() const;
  // Whether `name` has a live texture here.
  bool IsLoaded(const std::string& name) const;
  // Changes whenever a texture or the checkerboard is stored (see sys::NextGeneration).
  std::uint64_t Generation() const { return generation_; }

  // The game's texture folder, with or without a '/' at its end; set by level initialisation from
  // the settings.
  std::string baseDirectory;

  // The checkerboard's texels (level 0), row-major 0xAARRGGBB.
  static image::Bitmap CheckerTexels();

 private:
  std::unordered_map<std::string, std::unique_ptr<gfx::Texture>> textures_;
  std::unique_ptr<gfx::Texture> defaultTexture_;
  // The files whose failure to load was logged: many meshes name one texture.
  std::unordered_set<std::string> reported_;
  std::uint64_t generation_ = sys::NextGeneration();
};

// The process-wide texture library.
TextureLibrary& GetTextureLibrary();
