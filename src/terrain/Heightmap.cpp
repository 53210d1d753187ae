/*
 * Holds a square map of 16-bit samples and turns it into files, a coloured display, world heights,
 * normals and ray picks. LoadRaw or CreateFlat comes first; CreateResources needs their map, and
 * until it succeeds UpdateTexture does nothing. A width_ of 0 means there is no map, which is how
 * a failed load and Release leave it. shade_ and normals_ are derived data: a change to the
 * samples reaches them only through ComputeNormals.
 */
#include "terrain/Heightmap.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/math/Ray.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "terrain/MapGrid.h"

namespace {

constexpr std::uint16_t kFlatSample = 14000;

// Index of a whole number of cells wrapped into 0 .. n - 1, for any finite value.
int WrapWhole(double cells, int n) {
  // The wrap is done in double before the cast, because a cell number beyond int's range could not
  // be converted. fmod keeps the sign, so -1 on a map of 512 stays -1 and the next line makes it
  // 511.
  double m = std::fmod(cells, static_cast<double>(n));
  if (m < 0.0) m += n;
  const int index = static_cast<int>(m);
  return index >= n ? 0 : index;
}

// The display colours: black through blue, cyan, yellow and red, back toward black.
std::array<std::uint32_t, 2048> BuildRamp() {
  std::array<std::uint32_t, 2048> ramp{};
  for (int i = 0; i < 2048; ++i) {
    // Five bands of about 410 entries each, with t counting through them. Sample 32768 picks entry
    // 1024, where t is 2.5: red 0.5, green 1, blue 0.5, stored as 0xFF7FFF7F.
    const float t = static_cast<float>(i) * 5.0f / 2048.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (t <= 1.0f) {
      b = t;
    } else if (t <= 2.0f) {
      g = t - 1.0f;
      b = 1.0f;
    } else if (t <= 3.0f) {
      r = t - 2.0f;
      g = 1.0f;
      b = 3.0f - t;
    } else if (t <= 4.0f) {
      r = 1.0f;
      g = 4.0f - t;
    } else {
      r = 5.0f - t;
    }
    const auto byte = [](float value) { return static_cast<std::uint32_t>(value * 255.0f); };
    ramp[static_cast<std::size_t>(i)] = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
  }
  return ramp;
}

}  // namespace

// ---- Files ----

void Heightmap::Allocate(int side) {
  width_ = side;
  const std::size_t count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  // The samples are set whole by the caller (read or filled), so they are not cleared first.
  heights_.clear();
  heights_.resize(count);
  shade_.clear();
  normals_.clear();
}

sys::Status Heightmap::LoadRaw(const std::string& path) {
  path_ = path;
  Allocate(0);
  // The file's samples are read straight into the map.
  auto side = ReadRawMapInto(path, 2, [this](int cells) {
    // The side is known only once the reader reports it, so the map is sized here and its own
    // memory handed back as the target.
    Allocate(cells);
    return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(heights_.data()),
                                   heights_.size() * sizeof(std::uint16_t));
  });
  if (!side) {
    // The reader may have sized the map before it failed; half-read samples must not stay.
    Allocate(0);
    GetLog().Line("Height map loaded from file : ", 0);
    return sys::Fail(side.reason());
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (std::uint16_t& sample : heights_) {
      sample = static_cast<std::uint16_t>(sample << 8 | sample >> 8);
    }
  }
  GetLog().Line("Height map loaded from file : ", width_);
  return {};
}

sys::Status Heightmap::CreateFlat(const std::string& path, int side) {
  path_ = path;
  Allocate(0);
  if (auto checked = CheckMapSide(side); !checked) return checked;
  Allocate(side);
  std::fill(heights_.begin(), heights_.end(), kFlatSample);
  return {};
}

sys::Status Heightmap::SaveRaw() const {
  if (width_ == 0) return sys::Fail("there is no heightmap to save to " + sys::Quoted(path_));
  std::vector<std::uint8_t> bytes(heights_.size() * 2);
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    // Split by value, not copied from memory, so the byte order does not depend on the machine:
    // 14000 (0x36B0) is written as B0, 36.
    bytes[2 * i] = static_cast<std::uint8_t>(heights_[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(heights_[i] >> 8);
  }
  return sys::WriteFileAtomic(path_, bytes);
}

// ---- Resources and display ----

sys::Status Heightmap::CreateResources(gfx::Device* device) {
  if (width_ == 0) return sys::Fail("there is no heightmap to show");
  ramp_ = BuildRamp();
  if (auto made = display_.Create(device, width_); !made) return made;
  // Set before UpdateTexture, which returns at once without it.
  resourcesCreated_ = true;
  useNoise_ = false;
  UpdateTexture();
  // Steps kept from a previous map could have another side than width_.
  undo_.Clear();
  smoothingRadius_ = 2.0f;
  return {};
}

void Heightmap::UpdateTexture() {
  if (!resourcesCreated_) return;
  display_.Update([this](int z, std::uint32_t* texels) {
    const std::uint16_t* row = heights_.data() + static_cast<std::size_t>(z) * width_;
    // Dropping five bits maps 0 .. 65535 onto the ramp's 2048 entries, 32 neighbouring samples to
    // an entry.
    for (int x = 0; x < width_; ++x) texels[x] = ramp_[row[x] >> 5];
  });
}

std::uint32_t Heightmap::RampColor(int sample) const {
  return ramp_[static_cast<std::size_t>(std::clamp(sample, 0, 65535) >> 5)];
}

void Heightmap::OnLostDevice() {
  if (resourcesCreated_) display_.OnLostDevice();
}

void Heightmap::OnResetDevice() {
  if (!resourcesCreated_) return;
  display_.OnResetDevice();
  UpdateTexture();
}

void Heightmap::Release() {
  display_.Release();
  resourcesCreated_ = false;
  Allocate(0);
  heights_.shrink_to_fit();
  shade_.shrink_to_fit();
  normals_.shrink_to_fit();
  undo_.Clear();
  dragBrush_.size = 0;
  dragBrush_.kernel.clear();
  dragSnapshot_.clear();
}

// ---- Undo ----

void Heightmap::PushUndo() {
  if (width_ > 0) undo_.Push(heights_);
}

// Undo and Redo change the samples only; UpdateTexture and ComputeNormals must follow for the
// display and the shading to match.
void Heightmap::Undo() { undo_.Undo(heights_); }

void Heightmap::Redo() { undo_.Redo(heights_); }

// ---- Queries ----

float Heightmap::GetHeightWrapped(int x, int z) const {
  if (width_ == 0) return 0.0f;
  return static_cast<float>(Sample(x, z)) * yScale_ / 256.0f;
}

// x and z count cells, not world units. At x = -0.25 on a map of 512 the floor is -1 and fx is
// 0.75, so column 511 weighs 0.25 and column 0 weighs 0.75. NaN or infinity has no cell and
// answers 0.
float Heightmap::HeightAt(float x, float z) const {
  if (width_ == 0 || !std::isfinite(x) || !std::isfinite(z)) return 0.0f;
  // The cell is found by rounding down, so a point left of column 0 blends the last column
  // with column 0 instead of extrapolating.
  const double xFloor = std::floor(static_cast<double>(x));
  const double zFloor = std::floor(static_cast<double>(z));
  const float fx = static_cast<float>(static_cast<double>(x) - xFloor);
  const float fz = static_cast<float>(static_cast<double>(z) - zFloor);
  const int c0 = WrapWhole(xFloor, width_);
  const int c1 = (c0 + 1) % width_;
  const int r0 = WrapWhole(zFloor, width_);
  const int r1 = (r0 + 1) % width_;
  const auto h = [this](int c, int r) {
    return static_cast<float>(heights_[static_cast<std::size_t>(r * width_ + c)]);
  };
  const float a = (1.0f - fx) * h(c0, r0) + fx * h(c1, r0);
  const float b = (1.0f - fx) * h(c0, r1) + fx * h(c1, r1);
  return ((1.0f - fz) * a + fz * b) * yScale_ / 256.0f;
}

void Heightmap::ComputeNormals() {
  // Every sample's normal and shade are written below.
  shade_.resize(heights_.size());
  normals_.resize(heights_.size());
  for (int z = 0; z < width_; ++z) {
    for (int x = 0; x < width_; ++x) {
      // The slope across two cells, with 256 sample steps to a unit of height at a yScale_ of 1.
      // yScale_ itself plays no part, so changing it alters neither normals nor shade.
      const float gx =
          (static_cast<float>(Sample(x + 1, z)) - static_cast<float>(Sample(x - 1, z))) / 512.0f;
      const float gz =
          (static_cast<float>(Sample(x, z + 1)) - static_cast<float>(Sample(x, z - 1))) / 512.0f;
      const std::size_t i = static_cast<std::size_t>(z * width_ + x);
      // The normal's y of 2 halves the slope that the shade takes in full: gx = 1 and gz = 0 give
      // a shade of 0.707 but a normal y of 0.894.
      normals_[i] = math::Normalize(math::Vec3{-gx, 2.0f, -gz});
      shade_[i] = 1.0f / std::sqrt(1.0f + gx * gx + gz * gz);
    }
  }
}

// ---- Picking ----

namespace {

struct PickHit {
  float x = -1.0f;
  float z = -1.0f;
  float t = std::numeric_limits<float>::max();
};

struct PickContext {
  const std::uint16_t* heights;
  int width;
  float worldSize;
  float cell;
  float yScale;
  float boxBottom;
  float boxTop;
  math::Vec3 origin;
  math::Vec3 direction;

  math::Vec3 Corner(int x, int z) const {
    const int sx = x % width;  // the far edge takes column or row 0
    const int sz = z % width;
    const float sample = static_cast<float>(heights[static_cast<std::size_t>(sz * width + sx)]);
    return {static_cast<float>(x) * cell, sample * yScale / 256.0f, static_cast<float>(z) * cell};
  }

  // One cell as two triangles. Within a cell a hit replaces an earlier one only when it is
  // nearer by a whole unit (distances compared as truncated to integers).
  PickHit Leaf(int cx, int cz) const {
    PickHit hit;
    // After a first hit at 10.7 best becomes 10, so the second triangle loses at 10.2 and wins at
    // 9.9.
    long long best = INT_MAX;
    const auto a = math::RayHitsTriangle(Corner(cx, cz), Corner(cx, cz + 1), Corner(cx + 1, cz),
                                         origin, direction);
    if (a && a->distance < static_cast<float>(best)) {
      hit = {static_cast<float>(cx) + a->v, static_cast<float>(cz) + a->u, a->distance};
      best = static_cast<long long>(a->distance);
    }
    // The first triangle turned half round, so it starts at the far corner and its u and v count
    // backwards: in cell (3, 7), u = 0.25 and v = 0.5 give x = 3.5, z = 7.75.
    const auto b = math::RayHitsTriangle(Corner(cx + 1, cz + 1), Corner(cx + 1, cz),
                                         Corner(cx, cz + 1), origin, direction);
    if (b && b->distance < static_cast<float>(best)) {
      hit = {static_cast<float>(cx + 1) - b->v, static_cast<float>(cz + 1) - b->u, b->distance};
    }
    return hit;
  }

  // The boxes span the full height range instead of the quarter's own samples, so an edit of the
  // map never makes them stale.
  math::Vec3 BoxMin(int x, int z) const {
    return {static_cast<float>(x) * worldSize / static_cast<float>(width), boxBottom,
            static_cast<float>(z) * worldSize / static_cast<float>(width)};
  }
  math::Vec3 BoxMax(int x, int z) const {
    return {static_cast<float>(x) * worldSize / static_cast<float>(width), boxTop,
            static_cast<float>(z) * worldSize / static_cast<float>(width)};
  }

  // The cells x0 .. x1 - 1 by z0 .. z1 - 1: split into quarters (z halves outer, x halves inner,
  // lower halves first) down to single cells; a quarter is searched when the ray meets its box,
  // and its hit wins only when strictly nearer.
  PickHit Search(int x0, int z0, int x1, int z1) const {
    if (x1 - x0 == 1 && z1 - z0 == 1) return Leaf(x0, z0);
    // A range one cell wide is not split: its second half is empty and skipped below. Three cells
    // split into 1 and 2, so the width need not be a power of two.
    const int xm = x1 - x0 > 1 ? (x0 + x1) / 2 : x1;
    const int zm = z1 - z0 > 1 ? (z0 + z1) / 2 : z1;
    const int xs[3] = {x0, xm, x1};
    const int zs[3] = {z0, zm, z1};
    PickHit best;
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        const int qx0 = xs[j], qx1 = xs[j + 1], qz0 = zs[i], qz1 = zs[i + 1];
        if (qx0 >= qx1 || qz0 >= qz1) continue;
        if (!math::RayHitsBox(BoxMin(qx0, qz0), BoxMax(qx1, qz1), origin, direction)) continue;
        const PickHit hit = Search(qx0, qz0, qx1, qz1);
        if (hit.t < best.t) best = hit;
      }
    }
    return best;
  }
};

}  // namespace

// The result is in cells, like HeightAt's arguments, and a hit on the far edge can give width_
// itself. On a miss both outputs stay -1.
bool Heightmap::PickCell(math::Vec3 origin, math::Vec3 direction, float* outX, float* outZ) const {
  *outX = -1.0f;
  *outZ = -1.0f;
  if (width_ == 0 || !(worldSize_ > 0.0f)) return false;
  // A negative yScale_ puts this below 0, hence the min and max that order the box.
  const float top = yScale_ * 256.0f;
  const PickContext context{heights_.data(),
                            width_,
                            worldSize_,
                            worldSize_ / static_cast<float>(width_),
                            yScale_,
                            std::min(0.0f, top),
                            std::max(0.0f, top),
                            origin,
                            direction};
  const PickHit hit = context.Search(0, 0, width_, width_);
  if (hit.t == std::numeric_limits<float>::max()) return false;
  *outX = hit.x;
  *outZ = hit.z;
  return true;
}
