#include "layers/LayerKinds.h"

#include <algorithm>
#include <cmath>

#include "layers/LayerFile.h"
#include "layers/LayerUi.h"
#include "layers/Sampling.h"
#include "platform/system/Numbers.h"
#include "platform/system/TextFile.h"

using layers::CellPair;
using layers::CellWalker;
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

// The noise values along a row: out[i] = noise.Get(x + i, y).
void NoiseRow(const PerlinNoise& noise, int x, int y, int count, float* out) {
  const int n = noise.size;
  if (n < 1 || noise.values.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
    std::fill_n(out, count, 0.0f);
    return;
  }
  const float* row = noise.values.data() + static_cast<std::size_t>(WrapCoord(y, n)) * n;
  int column = WrapCoord(x, n);
  for (int i = 0; i < count; ++i) {
    out[i] = row[column];
    if (++column == n) column = 0;
  }
}

// The threshold blend along a chunk of a row from the values v, with the children sampled only
// where their colours are used.
void ThresholdRow(const Layer& layer, float low, float high, int x, int y, int count,
                  const float* v, std::uint32_t* out) {
  bool needs1[kChunk];
  bool needs2[kChunk];
  std::uint32_t c1[kChunk];
  std::uint32_t c2[kChunk];
  for (int i = 0; i < count; ++i) {
    needs1[i] = layers::ThresholdNeedsFirst(v[i], low, high);
    needs2[i] = layers::ThresholdNeedsSecond(v[i], low);
  }
  layers::SampleNeeded(layer.child1.get(), x, y, count, needs1, c1);
  layers::SampleNeeded(layer.child2.get(), x, y, count, needs2, c2);
  for (int i = 0; i < count; ++i) out[i] = layers::ThresholdBlend(v[i], low, high, c1[i], c2[i]);
}

// Calls chunk(x, count, out) for the row's chunks of at most kChunk texels.
template <class Chunk>
void ForChunks(int x, int count, std::uint32_t* out, const Chunk& chunk) {
  for (int done = 0; done < count; done += kChunk) {
    chunk(x + done, std::min(kChunk, count - done), out + done);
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
  noise.Generate();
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
  return layers::ThresholdBlend(noise.Get(x, y), lowThreshold, highThreshold, c1, c2);
}

void NoiseSelectorLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  ForChunks(x, count, out, [&](int cx, int n, std::uint32_t* o) {
    float v[kChunk];
    NoiseRow(noise, cx, y, n, v);
    ThresholdRow(*this, lowThreshold, highThreshold, cx, y, n, v, o);
  });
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
  return layers::GradationBlend(noise.Get(x, y), band, c1, c2);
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

// TerrainAt along a row.
void TerrainRow(const TerrainLink& terrain, TerrainValue what, int x, int y, int count,
                float* out) {
  const Heightmap* map = layers::MapOf(terrain);
  const bool shaded = map != nullptr && map->Shade().size() == map->Heights().size();
  if (map == nullptr || (what == TerrainValue::Shade && !shaded)) {
    std::fill_n(out, count, 0.0f);
    return;
  }
  const int cells = map->Width();
  const CellPair cy = layers::LocateTexel(y, cells, terrain.tileWidth);
  CellWalker walker(x, cells, terrain.tileWidth);
  if (what == TerrainValue::Height) {
    const std::uint16_t* row0 = map->Heights().data() + static_cast<std::size_t>(cy.c0) * cells;
    const std::uint16_t* row1 = map->Heights().data() + static_cast<std::size_t>(cy.c1) * cells;
    for (int i = 0; i < count; ++i, walker.Next()) {
      const CellPair cx = walker.Get();
      const float v00 = row0[cx.c0], v10 = row0[cx.c1], v01 = row1[cx.c0], v11 = row1[cx.c1];
      out[i] = ((v00 * (1.0f - cx.f) + v10 * cx.f) * (1.0f - cy.f) +
                (v01 * (1.0f - cx.f) + v11 * cx.f) * cy.f) *
               kHeightScale;
    }
    return;
  }
  const float* row0 = map->Shade().data() + static_cast<std::size_t>(cy.c0) * cells;
  const float* row1 = map->Shade().data() + static_cast<std::size_t>(cy.c1) * cells;
  for (int i = 0; i < count; ++i, walker.Next()) {
    const CellPair cx = walker.Get();
    out[i] = (row0[cx.c0] * (1.0f - cx.f) + row0[cx.c1] * cx.f) * (1.0f - cy.f) +
             (row1[cx.c0] * (1.0f - cx.f) + row1[cx.c1] * cx.f) * cy.f;
  }
}

// The gradation blend along a chunk of a row from the values v.
void GradationRow(const TerrainSelectorLayer& layer, int x, int y, int count, const float* v,
                  std::uint32_t* out) {
  float n[kChunk];
  layers::GradationBand bands[kChunk];
  bool needs1[kChunk];
  bool needs2[kChunk];
  std::uint32_t c1[kChunk];
  std::uint32_t c2[kChunk];
  NoiseRow(layer.noise, x, y, count, n);
  for (int i = 0; i < count; ++i) {
    bands[i] = layers::Band(v[i], layer.lowThreshold, layer.highThreshold, layer.thresholdWidth);
    needs1[i] = layers::GradationNeedsFirst(n[i], bands[i]);
    needs2[i] = layers::GradationNeedsSecond(n[i], bands[i]);
  }
  layers::SampleNeeded(layer.child1.get(), x, y, count, needs1, c1);
  layers::SampleNeeded(layer.child2.get(), x, y, count, needs2, c2);
  for (int i = 0; i < count; ++i) out[i] = layers::GradationBlend(n[i], bands[i], c1[i], c2[i]);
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
  ForChunks(x, count, out, [&](int cx, int n, std::uint32_t* o) {
    float v[kChunk];
    TerrainRow(terrain, TerrainValue::Height, cx, y, n, v);
    if (useGradation) {
      GradationRow(*this, cx, y, n, v, o);
    } else {
      ThresholdRow(*this, 0.0f, 1.0f, cx, y, n, v, o);
    }
  });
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
  ForChunks(x, count, out, [&](int cx, int n, std::uint32_t* o) {
    float v[kChunk];
    TerrainRow(terrain, TerrainValue::Shade, cx, y, n, v);
    if (useGradation) {
      GradationRow(*this, cx, y, n, v, o);
    } else {
      ThresholdRow(*this, lowThreshold, highThreshold, cx, y, n, v, o);
    }
  });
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
  // Written as a float but read as an integer: a hand-edited 5.5 reads back as 5.
  out.Line(Float(strength));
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
  const float n = noise.Get(xm, ym);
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
  if (!table_.empty() && key == tableKey_) return;
  table_.resize(static_cast<std::size_t>(kPeriod) * kPeriod);
  for (int ym = 0; ym < kPeriod; ++ym) {
    for (int xm = 0; xm < kPeriod; ++xm) {
      table_[static_cast<std::size_t>(ym) * kPeriod + xm] = StripeValue(xm, ym);
    }
  }
  tableKey_ = key;
}

void StripeSelectorLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  // The table holds the values as they were when it was made; values changed since without a
  // PrepareSampling are computed afresh.
  const bool tabulated = !table_.empty() && Key() == tableKey_;
  const int ym = WrapCoord(y, kPeriod);
  ForChunks(x, count, out, [&](int cx, int n, std::uint32_t* o) {
    float v[kChunk];
    int xm = WrapCoord(cx, kPeriod);
    const float* row = tabulated ? table_.data() + static_cast<std::size_t>(ym) * kPeriod : nullptr;
    for (int i = 0; i < n; ++i) {
      v[i] = row != nullptr ? row[xm] : StripeValue(xm, ym);
      if (++xm == kPeriod) xm = 0;
    }
    ThresholdRow(*this, lowThreshold, highThreshold, cx, y, n, v, o);
  });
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
  if (child1) {
    child1->SampleRow(x, y, count, out);
  } else {
    std::fill_n(out, count, 0u);
  }
  for (int i = 0; i < count; ++i) out[i] = Adjust(out[i], saturation, contrast, brightness);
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
  ForChunks(x, count, out, [&](int cx, int n, std::uint32_t* o) {
    int u[kChunk];
    int v[kChunk];
    for (int i = 0; i < n; ++i) ChildTexel(cx + i, y, u[i], v[i]);
    layers::SamplePoints(child1.get(), u, v, n, o);
  });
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
