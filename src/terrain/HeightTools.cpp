// The height tools: edits of the heightmap's samples under a brush.

#include <algorithm>
#include <cstdlib>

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
  const std::int64_t s = heights_[static_cast<std::size_t>(index)];
  std::int64_t t = target;
  std::int64_t reach = std::abs(static_cast<std::int64_t>(weighted));
  if (family == Family::Smooth) {
    t = LocalAverage(index % width_, index / width_);
    reach = step;
  }
  const std::int64_t d = s - t;
  if (std::abs(d) < reach) {
    Store(index, t);
  } else {
    Store(index, d > 0 ? s - weighted : s + weighted);
  }
}

void Heightmap::ApplyToward(Family family, int x, int z, int r, int shape, int step, int target) {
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
  tapsRadius_ = radius;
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
