// Shaping and saving a level on real sizes: a full save of a 512-cell "Full" level, and one
// Height-mode pass of a 256-cell bell brush on a 1024 map.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "app/EditorScene.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<gfx::Device> MakeDevice() {
  return gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(1024, 768), {}).value();
}

// A named level of `side` cells in a folder of its own: rolling ground, painted materials and,
// for "Full" colour tiles, varied DXT1 blocks as painted ground has.
struct LevelSetup {
  std::unique_ptr<gfx::Device> device = MakeDevice();
  std::unique_ptr<EditorScene> scene = std::make_unique<EditorScene>();
  fs::path root = fs::temp_directory_path() / ("morvanta-edit-bench-" + std::to_string(getpid()));

  LevelSetup(int side, bool tiles) {
    fs::create_directories(root);
    EditorScene& s = *scene;
    s.editorConfig.rawLevelPath = root.string() + "/";
    s.editorConfig.levelPath = s.editorConfig.rawLevelPath;
    s.editorConfig.ExpandPaths();
    s.SetLevelName("Bench");
    s.heightmap.CreateFlat(s.editorConfig.levelPath + "Heightmap.raw", side);
    s.heightmap.CreateResources(device.get());
    s.heightmap.SetWorldSize(static_cast<float>(side * 4));
    s.materialMap.CreateFlat(s.editorConfig.levelPath + "Materialmap.raw", side);
    s.materialMap.CreateResources(device.get());
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
      const int x = static_cast<int>(random() % static_cast<unsigned>(side));
      const int z = static_cast<int>(random() % static_cast<unsigned>(side));
      s.heightmap.RaiseLowerBell(x, z, 40, static_cast<int>(random() % 4000));
      s.materialMap.PaintCircle(x, z, 20, static_cast<int>(random() % 16));
    }
    s.levelConfig.worldSize = side * 4;
    if (!tiles) return;
    s.colorTexture.SetHeightmap(&s.heightmap);
    s.colorTexture.InitScratch(device.get());
    s.colorTexture.CreateTiles(0, side / 64);
    for (int slot = 0; slot < 256; ++slot) {
      gfx::Texture* tile = s.colorTexture.Tile(slot);
      if (tile == nullptr) continue;
      auto locked = tile->LockRect(0);
      for (std::size_t b = 0; b < 256 * 256; ++b) {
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
  ~LevelSetup() {
    scene.reset();
    fs::remove_all(root);
  }
};

// The whole level: configuration, heightmap, material map and 8 x 8 tiles of 1024 texels, on
// the machine's threads.
void BM_SaveAllFull512(benchmark::State& state) {
  LevelSetup setup(512, true);
  for (auto _ : state) {
    if (!setup.scene->SaveAll(false)) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveAllFull512)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass with the left button held: the brush at the centre of the map, the display texture
// refreshed and the terrain around the edit rebuilt.
void BM_HeightModePass(benchmark::State& state) {
  LevelSetup setup(1024, false);
  EditorScene& s = *setup.scene;
  s.heightTool = static_cast<HeightTool>(state.range(0));
  s.heightShape = 3;  // Bell
  s.heightSize = 256;
  s.heightSpeed = 20;
  s.mouseButtons[0] = 1;
  s.mouseButtonsPrev[0] = 1;
  EditorScene::CursorPick pick;
  pick.onMap = true;
  pick.mapCellX = 512;
  pick.mapCellZ = 512;
  for (auto _ : state) s.UpdateHeightMode(16, pick);
}
BENCHMARK(BM_HeightModePass)
    ->Arg(static_cast<int>(HeightTool::RaiseLower))
    ->Arg(static_cast<int>(HeightTool::Set))
    ->Arg(static_cast<int>(HeightTool::Smooth))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
