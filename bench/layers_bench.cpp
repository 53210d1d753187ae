// Filling and painting the colour texture of a 512-cell level (64 tiles of 1024 texels, DXT1
// with full mip chains) from colour-source trees, headless on the recording device:
//   - the fill with the default tree (the lit "(Default)" colour) and with a typical four-level
//     tree, on 1 and 8 threads, against a plain per-texel fill on one thread, whose bytes the
//     fast fill must give exactly;
//   - one paint step of a 500-texel square with the typical tree, and of the default 15-texel
//     bell with the default tree.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "layers/LayerKinds.h"
#include "layers/LayerProof.h"
#include "layers/ShadowLayer.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/image/Mips.h"
#include "terrain/Heightmap.h"
#include "terrain/TerrainColorTexture.h"

namespace {

constexpr int kSide = 512;  // cells: 8 x 8 tiles of 1024 texels

class NoProgress final : public FillProgress {
 public:
  void SetLine1(const std::string&) override {}
  void SetLine2(const std::string&) override {}
  void SetProgress(int) override {}
};

std::unique_ptr<Layer> Plain(std::uint32_t color) {
  auto layer = std::make_unique<PlainColorLayer>();
  layer->color = color;
  return layer;
}

void Noise(PerlinNoise& noise, int seed, int octaves) {
  noise.size = 512;
  noise.seed = seed;
  noise.firstOctave = 1;
  noise.octaveCount = octaves;
  noise.interpolation = static_cast<int>(NoiseInterpolation::Cosine);
  noise.Generate();
}

// The typical tree: a colour adjust over a graded height selector, which mixes a slope selector
// (stripes of earth over a turned rock texture) with a noise selector of two grasses.
std::unique_ptr<Layer> TypicalTree(const TerrainLink& terrain, float brightness) {
  auto stripe = std::make_unique<StripeSelectorLayer>();
  stripe->lowThreshold = 0.2f;
  stripe->highThreshold = 0.75f;
  stripe->stripeCount = 120;
  stripe->strength = 8.0f;
  Noise(stripe->noise, 11, 8);
  stripe->child1 = Plain(0xFF6B4F2Au);
  stripe->child2 = Plain(0xFF8A6A3Cu);

  auto transform = std::make_unique<TransformLayer>();
  transform->translationX = 17.0f;
  transform->translationY = -5.0f;
  transform->rotation = 30.0f;
  transform->scaleX = 1.5f;
  transform->scaleY = 1.5f;
  transform->BuildMatrix();
  auto rock = std::make_unique<NoiseSelectorLayer>();
  rock->lowThreshold = 0.3f;
  rock->highThreshold = 0.6f;
  Noise(rock->noise, 12, 9);
  rock->child1 = Plain(0xFF707070u);
  rock->child2 = Plain(0xFF9A958Cu);
  transform->child1 = std::move(rock);

  auto slope = std::make_unique<SlopeSelectorLayer>(terrain);
  slope->lowThreshold = 0.9f;
  slope->highThreshold = 0.99f;
  slope->thresholdWidth = 0.05f;
  slope->useGradation = false;
  Noise(slope->noise, 13, 9);
  slope->child1 = std::move(transform);
  slope->child2 = std::move(stripe);

  auto grass = std::make_unique<NoiseSelectorLayer>();
  grass->lowThreshold = 0.35f;
  grass->highThreshold = 0.65f;
  Noise(grass->noise, 14, 9);
  grass->child1 = Plain(0xFF4A7A2Cu);
  grass->child2 = Plain(0xFF6E9A3Au);

  auto height = std::make_unique<HeightSelectorLayer>(terrain);
  height->lowThreshold = 0.2f;
  height->highThreshold = 0.45f;
  height->thresholdWidth = 0.08f;
  height->useGradation = true;
  Noise(height->noise, 15, 9);
  height->child1 = std::move(grass);
  height->child2 = std::move(slope);

  auto adjust = std::make_unique<ColorAdjustLayer>();
  adjust->saturation = 0.9f;
  adjust->contrast = 1.1f;
  adjust->brightness = brightness;
  adjust->child1 = std::move(height);
  return adjust;
}

// A 512-cell level of rolling hills with its normals, 64 new tiles and the lit root.
struct BenchLevel {
  std::unique_ptr<gfx::Device> device =
      gfx::Device::Create(std::make_unique<gfx::RecordingBackend>(1024, 768), {}).value();
  Heightmap map;
  TerrainColorTexture texture;
  std::unique_ptr<ShadowLayer> root;

  explicit BenchLevel(bool typical) {
    map.CreateFlat("Heightmap.raw", kSide);
    std::mt19937 random(5);
    for (int i = 0; i < 300; ++i) {
      map.RaiseLowerBell(int(random() % kSide), int(random() % kSide), 30,
                         int(random() % 9000) - 3000);
    }
    map.ComputeNormals();
    texture.SetHeightmap(&map);
    texture.InitScratch(device.get());
    texture.CreateTiles(0, kSide / 64);
    root = std::make_unique<ShadowLayer>(TerrainLink{&map, texture.TileWidth()});
    root->sunDirection = {0.577f, 0.577f, -0.577f};
    root->child1 = typical ? TypicalTree(root->terrain, 1.0f) : Plain(0xFFFFCC00u);
    texture.SetSource(root.get());
  }

  std::vector<sys::BulkBytes> Bytes() const {
    std::vector<sys::BulkBytes> all;
    for (int slot = 0; slot < 256; ++slot) {
      if (const gfx::Texture* tile = texture.Tile(slot)) {
        for (const image::Level& level : tile->Pixels().levels) all.push_back(level.bytes);
      }
    }
    return all;
  }

  // The plain fill: every texel sampled on its own, every tile's chain built on one thread.
  void ReferenceFill() {
    const int width = texture.TileWidth();
    for (int r = 0; r < texture.TilesY(); ++r) {
      for (int c = 0; c < texture.TilesX(); ++c) {
        gfx::Texture* tile = texture.Tile(c, r);
        image::Bitmap top(width, width);
        for (int y = 0; y < width; ++y) {
          for (int x = 0; x < width; ++x) top.At(x, y) = root->Sample(c * width + x, r * width + y);
        }
        image::Image pixels = image::MakeImage(tile->Format(), width, width, tile->LevelCount());
        image::BuildMipChain(pixels, top, 1);
        tile->EditPixels([&](image::Image& old) {
          old = std::move(pixels);
          return std::vector<gfx::Rect>(static_cast<std::size_t>(tile->LevelCount()),
                                        gfx::Rect{0, 0, width, width});
        });
      }
    }
  }
};

void BM_Fill(benchmark::State& state, bool typical) {
  BenchLevel level(typical);
  level.texture.SetThreads(static_cast<int>(state.range(0)));
  NoProgress progress;
  for (auto _ : state) level.texture.FillAll(progress);
  state.counters["texels"] =
      benchmark::Counter(64.0 * 1024 * 1024, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_FillDefaultTree(benchmark::State& state) { BM_Fill(state, false); }
void BM_FillTypicalTree(benchmark::State& state) { BM_Fill(state, true); }
BENCHMARK(BM_FillDefaultTree)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FillTypicalTree)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plain per-texel fill of the typical tree; afterwards the fast fill on 8 threads must give
// the same bytes in every level of every tile.
void BM_FillTypicalTreeTexelByTexel(benchmark::State& state) {
  BenchLevel level(true);
  for (auto _ : state) level.ReferenceFill();
  const auto reference = level.Bytes();
  level.texture.SetThreads(8);
  NoProgress progress;
  level.texture.FillAll(progress);
  if (level.Bytes() != reference) state.SkipWithError("the fast fill differs from the plain one");
}
BENCHMARK(BM_FillTypicalTreeTexelByTexel)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sampling alone: the rows of one tile, on one thread.
void BM_SampleTile(benchmark::State& state) {
  BenchLevel level(state.range(0) != 0);
  level.root->PrepareSampling();
  std::vector<std::uint32_t> row(1024);
  for (auto _ : state) {
    for (int y = 0; y < 1024; ++y) level.root->SampleRow(2048, 3072 + y, 1024, row.data());
    benchmark::DoNotOptimize(row.data());
  }
  state.counters["texels"] =
      benchmark::Counter(1024.0 * 1024, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SampleTile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One paint step. The root's child alternates between two trees that differ in every texel, so
// each step changes what it covers, as a stroke over unpainted ground does.
void BM_Paint(benchmark::State& state, bool typical, int size, int shape, float opacity) {
  BenchLevel level(typical);
  level.texture.SetThreads(static_cast<int>(state.range(0)));
  Brush& brush = level.texture.TextureBrush();
  brush.size = size;
  brush.shape = shape;
  brush.strength = opacity;
  brush.BuildKernel();
  std::unique_ptr<Layer> other =
      typical ? TypicalTree(level.root->terrain, 0.6f) : Plain(0xFF3366CCu);
  const int at = 3 * 1024 + 512;  // the middle of a tile
  for (auto _ : state) {
    level.texture.PaintAt(at, at);
    std::swap(level.root->child1, other);
  }
}
void BM_PaintSquare500TypicalTree(benchmark::State& state) {
  BM_Paint(state, true, 500, static_cast<int>(BrushShape::Square), 1.0f);
}
void BM_PaintBell15DefaultTree(benchmark::State& state) {
  BM_Paint(state, false, 15, static_cast<int>(BrushShape::Bell), 0.75f);
}
BENCHMARK(BM_PaintSquare500TypicalTree)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PaintBell15DefaultTree)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The layer preview of the typical tree: 512 x 512 texels sampled and copied into the shown
// texture, on 1 and 8 threads; both must give the image of one thread.
void BM_PreviewTypicalTree(benchmark::State& state) {
  BenchLevel level(true);
  LayerProof proof;
  proof.Create(level.device.get());
  proof.SetRoot(level.root.get());
  proof.SetThreads(1);
  proof.Render();
  const sys::BulkBytes one = proof.Texture()->Pixels().levels.front().bytes;
  proof.SetThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) proof.Render();
  if (proof.Texture()->Pixels().levels.front().bytes != one) {
    state.SkipWithError("the preview differs from the one of one thread");
  }
}
BENCHMARK(BM_PreviewTypicalTree)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The noise generator's Proof: the proof layer's noise generated from the dialog's values (the
// height noise's defaults) and previewed, on the machine's threads.
void BM_NoiseGeneratorProof(benchmark::State& state) {
  BenchLevel level(false);
  NoiseSelectorLayer proofLayer;
  proofLayer.lowThreshold = 0.0f;
  proofLayer.highThreshold = 1.0f;
  proofLayer.child1 = Plain(0xFF000000u);
  proofLayer.child2 = Plain(0xFFFFFFFFu);
  LayerProof proof;
  proof.Create(level.device.get());
  proof.ShowLayer(&proofLayer);
  for (auto _ : state) {
    proofLayer.noise = {512, 9, 1, static_cast<int>(NoiseInterpolation::Cosine), 1, {}};
    proofLayer.noise.Generate();
    proof.Render();
  }
}
BENCHMARK(BM_NoiseGeneratorProof)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
