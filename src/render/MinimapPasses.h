#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/image/Format.h"
#include "platform/system/Result.h"
#include "terrain/PerlinNoise.h"

// The in-game map's work on the processor: where its pixels read the level's maps, the water tint
// over the terrain picture, the out-of-bound mask with its blur, the composition of the final
// 512 x 512 image and the grid labels. Plain functions over pixel buffers (0xAARRGGBB words,
// rows top first, the top row being the north). Each splits its rows over `threads` threads and
// gives the same bytes for any count.

// What the in-game map is made from; every level starts with these values and nothing stores them.
struct MinimapSettings {
  float waterLevel = 10.0f;  // world height of the water surface
  std::int32_t worldSize = 2048;
  // The combat area's corners in world units, as the level configuration gives them.
  std::int32_t combatX0 = 0;
  std::int32_t combatZ0 = 0;
  std::int32_t combatX1 = 2048;
  std::int32_t combatZ1 = 2048;
  std::uint32_t waterColor1 = 0xFF202415u;  // mixed by the noise
  std::uint32_t waterColor2 = 0xFF354052u;
  std::uint32_t outOfBoundColor = 0xFF330000u;  // the hatch
  bool drawBorders = true;
  bool drawCoordinates = true;
  bool drawGridLines = true;
  bool drawObjects = true;
  // Percent. Water opacity at the shallow depth and from the deep depth on; the hatch's range.
  std::int32_t shallowOpacity = 70;
  std::int32_t deepOpacity = 95;
  std::int32_t outOfBoundMinOpacity = 15;
  std::int32_t outOfBoundMaxOpacity = 55;
  // World units below the water surface where the opacity ramp starts and ends.
  float shallowDepth = 1.0f;
  float deepDepth = 3.0f;
};

// The part of the level the image shows, world units.
struct MinimapArea {
  std::int64_t x0 = 0;
  std::int64_t z0 = 0;
  std::int64_t x1 = 0;
  std::int64_t z1 = 0;
};

// The combat area of the settings; the whole level (0, 0, worldSize, worldSize) instead when
// either extent is not positive, with the reason in `*fallback` (left alone otherwise).
MinimapArea ResolveMinimapArea(const MinimapSettings& settings, std::string* fallback);

// Which map cell each pixel of a square image reads: pixel (x, y) reads column columns[x] of row
// rows[y]. Both lie inside the map.
struct MapSampling {
  std::vector<int> columns;
  std::vector<int> rows;
};

// Where the pixels of an `imageSide` image of `area` read a map of `mapSide` cells, for a level of
// `worldSize` world units whose heightmap has `heightmapSide` samples a side. The image shows the
// area with the north at the top; the larger extent spans the image, so a non-square area shows
// the terrain stretched per axis while the samples cover the larger extent. Sample positions are
// worked out in 64 bits and taken modulo the map side (negative ones too), so any area reads
// inside the map; the top row reads the area's last row rather than the one past it. Refused
// with the reason: no heightmap, no map, an empty image, or a world size below the heightmap's
// count of 64-cell blocks.
sys::Result<MapSampling> SampleMinimapArea(const MinimapArea& area, std::int64_t worldSize,
                                           int heightmapSide, int mapSide, int imageSide);

// The water over the terrain picture: wherever the ground that a pixel reads lies below
// settings.waterLevel, the pixel is mixed toward the noise's blend of the two water colours by an
// opacity that ramps from the shallow to the deep opacity between the two depths (a step at the
// shallow depth when they are equal). Pixels above the water keep their bytes. `heights` holds
// the heightmap's samples, `heightSide` a side; world height is sample x yScale / 256. `noise`
// is read at the pixel, wrapping.
void TintWater(image::Bitmap& picture, std::span<const std::uint16_t> heights, int heightSide,
               float yScale, const MapSampling& sampling, const PerlinNoise& noise,
               const MinimapSettings& settings, int threads);

// The hatch opacity of every cell of a material map of `side` x `side` cells (row-major): 0 for
// every cell that is not "Out Of Bound" (7); for those, minOpacity .. maxOpacity percent (as
// 0 .. 1) by the share of other ground around them. That share is the map of "not out of bound"
// blurred along rows, then along columns, wrapping, with 101 taps weighing (1 - cos(pi k / 50))
// / 2 at distance k: the cell itself weighs nothing and the taps 50 cells away the most.
std::vector<float> OutOfBoundMask(std::span<const std::uint8_t> cells, int side, int minOpacity,
                                  int maxOpacity, int threads);

// Finishes the 512 x 512 image in place: grid lines every 64 pixels (when on), more saturation and
// brightness, the out-of-bound hatch in diagonal stripes (cell opacities `mask` of a material map
// of `cells`, `materialSide` a side, read through `sampling`; no hatch without cells), the border
// (when on), and opaque alpha.
void ComposeMinimap(image::Bitmap& image, std::span<const std::uint8_t> cells, int materialSide,
                    std::span<const float> mask, const MapSampling& sampling,
                    const MinimapSettings& settings, int threads);

// The grid labels' picture, 64 x 64: the digits "1" to "8" in rows 0 .. 8 and the letters "A" to
// "H" in rows 9 .. 17, glyph k in the 7 pixels from x = 7k, light on dark grey (64, 64, 64). It
// holds no pixel of the colour key 0xFFFF00FF.
image::Bitmap MakeMinimapLabels();

// The labels on the 512 x 512 image: the letters "A" .. "H" along the top of the grid columns, the
// digits "1" .. "8" down the left edge of the grid rows, each glyph a 7 x 9 block of `labels`
// (pixels of the colour key 0xFFFF00FF left out).
void DrawMinimapLabels(image::Bitmap& image, const image::Bitmap& labels);

// The weight of blur tap k (0 .. 50) of OutOfBoundMask.
float OutOfBoundTap(int k);
