#pragma once

#include <cstdint>
#include <vector>

#include "layers/Layer.h"
#include "platform/math/Matrix.h"
#include "terrain/OnDemandGrid.h"
#include "terrain/PerlinNoise.h"

namespace layers {
struct Texels;
}

// The kinds of colour-source layers that make or combine colours. Colours are mixed with the
// colour arithmetic of image/Color.h: channels become floats c x 0.003921569, blends are
// a + t (b - a) on all four channels, and channels pack back clamped and rounded.
//
// A selector blends its two children by a value between its thresholds: at or below the lower one
// child1's colour, at or above the upper one child2's, in between the mix, so thresholds with
// low >= high never divide. Its noise grid is 512 x 512, cosine-interpolated, and repeats every
// 512 texels; it is generated when the layer is read, made new or edited (its values computed where
// they are first sampled), and a seed of 0 makes the generation take one from the clock, which the
// layer then keeps.

// A plain colour ("color"). Its name is not written to library files.
class PlainColorLayer final : public Layer {
 public:
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  // The colour chooser on the colour; OK sets the chosen colour with alpha 0xFF. Then the
  // parent's ShowEditor, chosen or not.
  void Edit(Layer* parent) override;
  // No editor window of its own.
  void ShowEditor() override {}
  std::string_view Keyword() const override { return "color"; }
  void SetNewValues() override;

  std::uint32_t color = 0;  // 0xAARRGGBB
};

// What the four selectors share: two thresholds and a noise grid.
class SelectorLayer : public Layer {
 public:
  float lowThreshold = 0.0f;
  float highThreshold = 0.0f;
  PerlinNoise noise;

  // The grid of a selector: side 512, cosine, from the seed and octaves it holds. Its values are
  // computed where they are first sampled (noise.values are left empty): a tile or a preview
  // reads only part of the grid.
  void GenerateNoise();

  // The grid's value at (x, y), both wrapping: noise.values when they hold the whole grid (as
  // noise.Generate() leaves them: the noise generator's preview, made with the parameters the
  // user chose), else the grid GenerateNoise made; 0 when there is neither.
  float NoiseAt(int x, int y) const;
  // NoiseAt at each of the texels: straight from the grid for a stretch of a row within it, else
  // gathered into `scratch` (layers::kChunk values).
  const float* NoiseValues(const layers::Texels& texels, float* scratch) const;

 protected:
  // A new selector's grid (seed 0, so the clock's; first octave 1) and its children, black and
  // white.
  void SetNewSelector(int octaveCount);

 private:
  OnDemandNoise onDemand_;
};

// Blends its children by its noise ("noise").
class NoiseSelectorLayer final : public SelectorLayer {
 public:
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  std::string_view Keyword() const override { return "noise"; }
  void SetNewValues() override;
};

// What the height and slope selectors share: the terrain they read, and the noise gradation.
//
// Without gradation the height selector blends by the height itself (its thresholds take no
// part) and the slope selector by its thresholds. With gradation both find t, the value's place
// between the thresholds (0 to 1), widen it to the band t - width .. t + width within 0 .. 1,
// and blend by where the noise lies in that band: noise below the band gives child1, above it
// child2. So where the value is low child2 dominates and where it is high child1: the reverse of
// the blends without gradation.
class TerrainSelectorLayer : public SelectorLayer {
 public:
  explicit TerrainSelectorLayer(const TerrainLink& terrain) : terrain(terrain) {}

  TerrainLink terrain;
  float thresholdWidth = 0.0f;
  bool useGradation = false;

 protected:
  void WriteValues(sys::LineWriter& out) const;
  sys::Status ReadValues(LayerReader& in);
  // The colour for the value v at (x, y), with the children's colours c1 and c2.
  std::uint32_t Gradation(float v, int x, int y, std::uint32_t c1, std::uint32_t c2) const;
  void SetNewTerrainSelector(float upperThreshold);
};

// Blends its children by the terrain's height ("height"): the heightmap's samples mixed between
// the four cells around the texel, over 65536, so 0 <= v < 1.
class HeightSelectorLayer final : public TerrainSelectorLayer {
 public:
  using TerrainSelectorLayer::TerrainSelectorLayer;
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  std::string_view Keyword() const override { return "height"; }
  // Its upper threshold is 256, not 1: with gradation the height then barely moves t.
  void SetNewValues() override;
};

// Blends its children by the terrain's slope ("slope"): the heightmap's shade (1 on flat ground,
// less on steeper ground) mixed between the four cells around the texel.
class SlopeSelectorLayer final : public TerrainSelectorLayer {
 public:
  using TerrainSelectorLayer::TerrainSelectorLayer;
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  std::string_view Keyword() const override { return "slope"; }
  void SetNewValues() override;
};

// Blends its children by stripes across the y direction, stripeCount / 2 periods per 512 texels,
// each shifted along y by up to +-strength texels by its noise ("stripe"). The blend value repeats
// every 512 texels in both directions.
class StripeSelectorLayer final : public SelectorLayer {
 public:
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  std::string_view Keyword() const override { return "stripe"; }
  void SetNewValues() override;
  // Starts a new table of the blend value over one 512 x 512 period when the values changed
  // since; its values are computed where they are first sampled.
  void PrepareSampling() override;

  std::int32_t stripeCount = 0;
  float strength = 0.0f;  // texels; written and read as an integer

  // The blend value at (xm, ym), both 0 .. 511.
  float StripeValue(int xm, int ym) const;

 private:
  struct TableKey {
    int seed, firstOctave, octaveCount, interpolation, size;
    float strength;
    std::int32_t stripeCount;
    bool operator==(const TableKey&) const = default;
  };
  TableKey Key() const;
  OnDemandGrid table_;  // 512 x 512 blend values for tableKey_, each computed when first sampled
  TableKey tableKey_{};
};

// Changes child1's colour ("adjust"): saturation (1 keeps the colour, 0 makes it grey), then
// contrast (1 keeps it, 0 makes it middle grey), then brightness, a factor on all four channels,
// alpha included (the tiles stay opaque: they keep no alpha).
class ColorAdjustLayer final : public Layer {
 public:
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  std::string_view Keyword() const override { return "adjust"; }
  void SetNewValues() override;

  float saturation = 0.0f;
  float contrast = 0.0f;
  float brightness = 0.0f;
};

// Samples child1 through a translation, rotation and scaling of the texel ("transform"): the texel
// (x, y) becomes (u, v) = (x, y) . matrix, rounded to the nearest texel (halves up) and wrapped
// into one 512 x 512 period of the child, which therefore repeats.
class TransformLayer final : public Layer {
 public:
  void Write(sys::LineWriter& out) const override;
  sys::Status Read(LayerReader& in) override;
  std::uint32_t Sample(int x, int y) const override;
  void SampleRow(int x, int y, int count, std::uint32_t* out) const override;
  void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const override;
  // Samples one chunk of at most layers::kChunk texels.
  void SampleChunk(const layers::Texels& texels, std::uint32_t* out) const;
  std::string GetDisplayName() const override;
  // Builds the matrix, then shows the editor window again.
  void ShowEditor() override;
  std::string_view Keyword() const override { return "transform"; }
  void SetNewValues() override;

  // matrix = translation (translationX, translationY) . rotation about z by `rotation` degrees
  // . scaling (scaleX, scaleY), for row vectors. The matrix is stale between a change of the
  // values and the next build.
  void BuildMatrix();

  float translationX = 0.0f;
  float translationY = 0.0f;
  float rotation = 0.0f;  // degrees
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  math::Matrix matrix;

 private:
  // The child texel of texel (x, y).
  void ChildTexel(int x, int y, int& u, int& v) const;
};
