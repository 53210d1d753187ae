#include "render/MinimapPasses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/image/Color.h"
#include "platform/system/Parallel.h"
#include "terrain/MapGrid.h"
#include "terrain/MaterialMap.h"

namespace {

constexpr int kBlurReach = 50;      // taps -50 .. 50
constexpr int kBlurBlockRows = 16;  // rows of the blur handed to a thread at a time
constexpr std::uint32_t kColorKey = 0xFFFF00FFu;

// v modulo n into 0 .. n - 1 for any v (n > 0): a negative remainder (all ones in its sign
// shifted down) gets n added.
int FloorMod(std::int64_t v, int n) {
  const std::int64_t r = v % n;
  return static_cast<int>(r + ((r >> 63) & n));
}

// How far the pixels of an image lie from the area's first corner, in cells of the map: pixel p
// at ((p x extent) / worldSize) x mapSide / imageSide, for p = 1, 2, ... in turn. Each step adds
// the whole part of the step and carries the remainders, as long division would, so no pixel
// divides. `extent`, `worldSize`, `mapSide` and `imageSide` are positive.
class SampleOffsets {
 public:
  SampleOffsets(std::int64_t extent, std::int64_t worldSize, int mapSide, int imageSide)
      : worldSize_(static_cast<std::uint64_t>(worldSize)),
        imageSide_(static_cast<std::uint64_t>(imageSide)),
        unitsStep_(static_cast<std::uint64_t>(extent % worldSize)) {
    // Each pixel adds extent / worldSize whole world units (one more when the units left over
    // reach a whole one): in cells, so much of imageSide and a rest.
    const std::int64_t cells = (extent / worldSize) * mapSide;
    step_ = cells / imageSide;
    rest_ = static_cast<std::uint64_t>(cells % imageSide);
    carryStep_ = step_ + mapSide / imageSide;
    carryRest_ = rest_ + static_cast<std::uint64_t>(mapSide % imageSide);
    if (carryRest_ >= imageSide_) {
      carryStep_ += 1;
      carryRest_ -= imageSide_;
    }
  }

  // The offset of the next pixel.
  std::int64_t Next() {
    units_ += unitsStep_;
    const bool carry = units_ >= worldSize_;
    if (carry) units_ -= worldSize_;
    offset_ += carry ? carryStep_ : step_;
    restNow_ += carry ? carryRest_ : rest_;
    if (restNow_ >= imageSide_) {
      offset_ += 1;
      restNow_ -= imageSide_;
    }
    return offset_;
  }

 private:
  std::uint64_t worldSize_, imageSide_;
  std::uint64_t unitsStep_;  // extent % worldSize
  std::uint64_t units_ = 0;  // (p x extent) % worldSize of the last pixel
  // What a pixel adds to the offset, and the rest of imageSide it leaves; carry*: with a world
  // unit carried.
  std::int64_t step_ = 0, carryStep_ = 0;
  std::uint64_t rest_ = 0, carryRest_ = 0;
  std::int64_t offset_ = 0;    // the offset of the last pixel
  std::uint64_t restNow_ = 0;  // its rest of imageSide
};

// One coordinate of a sample: the area's first corner in cells of the map, plus the offset,
// truncated towards zero (as the conversion does).
std::int64_t SampleCoordinate(double corner, std::int64_t offset) {
  return static_cast<std::int64_t>(corner + static_cast<double>(offset));
}

// out[c] = w x (a[c] + b[c]) (`add`: out[c] += ...) over a row of n: the blur's inner loop. Made
// for AVX2 too, picked at run time where the processor has it; the lanes do the same
// multiplications and additions, so the sums are the same either way.
__attribute__((target_clones("avx2", "default"))) void BlurPair(float* out, const float* a,
                                                                const float* b, float w,
                                                                std::size_t n, bool add) {
  if (add) {
    for (std::size_t c = 0; c < n; ++c) out[c] += w * (a[c] + b[c]);
  } else {
    for (std::size_t c = 0; c < n; ++c) out[c] = w * (a[c] + b[c]);
  }
}

}  // namespace

MinimapArea ResolveMinimapArea(const MinimapSettings& settings, std::string* fallback) {
  MinimapArea area{settings.combatX0, settings.combatZ0, settings.combatX1, settings.combatZ1};
  if (area.x1 - area.x0 > 0 && area.z1 - area.z0 > 0) return area;
  if (fallback) {
    *fallback = "the combat area " + std::to_string(area.x0) + ", " + std::to_string(area.z0) +
                ", " + std::to_string(area.x1) + ", " + std::to_string(area.z1) +
                " is empty; the whole level is shown";
  }
  return {0, 0, settings.worldSize, settings.worldSize};
}

sys::Result<MapSampling> SampleMinimapArea(const MinimapArea& area, std::int64_t worldSize,
                                           int heightmapSide, int mapSide, int imageSide) {
  if (heightmapSide <= 0) return sys::Fail("the level has no heightmap");
  if (mapSide <= 0) return sys::Fail("the map is empty");
  if (imageSide <= 0) return sys::Fail("the image is empty");
  const int tiles = heightmapSide / kMapBlock;
  const std::int64_t perTile = tiles > 0 ? worldSize / tiles : 0;
  if (perTile <= 0) {
    return sys::Fail("the world size " + std::to_string(worldSize) + " is below the " +
                     std::to_string(tiles) + " blocks of the heightmap");
  }
  const std::int64_t extent = std::max(area.x1 - area.x0, area.z1 - area.z0);
  if (extent <= 0) return sys::Fail("the area is empty");

  // Where the area begins, in cells of the map.
  const double side = static_cast<double>(mapSide);
  const double cornerX = side * (static_cast<double>(area.x0) / static_cast<double>(perTile)) /
                         static_cast<double>(tiles);
  const double cornerZ = side * (static_cast<double>(area.z0) / static_cast<double>(perTile)) /
                         static_cast<double>(tiles);

  // Worked out side by side in one block, then copied once into the vectors: they are not
  // filled with zeros first only to be written over.
  const std::size_t n = static_cast<std::size_t>(imageSide);
  const std::unique_ptr<int[]> samples(new int[2 * n]);
  int* const columns = samples.get();
  int* const rows = columns + n;
  // Column p lies p pixels from the west edge and row y imageSide - y from the bottom: one
  // offset serves column p and row imageSide - p.
  SampleOffsets offsets(extent, worldSize, mapSide, imageSide);
  columns[0] = FloorMod(SampleCoordinate(cornerX, 0), mapSide);
  for (std::size_t p = 1; p < n; ++p) {
    const std::int64_t offset = offsets.Next();
    columns[p] = FloorMod(SampleCoordinate(cornerX, offset), mapSide);
    rows[n - p] = FloorMod(SampleCoordinate(cornerZ, offset), mapSide);
  }
  // Counted from the bottom, the top row would read the row just past the area (over the whole
  // map, the opposite edge): it shows the area's last row instead.
  rows[0] = FloorMod(SampleCoordinate(cornerZ, offsets.Next()) - 1, mapSide);
  MapSampling sampling;
  sampling.columns.assign(columns, columns + n);
  sampling.rows.assign(rows, rows + n);
  return sampling;
}

void TintWater(image::Bitmap& picture, std::span<const std::uint16_t> heights, int heightSide,
               float yScale, const MapSampling& sampling, const PerlinNoise& noise,
               const MinimapSettings& settings, int threads) {
  const int width = picture.width;
  const int height = picture.height;
  if (heightSide <= 0 || heights.size() < static_cast<std::size_t>(heightSide) * heightSide ||
      sampling.columns.size() < static_cast<std::size_t>(width) ||
      sampling.rows.size() < static_cast<std::size_t>(height)) {
    return;
  }
  const image::ColorF color1 = image::Unpack(settings.waterColor1);
  const image::ColorF color2 = image::Unpack(settings.waterColor2);
  // Opacities as reals: whatever percentages were typed, nothing overflows.
  const float shallow = static_cast<float>(settings.shallowOpacity) / 100.0f;
  const float deep = static_cast<float>(settings.deepOpacity) / 100.0f;
  const float spread = static_cast<float>(static_cast<double>(settings.deepOpacity) -
                                          static_cast<double>(settings.shallowOpacity));
  const float shallowDepth = settings.shallowDepth;
  const float depthRange = settings.deepDepth - settings.shallowDepth;
  const float waterLevel = settings.waterLevel;

  sys::ParallelFor(0, height, threads, [&](int y) {
    const std::size_t row = static_cast<std::size_t>(sampling.rows[static_cast<std::size_t>(y)]) *
                            static_cast<std::size_t>(heightSide);
    std::uint32_t* texels = &picture.At(0, y);
    for (int x = 0; x < width; ++x) {
      const std::uint16_t sample =
          heights[row + static_cast<std::size_t>(sampling.columns[static_cast<std::size_t>(x)])];
      const float depth = waterLevel - static_cast<float>(sample) * yScale / 256.0f;
      if (!(depth > 0.0f)) continue;
      const image::ColorF water = image::Lerp(color1, color2, noise.Get(x, y));
      float f = 0.0f;
      if (depthRange != 0.0f) {
        f = (depth - shallowDepth) / depthRange;
      } else {
        // Equal depths: the deep opacity from the shallow depth on.
        f = depth >= shallowDepth ? 1.0f : 0.0f;
      }
      if (!(f > 0.0f)) f = 0.0f;  // NaN too
      if (f > 1.0f) f = 1.0f;
      float opacity = shallow + f * spread / 100.0f;
      if (opacity < shallow) opacity = shallow;
      if (opacity > deep) opacity = deep;
      const image::ColorF c = image::Unpack(texels[x]);
      texels[x] = image::Pack(image::Lerp(c, water, opacity));
    }
  });
}

float OutOfBoundTap(int k) {
  return static_cast<float>((1.0 - std::cos(3.14159265358979323846 * k / kBlurReach)) / 2.0);
}

std::vector<float> OutOfBoundMask(std::span<const std::uint8_t> cells, int side, int minOpacity,
                                  int maxOpacity, int threads) {
  if (side <= 0 || cells.size() < static_cast<std::size_t>(side) * side) return {};
  const std::size_t n = static_cast<std::size_t>(side);
  constexpr std::uint8_t kOutOfBound = static_cast<std::uint8_t>(TerrainMaterial::OutOfBound);

  // The taps come in pairs at the same distance; the cell itself weighs nothing.
  float weights[kBlurReach + 1];
  float total = 0.0f;
  for (int k = 0; k <= kBlurReach; ++k) weights[k] = OutOfBoundTap(k);
  for (int i = -kBlurReach; i <= kBlurReach; ++i) total += weights[std::abs(i)];

  // Every cell sums its pairs of taps in the same order, from the farthest in, so the loops
  // vectorise across a row and the sums do not depend on how rows are shared out. Rows go out in
  // blocks, so that a thread's neighbouring rows share the rows they read.
  const auto blur = [&](float* out, const auto& near) {
    for (int k = kBlurReach; k >= 1; --k) {
      BlurPair(out, near(-k), near(k), weights[k], n, k != kBlurReach);
    }
  };
  const int blocks = (side + kBlurBlockRows - 1) / kBlurBlockRows;
  const auto forBlocks = [&](const auto& row) {
    sys::ParallelFor(0, blocks, threads, [&](int block) {
      const int end = std::min(side, (block + 1) * kBlurBlockRows);
      for (int r = block * kBlurBlockRows; r < end; ++r) row(r);
    });
  };

  // Along rows, each padded with the 50 cells it wraps to on either side.
  const auto rows = std::make_unique_for_overwrite<float[]>(n * n);
  forBlocks([&](int r) {
    std::vector<float> padded(n + 2 * kBlurReach);
    const std::uint8_t* row = cells.data() + static_cast<std::size_t>(r) * n;
    for (std::size_t j = 0; j < padded.size(); ++j) {
      const int c = FloorMod(static_cast<std::int64_t>(j) - kBlurReach, side);
      padded[j] = row[c] == kOutOfBound ? 0.0f : 1.0f;
    }
    float* out = rows.get() + static_cast<std::size_t>(r) * n;
    blur(out, [&](int k) { return padded.data() + kBlurReach + k; });
    for (std::size_t c = 0; c < n; ++c) out[c] /= total;
  });

  // Along columns, a whole row of cells at a time; then the hatch opacity.
  const float low = static_cast<float>(minOpacity);
  const float span = static_cast<float>(static_cast<double>(maxOpacity) - minOpacity);
  std::vector<float> mask(n * n);
  forBlocks([&](int r) {
    float* out = mask.data() + static_cast<std::size_t>(r) * n;
    blur(out,
         [&](int k) { return rows.get() + static_cast<std::size_t>(FloorMod(r + k, side)) * n; });
    const std::uint8_t* row = cells.data() + static_cast<std::size_t>(r) * n;
    for (std::size_t c = 0; c < n; ++c) {
      out[c] = row[c] == kOutOfBound ? (low + span * (out[c] / total)) / 100.0f : 0.0f;
    }
  });
  return mask;
}

void ComposeMinimap(image::Bitmap& image, std::span<const std::uint8_t> cells, int materialSide,
                    std::span<const float> mask, const MapSampling& sampling,
                    const MinimapSettings& settings, int threads) {
  const int width = image.width;
  const int height = image.height;
  const std::size_t cellCount =
      materialSide > 0 ? static_cast<std::size_t>(materialSide) * materialSide : 0;
  const bool hatch = cellCount > 0 && cells.size() >= cellCount && mask.size() >= cellCount &&
                     sampling.columns.size() >= static_cast<std::size_t>(width) &&
                     sampling.rows.size() >= static_cast<std::size_t>(height);
  const image::ColorF hatchColor = image::Unpack(settings.outOfBoundColor);
  const float gridLift = 24.0f / 255.0f;
  const image::ColorF grey = image::Unpack(0xFF848070u);  // (132, 128, 112)

  sys::ParallelFor(0, height, threads, [&](int r) {
    std::uint32_t* texels = &image.At(0, r);
    const std::size_t cellRow =
        hatch ? static_cast<std::size_t>(sampling.rows[static_cast<std::size_t>(r)]) *
                    static_cast<std::size_t>(materialSide)
              : 0;
    for (int c = 0; c < width; ++c) {
      image::ColorF p = image::Unpack(texels[c]);
      if (settings.drawGridLines && (c % 64 == 0 || r % 64 == 0)) {
        p.r += gridLift;
        p.g += gridLift;
        p.b += gridLift;
        p.a += 1.0f;
      }
      p = image::AdjustSaturation(p, 1.2f);
      p.r *= 1.1f;
      p.g *= 1.1f;
      p.b *= 1.1f;
      p.a *= 1.1f;
      if (hatch && (4096 + 2 * r + c) % 15 > 5) {
        const float opacity =
            mask[cellRow + static_cast<std::size_t>(sampling.columns[static_cast<std::size_t>(c)])];
        p = image::Lerp(p, hatchColor, opacity);
      }
      if (settings.drawBorders) {
        if (c < 3 || c > width - 4 || r < 3 || r > height - 4) p = image::ColorF{0, 0, 0, p.a};
        const bool alongSide = (c == 1 || c == width - 2) && r > 0 && r < height - 1;
        const bool alongEnd = (r == 1 || r == height - 2) && c > 0 && c < width - 1;
        if (alongSide || alongEnd) p = image::ColorF{grey.r, grey.g, grey.b, p.a};
      }
      p.a = 1.0f;
      texels[c] = image::Pack(p);
    }
  });
}

namespace {

// 5 x 7 glyphs, one string per row, '#' lit.
struct Glyph {
  const char* rows[7];
};

constexpr Glyph kDigits[8] = {
    {{"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {{".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {{"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {{"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {{"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {{".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {{"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {{".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
};

constexpr Glyph kLetters[8] = {
    {{"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"}},
    {{"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {{".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {{"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {{"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {{"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {{".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {{"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
};

constexpr int kLabelSide = 64;
constexpr int kCellWidth = 7;
constexpr int kCellHeight = 9;
constexpr int kLetterRow = 9;  // the letters' cells start at this row, the digits' at 0
constexpr std::uint32_t kLabelBackground = 0xFF404040u;
constexpr std::uint32_t kLabelInk = 0xFFE6E6E6u;

void PutGlyph(image::Bitmap& labels, const Glyph& glyph, int left, int top) {
  // Centred in its 7 x 9 cell.
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 5; ++x) {
      if (glyph.rows[y][x] == '#') labels.At(left + 1 + x, top + 1 + y) = kLabelInk;
    }
  }
}

// Copies the 7 x 9 cell at (sx, sy) of the labels to (dx, dy) of the image, leaving out key pixels.
void CopyCell(image::Bitmap& image, const image::Bitmap& labels, int sx, int sy, int dx, int dy) {
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      if (sx + x >= labels.width || sy + y >= labels.height || dx + x >= image.width ||
          dy + y >= image.height) {
        continue;
      }
      const std::uint32_t texel = labels.At(sx + x, sy + y);
      if (texel != kColorKey) image.At(dx + x, dy + y) = texel;
    }
  }
}

}  // namespace

image::Bitmap MakeMinimapLabels() {
  image::Bitmap labels(kLabelSide, kLabelSide);
  std::fill(labels.pixels.begin(), labels.pixels.end(), kLabelBackground);
  for (int k = 0; k < 8; ++k) {
    PutGlyph(labels, kDigits[k], kCellWidth * k, 0);
    PutGlyph(labels, kLetters[k], kCellWidth * k, kLetterRow);
  }
  return labels;
}

void DrawMinimapLabels(image::Bitmap& image, const image::Bitmap& labels) {
  for (int k = 0; k < 8; ++k) {
    CopyCell(image, labels, kCellWidth * k, kLetterRow, 29 + 64 * k, 3);
    CopyCell(image, labels, kCellWidth * k, 0, 3, 29 + 64 * k);
  }
}
