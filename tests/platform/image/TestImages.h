#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Format.h"

// Generated images shared by the image tests.
namespace image::testing {

inline std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

inline std::uint32_t Rgb(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

// Greens and browns in smooth waves, shaded, with a little grain: like a painted terrain.
inline Bitmap Terrain(int width, int height) {
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double m = 0.5 + 0.5 * std::sin(x * 0.05 + 0.7 * std::sin(y * 0.031));
      const double light = 0.8 + 0.2 * std::cos(x * 0.021 - y * 0.043);
      const int grain = static_cast<int>(Hash(x, y, 1) % 9) - 4;
      out.At(x, y) = Rgb(static_cast<int>((74 + 48 * m) * light) + grain,
                         static_cast<int>((122 - 30 * m) * light) + grain,
                         static_cast<int>((42 + 16 * m) * light) + grain);
    }
  }
  return out;
}

// Independent random colours: the worst case for a block encoder.
inline Bitmap Noise(int width, int height, std::uint32_t seed) {
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.At(x, y) = 0xFF000000u | (Hash(x, y, seed) & 0xFFFFFF);
  }
  return out;
}

inline int Channel(std::uint32_t argb, int shift) {
  return static_cast<int>((argb >> shift) & 0xFF);
}

// Root mean square difference per colour channel.
inline double Rmse(const Bitmap& a, const Bitmap& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = Channel(a.pixels[i], shift) - Channel(b.pixels[i], shift);
      sum += d * d;
    }
  }
  return std::sqrt(sum / (3.0 * static_cast<double>(a.pixels.size())));
}

// The largest difference of any colour or alpha channel.
inline int MaxDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  }
  return most;
}

// A colour tile's DDS file of one colour: `width` x `width` texels of DXT1, a single level.
inline std::vector<std::uint8_t> SolidTileFile(std::uint32_t color, int width) {
  Bitmap texels(width, width);
  std::fill(texels.pixels.begin(), texels.pixels.end(), color);
  Image tile;
  tile.format = Format::DXT1;
  tile.levels.push_back(EncodeDxt1(texels));
  return WriteDds(tile);
}

// 5- and 6-bit channels as a decoder expands them: the colours a block reproduces exactly.
inline int Expand5(int q) { return (q << 3) | (q >> 2); }
inline int Expand6(int q) { return (q << 2) | (q >> 4); }

}  // namespace image::testing
