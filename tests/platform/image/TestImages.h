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

// The pixel format block of a DDS header as a writer fills it: its flags (0x40 RGB, 0x20000
// luminance, 0x1 alpha pixels, 0x4 four-character code), the code, the bits of a pixel and the
// red, green, blue and alpha masks.
struct DdsPixelFormat {
  std::uint32_t flags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bits = 0;
  std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

// A DDS file of one uncompressed level, written by hand from the file format as other programs
// write one: "DDS ", a 124-byte header with the caps, height, width, pitch and pixel-format flags
// (0x100F), the row pitch of `bits` a pixel, a mip count of 1 without its flag, `format` at byte
// 76 and the texture cap; then `pixels`, rows packed tight.
inline std::vector<std::uint8_t> HandWrittenDds(int width, int height, const DdsPixelFormat& format,
                                                const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> file(128 + pixels.size(), 0);
  auto put = [&file](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'D';
  file[1] = 'D';
  file[2] = 'S';
  file[3] = ' ';
  put(4, 124);
  put(8, 0x100F);
  put(12, static_cast<std::uint32_t>(height));
  put(16, static_cast<std::uint32_t>(width));
  put(20, static_cast<std::uint32_t>(width) * format.bits / 8);
  put(28, 1);
  put(76, 32);
  put(80, format.flags);
  put(84, format.fourCC);
  put(88, format.bits);
  put(92, format.r);
  put(96, format.g);
  put(100, format.b);
  put(104, format.a);
  put(108, 0x1000);
  std::copy(pixels.begin(), pixels.end(), file.begin() + 128);
  return file;
}

// 5- and 6-bit channels as a decoder expands them: the colours a block reproduces exactly.
inline int Expand5(int q) { return (q << 3) | (q >> 2); }
inline int Expand6(int q) { return (q << 2) | (q >> 4); }

}  // namespace image::testing
