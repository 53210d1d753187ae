// Shaping and saving a level on real sizes, headless on the recording device: a full save of a
// 512-cell "Full" level, and one Height-mode pass of a 256-cell bell brush on a 1024 map with
// the terrain's patches refilled.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "app/EditorScene.h"
#include "bench/BenchSupport.h"
#include "platform/system/Log.h"

namespace {

// A new level made as File > New makes it, in an editor folder of its own, on an engine with the
// recording device: rolling ground, painted materials and, for the colour tiles, varied DXT1
// blocks as painted ground has. Named "Bench", so that saving asks nothing.
struct LevelSetup {
  TempFolder root{"morvanta-edit-bench"};
  sys::ScopedCurrentPath inRoot{root.Path()};
  BenchEngine engine;
  sys::LogCapture quiet;
  std::unique_ptr<EditorScene> scene;

  LevelSetup(int side, NewTextureMode textureMode) {
    std::ofstream(root.Path() / "init.con") << "editor.path.level $editorPath/levels/\r\n";
    scene = std::make_unique<EditorScene>();
    scene->isNewLevel = 1;
    scene->newSize = side;
    scene->newTextureMode = textureMode;
    scene->InitLevel(false);
    scene->SetLevelName("Bench");

    EditorScene& s = *scene;
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
      const int x = static_cast<int>(random() % static_cast<unsigned>(side));
      const int z = static_cast<int>(random() % static_cast<unsigned>(side));
      s.heightmap.RaiseLowerBell(x, z, 40, static_cast<int>(random() % 4000));
      s.materialMap.PaintCircle(x, z, 20, static_cast<int>(random() % 16));
    }
    s.terrainRenderer.RebuildPatches(nullptr);
    FillTilesLikePaintedGround(s.colorTexture, random);
  }
  ~LevelSetup() {
    scene->Release();
    scene.reset();
  }
};

// The whole level: configuration, heightmap, material map and 8 x 8 tiles of 1024 texels, on
// the machine's threads.
void BM_SaveAllFull512(benchmark::State& state) {
  LevelSetup setup(512, NewTextureMode::Full);
  for (auto _ : state) {
    if (!setup.scene->SaveAll(false)) state.SkipWithError("the save failed");
  }
  state.counters["threads"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_SaveAllFull512)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass with the button held: the brush at the centre of the map, the 2D map's picture
// refreshed and the patches under the brush refilled. Raise (left), set, and smooth with the
// right button's wider average.
void BM_HeightModePass(benchmark::State& state) {
  LevelSetup setup(1024, NewTextureMode::LargeIsland);
  EditorScene& s = *setup.scene;
  s.heightTool = static_cast<HeightTool>(state.range(0));
  s.heightShape = 3;  // Bell
  s.heightSize = 256;
  s.heightSpeed = 20;
  const int button = state.range(1);
  s.mouseButtons[button] = 1;
  s.mouseButtonsPrev[button] = 1;
  EditorScene::CursorPick pick;
  pick.onMap = true;
  pick.mapCellX = 512;
  pick.mapCellZ = 512;
  for (auto _ : state) s.UpdateHeightMode(16, pick);
}
BENCHMARK(BM_HeightModePass)
    ->Args({static_cast<int>(HeightTool::RaiseLower), 0})
    ->Args({static_cast<int>(HeightTool::Set), 0})
    ->Args({static_cast<int>(HeightTool::Smooth), 0})
    ->Args({static_cast<int>(HeightTool::Smooth), 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
