// One frame of the view on a 1024-cell level: the update (camera, picking, global keys) and the
// frame drawing (the near ring of 5 x 5 patches, the brush, texts, cursor marks, and the map
// images when the map is open), headless. Through the recording backend, which copies every
// draw's vertices as a card would receive them, and through a backend that does nothing, which
// leaves the editor's own share of the frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/EditorScene.h"
#include "bench/BenchSupport.h"
#include "platform/gfx/Backend.h"
#include "platform/gfx/RecordingBackend.h"
#include "render/Engine.h"

namespace {

// A new 1024-cell level with its full grid of 16 x 16 colour tiles, made by level
// initialisation, the camera at its centre, the cursor in the view off the map.
struct Level {
  BenchWindow window{ViewPoint{900, 600}};
  Engine engine;
  std::unique_ptr<EditorScene> scene;

  explicit Level(std::unique_ptr<gfx::Backend> backend) {
    engine.Create(window, std::move(backend));
    scene = std::make_unique<EditorScene>();
    scene->isNewLevel = 1;
    scene->newSize = 1024;
    scene->newTextureMode = NewTextureMode::Full;
    scene->InitLevel(false);
    engine.SetScene(scene.get());
  }
};

// range(0): the edit mode; range(1): the map open; range(2): 1 for the recording backend.
void BM_ViewFrame1024(benchmark::State& state) {
  const bool recording = state.range(2) != 0;
  std::unique_ptr<gfx::Backend> backend;
  gfx::RecordingBackend* recorder = nullptr;
  NullBackend* null = nullptr;
  if (recording) {
    auto made = std::make_unique<gfx::RecordingBackend>(1280, 960);
    recorder = made.get();
    backend = std::move(made);
  } else {
    auto made = std::make_unique<NullBackend>();
    null = made.get();
    backend = std::move(made);
  }
  Level level(std::move(backend));
  EditorScene& scene = *level.scene;
  scene.SetMode(static_cast<int>(state.range(0)));
  scene.showMap = state.range(1) != 0 ? 1 : 0;
  // The first frame uploads every texture it shows (256 tiles of 1024 texels on the Texture
  // mode's map); the frames after it are the steady state measured.
  scene.Update(16);
  scene.Render();
  if (recorder) recorder->ClearRecords();
  const long long drawsBefore = null ? null->draws : 0;
  long long recorded = 0;
  for (auto _ : state) {
    scene.ReadInput();
    scene.Update(16);
    scene.Render();
    if (recorder) {
      state.PauseTiming();
      recorded += static_cast<long long>(recorder->Draws().size());
      recorder->ClearRecords();
      state.ResumeTiming();
    }
  }
  const long long draws = null ? null->draws - drawsBefore : recorded;
  state.counters["draws/frame"] =
      static_cast<double>(draws) / static_cast<double>(state.iterations());
  state.SetLabel(recording ? "recording backend" : "null backend");
}
BENCHMARK(BM_ViewFrame1024)
    ->ArgNames({"mode", "map", "recording"})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({2, 1, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
