// Terrain maps on real sizes: height brushes on a 1024 map, the height noise, and the colour
// tiles of a 512-cell level.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "terrain/Heightmap.h"
#include "terrain/PerlinNoise.h"

namespace {

std::unique_ptr<gfx::Device> MakeDevice() {
  return gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(1024, 768), {}).value();
}

// A 1024 map of rolling ground with its display texture, as in the editor.
struct BrushSetup {
  std::unique_ptr<gfx::Device> device = MakeDevice();
  Heightmap map;

  BrushSetup() {
    map.CreateFlat("Heightmap.raw", 1024);
    map.CreateResources(device.get());
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) {
      map.RaiseLowerBell(int(random() % 1024), int(random() % 1024), 40, int(random() % 4000));
    }
  }
};

constexpr int kRadius = 256;

void BM_RaiseLowerBell(benchmark::State& state) {
  BrushSetup setup;
  int amount = 25;
  for (auto _ : state) {
    setup.map.RaiseLowerBell(512, 512, kRadius, amount);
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
    PerlinNoise noise{512, 9, 1, 2, 1, {}};
    noise.Generate();
    benchmark::DoNotOptimize(noise.values.data());
  }
}
BENCHMARK(BM_HeightNoise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
