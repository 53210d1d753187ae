// The terrain renderer on a real size: refilling every patch of a 1024-cell map (a mode switch,
// the grid toggled) and drawing the near ring through the recording backend.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "bench/BenchSupport.h"
#include "platform/gfx/RecordingBackend.h"
#include "render/Engine.h"
#include "render/TerrainRenderer.h"
#include "terrain/Heightmap.h"
#include "terrain/MaterialMap.h"
#include "terrain/TerrainColorTexture.h"

namespace {

// A 1024 level of rolling ground with its material map and a full grid of tiles, drawn by a
// renderer on the recording device.
struct Level {
  BenchEngine engine;
  Heightmap heightmap;
  MaterialMap materialMap;
  TerrainColorTexture colorTexture;
  TerrainRenderer renderer;

  Level() {
    gfx::Device* device = GetDevices()->device.get();
    heightmap.CreateFlat("Heightmap.raw", 1024);
    heightmap.CreateResources(device);
    std::mt19937 random(3);
    for (int i = 0; i < 100; ++i) {
      heightmap.RaiseLowerBell(int(random() % 1024), int(random() % 1024), 60,
                               int(random() % 6000));
    }
    materialMap.CreateFlat("Materialmap.raw", 1024);
    materialMap.CreateResources(device);
    colorTexture.SetHeightmap(&heightmap);
    colorTexture.InitScratch(device);
    colorTexture.CreateTiles(0, 16);
    renderer.heightmap = &heightmap;
    renderer.materialMap = &materialMap;
    renderer.colorTexture = &colorTexture;
    renderer.rows = renderer.columns = 1024;
    renderer.worldSize = 4096;
    renderer.heightScale = 0.6f;
    renderer.Init();
    renderer.UseDefaultTextures();
    renderer.cameraX = renderer.cameraZ = 2048;
  }
};

void BM_RebuildAllPatches1024(benchmark::State& state) {
  Level level;
  level.renderer.editMode = static_cast<int>(state.range(0));
  level.renderer.gridOn = state.range(1) != 0;
  for (auto _ : state) level.renderer.RebuildPatches(nullptr);
  state.SetItemsProcessed(state.iterations() * 256);
}
// Height mode with the grid (the ramp colours), Material mode with the grid (the palette), and
// the plain textured terrain.
BENCHMARK(BM_RebuildAllPatches1024)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

void BM_RebuildBrushRect(benchmark::State& state) {
  Level level;
  const SampleRect rect{500, 500, 530, 530};
  for (auto _ : state) level.renderer.RebuildPatches(&rect);
}
BENCHMARK(BM_RebuildBrushRect)->Unit(benchmark::kMillisecond);

void BM_DrawNearAndBrush(benchmark::State& state) {
  Level level;
  gfx::Device& device = *GetDevices()->device;
  auto& recording = static_cast<gfx::RecordingBackend&>(device.GetBackend());
  const BrushFootprint footprint{20, 3};
  for (auto _ : state) {
    device.BeginScene();
    level.renderer.DrawNear();
    level.renderer.DrawBrush(512, 512, &footprint);
    device.EndScene();
    device.Present();
    state.PauseTiming();
    recording.ClearRecords();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DrawNearAndBrush)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
