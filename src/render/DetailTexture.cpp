#include "render/DetailTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/image/Mips.h"
#include "platform/system/CRand.h"
#include "platform/system/Parallel.h"
#include "platform/system/WorkerPool.h"

namespace detail_texture {
namespace {

// One octave of value noise: a lattice of random values, `cell` texels apart, that wraps over
// the texture's side, blended with a smooth step so no lattice lines show.
class Octave {
 public:
  Octave(int cell, sys::CRand& random) : cell_(cell), count_(kSize / cell) {
    values_.resize(static_cast<std::size_t>(count_) * count_);
    for (float& value : values_) {
      value = static_cast<float>(random.Next()) / static_cast<float>(sys::kCRandMax) * 2.0f - 1.0f;
    }
  }

  float At(int x, int y) const {
    const int cx = x / cell_;
    const int cy = y / cell_;
    const float fx = Smooth(static_cast<float>(x % cell_) / static_cast<float>(cell_));
    const float fy = Smooth(static_cast<float>(y % cell_) / static_cast<float>(cell_));
    const float a = Lattice(cx, cy) + (Lattice(cx + 1, cy) - Lattice(cx, cy)) * fx;
    const float b = Lattice(cx, cy + 1) + (Lattice(cx + 1, cy + 1) - Lattice(cx, cy + 1)) * fx;
    return a + (b - a) * fy;
  }

 private:
  static float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
  float Lattice(int x, int y) const {
    return values_[static_cast<std::size_t>((y % count_) * count_ + (x % count_))];
  }

  int cell_;
  int count_;
  std::vector<float> values_;
};

}  // namespace

image::Bitmap Texels() {
  // Coarse mottling over fine grain: octaves of 64, 32, 16, 8 and 4 texels, weights halving,
  // plus a little per-texel grain. The generator is our own, seeded fixed, so every run and
  // every machine makes the same texture.
  sys::CRand random(177);
  struct Layer {
    int cell;
    float weight;
  };
  constexpr std::array<Layer, 5> kLayers = {
      {{64, 20.0f}, {32, 14.0f}, {16, 10.0f}, {8, 7.0f}, {4, 5.0f}}};
  std::vector<Octave> octaves;
  for (const Layer& layer : kLayers) octaves.emplace_back(layer.cell, random);

  // The grain is drawn texel by texel in rows first, so that the rows can be worked on threads.
  std::vector<std::int8_t> grain(static_cast<std::size_t>(kSize) * kSize);
  for (std::int8_t& g : grain) g = static_cast<std::int8_t>(random.Next() % 13);
  image::Bitmap texels(kSize, kSize);
  sys::ParallelFor(0, kSize, sys::MachineThreads(), [&](int y) {
    for (int x = 0; x < kSize; ++x) {
      float value = 128.0f;
      for (std::size_t i = 0; i < kLayers.size(); ++i)
        value += kLayers[i].weight * octaves[i].At(x, y);
      value += static_cast<float>(grain[static_cast<std::size_t>(y) * kSize + x]) - 6.0f;
      const auto grey = static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
      texels.At(x, y) = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  });
  return texels;
}

const image::Image& Image() {
  static const image::Image made = [] {
    image::Image image = image::MakeImage(image::Format::DXT1, kSize, kSize, kLevels);
    image::BuildMipChain(image, Texels(), sys::MachineThreads());
    return image;
  }();
  return made;
}

}  // namespace detail_texture
