// The texture-file layer: a 1024 x 1024 PNG loaded into the layer (file read, header checked,
// decoded, taken over), and sampling the loaded image a row at a time and texel by texel.

#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "layers/TextureFileLayer.h"
#include "platform/system/Log.h"

namespace {

constexpr int kSide = 1024;

// A terrain-like picture with grain, so the PNG is not trivially small.
std::string WritePng(const TempFolder& folder) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
  std::uint32_t state = 1;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      state = state * 214013u + 2531011u;
      const int grain = static_cast<int>((state >> 16) % 24);
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
      p[0] = static_cast<std::uint8_t>(70 + (x * 3 + y) % 60 + grain);
      p[1] = static_cast<std::uint8_t>(110 + (y * 5 + x) % 50 + grain);
      p[2] = static_cast<std::uint8_t>(40 + grain);
      p[3] = 255;
    }
  }
  const std::string path = (folder.Path() / "grass.png").string();
  stbi_write_png(path.c_str(), kSide, kSide, 4, rgba.data(), kSide * 4);
  return path;
}

void BM_LoadPng1024(benchmark::State& state) {
  TempFolder folder("morvanta-texture-bench");
  const std::string path = WritePng(folder);
  sys::LogCapture log;  // the labels go to memory, not to a file
  TextureFileLayer layer;
  for (auto _ : state) {
    if (!layer.LoadImage(path).ok()) state.SkipWithError("the PNG did not load");
  }
  if (layer.width != kSide) state.SkipWithError("wrong size");
}
BENCHMARK(BM_LoadPng1024)->Unit(benchmark::kMillisecond)->UseRealTime();

const TextureFileLayer& Image1024() {
  static TextureFileLayer layer;
  if (layer.pixels.empty()) {
    layer.width = layer.height = kSide;
    layer.pixels.resize(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < layer.pixels.size(); ++i) {
      layer.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
  }
  return layer;
}

// A 1024-texel tile of rows starting off the image's grid, as the painter asks for them.
void BM_SampleRows(benchmark::State& state) {
  const TextureFileLayer& layer = Image1024();
  std::vector<std::uint32_t> row(kSide);
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) layer.SampleRow(-300, 3000 + y, kSide, row.data());
    benchmark::DoNotOptimize(row.data());
  }
  state.counters["ns/texel"] =
      benchmark::Counter(1.0 * kSide * kSide, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SampleRows)->Unit(benchmark::kMillisecond);

void BM_SampleTexelByTexel(benchmark::State& state) {
  const TextureFileLayer& layer = Image1024();
  std::uint32_t sum = 0;
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) sum += layer.Sample(x - 300, y + 3000);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/texel"] =
      benchmark::Counter(1.0 * kSide * kSide, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SampleTexelByTexel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
