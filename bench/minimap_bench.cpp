// The in-game map of a 1024-cell level and the view's surroundings, headless on the recording
// device: making and saving the map (terrain pass, water, objects, hatch, composition, labels,
// DXT1, the file), the passes on the processor alone with the DXT1 encoding and the file's bytes,
// and the sky and water of one frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "app/EditorScene.h"
#include "bench/BenchSupport.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "render/MeshLibrary.h"
#include "render/MinimapPasses.h"
#include "tests/render/MeshBytes.h"

namespace {

constexpr int kSide = 1024;

// Rolling ground with a lake under the water in the south-west, around 20 units high elsewhere.
std::uint16_t Ground(int x, int z) {
  const int dx = x - 300;
  const int dz = z - 300;
  const int lake = dx * dx + dz * dz < 200 * 200 ? 6000 : 0;
  return static_cast<std::uint16_t>(9000 + (x * 7 + z * 13) % 2000 - lake);
}

// Out of bound: a band 96 cells wide along the map's edges and an island in the north-east.
bool OutOfBound(int x, int z) {
  const int edge = std::min(std::min(x, z), std::min(kSide - 1 - x, kSide - 1 - z));
  const int dx = x - 760;
  const int dz = z - 760;
  return edge < 96 || dx * dx + dz * dz < 80 * 80;
}

// A new 1024-cell level made by level initialisation, with that ground and those materials, its
// in-game map saving into a temporary folder.
struct Level {
  BenchEngine bench;
  TempFolder folder{"minimap-bench"};
  std::unique_ptr<EditorScene> scene;

  Level() {
    scene = std::make_unique<EditorScene>();
    scene->isNewLevel = 1;
    scene->newSize = kSide;
    scene->newTextureMode = NewTextureMode::Full;
    scene->InitLevel(false);
    std::vector<std::uint8_t> heights;
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        const std::uint16_t h = Ground(x, z);
        heights.push_back(static_cast<std::uint8_t>(h));
        heights.push_back(static_cast<std::uint8_t>(h >> 8));
      }
    }
    std::vector<std::uint8_t> cells;
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) cells.push_back(OutOfBound(x, z) ? 7 : 2);
    }
    const std::filesystem::path level = folder.Path() / "Level";
    std::filesystem::create_directories(level / "textures");
    sys::WriteFileAtomic(level / "Heightmap.raw", std::span<const std::uint8_t>(heights));
    sys::WriteFileAtomic(level / "Materialmap.raw", std::span<const std::uint8_t>(cells));
    scene->heightmap.LoadRaw((level / "Heightmap.raw").string());
    scene->heightmap.SetYScale(0.6f);
    scene->materialMap.LoadRaw((level / "Materialmap.raw").string(), kSide);
    scene->terrainRenderer.RebuildPatches(nullptr);
    scene->minimap.folder = level.string() + "/";
    scene->minimap.waterLevel = 30.0f;
  }
};

// range(0): threads.
void BM_MinimapGenerateAndSave1024(benchmark::State& state) {
  Level level;
  MinimapGenerator& minimap = level.scene->minimap;
  minimap.threads = static_cast<int>(state.range(0));
  // The first picture also hands every colour tile and patch to the device, as the first preview
  // does; the figure is the picture made again, as Proof and saving make it.
  if (!minimap.UpdateTexture()) state.SkipWithError("the in-game map could not be made");
  auto* recording = static_cast<gfx::RecordingBackend*>(&GetDevices()->device->GetBackend());
  for (auto _ : state) {
    // The recording device keeps every draw with its vertices until told to forget them.
    recording->ClearRecords();
    const sys::Status saved = minimap.SaveMinimap();
    if (!saved) {
      state.SkipWithError(saved.reason().c_str());
      break;
    }
  }
}
BENCHMARK(BM_MinimapGenerateAndSave1024)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The passes on the processor of a 1024-cell level, from the terrain picture to the file's
// bytes. range(0): threads.
void BM_MinimapCpuPasses1024(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<std::uint16_t> heights;
  std::vector<std::uint8_t> cells;
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      heights.push_back(Ground(x, z));
      cells.push_back(OutOfBound(x, z) ? 7 : 2);
    }
  }
  MinimapSettings settings;
  settings.worldSize = settings.combatX1 = settings.combatZ1 = kSide * 4;
  settings.waterLevel = 30.0f;
  PerlinNoise noise;
  noise.size = 512;
  noise.octaveCount = 8;
  noise.firstOctave = 1;
  noise.interpolation = 1;
  noise.seed = 1;
  noise.Generate();
  const image::Bitmap labels = MakeMinimapLabels();
  image::Bitmap terrain(1024, 1024);
  for (std::size_t i = 0; i < terrain.pixels.size(); ++i) {
    terrain.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  }

  for (auto _ : state) {
    const MinimapArea area = ResolveMinimapArea(settings, nullptr);
    const auto heightSampling = SampleMinimapArea(area, settings.worldSize, kSide, kSide, 1024);
    const auto cellSampling = SampleMinimapArea(area, settings.worldSize, kSide, kSide, 512);
    image::Bitmap picture = terrain;
    TintWater(picture, heights, kSide, 0.6f, *heightSampling, noise, settings, threads);
    image::Bitmap image = image::BoxFilter(picture);
    const std::vector<float> mask = OutOfBoundMask(cells, kSide, 15, 55, threads);
    ComposeMinimap(image, cells, kSide, mask, *cellSampling, settings, threads);
    DrawMinimapLabels(image, labels);
    image::Image file;
    file.format = image::Format::DXT1;
    file.levels.push_back(image::EncodeDxt1(image, threads));
    benchmark::DoNotOptimize(image::WriteDds(file));
  }
}
BENCHMARK(BM_MinimapCpuPasses1024)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The out-of-bound blur alone, the largest of the passes: 2 x 101 taps per cell.
void BM_OutOfBoundMask1024(benchmark::State& state) {
  std::vector<std::uint8_t> cells;
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) cells.push_back(OutOfBound(x, z) ? 7 : 2);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        OutOfBoundMask(cells, kSide, 15, 55, static_cast<int>(state.range(0))));
  }
}
BENCHMARK(BM_OutOfBoundMask1024)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sky (a mesh of 4 submeshes of 1,251 vertices each, and the sun) and the water of one
// frame, as the frame draws them.
void BM_SkyAndWaterFrame(benchmark::State& state) {
  BenchEngine bench;
  auto* recording = static_cast<gfx::RecordingBackend*>(&GetDevices()->device->GetBackend());
  gfx::Device& device = *GetDevices()->device;
  TempFolder folder("sky-bench");
  mesh_bytes::Mesh dome;
  dome.lods.emplace_back();
  for (int i = 0; i < 4; ++i) dome.lods[0].push_back(mesh_bytes::Triangles("sky", 417, 500.0f * i));
  std::filesystem::create_directories(folder.Path() / "sky");
  sys::WriteFileAtomic(folder.Path() / "sky" / "dome.sm",
                       std::span<const std::uint8_t>(mesh_bytes::Bytes(dome)));
  GetMeshLibrary().baseDirectory = folder.Path().string() + "/";
  Sky sky;
  sky.skyGeometry = "sky/dome";
  sky.Init();
  sky.sunVertex = {5.77f, 5.77f, -5.77f, 10.0f};
  Water water;
  water.level = 10.0f;
  water.size = 4096;
  water.Init();
  long long draws = 0;
  for (auto _ : state) {
    device.BeginScene();
    sky.Draw();
    device.SetZWriteEnable(false);
    water.Draw();
    device.SetZWriteEnable(true);
    device.EndScene();
    draws += static_cast<long long>(recording->Draws().size());
    recording->ClearRecords();
  }
  state.counters["draws"] =
      benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SkyAndWaterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
