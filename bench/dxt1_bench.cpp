// DXT1 encoding and decoding of 1024 x 1024 tiles: our encoder beside stb_dxt (normal and
// high-quality modes) and libsquish's range fit, with the RMSE of each result decoded by our
// decoder, and the full mip chain of a tile.
#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// Compiled here with our own flags, so the yardstick is as fast as this compiler makes it.
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include "platform/image/Convert.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Dxt1Kernel.h"
#include "platform/image/Format.h"
#include "platform/image/Mips.h"

namespace {

// Measures DXT1 encoders, decoders and mip chain building on two generated images, one smooth and
// one full of unrelated colours. Source and SourceRgba keep these images for the whole process,
// and the first benchmark argument picks one. The encoders hand their last output to Report, which
// decodes it with a single decoder, so the error figures can be compared. The side has to stay a
// multiple of 16, because the SSE2 loop takes four blocks of 4 texels at a time.
constexpr int kSide = 1024;

// Mixes the coordinates and the seed with unsigned arithmetic, which wraps on overflow by
// definition, so the images are the same in every run.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Uses the low 16 bits, so the result covers 0 to 1 with both ends included.
float Lattice(int x, int y, std::uint32_t seed) {
  return static_cast<float>(
             Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xFFFF) /
         65535.0f;
}

// Smooth value noise in 0 .. 1, several octaves.
float Noise(float x, float y, std::uint32_t seed, int octaves) {
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    // floor rather than a plain cast, which would round negative coordinates towards zero and make
    // the cell around 0 twice as wide.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Smoothstep: the slope is zero at both ends of a cell, so cells meet without visible creases.
    // 0.25 becomes 0.0625 * 2.5 = 0.15625.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    // Each octave gets its own seed, so finer layers do not repeat the pattern of coarser ones.
    const float a = Lattice(x0, y0, seed + o), b = Lattice(x0 + 1, y0, seed + o);
    const float c = Lattice(x0, y0 + 1, seed + o), d = Lattice(x0 + 1, y0 + 1, seed + o);
    sum += amplitude * ((a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy);
    total += amplitude;
    amplitude *= 0.5f;
    x *= 2.0f;
    y *= 2.0f;
  }
  // Divides by the weights used, which keeps the range at 0 to 1 for any number of octaves; two
  // octaves weigh 0.5 + 0.25 = 0.75.
  return sum / total;
}

std::uint32_t Rgb(float r, float g, float b) {
  auto c = [](float v) {
    return static_cast<std::uint32_t>(std::fmin(255.0f, std::fmax(0.0f, v)) + 0.5f);
  };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Greens and browns blended by smooth noise, lit from the north-west over a noise relief.
image::Bitmap Terrain() {
  image::Bitmap out(kSide, kSide);
  // One row and one column more than the image, because the slopes at texel 1023 read the height
  // at 1024.
  std::vector<float> height(static_cast<std::size_t>(kSide + 1) * (kSide + 1));
  for (int y = 0; y <= kSide; ++y) {
    for (int x = 0; x <= kSide; ++x) {
      height[static_cast<std::size_t>(y) * (kSide + 1) + x] =
          Noise(x / 128.0f, y / 128.0f, 7, 6) * 60.0f;
    }
  }
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float h = height[static_cast<std::size_t>(y) * (kSide + 1) + x];
      const float dx = height[static_cast<std::size_t>(y) * (kSide + 1) + x + 1] - h;
      const float dy = height[static_cast<std::size_t>(y + 1) * (kSide + 1) + x] - h;
      // Flat ground gets 0.85. Ground that rises to the right or downwards turns darker: dx = 0.2
      // with dy = 0 gives 0.85 - 0.18 = 0.67.
      const float light = std::fmax(0.35f, std::fmin(1.25f, 0.85f - 0.9f * dx - 0.6f * dy));
      const float t = Noise(x / 96.0f, y / 96.0f, 3, 5);
      const float detail = Noise(x / 6.0f, y / 6.0f, 11, 3) - 0.5f;
      const float grass[3] = {74, 122, 42}, dirt[3] = {122, 92, 58};
      // Pure grass up to t = 0.4 and pure dirt from 0.65, with a linear blend between; t = 0.5
      // gives 0.4.
      const float m = std::fmin(1.0f, std::fmax(0.0f, (t - 0.4f) * 4.0f));
      float c[3];
      for (int k = 0; k < 3; ++k) {
        c[k] = (grass[k] + (dirt[k] - grass[k]) * m) * (1.0f + 0.3f * detail) * light;
      }
      out.At(x, y) = Rgb(c[0], c[1], c[2]);
    }
  }
  return out;
}

// Fine stripes and grain of every hue: most blocks hold several unrelated colours.
image::Bitmap HighFrequency() {
  image::Bitmap out(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // From -128 to 127. The three channels share the grain with different weights but follow
      // different waves, so their colours do not lie along one line.
      const float grain = static_cast<float>(Hash(x, y, 5) & 0xFF) - 128.0f;
      const float r = 128 + 90 * std::sin(x * 0.9f) * std::cos(y * 1.3f) + 0.35f * grain;
      const float g = 128 + 90 * std::sin(x * 0.37f + y * 0.71f) + 0.25f * grain;
      const float b = 128 + 90 * std::cos(y * 0.53f - x * 0.17f) + 0.3f * grain;
      out.At(x, y) = Rgb(r, g, b);
    }
  }
  return out;
}

const image::Bitmap& Source(int which) {
  // Both images are built together on the first call, whichever was asked for.
  static const image::Bitmap terrain = Terrain(), high = HighFrequency();
  return which == 0 ? terrain : high;
}

const char* SourceName(int which) { return which == 0 ? "terrain" : "high_frequency"; }

// The same texels as R, G, B, A bytes, as stb_dxt and libsquish take them.
const std::vector<std::uint8_t>& SourceRgba(int which) {
  static std::vector<std::uint8_t> rgba[2];
  // An empty entry means not converted yet, so the conversion runs once per image.
  if (rgba[which].empty()) {
    const image::Bitmap& b = Source(which);
    rgba[which].resize(b.pixels.size() * 4);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) {
      // Texels are 0xAARRGGBB integers; shifting picks each channel whatever the byte order of the
      // machine.
      rgba[which][4 * i + 0] = static_cast<std::uint8_t>(b.pixels[i] >> 16);
      rgba[which][4 * i + 1] = static_cast<std::uint8_t>(b.pixels[i] >> 8);
      rgba[which][4 * i + 2] = static_cast<std::uint8_t>(b.pixels[i]);
      rgba[which][4 * i + 3] = static_cast<std::uint8_t>(b.pixels[i] >> 24);
    }
  }
  return rgba[which];
}

// Root mean square error per colour channel of the decoded blocks against the source.
double Rmse(int which, const std::vector<std::uint8_t>& blocks) {
  const image::Level level{kSide, kSide, sys::BulkBytes(blocks.begin(), blocks.end())};
  const image::Bitmap decoded = image::DecodeDxt1(level);
  const image::Bitmap& source = Source(which);
  double sum = 0.0;
  for (std::size_t i = 0; i < source.pixels.size(); ++i) {
    // Visits blue, green and red and leaves out alpha.
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((source.pixels[i] >> shift) & 0xFF) -
                    static_cast<int>((decoded.pixels[i] >> shift) & 0xFF);
      sum += d * d;
    }
  }
  // Three channels per texel: an error of 2 in every channel gives exactly 2.
  return std::sqrt(sum / (3.0 * static_cast<double>(source.pixels.size())));
}

void Report(benchmark::State& state, int which, const std::vector<std::uint8_t>& blocks) {
  // One iteration handles 1024 * 1024 / 1e6 = 1.048576 megapixels; the flag multiplies that by the
  // iterations and divides by the time.
  state.counters["MP/s"] =
      benchmark::Counter(kSide * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  // The decoding benchmarks pass no blocks and so get no error figure.
  if (!blocks.empty()) state.counters["RMSE"] = Rmse(which, blocks);
  state.SetLabel(SourceName(which));
}

void EncodeOurs(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  image::Level level;
  for (auto _ : state) {
    level = image::EncodeDxt1(Source(which), threads);
    benchmark::DoNotOptimize(level.bytes.data());
  }
  Report(state, which, std::vector<std::uint8_t>(level.bytes.begin(), level.bytes.end()));
  // Per thread, as the other encoders run on one.
  state.counters["MP/s"] = benchmark::Counter(kSide * kSide / 1e6 / threads,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// The SSE2 kernel alone, as on processors without AVX2: four blocks of a row at a time.
void EncodeOursSse2(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const image::Bitmap& source = Source(which);
  std::vector<std::uint8_t> blocks(image::LevelSize(image::Format::DXT1, kSide, kSide));
  for (auto _ : state) {
    std::uint8_t* out = blocks.data();
    for (int by = 0; by < kSide; by += 4) {
      for (int bx = 0; bx < kSide; bx += 16) {
        // Holds four blocks one after another, 16 texels each. With bx = 16, k = 2 and j = 1, the
        // four texels from x = 24 in row by + 1 go to staged[36].
        std::uint32_t staged[64];
        for (int k = 0; k < 4; ++k) {
          for (int j = 0; j < 4; ++j) {
            std::memcpy(staged + 16 * k + 4 * j, &source.At(bx + 4 * k, by + j), 16);
          }
        }
        image::detail::EncodeBlocks4(staged, out);
        // Four blocks of 8 bytes; blocks follow one another from left to right and then down, as
        // DXT1 stores them.
        out += 32;
      }
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  Report(state, which, blocks);
}

// The source as RGBA bytes, gathered one 4 x 4 block at a time and encoded by
// encodeBlock(64 RGBA bytes, 8-byte block).
template <class EncodeBlock>
void EncodeRgbaBlocks(benchmark::State& state, EncodeBlock encodeBlock) {
  const int which = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t>& rgba = SourceRgba(which);
  std::vector<std::uint8_t> blocks(image::LevelSize(image::Format::DXT1, kSide, kSide));
  for (auto _ : state) {
    std::uint8_t* out = blocks.data();
    for (int by = 0; by < kSide; by += 4) {
      for (int bx = 0; bx < kSide; bx += 4) {
        std::uint8_t block[64];
        for (int j = 0; j < 4; ++j) {
          // Copies 16 bytes, four RGBA texels, from each of the block's rows. With bx = 4, by = 0
          // and j = 1 the copy starts at byte 4 * (1024 + 4) = 4112. This gathering is part of the
          // measured time.
          std::memcpy(block + 16 * j, rgba.data() + 4 * ((by + j) * kSide + bx), 16);
        }
        encodeBlock(block, out);
        out += 8;
      }
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  Report(state, which, blocks);
}

void EncodeStb(benchmark::State& state, int mode) {
  EncodeRgbaBlocks(state, [mode](const std::uint8_t* block, std::uint8_t* out) {
    // The 0 tells stb_dxt to leave out the alpha block, so it writes 8 bytes, the step by which
    // the caller advances.
    stb_compress_dxt_block(out, block, 0, mode);
  });
}

void EncodeStbNormal(benchmark::State& state) { EncodeStb(state, STB_DXT_NORMAL); }
void EncodeStbHighQuality(benchmark::State& state) { EncodeStb(state, STB_DXT_HIGHQUAL); }

// One block at a time: libsquish's whole-image call may spread over threads.
void EncodeSquishRangeFit(benchmark::State& state) {
  EncodeRgbaBlocks(state, [](const std::uint8_t* block, std::uint8_t* out) {
    squish::Compress(block, out, squish::kDxt1 | squish::kColourRangeFit);
  });
}

void DecodeOurs(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  // Encoded before timing and in the same way as in DecodeSquish, so both decoders read the same
  // blocks.
  const image::Level level = image::EncodeDxt1(Source(which));
  for (auto _ : state) {
    image::Bitmap texels = image::DecodeDxt1(level);
    benchmark::DoNotOptimize(texels.pixels.data());
  }
  Report(state, which, {});
}

void DecodeSquish(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const image::Level level = image::EncodeDxt1(Source(which));
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    const std::uint8_t* in = level.bytes.data();
    for (int by = 0; by < kSide; by += 4) {
      for (int bx = 0; bx < kSide; bx += 4) {
        std::uint8_t block[64];
        squish::Decompress(block, in, squish::kDxt1);
        for (int j = 0; j < 4; ++j) {
          // Puts the decoded rows back into their places in the full image, the reverse of the
          // gathering in EncodeRgbaBlocks, so the result is a whole image here too.
          std::memcpy(rgba.data() + 4 * ((by + j) * kSide + bx), block + 16 * j, 16);
        }
        in += 8;
      }
    }
    benchmark::DoNotOptimize(rgba.data());
  }
  Report(state, which, {});
}

// Tiles per second, and megapixels of the whole chain (1.33 times the top level) per second and
// thread.
void ReportChain(benchmark::State& state, int which, int threads) {
  double texels = 0;
  // Halves down to 1 and stops when the side becomes 0: 11 levels with 1,398,101 texels in all.
  for (int side = kSide; side >= 1; side /= 2) texels += static_cast<double>(side) * side;
  state.counters["tiles/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MP/s"] =
      benchmark::Counter(texels / 1e6 / threads, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(SourceName(which));
}

// A whole tile as the fill makes it from its sampled texels: filter the chain, encode every level.
void MipChainFill(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  // Allocated once before the loop; the iterations build into the same image.
  image::Image tile = image::MakeImage(image::Format::DXT1, kSide, kSide, 0);
  for (auto _ : state) {
    image::BuildMipChain(tile, Source(which), threads);
    benchmark::DoNotOptimize(tile.levels.back().bytes.data());
  }
  ReportChain(state, which, threads);
}

// A tile's chain as saving rebuilds it: decode level 0, filter and encode levels 1 .. 10.
void MipChainSave(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  image::Image tile = image::MakeImage(image::Format::DXT1, kSide, kSide, 0);
  // Level 0 is set once and serves as the source of the levels below it, so each iteration starts
  // from the same blocks.
  tile.levels[0] = image::EncodeDxt1(Source(which));
  for (auto _ : state) {
    image::BuildMipChain(tile, 0, threads);
    benchmark::DoNotOptimize(tile.levels.back().bytes.data());
  }
  ReportChain(state, which, threads);
}

// May be 0 when the number is not known, which is why the registrations below fall back to 2. It
// is defined above them because variables of one file are initialised in order.
const int kThreads = static_cast<int>(std::thread::hardware_concurrency());

}  // namespace

// The arguments are the image and the number of threads; a single thread can be judged by its CPU
// time.
BENCHMARK(EncodeOurs)->ArgsProduct({{0, 1}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeOursSse2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeStbNormal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeStbHighQuality)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeSquishRangeFit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Measured by wall clock, since the CPU time of the calling thread leaves out the worker threads.
// The fallback of 2 keeps this run distinct from the one above on a single processor.
BENCHMARK(EncodeOurs)
    ->ArgsProduct({{0, 1}, {kThreads > 1 ? kThreads : 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(DecodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeSquish)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MipChainFill)->ArgsProduct({{0, 1}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(MipChainFill)
    ->ArgsProduct({{0, 1}, {kThreads > 1 ? kThreads : 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The counterpart of the fill benchmarks, starting from encoded blocks instead of source texels.
BENCHMARK(MipChainSave)->ArgsProduct({{0, 1}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(MipChainSave)
    ->ArgsProduct({{0, 1}, {kThreads > 1 ? kThreads : 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
