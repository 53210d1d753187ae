// Terrain maps on real sizes: height brushes on a 1024 map, the height noise, and the colour
// tiles of a 512-cell level.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "bench/BenchSupport.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "terrain/Heightmap.h"
#include "terrain/PerlinNoise.h"
#include "terrain/TerrainColorTexture.h"

namespace {

// Times brush strokes on a height map, noise generation, and colour tiles going to and from files.
// Each benchmark except the noise one builds its setup before the timed loop, so creating the
// device, ground and tiles is not counted. The setup is not reset between iterations, so a stroke
// starts from the ground the last one left. Each BENCHMARK line registers its function during
// static initialisation, and the main at the end runs what was registered.
std::unique_ptr<gfx::Device> MakeDevice() {
  return gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(1024, 768), {}).value();
}

// A 1024 map of rolling ground with its display texture, as in the editor.
struct BrushSetup {
  // Declared before the map, so it is built first and destroyed last, after the map that was given
  // its raw pointer.
  std::unique_ptr<gfx::Device> device = MakeDevice();
  Heightmap map;

  BrushSetup() {
    map.CreateFlat("Heightmap.raw", 1024);
    map.CreateResources(device.get());
    // The fixed seed gives a build the same ground on each run, so timings can be compared.
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) {
      map.RaiseLowerBell(int(random() % 1024), int(random() % 1024), 40, int(random() % 4000));
    }
  }
};

// Around the centre at 512 this reaches from 256 to 768, inside the 1024 map, so no edge cuts the
// brush.
constexpr int kRadius = 256;

void BM_RaiseLowerBell(benchmark::State& state) {
  BrushSetup setup;
  int amount = 25;
  for (auto _ : state) {
    setup.map.RaiseLowerBell(512, 512, kRadius, amount);
    // Strokes go +25, -25, +25, so the heights do not climb with the iteration count.
    amount = -amount;
  }
}
BENCHMARK(BM_RaiseLowerBell)->Unit(benchmark::kMillisecond);

void BM_SetHeightBell(benchmark::State& state) {
  BrushSetup setup;
  int target = 20000;
  for (auto _ : state) {
    setup.map.SetHeightBell(512, 512, kRadius, 25, target);
    target = 40000 - target;
  }
}
BENCHMARK(BM_SetHeightBell)->Unit(benchmark::kMillisecond);

void BM_SmoothBell(benchmark::State& state) {
  BrushSetup setup;
  setup.map.SetSmoothingRadius(static_cast<float>(state.range(0)));
  for (auto _ : state) setup.map.SmoothBell(512, 512, kRadius, 25);
}
BENCHMARK(BM_SmoothBell)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_HeightNoise(benchmark::State& state) {
  for (auto _ : state) {
    // Built inside the loop, so each iteration starts from a fresh object and its construction is
    // timed too.
    PerlinNoise noise{512, 9, 1, 2, 1, {}};
    noise.Generate();
    benchmark::DoNotOptimize(noise.values.data());
  }
}
BENCHMARK(BM_HeightNoise)->Unit(benchmark::kMillisecond);

// A 512-cell "Full" level: 8 x 8 tiles of 1024 texels whose level 0 holds varied blocks, in a
// folder of its own.
struct TileSetup {
  std::unique_ptr<gfx::Device> device = MakeDevice();
  Heightmap map;
  TerrainColorTexture texture;
  TempFolder folder{"morvanta-tiles-bench"};

  TileSetup() {
    map.CreateFlat("Heightmap.raw", 512);
    texture.SetFolder(folder.Path().string());
    texture.SetHeightmap(&map);
    texture.InitScratch(device.get());
    texture.CreateTiles(0, 8);
    std::mt19937 random(1);
    FillTilesLikePaintedGround(texture, random);
  }
};

void BM_SaveTiles(benchmark::State& state) {
  TileSetup setup;
  for (auto _ : state) {
    if (!setup.texture.SaveTiles(static_cast<int>(state.range(0))).ok()) {
      state.SkipWithError("SaveTiles failed");
    }
  }
}
BENCHMARK(BM_SaveTiles)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTiles(benchmark::State& state) {
  TileSetup setup;
  setup.texture.SaveTiles(0);
  // A second texture reads the folder the setup saved into, so its tiles come from the files.
  TerrainColorTexture loaded;
  loaded.SetFolder(setup.folder.Path().string());
  loaded.SetHeightmap(&setup.map);
  loaded.InitScratch(setup.device.get());
  for (auto _ : state) {
    loaded.LoadTiles();
    if (loaded.TilesX() != 8) state.SkipWithError("LoadTiles found no grid");
  }
}
BENCHMARK(BM_LoadTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
