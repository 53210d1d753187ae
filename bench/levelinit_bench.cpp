// Level initialisation on real sizes, headless on the recording device: a loaded 1024-cell level
// with its 256 colour tiles (no objects), and the blank 512-cell level of a start without a level.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/EditorScene.h"
#include "bench/BenchSupport.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"

namespace {

namespace fs = std::filesystem;

// An editor folder whose settings open "big", a 1024-cell level with a full grid of 16 x 16
// tiles of 1024 texels, made once per run.
struct LevelFolder {
  TempFolder root{"morvanta-levelinit-bench"};
  sys::ScopedCurrentPath inRoot{root.Path()};

  LevelFolder() {
    const fs::path level = root.Path() / "levels" / "big";
    fs::create_directories(level / "textures");
    std::ofstream(root.Path() / "init.con")
        << "editor.path.level " << (root.Path() / "levels").string()
        << "/\r\neditor.openLevel big\r\n";
    std::ofstream(level / "init.con")
        << "GeometryTemplate.create PatchTerrain terrain\r\nGeometryTemplate.worldSize 4096\r\n"
        << "GeometryTemplate.yScale 0.6\r\nGeometryTemplate.waterLevel 12\r\n";
    std::vector<std::uint8_t> heights(1024 * 1024 * 2);
    for (std::size_t i = 0; i < heights.size(); i += 2) {
      const std::uint16_t sample = static_cast<std::uint16_t>(12000 + (i / 2 * 7919) % 9000);
      heights[i] = sample & 0xFF;
      heights[i + 1] = sample >> 8;
    }
    sys::WriteFileAtomic(level / "Heightmap.raw", heights);
    sys::WriteFileAtomic(level / "Materialmap.raw", std::vector<std::uint8_t>(1024 * 1024, 2));
    image::Bitmap texels(1024, 1024);
    for (int y = 0; y < 1024; ++y) {
      for (int x = 0; x < 1024; ++x) texels.At(x, y) = 0xFF000000u | (x * 97 ^ y * 31) * 0x010203u;
    }
    image::Image tile = image::MakeImage(image::Format::DXT1, 1024, 1024, 0);
    image::BuildMipChain(tile, texels, 8);
    const std::vector<std::uint8_t> file = image::WriteDds(tile);
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "Tx%.2dx%.2d.dds", c, r);
        sys::WriteFileAtomic(level / "textures" / name, file);
      }
    }
  }
};

void BM_InitLoadedLevel1024(benchmark::State& state) {
  LevelFolder folder;
  BenchEngine engine;
  sys::LogCapture quiet;
  for (auto _ : state) {
    auto scene = std::make_unique<EditorScene>();
    scene->InitLevel(true);
    benchmark::DoNotOptimize(scene->colorTexture.TilesX());
    state.PauseTiming();
    if (scene->colorTexture.TilesX() != 16 || scene->heightmap.Width() != 1024) {
      state.SkipWithError("the level did not load");
    }
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitLoadedLevel1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InitBlankLevel512(benchmark::State& state) {
  TempFolder root("morvanta-blank-bench");
  sys::ScopedCurrentPath inRoot(root.Path());
  BenchEngine engine;
  sys::LogCapture quiet;
  for (auto _ : state) {
    auto scene = std::make_unique<EditorScene>();
    scene->InitLevel(true);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitBlankLevel512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
