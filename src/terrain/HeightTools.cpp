// The height tools: edits of the heightmap's samples under a brush.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"

// Weights of the offsets u, v = -r .. r-1 (v outer), for Cone and Bell; 1 inside and 0 outside
// the disc u^2 + v^2 < r^2 for Circle; 1 on 1-r .. r-1 and 0 on the first row and column for
// Square. Kept for the last shape and radius, as a stroke repeats them every pass.
const std::vector<float>& Heightmap::Weights(int shape, int r) const {
  if (shape == weightsShape_ && r == weightsRadius_) return weights_;
  const int side = 2 * r;
  weights_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0.0f);
  const float radius = static_cast<float>(r);
  for (int iv = 0; iv < side; ++iv) {
    for (int iu = 0; iu < side; ++iu) {
      const int u = iu - r;
      const int v = iv - r;
      float w = 0.0f;
      switch (static_cast<BrushShape>(shape)) {
        case BrushShape::Cone:
          w = ConeWeight(static_cast<float>(u), static_cast<float>(v), radius);
          break;
        case BrushShape::Bell:
          w = BellWeight(ConeWeight(static_cast<float>(u), static_cast<float>(v), radius));
          break;
        case BrushShape::Circle:
          w = static_cast<long long>(u) * u + static_cast<long long>(v) * v <
                      static_cast<long long>(r) * r
                  ? 1.0f
                  : 0.0f;
          break;
        default:  // Square
          w = (u > -r && v > -r) ? 1.0f : 0.0f;
          break;
      }
      weights_[static_cast<std::size_t>(iv * side + iu)] = w;
    }
  }
  weightsShape_ = shape;
  weightsRadius_ = r;
  return weights_;
}

void Heightmap::Store(int index, std::int64_t value) {
  // An edit that would leave the 16-bit range keeps the old sample instead of clamping.
  if (value >= 0 && value <= 65535) {
    heights_[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(value);
  }
}

// ---- Raise and lower ----

void Heightmap::ApplyRaise(int x, int z, int r, int shape, int amount) {
  if (width_ > 0 && r > 0) {
    const std::vector<float>& weights = Weights(shape, r);
    const bool weighted =
        shape == static_cast<int>(BrushShape::Cone) || shape == static_cast<int>(BrushShape::Bell);
    const int side = 2 * r;
    for (int iv = 0; iv < side; ++iv) {
      for (int iu = 0; iu < side; ++iu) {
        const float w = weights[static_cast<std::size_t>(iv * side + iu)];
        if (w == 0.0f && !weighted) continue;  // outside the Circle or the Square
        // Raising works from the far side of the brush, x - u, z - v; the weights are
        // symmetric, so the same samples are reached as by the other tools.
        const int index = Index(x - (iu - r), z - (iv - r));
        const int add = weighted ? static_cast<int>(static_cast<float>(amount) * w) : amount;
        Store(index, static_cast<std::int64_t>(heights_[static_cast<std::size_t>(index)]) + add);
      }
    }
  }
  UpdateTexture();
}

void Heightmap::RaiseLowerPoint(int x, int z, int amount) {
  if (width_ > 0) {
    const int index = Index(x, z);
    Store(index, static_cast<std::int64_t>(heights_[static_cast<std::size_t>(index)]) + amount);
  }
  UpdateTexture();
}

void Heightmap::RaiseLowerCone(int x, int z, int r, int amount) {
  ApplyRaise(x, z, r, static_cast<int>(BrushShape::Cone), amount);
}
void Heightmap::RaiseLowerBell(int x, int z, int r, int amount) {
  ApplyRaise(x, z, r, static_cast<int>(BrushShape::Bell), amount);
}
void Heightmap::RaiseLowerCircle(int x, int z, int r, int amount) {
  ApplyRaise(x, z, r, static_cast<int>(BrushShape::Circle), amount);
}
void Heightmap::RaiseLowerSquare(int x, int z, int r, int amount) {
  ApplyRaise(x, z, r, static_cast<int>(BrushShape::Square), amount);
}

// ---- Set, level and smooth ----

// Moves one sample toward its target by `weighted` (the step times the brush weight). Set and
// Level snap when the sample is closer than the weighted step; Smooth snaps when it is closer
// than the unweighted step.
void Heightmap::ApproachAt(Family family, int index, int weighted, int step, int target) {
  if (family == Family::Smooth) {
    MoveToward(index, LocalAverage(index % width_, index / width_), weighted, step);
  } else {
    MoveToward(index, target, weighted, std::abs(static_cast<std::int64_t>(weighted)));
  }
}

void Heightmap::MoveToward(int index, std::int64_t target, int weighted, std::int64_t snap) {
  const std::int64_t s = heights_[static_cast<std::size_t>(index)];
  const std::int64_t d = s - target;
  if (std::abs(d) < snap) {
    Store(index, target);
  } else {
    Store(index, d > 0 ? s - weighted : s + weighted);
  }
}

void Heightmap::ApplyToward(Family family, int x, int z, int r, int shape, int step, int target) {
  if (family == Family::Smooth && width_ > 0 && r > 0 && SmoothByRows(x, z, r, shape, step)) {
    UpdateTexture();
    return;
  }
  if (width_ > 0 && r > 0) {
    if (family == Family::Level) target = Sample(x, z);
    const bool followNoise = family == Family::Set && useNoise_ && noise_ != nullptr;
    const std::vector<float>& weights = Weights(shape, r);
    const bool weighted =
        shape == static_cast<int>(BrushShape::Cone) || shape == static_cast<int>(BrushShape::Bell);
    const int side = 2 * r;
    for (int iv = 0; iv < side; ++iv) {
      for (int iu = 0; iu < side; ++iu) {
        const float w = weights[static_cast<std::size_t>(iv * side + iu)];
        if (w == 0.0f && !weighted) continue;  // outside the Circle or the Square
        const int u = iu - r;
        const int v = iv - r;
        int goal = target;
        if (followNoise) goal = static_cast<int>(noise_->Get(x + u, z + v) * 65535.0f);
        const int a = weighted ? static_cast<int>(static_cast<float>(step) * w) : step;
        ApproachAt(family, Index(x + u, z + v), a, step, goal);
      }
    }
  }
  UpdateTexture();
}

void Heightmap::SetHeightPoint(int x, int z, int step, int target) {
  if (width_ > 0) {
    if (useNoise_ && noise_ != nullptr) target = static_cast<int>(noise_->Get(x, z) * 65535.0f);
    ApproachAt(Family::Set, Index(x, z), step, step, target);
  }
  UpdateTexture();
}

void Heightmap::SetHeightCone(int x, int z, int r, int step, int target) {
  ApplyToward(Family::Set, x, z, r, static_cast<int>(BrushShape::Cone), step, target);
}
void Heightmap::SetHeightBell(int x, int z, int r, int step, int target) {
  ApplyToward(Family::Set, x, z, r, static_cast<int>(BrushShape::Bell), step, target);
}
void Heightmap::SetHeightCircle(int x, int z, int r, int step, int target) {
  ApplyToward(Family::Set, x, z, r, static_cast<int>(BrushShape::Circle), step, target);
}
void Heightmap::SetHeightSquare(int x, int z, int r, int step, int target) {
  ApplyToward(Family::Set, x, z, r, static_cast<int>(BrushShape::Square), step, target);
}

void Heightmap::LevelCone(int x, int z, int r, int step) {
  ApplyToward(Family::Level, x, z, r, static_cast<int>(BrushShape::Cone), step, 0);
}
void Heightmap::LevelBell(int x, int z, int r, int step) {
  ApplyToward(Family::Level, x, z, r, static_cast<int>(BrushShape::Bell), step, 0);
}
void Heightmap::LevelCircle(int x, int z, int r, int step) {
  ApplyToward(Family::Level, x, z, r, static_cast<int>(BrushShape::Circle), step, 0);
}
void Heightmap::LevelSquare(int x, int z, int r, int step) {
  ApplyToward(Family::Level, x, z, r, static_cast<int>(BrushShape::Square), step, 0);
}

void Heightmap::SmoothPoint(int x, int z, int step) {
  if (width_ > 0) ApproachAt(Family::Smooth, Index(x, z), step, step, 0);
  UpdateTexture();
}

void Heightmap::SmoothCone(int x, int z, int r, int step) {
  ApplyToward(Family::Smooth, x, z, r, static_cast<int>(BrushShape::Cone), step, 0);
}
void Heightmap::SmoothBell(int x, int z, int r, int step) {
  ApplyToward(Family::Smooth, x, z, r, static_cast<int>(BrushShape::Bell), step, 0);
}
void Heightmap::SmoothCircle(int x, int z, int r, int step) {
  ApplyToward(Family::Smooth, x, z, r, static_cast<int>(BrushShape::Circle), step, 0);
}
void Heightmap::SmoothSquare(int x, int z, int r, int step) {
  ApplyToward(Family::Smooth, x, z, r, static_cast<int>(BrushShape::Square), step, 0);
}

// The taps of LocalAverage: offsets u, v from -R stepping 1.0 while below R (v outer), each
// weighing the bell of its cone value; taps of weight 0 add nothing and are left out.
void Heightmap::BuildSmoothingTaps() const {
  taps_.clear();
  tapsTotal_ = 0.0;
  tapsReach_ = 0;
  const float radius = smoothingRadius_;
  for (float v = -radius; v < radius; v += 1.0f) {
    for (float u = -radius; u < radius; u += 1.0f) {
      const float w = BellWeight(ConeWeight(u, v, radius));
      if (w == 0.0f) continue;
      taps_.push_back({static_cast<int>(u), static_cast<int>(v), w});
      tapsReach_ = std::max({tapsReach_, std::abs(taps_.back().du), std::abs(taps_.back().dv)});
      tapsTotal_ += static_cast<double>(w);
    }
  }
  // Every product of a 16-bit sample and a float weight is exact in a double (40 significant
  // bits at most). Every partial sum is a whole number of the smallest unit a weight has; while
  // the largest sum there can be (every sample 65535) needs fewer than 53 bits in that unit, every
  // partial sum is exact too, so the sum is the same in whatever order its taps are added.
  int unitBits = 0;  // the smallest unit is 2^-unitBits
  for (const Tap& tap : taps_) {
    int exponent = 0;
    std::frexp(tap.weight, &exponent);  // weight = m * 2^(exponent - 24), m a 24-bit integer
    unitBits = std::max(unitBits, std::numeric_limits<float>::digits - exponent);
  }
  tapsExact_ = !taps_.empty() &&
               std::ldexp(65535.0 * tapsTotal_, unitBits) < std::ldexp(1.0, 52);  // with a margin
  tapsRadius_ = radius;
}

// The smooth family's pass over a brush, row by row, with the same samples as the pass one
// sample at a time (ApplyToward), which every other case takes. It needs LocalAverage's sum to be
// exact (tapsExact_): the taps that read other rows or samples not yet smoothed in this row are
// then summed for the whole row at once (each tap across the row's samples, in vector lanes),
// and each sample adds, in order, only the taps that read the samples just before it in its row,
// which its predecessors may have changed. A brush row must not meet itself across the map's
// wrap within the taps' reach, so that every other tap reads what it would have read in turn.
bool Heightmap::SmoothByRows(int x, int z, int r, int shape, int step) {
  if (tapsRadius_ != smoothingRadius_) BuildSmoothingTaps();
  const int side = 2 * r;
  const int reach = tapsReach_;
  if (!tapsExact_ || static_cast<std::int64_t>(side) + reach > width_) return false;
  const std::vector<float>& weights = Weights(shape, r);
  const bool weighted =
      shape == static_cast<int>(BrushShape::Cone) || shape == static_cast<int>(BrushShape::Bell);

  // Row cz's samples are read from position -reach to side - 1 + reach of the brush row, that
  // is from column x - r - reach on.
  const int span = side + 2 * reach;
  const int first = x - r - reach;
  std::vector<int> columns(static_cast<std::size_t>(span));
  for (int p = 0; p < span; ++p)
    columns[static_cast<std::size_t>(p)] = WrapCoord(first + p, width_);
  const bool wraps = columns.front() + span - 1 != columns.back();
  std::vector<Tap> whole;   // summed for the row at once
  std::vector<Tap> before;  // read samples earlier in the same row
  for (const Tap& tap : taps_) (tap.dv == 0 && tap.du > 0 ? before : whole).push_back(tap);

  std::vector<double> sums(static_cast<std::size_t>(side));
  std::vector<const std::uint16_t*> rows(static_cast<std::size_t>(2 * reach + 1));
  std::vector<std::uint16_t> copies(wraps ? rows.size() * static_cast<std::size_t>(span) : 0);
  for (int iv = 0; iv < side; ++iv) {
    const int cz = WrapCoord(z - r + iv, width_);
    // The rows the taps read, from position -reach of the brush row: in place, or copied in
    // order where the row wraps.
    for (int dv = -reach; dv <= reach; ++dv) {
      const std::uint16_t* row =
          heights_.data() + static_cast<std::size_t>(WrapCoord(cz - dv, width_)) * width_;
      const std::size_t k = static_cast<std::size_t>(dv + reach);
      if (!wraps) {
        rows[k] = row + columns.front();
        continue;
      }
      std::uint16_t* copy = copies.data() + k * static_cast<std::size_t>(span);
      for (int p = 0; p < span; ++p) copy[p] = row[columns[static_cast<std::size_t>(p)]];
      rows[k] = copy;
    }
    std::fill(sums.begin(), sums.end(), 0.0);
    for (const Tap& tap : whole) {
      // Brush position q reads position q - du of row cz - dv.
      const std::uint16_t* in = rows[static_cast<std::size_t>(tap.dv + reach)] + reach - tap.du;
      const double w = tap.weight;
      double* sum = sums.data();
      for (int q = 0; q < side; ++q) sum[q] += static_cast<double>(in[q]) * w;
    }
    std::uint16_t* row = heights_.data() + static_cast<std::size_t>(cz) * width_;
    const float* rowWeights = weights.data() + static_cast<std::size_t>(iv) * side;
    for (int q = 0; q < side; ++q) {
      const float w = rowWeights[q];
      if (w == 0.0f && !weighted) continue;  // outside the Circle or the Square
      double sum = sums[static_cast<std::size_t>(q)];
      for (const Tap& tap : before) {
        sum += static_cast<double>(row[columns[static_cast<std::size_t>(q + reach - tap.du)]]) *
               static_cast<double>(tap.weight);
      }
      const int average = static_cast<int>(sum / tapsTotal_ + 0.5);
      const int a = weighted ? static_cast<int>(static_cast<float>(step) * w) : step;
      MoveToward(cz * width_ + columns[static_cast<std::size_t>(q + reach)], average, a, step);
    }
  }
  return true;
}

int Heightmap::LocalAverage(int x, int z) const {
  if (width_ == 0) return 0;
  if (tapsRadius_ != smoothingRadius_) BuildSmoothingTaps();
  if (taps_.empty()) return Sample(x, z);
  // The weighted sum is kept whole and rounded once, so flat ground averages to itself.
  double sum = 0.0;
  x = WrapCoord(x, width_);
  z = WrapCoord(z, width_);
  if (x - tapsReach_ >= 0 && x + tapsReach_ < width_ && z - tapsReach_ >= 0 &&
      z + tapsReach_ < width_) {
    // Away from the edges no tap wraps.
    const std::uint16_t* centre = heights_.data() + static_cast<std::size_t>(z * width_ + x);
    for (const Tap& tap : taps_) {
      sum += static_cast<double>(centre[-(tap.dv * width_ + tap.du)]) *
             static_cast<double>(tap.weight);
    }
  } else {
    for (const Tap& tap : taps_) {
      sum += static_cast<double>(Sample(x - tap.du, z - tap.dv)) * static_cast<double>(tap.weight);
    }
  }
  return static_cast<int>(sum / tapsTotal_ + 0.5);
}

// ---- Vertex drag ----

void Heightmap::BeginVertexDrag(const Brush& brush, int x, int z) {
  dragBrush_.CopyFrom(brush);
  dragCenterX_ = x;
  dragCenterZ_ = z;
  dragTotal_ = 0;
  const int size = dragBrush_.size;
  if (width_ == 0 || size < 1) {
    dragBrush_.size = 0;
    dragSnapshot_.clear();
    return;
  }
  dragSnapshot_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  for (int i = 1; i < size; ++i) {
    for (int j = 1; j < size; ++j) {
      dragSnapshot_[static_cast<std::size_t>(i * size + j)] =
          Sample(x - size / 2 + j, z - size / 2 + i);
    }
  }
}

void Heightmap::DragVertices(int amount) {
  if (amount == 0 || !Dragging() || width_ == 0) return;
  // Far beyond anything a mouse can drag; keeps the total from overflowing.
  constexpr std::int64_t kTotalLimit = 1'000'000'000;
  dragTotal_ = std::clamp<std::int64_t>(dragTotal_ + amount, -kTotalLimit, kTotalLimit);
  const int size = dragBrush_.size;
  const float total = static_cast<float>(dragTotal_);
  for (int i = 1; i < size; ++i) {
    for (int j = 1; j < size; ++j) {
      const std::size_t k = static_cast<std::size_t>(i * size + j);
      const float moved = total * dragBrush_.kernel[k] + static_cast<float>(dragSnapshot_[k]);
      Store(Index(dragCenterX_ - size / 2 + j, dragCenterZ_ - size / 2 + i),
            static_cast<std::int64_t>(moved));
    }
  }
  UpdateTexture();
}
