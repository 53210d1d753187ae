#include "terrain/PerlinNoise.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/system/CRand.h"
#include "platform/system/Clock.h"
#include "terrain/Brush.h"
#include "terrain/MapGrid.h"

namespace {

// The blend factors of one lattice cell of c samples: f(m) = m / c, cosine-eased when asked.
std::vector<float> Factors(int c, int interpolation) {
  std::vector<float> factors(static_cast<std::size_t>(c));
  for (int m = 0; m < c; ++m) {
    float f = static_cast<float>(m) / static_cast<float>(c);
    if (interpolation == static_cast<int>(NoiseInterpolation::Cosine)) {
      f = BellWeight(f);
    }
    factors[static_cast<std::size_t>(m)] = f;
  }
  return factors;
}

// Takes a seed from the clock for a seed of 0 and keeps the octaves within what the generator can
// use. A clock reading whose low bits are all 0 gives the seed 1: a stored 0 would make every later
// generation pick another seed, so the grid would not be the same when the layer is read again.
void ResolveParameters(PerlinNoise& noise) {
  if (noise.seed == 0) noise.seed = static_cast<int>(sys::GetClock().NowMs() & 0xFFFF);
  if (noise.seed == 0) noise.seed = 1;
  noise.firstOctave = std::clamp(noise.firstOctave, 0, kNoiseOctaveLimit);
  noise.octaveCount = std::clamp(noise.octaveCount, 0, kNoiseOctaveLimit);
  if (noise.firstOctave + noise.octaveCount > kNoiseOctaveLimit) {
    noise.octaveCount = kNoiseOctaveLimit - noise.firstOctave;
  }
}

bool Blends(int interpolation) {
  return interpolation == static_cast<int>(NoiseInterpolation::Linear) ||
         interpolation == static_cast<int>(NoiseInterpolation::Cosine);
}

// The seed of octave i's generator.
std::uint32_t OctaveSeed(int seed, int i) {
  return static_cast<std::uint32_t>(seed) + static_cast<std::uint32_t>(i) * 12345u;
}

// A lattice value from its draw.
float LatticeValue(int draw, int octaveCount) {
  return static_cast<float>(draw) / 32768.0f / static_cast<float>(octaveCount);
}

}  // namespace

void PerlinNoise::Generate() {
  values.clear();
  if (size < 1) return;
  const int n = size;
  values.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0f);
  ResolveParameters(*this);

  const bool blend = Blends(interpolation);
  std::vector<float> lattice;
  std::vector<float> top(static_cast<std::size_t>(n));
  std::vector<float> bottom(static_cast<std::size_t>(n));
  // The octaves draw from a generator of their own; the process-wide one is left where the last
  // octave's draws leave it, as if they had been drawn from it.
  sys::CRand rand;
  bool drew = false;
  for (int i = firstOctave; i < firstOctave + octaveCount; ++i) {
    rand.Seed(OctaveSeed(seed, i));
    drew = true;
    const int latticeSide = 1 << i;
    const int c = n >> i;  // samples per lattice cell
    lattice.resize(static_cast<std::size_t>(latticeSide) * static_cast<std::size_t>(latticeSide));
    for (float& value : lattice) {
      value = LatticeValue(rand.Next(), octaveCount);
    }
    if (c == 0) continue;
    const std::vector<float> f = Factors(c, interpolation);
    // The samples the lattice covers: past them (a side that is not a power of two) the last
    // rows and columns get nothing from this octave.
    const int width = latticeSide * c;
    // Lattice row by lattice row: `top` and `bottom` hold, across the whole row of samples, the
    // blend along x of the lattice row and of the next one,
    //   ((1 - fx) L00 + fx L01)(1 - fy) + fy ((1 - fx) L10 + fx L11),
    // so each sample row of the cells only adds the blend along y.
    for (int j = 0; j < latticeSide; ++j) {
      const float* up = lattice.data() + static_cast<std::size_t>(j) * latticeSide;
      const float* down =
          lattice.data() + static_cast<std::size_t>((j + 1) % latticeSide) * latticeSide;
      for (int k = 0; k < latticeSide; ++k) {
        const int next = (k + 1) % latticeSide;
        float* t = top.data() + static_cast<std::size_t>(k) * c;
        float* b = bottom.data() + static_cast<std::size_t>(k) * c;
        if (!blend) {
          std::fill(t, t + c, up[k]);
          continue;
        }
        for (int m = 0; m < c; ++m) {
          const float fx = f[static_cast<std::size_t>(m)];
          t[m] = (1.0f - fx) * up[k] + fx * up[next];
          b[m] = (1.0f - fx) * down[k] + fx * down[next];
        }
      }
      for (int l = 0; l < c; ++l) {
        float* row =
            values.data() + static_cast<std::size_t>(j * c + l) * static_cast<std::size_t>(n);
        const float* t = top.data();
        if (!blend) {
          for (int x = 0; x < width; ++x) row[x] += t[x];
          continue;
        }
        const float* b = bottom.data();
        const float fy = f[static_cast<std::size_t>(l)];
        const float gy = 1.0f - fy;
        for (int x = 0; x < width; ++x) row[x] += t[x] * gy + fy * b[x];
      }
    }
  }
  if (drew) sys::SeedRand(rand.State());
}

float PerlinNoise::Get(int x, int y) const {
  if (size < 1 ||
      values.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
    return 0.0f;
  }
  return values[static_cast<std::size_t>(WrapCoord(y, size)) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(WrapCoord(x, size))];
}

// ---- On demand ----

// The blend factors of every octave of a side and an interpolation, in one table: octave i's
// cells of c = side >> i samples have theirs from offset[i] on. Grids of the same side and
// interpolation share one table.
struct NoiseFactorTable {
  int side = 0;
  int interpolation = 0;
  std::vector<float> values;
  int offset[kNoiseOctaveLimit] = {};
};

namespace {

std::shared_ptr<const NoiseFactorTable> SharedFactors(int side, int interpolation) {
  // The latest table is kept: selectors all use one side and interpolation.
  static std::mutex lock;
  static std::shared_ptr<const NoiseFactorTable> latest;
  const std::lock_guard<std::mutex> guard(lock);
  if (latest && latest->side == side && latest->interpolation == interpolation) return latest;
  auto table = std::make_shared<NoiseFactorTable>();
  table->side = side;
  table->interpolation = interpolation;
  for (int i = 0; i < kNoiseOctaveLimit; ++i) {
    table->offset[i] = static_cast<int>(table->values.size());
    const int c = side >> i;
    if (c > 0) {
      const std::vector<float> f = Factors(c, interpolation);
      table->values.insert(table->values.end(), f.begin(), f.end());
    }
  }
  latest = std::move(table);
  return latest;
}

// The lattice values of octave row j that the cells k0 .. k1 blend: out[k - k0] for each of them
// and out[k1 - k0 + 1] for the cell after k1, wrapping to the row's first. Value (j, k) is the
// (j * side + k)-th draw after seeding.
void LatticeRow(std::uint32_t seed, int side, int j, int k0, int k1, int octaveCount, float* out) {
  const std::uint64_t rowStart = static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(side);
  sys::CRand rand(seed);
  rand.Discard(rowStart + static_cast<std::uint64_t>(k0));
  for (int k = k0; k <= k1; ++k) out[k - k0] = LatticeValue(rand.Next(), octaveCount);
  if (k1 + 1 == side) {
    rand.Seed(seed);
    rand.Discard(rowStart);
  }
  out[k1 - k0 + 1] = LatticeValue(rand.Next(), octaveCount);
}

}  // namespace

void OnDemandNoise::Make(PerlinNoise& noise) {
  if (noise.size < 1) {
    grid_.Reset(0);
    factors_.reset();
    return;
  }
  ResolveParameters(noise);
  seed_ = noise.seed;
  firstOctave_ = noise.firstOctave;
  octaveCount_ = noise.octaveCount;
  blend_ = Blends(noise.interpolation);
  factors_ = blend_ ? SharedFactors(noise.size, noise.interpolation) : nullptr;
  if (octaveCount_ > 0) {
    // Where Generate leaves the process-wide generator: after the last octave's 4^i draws.
    const int last = firstOctave_ + octaveCount_ - 1;
    sys::CRand rand(OctaveSeed(noise.seed, last));
    rand.Discard(std::uint64_t{1} << (2 * last));
    sys::SeedRand(rand.State());
  }
  grid_.Reset(noise.size);
}

float OnDemandNoise::Get(int x, int y) const {
  const int n = grid_.Size();
  if (n < 1) return 0.0f;
  return *Row(WrapCoord(x, n), WrapCoord(y, n), 1);
}

const float* OnDemandNoise::Row(int x, int y, int count) const {
  return grid_.Row(x, y, count,
                   [this](int x0, int row, int n, float* out) { Fill(x0, row, n, out); });
}

void OnDemandNoise::Gather(const int* xs, const int* ys, int count, float* out) const {
  if (grid_.Size() < 1) return;
  grid_.Gather(
      xs, ys, count, [this](int x0, int row, int n, float* values) { Fill(x0, row, n, values); },
      out);
}

void OnDemandNoise::Fill(int x0, int y, int count, float* out) const {
  std::fill_n(out, count, 0.0f);
  const int n = grid_.Size();
  // A block spans at most kBlock cells of any octave, and each cell needs the one after it.
  float up[OnDemandGrid::kBlock + 1];
  float down[OnDemandGrid::kBlock + 1];
  for (int i = firstOctave_; i < firstOctave_ + octaveCount_; ++i) {
    const int c = n >> i;  // samples per lattice cell
    if (c == 0) continue;
    const int side = 1 << i;
    // Past the samples the lattice covers, rows and columns get nothing from this octave.
    const int width = side * c;
    const int end = std::min(x0 + count, width);
    if (y >= width || end <= x0) continue;
    const int j = y / c;
    const int k0 = x0 / c;
    const int k1 = (end - 1) / c;
    const std::uint32_t seed = OctaveSeed(seed_, i);
    LatticeRow(seed, side, j, k0, k1, octaveCount_, up);
    if (!blend_) {
      for (int x = x0; x < end; ++x) out[x - x0] += up[x / c - k0];
      continue;
    }
    LatticeRow(seed, side, (j + 1) % side, k0, k1, octaveCount_, down);
    // The same blend as Generate's, operation for operation:
    //   ((1 - fx) L00 + fx L01)(1 - fy) + fy ((1 - fx) L10 + fx L11).
    const float* f = factors_->values.data() + factors_->offset[i];
    const float fy = f[y % c];
    const float gy = 1.0f - fy;
    for (int x = x0; x < end; ++x) {
      const int k = x / c - k0;
      const float fx = f[x % c];
      const float t = (1.0f - fx) * up[k] + fx * up[k + 1];
      const float b = (1.0f - fx) * down[k] + fx * down[k + 1];
      out[x - x0] += t * gy + fy * b;
    }
  }
}
