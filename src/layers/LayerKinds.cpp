#include "layers/LayerKinds.h"

#include <algorithm>
#include <cmath>

#include "layers/LayerFile.h"
#include "layers/LayerUi.h"
#include "layers/Sampling.h"
#include "platform/system/Numbers.h"
#include "platform/system/TextFile.h"

using layers::CellPair;
using layers::kChunk;

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kNewColor = 0xFFFFCC00u;

// The side of a selector's noise grid, and the period of the stripe and transform kinds.
constexpr int kPeriod = 512;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPiOver512 = 0.0061359233f;
constexpr float kHeightScale = 0.0000152587890625f;  // 1 / 65536

std::string Float(float v) { return sys::FormatNumber(static_cast<double>(v)); }

std::unique_ptr<Layer> Plain(std::uint32_t color) {
  auto layer = std::make_unique<PlainColorLayer>();
  layer->color = color;
  return layer;
}

// The children's blocks of a kind that uses `count` of them.
void WriteChildren(const Layer& layer, sys::LineWriter& out, int count) {
  if (layer.child1) layer.child1->Write(out);
  if (count > 1 && layer.child2) layer.child2->Write(out);
}

sys::Status ReadChildren(Layer& layer, LayerReader& in, int count) {
  auto first = in.Child();
  if (!first) return first.error();
  layer.child1 = std::move(first).value();
  if (count < 2) return {};
  auto second = in.Child();
  if (!second) return second.error();
  layer.child2 = std::move(second).value();
  return {};
}

void ReadNoise(PerlinNoise& noise, LayerReader& in) {
  noise.seed = static_cast<int>(in.Seed());
  noise.firstOctave = in.Int();
  noise.octaveCount = in.Int();
}

void WriteNoise(const PerlinNoise& noise, sys::LineWriter& out) {
  out.Line(static_cast<std::uint32_t>(noise.seed));
  out.Line(noise.firstOctave);
  out.Line(noise.octaveCount);
}

// The threshold blend of the values v at the texels, with the children sampled only where their
// colours are used.
LAYERS_VECTOR_CLONES
void ThresholdChunk(const Layer& layer, float low, float high, const layers::Texels& texels,
                    const float* v, std::uint32_t* out) {
  const int count = texels.count;
  bool needs1[kChunk];
  bool needs2[kChunk];
  std::uint32_t c1[kChunk];
  std::uint32_t c2[kChunk];
  for (int i = 0; i < count; ++i) {
    needs1[i] = layers::ThresholdNeedsFirst(v[i], low, high);
    needs2[i] = layers::ThresholdNeedsSecond(v[i], low);
  }
  const layers::Stretch stretch1 = layers::SampleNeeded(layer.child1.get(), texels, needs1, c1);
  const layers::Stretch stretch2 = layers::SampleNeeded(layer.child2.get(), texels, needs2, c2);
  layers::ThresholdBlendRow(v, low, high, c1, stretch1, c2, stretch2, count, out);
}

// A kind's SampleRow and SamplePoints: its SampleChunk over chunks of at most kChunk texels.
template <class Kind>
void RowInChunks(const Kind& kind, int x, int y, int count, std::uint32_t* out) {
  for (int done = 0; done < count; done += kChunk) {
    kind.SampleChunk(layers::Texels::Row(x + done, y, std::min(kChunk, count - done)), out + done);
  }
}

template <class Kind>
void PointsInChunks(const Kind& kind, const int* x, const int* y, int count, std::uint32_t* out) {
  for (int done = 0; done < count; done += kChunk) {
    kind.SampleChunk(layers::Texels::Points(x + done, y + done, std::min(kChunk, count - done)),
                     out + done);
  }
}

}  // namespace

// ---- Plain colour ----

void PlainColorLayer::Write(sys::LineWriter& out) const {
  out.Line("color");
  out.Line(static_cast<std::int32_t>(color));
}

sys::Status PlainColorLayer::Read(LayerReader& in) {
  color = in.Color();
  return in.Status();
}

std::uint32_t PlainColorLayer::Sample(int, int) const { return color; }

void PlainColorLayer::SampleRow(int, int, int count, std::uint32_t* out) const {
  std::fill_n(out, count, color);
}

void PlainColorLayer::SamplePoints(const int*, const int*, int count, std::uint32_t* out) const {
  std::fill_n(out, count, color);
}

void PlainColorLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  std::fill_n(out, texels.count, color);
}

std::string PlainColorLayer::GetDisplayName() const {
  return name.empty() ? "(Plain color)" : name;
}

void PlainColorLayer::Edit(Layer* parent) {
  if (auto chosen = GetLayerUi().ChooseColor(color & 0x00FFFFFFu)) {
    color = 0xFF000000u | (*chosen & 0x00FFFFFFu);
  }
  if (parent != nullptr) parent->ShowEditor();
}

void PlainColorLayer::SetNewValues() { color = kNewColor; }

// ---- Selectors ----

void SelectorLayer::GenerateNoise() {
  noise.size = kPeriod;
  noise.interpolation = static_cast<int>(NoiseInterpolation::Cosine);
  std::vector<float>().swap(noise.values);
  onDemand_.Make(noise);
}

float SelectorLayer::NoiseAt(int x, int y) const {
  return noise.values.empty() ? onDemand_.Get(x, y) : noise.Get(x, y);
}

const float* SelectorLayer::NoiseValues(const layers::Texels& texels, float* scratch) const {
  const int count = texels.count;
  const int n = noise.size;
  const bool eager =
      n >= 1 && noise.values.size() == static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  if (!eager && (!noise.values.empty() || onDemand_.Size() < 1)) {
    std::fill_n(scratch, count, 0.0f);
    return scratch;
  }
  if (!texels.IsRow()) {
    if (!eager) {
      onDemand_.Gather(texels.xs, texels.ys, count, scratch);
      return scratch;
    }
    if ((n & (n - 1)) == 0) {
      // A side of a power of two wraps by masking: two's complement makes it a floor modulo.
      for (int i = 0; i < count; ++i) {
        scratch[i] = noise.values[static_cast<std::size_t>(texels.ys[i] & (n - 1)) * n +
                                  static_cast<std::size_t>(texels.xs[i] & (n - 1))];
      }
      return scratch;
    }
    for (int i = 0; i < count; ++i) {
      scratch[i] = noise.values[static_cast<std::size_t>(WrapCoord(texels.ys[i], n)) * n +
                                static_cast<std::size_t>(WrapCoord(texels.xs[i], n))];
    }
    return scratch;
  }
  // A row: the stretch within the grid, or its pieces up to the grid's edge and on from column 0.
  const int side = eager ? n : onDemand_.Size();
  const int y = WrapCoord(texels.y, side);
  auto piece = [&](int x, int take) {
    return eager ? noise.values.data() + static_cast<std::size_t>(y) * side + x
                 : onDemand_.Row(x, y, take);
  };
  int column = WrapCoord(texels.x, side);
  if (column + count <= side) return piece(column, count);
  for (int done = 0; done < count;) {
    const int take = std::min(count - done, side - column);
    std::copy_n(piece(column, take), take, scratch + done);
    done += take;
    column = 0;
  }
  return scratch;
}

void SelectorLayer::SetNewSelector(int octaveCount) {
  noise.seed = 0;
  noise.firstOctave = 1;
  noise.octaveCount = octaveCount;
  GenerateNoise();
  child1 = Plain(kBlack);
  child2 = Plain(kWhite);
}

void NoiseSelectorLayer::Write(sys::LineWriter& out) const {
  out.Line("noise");
  out.Line(name);
  out.Line(Float(lowThreshold));
  out.Line(Float(highThreshold));
  WriteNoise(noise, out);
  WriteChildren(*this, out, 2);
}

sys::Status NoiseSelectorLayer::Read(LayerReader& in) {
  name = in.Text();
  lowThreshold = in.Float();
  highThreshold = in.Float();
  ReadNoise(noise, in);
  if (sys::Status read = in.Status(); !read) return read;
  GenerateNoise();
  return ReadChildren(*this, in, 2);
}

std::uint32_t NoiseSelectorLayer::Sample(int x, int y) const {
  const std::uint32_t c1 = layers::SampleOrZero(child1.get(), x, y);
  const std::uint32_t c2 = layers::SampleOrZero(child2.get(), x, y);
  return layers::ThresholdBlend(NoiseAt(x, y), lowThreshold, highThreshold, c1, c2);
}

void NoiseSelectorLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  RowInChunks(*this, x, y, count, out);
}

void NoiseSelectorLayer::SamplePoints(const int* x, const int* y, int count,
                                      std::uint32_t* out) const {
  PointsInChunks(*this, x, y, count, out);
}

void NoiseSelectorLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  float scratch[kChunk];
  ThresholdChunk(*this, lowThreshold, highThreshold, texels, NoiseValues(texels, scratch), out);
}

std::string NoiseSelectorLayer::GetDisplayName() const {
  return name.empty() ? "(Noise selector)" : name;
}

void NoiseSelectorLayer::SetNewValues() {
  lowThreshold = 0.0f;
  highThreshold = 1.0f;
  SetNewSelector(9);
}

// ---- Height and slope selectors ----

void TerrainSelectorLayer::WriteValues(sys::LineWriter& out) const {
  out.Line(name);
  out.Line(Float(lowThreshold));
  out.Line(Float(highThreshold));
  out.Line(Float(thresholdWidth));
  out.Line(useGradation ? 1 : 0);
  WriteNoise(noise, out);
  WriteChildren(*this, out, 2);
}

sys::Status TerrainSelectorLayer::ReadValues(LayerReader& in) {
  name = in.Text();
  lowThreshold = in.Float();
  highThreshold = in.Float();
  thresholdWidth = in.Float();
  useGradation = in.Flag();
  ReadNoise(noise, in);
  if (sys::Status read = in.Status(); !read) return read;
  GenerateNoise();
  terrain = in.Terrain();
  return ReadChildren(*this, in, 2);
}

std::uint32_t TerrainSelectorLayer::Gradation(float v, int x, int y, std::uint32_t c1,
                                              std::uint32_t c2) const {
  const layers::GradationBand band = layers::Band(v, lowThreshold, highThreshold, thresholdWidth);
  return layers::GradationBlend(NoiseAt(x, y), band, c1, c2);
}

void TerrainSelectorLayer::SetNewTerrainSelector(float upperThreshold) {
  lowThreshold = 0.0f;
  highThreshold = upperThreshold;
  thresholdWidth = 0.05f;
  useGradation = true;
  SetNewSelector(9);
}

namespace {

// The per-cell value that a terrain selector mixes at a texel: the height over 65536, or the
// shade.
enum class TerrainValue { Height, Shade };

float TerrainAt(const TerrainLink& terrain, TerrainValue what, int x, int y) {
  const Heightmap* map = layers::MapOf(terrain);
  if (map == nullptr) return 0.0f;
  const int cells = map->Width();
  const CellPair cx = layers::LocateTexel(x, cells, terrain.tileWidth);
  const CellPair cy = layers::LocateTexel(y, cells, terrain.tileWidth);
  if (what == TerrainValue::Height) {
    const std::uint16_t* h = map->Heights().data();
    return layers::Bilinear(
               [&](int c, int r) {
                 return static_cast<float>(h[static_cast<std::size_t>(r) * cells + c]);
               },
               cx, cy) *
           kHeightScale;
  }
  const std::span<const float> shade = map->Shade();
  if (shade.size() != map->Heights().size()) return 0.0f;
  return layers::Bilinear(
      [&](int c, int r) { return shade[static_cast<std::size_t>(r) * cells + c]; }, cx, cy);
}

// TerrainAt at the texels. Along a row the four cells of a stretch of texels in one cell are
// looked up once.
LAYERS_VECTOR_CLONES
void TerrainValues(const TerrainLink& terrain, TerrainValue what, const layers::Texels& texels,
                   float* out) {
  const int count = texels.count;
  const Heightmap* map = layers::MapOf(terrain);
  const bool shaded = map != nullptr && map->Shade().size() == map->Heights().size();
  if (map == nullptr || (what == TerrainValue::Shade && !shaded)) {
    std::fill_n(out, count, 0.0f);
    return;
  }
  if (!texels.IsRow()) {
    for (int i = 0; i < count; ++i) out[i] = TerrainAt(terrain, what, texels.xs[i], texels.ys[i]);
    return;
  }
  const int cells = map->Width();
  const CellPair cy = layers::LocateTexel(texels.y, cells, terrain.tileWidth);
  float fx[kChunk];
  layers::CellRun runs[kChunk];
  const int runCount = layers::CellRuns(texels.x, count, cells, terrain.tileWidth, fx, runs);
  const float gy = 1.0f - cy.f;
  const std::size_t row0 = static_cast<std::size_t>(cy.c0) * cells;
  const std::size_t row1 = static_cast<std::size_t>(cy.c1) * cells;
  for (int r = 0; r < runCount; ++r) {
    const layers::CellRun& run = runs[r];
    float v00, v10, v01, v11;
    if (what == TerrainValue::Height) {
      const std::uint16_t* h = map->Heights().data();
      v00 = h[row0 + run.c0], v10 = h[row0 + run.c1], v01 = h[row1 + run.c0],
      v11 = h[row1 + run.c1];
    } else {
      const float* shade = map->Shade().data();
      v00 = shade[row0 + run.c0], v10 = shade[row0 + run.c1], v01 = shade[row1 + run.c0],
      v11 = shade[row1 + run.c1];
    }
    // The shade is taken as it is: times 1, which changes no float.
    const float scale = what == TerrainValue::Height ? kHeightScale : 1.0f;
    for (int i = run.first; i < run.first + run.count; ++i) {
      const float f = fx[i];
      out[i] = ((v00 * (1.0f - f) + v10 * f) * gy + (v01 * (1.0f - f) + v11 * f) * cy.f) * scale;
    }
  }
}

// The gradation blend of the values v at the texels.
LAYERS_VECTOR_CLONES
void GradationChunk(const TerrainSelectorLayer& layer, const layers::Texels& texels, const float* v,
                    std::uint32_t* out) {
  const int count = texels.count;
  float scratch[kChunk];
  float bandLow[kChunk];
  float bandHigh[kChunk];
  bool needs1[kChunk];
  bool needs2[kChunk];
  std::uint32_t c1[kChunk];
  std::uint32_t c2[kChunk];
  const float* n = layer.NoiseValues(texels, scratch);
  layers::GradationBands(v, layer.lowThreshold, layer.highThreshold, layer.thresholdWidth, count,
                         bandLow, bandHigh);
  for (int i = 0; i < count; ++i) {
    needs1[i] = (n[i] <= bandLow[i]) | !(n[i] >= bandHigh[i]);
    needs2[i] = !(n[i] <= bandLow[i]);
  }
  const layers::Stretch stretch1 = layers::SampleNeeded(layer.child1.get(), texels, needs1, c1);
  const layers::Stretch stretch2 = layers::SampleNeeded(layer.child2.get(), texels, needs2, c2);
  layers::GradationBlendRow(n, bandLow, bandHigh, c1, stretch1, c2, stretch2, count, out);
}

}  // namespace

void HeightSelectorLayer::Write(sys::LineWriter& out) const {
  out.Line("height");
  WriteValues(out);
}

sys::Status HeightSelectorLayer::Read(LayerReader& in) { return ReadValues(in); }

std::uint32_t HeightSelectorLayer::Sample(int x, int y) const {
  const std::uint32_t c1 = layers::SampleOrZero(child1.get(), x, y);
  const std::uint32_t c2 = layers::SampleOrZero(child2.get(), x, y);
  const float v = TerrainAt(terrain, TerrainValue::Height, x, y);
  if (useGradation) return Gradation(v, x, y, c1, c2);
  // Without gradation the height itself is the blend factor; the thresholds take no part.
  return layers::ThresholdBlend(v, 0.0f, 1.0f, c1, c2);
}

void HeightSelectorLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  RowInChunks(*this, x, y, count, out);
}

void HeightSelectorLayer::SamplePoints(const int* x, const int* y, int count,
                                       std::uint32_t* out) const {
  PointsInChunks(*this, x, y, count, out);
}

void HeightSelectorLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  float v[kChunk];
  TerrainValues(terrain, TerrainValue::Height, texels, v);
  if (useGradation) {
    GradationChunk(*this, texels, v, out);
  } else {
    ThresholdChunk(*this, 0.0f, 1.0f, texels, v, out);
  }
}

std::string HeightSelectorLayer::GetDisplayName() const {
  return name.empty() ? "(Height selector)" : name;
}

void HeightSelectorLayer::SetNewValues() { SetNewTerrainSelector(256.0f); }

void SlopeSelectorLayer::Write(sys::LineWriter& out) const {
  out.Line("slope");
  WriteValues(out);
}

sys::Status SlopeSelectorLayer::Read(LayerReader& in) { return ReadValues(in); }

std::uint32_t SlopeSelectorLayer::Sample(int x, int y) const {
  const std::uint32_t c1 = layers::SampleOrZero(child1.get(), x, y);
  const std::uint32_t c2 = layers::SampleOrZero(child2.get(), x, y);
  const float v = TerrainAt(terrain, TerrainValue::Shade, x, y);
  if (useGradation) return Gradation(v, x, y, c1, c2);
  return layers::ThresholdBlend(v, lowThreshold, highThreshold, c1, c2);
}

void SlopeSelectorLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  RowInChunks(*this, x, y, count, out);
}

void SlopeSelectorLayer::SamplePoints(const int* x, const int* y, int count,
                                      std::uint32_t* out) const {
  PointsInChunks(*this, x, y, count, out);
}

void SlopeSelectorLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  float v[kChunk];
  TerrainValues(terrain, TerrainValue::Shade, texels, v);
  if (useGradation) {
    GradationChunk(*this, texels, v, out);
  } else {
    ThresholdChunk(*this, lowThreshold, highThreshold, texels, v, out);
  }
}

std::string SlopeSelectorLayer::GetDisplayName() const {
  return name.empty() ? "(Slope selector)" : name;
}

void SlopeSelectorLayer::SetNewValues() { SetNewTerrainSelector(1.0f); }

// ---- Stripe selector ----

void StripeSelectorLayer::Write(sys::LineWriter& out) const {
  out.Line("stripe");
  out.Line(name);
  out.Line(Float(lowThreshold));
  out.Line(Float(highThreshold));
  out.Line(stripeCount);
  // Read as an integer (a hand-edited 5.5 reads back as 5). A whole strength is written as an
  // integer, the float form of those below a million, so that any strength read writes back
  // as it was; only one set to a fraction in the editor takes the float form.
  const std::int32_t whole = sys::TruncateToInt32(strength);
  if (static_cast<float>(whole) == strength) {
    out.Line(whole);
  } else {
    out.Line(Float(strength));
  }
  WriteNoise(noise, out);
  WriteChildren(*this, out, 2);
}

sys::Status StripeSelectorLayer::Read(LayerReader& in) {
  name = in.Text();
  lowThreshold = in.Float();
  highThreshold = in.Float();
  stripeCount = in.Int();
  strength = static_cast<float>(in.Int());
  ReadNoise(noise, in);
  if (sys::Status read = in.Status(); !read) return read;
  GenerateNoise();
  return ReadChildren(*this, in, 2);
}

float StripeSelectorLayer::StripeValue(int xm, int ym) const {
  const float n = NoiseAt(xm, ym);
  const float angle = ((2.0f * n - 1.0f) * strength + static_cast<float>(ym)) *
                      static_cast<float>(stripeCount) * kPiOver512;
  return (std::sin(angle) + 1.0f) * 0.5f;
}

std::uint32_t StripeSelectorLayer::Sample(int x, int y) const {
  const std::uint32_t c1 = layers::SampleOrZero(child1.get(), x, y);
  const std::uint32_t c2 = layers::SampleOrZero(child2.get(), x, y);
  const float v = StripeValue(WrapCoord(x, kPeriod), WrapCoord(y, kPeriod));
  return layers::ThresholdBlend(v, lowThreshold, highThreshold, c1, c2);
}

StripeSelectorLayer::TableKey StripeSelectorLayer::Key() const {
  return {noise.seed, noise.firstOctave, noise.octaveCount, noise.interpolation,
          noise.size, strength,          stripeCount};
}

void StripeSelectorLayer::PrepareSampling() {
  Layer::PrepareSampling();
  const TableKey key = Key();
  if (table_.Size() > 0 && key == tableKey_) return;
  table_.Reset(kPeriod);
  tableKey_ = key;
}

void StripeSelectorLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  RowInChunks(*this, x, y, count, out);
}

void StripeSelectorLayer::SamplePoints(const int* x, const int* y, int count,
                                       std::uint32_t* out) const {
  PointsInChunks(*this, x, y, count, out);
}

void StripeSelectorLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  // The table holds the values as they were when it was made; values changed since without a
  // PrepareSampling are computed afresh.
  const bool tabulated = table_.Size() > 0 && Key() == tableKey_;
  auto fill = [this](int x0, int ym, int count, float* values) {
    for (int i = 0; i < count; ++i) values[i] = StripeValue(x0 + i, ym);
  };
  float v[kChunk];
  if (texels.IsRow()) {
    const int ym = WrapCoord(texels.y, kPeriod);
    int xm = WrapCoord(texels.x, kPeriod);
    if (tabulated) {
      for (int done = 0; done < texels.count;) {
        const int take = std::min(texels.count - done, kPeriod - xm);
        std::copy_n(table_.Row(xm, ym, take, fill), take, v + done);
        done += take;
        xm = 0;
      }
    } else {
      for (int i = 0; i < texels.count; ++i) {
        v[i] = StripeValue(xm, ym);
        if (++xm == kPeriod) xm = 0;
      }
    }
  } else if (tabulated) {
    table_.Gather(texels.xs, texels.ys, texels.count, fill, v);
  } else {
    for (int i = 0; i < texels.count; ++i) {
      v[i] = StripeValue(WrapCoord(texels.xs[i], kPeriod), WrapCoord(texels.ys[i], kPeriod));
    }
  }
  ThresholdChunk(*this, lowThreshold, highThreshold, texels, v, out);
}

std::string StripeSelectorLayer::GetDisplayName() const {
  return name.empty() ? "(Stripe selector)" : name;
}

void StripeSelectorLayer::SetNewValues() {
  lowThreshold = 0.0f;
  highThreshold = 0.75f;
  stripeCount = 300;
  strength = 5.0f;
  SetNewSelector(8);
}

// ---- Colour adjust ----

void ColorAdjustLayer::Write(sys::LineWriter& out) const {
  out.Line("adjust");
  out.Line(name);
  out.Line(Float(contrast));
  out.Line(Float(brightness));
  out.Line(Float(saturation));
  WriteChildren(*this, out, 1);
}

sys::Status ColorAdjustLayer::Read(LayerReader& in) {
  name = in.Text();
  contrast = in.Float();
  brightness = in.Float();
  saturation = in.Float();
  if (sys::Status read = in.Status(); !read) return read;
  return ReadChildren(*this, in, 1);
}

namespace {

std::uint32_t Adjust(std::uint32_t argb, float saturation, float contrast, float brightness) {
  image::ColorF c =
      image::AdjustContrast(image::AdjustSaturation(image::Unpack(argb), saturation), contrast);
  c.r *= brightness;
  c.g *= brightness;
  c.b *= brightness;
  c.a *= brightness;
  return image::Pack(c);
}

}  // namespace

std::uint32_t ColorAdjustLayer::Sample(int x, int y) const {
  return Adjust(layers::SampleOrZero(child1.get(), x, y), saturation, contrast, brightness);
}

void ColorAdjustLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  RowInChunks(*this, x, y, count, out);
}

void ColorAdjustLayer::SamplePoints(const int* x, const int* y, int count,
                                    std::uint32_t* out) const {
  PointsInChunks(*this, x, y, count, out);
}

LAYERS_VECTOR_CLONES
void ColorAdjustLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  const int count = texels.count;
  if (child1) {
    layers::SampleTexels(*child1, texels, out);
  } else {
    std::fill_n(out, count, 0u);
  }
  // Adjust's arithmetic written out channel by channel, so that the loop vectorises.
  const float s = saturation;
  const float k = contrast;
  const float b = brightness;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = out[i];
    const float r = image::UnpackChannel(c, 16);
    const float g = image::UnpackChannel(c, 8);
    const float bl = image::UnpackChannel(c, 0);
    const float a = image::UnpackChannel(c, 24);
    const float grey = r * 0.2125f + g * 0.7154f + bl * 0.0721f;
    const float rs = grey + s * (r - grey);
    const float gs = grey + s * (g - grey);
    const float bs = grey + s * (bl - grey);
    const float rk = 0.5f + k * (rs - 0.5f);
    const float gk = 0.5f + k * (gs - 0.5f);
    const float bk = 0.5f + k * (bs - 0.5f);
    out[i] = (static_cast<std::uint32_t>(image::PackChannel(a * b)) << 24) |
             (static_cast<std::uint32_t>(image::PackChannel(rk * b)) << 16) |
             (static_cast<std::uint32_t>(image::PackChannel(gk * b)) << 8) |
             image::PackChannel(bk * b);
  }
}

std::string ColorAdjustLayer::GetDisplayName() const {
  return name.empty() ? "(Color adjust)" : name;
}

void ColorAdjustLayer::SetNewValues() {
  saturation = 1.0f;
  contrast = 1.0f;
  brightness = 1.0f;
  child1 = Plain(kNewColor);
}

// ---- Geometry transform ----

void TransformLayer::Write(sys::LineWriter& out) const {
  out.Line("transform");
  out.Line(name);
  out.Line(Float(translationX));
  out.Line(Float(translationY));
  out.Line(Float(rotation));
  out.Line(Float(scaleX));
  out.Line(Float(scaleY));
  WriteChildren(*this, out, 1);
}

sys::Status TransformLayer::Read(LayerReader& in) {
  name = in.Text();
  translationX = in.Float();
  translationY = in.Float();
  rotation = in.Float();
  scaleX = in.Float();
  scaleY = in.Float();
  if (sys::Status read = in.Status(); !read) return read;
  BuildMatrix();
  return ReadChildren(*this, in, 1);
}

void TransformLayer::BuildMatrix() {
  matrix = math::Translation(translationX, translationY, 0.0f) *
           math::RotationZ(rotation * kDegreesToRadians) * math::Scaling(scaleX, scaleY, 1.0f);
}

void TransformLayer::ChildTexel(int x, int y, int& u, int& v) const {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  const float pu = fx * matrix(0, 0) + fy * matrix(1, 0) + matrix(3, 0);
  const float pv = fx * matrix(0, 1) + fy * matrix(1, 1) + matrix(3, 1);
  // The nearest texel, halves up (floor, so that no line of texels doubles at 0), wrapped into
  // one period of the child.
  u = layers::FloorToInt(pu + 0.5f) & (kPeriod - 1);
  v = layers::FloorToInt(pv + 0.5f) & (kPeriod - 1);
}

std::uint32_t TransformLayer::Sample(int x, int y) const {
  int u = 0;
  int v = 0;
  ChildTexel(x, y, u, v);
  return layers::SampleOrZero(child1.get(), u, v);
}

void TransformLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  RowInChunks(*this, x, y, count, out);
}

void TransformLayer::SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const {
  PointsInChunks(*this, x, y, count, out);
}

LAYERS_VECTOR_CLONES
void TransformLayer::SampleChunk(const layers::Texels& texels, std::uint32_t* out) const {
  int u[kChunk];
  int v[kChunk];
  float fx[kChunk];
  float fy[kChunk];
  for (int i = 0; i < texels.count; ++i) {
    fx[i] = static_cast<float>(texels.X(i));
    fy[i] = static_cast<float>(texels.Y(i));
  }
  // ChildTexel's arithmetic over the chunk.
  layers::FloorTexels(fx, fy, matrix(0, 0), matrix(1, 0), matrix(3, 0), 0.5f, kPeriod - 1,
                      texels.count, u);
  layers::FloorTexels(fx, fy, matrix(0, 1), matrix(1, 1), matrix(3, 1), 0.5f, kPeriod - 1,
                      texels.count, v);
  layers::SamplePoints(child1.get(), u, v, texels.count, out);
}

std::string TransformLayer::GetDisplayName() const {
  return name.empty() ? "(Geometry transform)" : name;
}

void TransformLayer::ShowEditor() {
  BuildMatrix();
  Layer::ShowEditor();
}

void TransformLayer::SetNewValues() {
  translationX = 0.0f;
  translationY = 0.0f;
  rotation = 0.0f;
  scaleX = 1.0f;
  scaleY = 1.0f;
  child1 = Plain(kNewColor);
  BuildMatrix();
}
