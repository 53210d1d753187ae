#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Device.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/Texture.h"
#include "platform/system/Result.h"
#include "render/MinimapPasses.h"
#include "terrain/PerlinNoise.h"

class Heightmap;
class MaterialMap;
class TerrainRenderer;

// The level's in-game map: the 512 x 512 picture the game shows as its map, a top view of the
// combat area with the water tinted by depth, the static objects, the out-of-bound area hatched,
// grid lines, a border and grid labels. It is made on demand (UpdateTexture), shown as a preview
// while its settings window is open (DisplayTexture) and written as "textures/ingamemap.dds"
// into the level folder (SaveMinimap). Its settings (the MinimapSettings it derives from) start
// with the defaults for every level and are never stored.
//
// Level initialisation sets the links, then CreateResources, then the noise, the settings and the
// folder. OnLostDevice and OnResetDevice go around a device reset; Release at the end of the
// level. Main thread only; the work on the processor is shared out over `threads` threads.
class MinimapGenerator : public MinimapSettings {
 public:
  static constexpr int kWorkSide = 1024;  // the terrain is drawn at this size
  static constexpr int kImageSide = 512;  // the picture the game shows

  MinimapGenerator() = default;
  MinimapGenerator(const MinimapGenerator&) = delete;
  MinimapGenerator& operator=(const MinimapGenerator&) = delete;

  // Makes, on `device`, the work texture (1024 x 1024 with a 512 x 512 second level, in system
  // memory), the display texture (512 x 512, default pool) and the labels' texture (managed).
  // Refused without a device; then nothing is made and nothing is drawn.
  sys::Status CreateResources(gfx::Device* device);

  // Renders and composes the picture into the work texture and shows it in the display texture,
  // logging "MINI UpdateTexture()", "lockend", "unlocked" and "MINI End UpdateTexture()". The
  // device's transforms, states, render target and viewport are as before afterwards. Refused,
  // with the reason logged, when it cannot make a whole picture: no resources, no heightmap, a
  // world size too small for the heightmap, or a device lost meanwhile; the picture then keeps
  // what was done. A level without a material map gets no hatch (logged); an empty combat area
  // shows the whole level (logged).
  sys::Status UpdateTexture();

  // Makes the picture again and writes it into the level folder as a single-level 512 x 512 DXT1
  // DDS file, "textures/ingamemap.dds" (the folder must exist). The file is replaced only by a
  // whole picture, written whole: on any failure the old file stays and the reason, which names
  // the file, is returned (and not logged: the caller reports it).
  sys::Status SaveMinimap();
  // Where SaveMinimap writes.
  std::string FilePath() const { return folder + "textures/ingamemap.dds"; }

  // Before a device reset the display texture goes; afterwards it is made again and shows the
  // work texture's picture.
  void OnLostDevice();
  void OnResetDevice();
  // Frees the three textures.
  void Release();

  // The preview (null without resources and between a device's loss and its reset).
  gfx::Texture* DisplayTexture() const { return displayTexture_.get(); }
  gfx::Texture* WorkTexture() const { return workTexture_.get(); }
  gfx::Texture* LabelTexture() const { return labelTexture_.get(); }
  // Whether the work texture holds a whole picture: the last UpdateTexture ran every pass.
  bool Finished() const { return finished_; }

  // ---- Links and values, set by level initialisation ----
  std::string folder;  // the level folder, ending with '/'
  // 512 samples, 8 octaves from octave 1, linear: mixes the two water colours.
  PerlinNoise noise;
  gfx::Sprite* sprite = nullptr;  // the scene's; draws the tinted picture under the objects
  const Heightmap* heightmap = nullptr;
  const MaterialMap* materialMap = nullptr;
  TerrainRenderer* terrainRenderer = nullptr;
  // The level's sun direction (x, y, z), which lights the objects; straight down without it.
  const std::array<float, 3>* sunDirection = nullptr;
  // The static objects drawn over the terrain, by the object renderer (which sits above this
  // library): whether there are any, and drawing them all with the transforms, light and
  // material the device holds. Without them no object is drawn.
  std::function<bool()> hasStaticObjects;
  std::function<void()> drawStaticObjects;
  int threads = 0;  // 0: the machine's

 private:
  int Threads() const;
  // The terrain seen from above into level 0 of the work texture.
  sys::Status DrawTerrain(const MinimapArea& area);
  // The tinted picture with the objects over it, into level 0 of the work texture.
  sys::Status DrawObjects();

  gfx::Device* device_ = nullptr;
  std::unique_ptr<gfx::Texture> workTexture_;
  std::unique_ptr<gfx::Texture> displayTexture_;
  std::unique_ptr<gfx::Texture> labelTexture_;
  bool finished_ = false;
};
