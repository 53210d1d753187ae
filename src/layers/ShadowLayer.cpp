#include "layers/ShadowLayer.h"

#include <cmath>

#include "layers/Sampling.h"

using layers::CellPair;
using layers::kChunk;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kRoadPeriod = 512.0f;

// The lit colour: the colour channels times d x sunFactor + ambient, with d = n . sun at least
// 0.01; alpha as it is.
std::uint32_t Lit(std::uint32_t argb, const math::Vec3& n, const ShadowLayer& root) {
  const math::Vec3& s = root.sunDirection;
  float d = n.x * s.x + n.y * s.y + n.z * s.z;
  if (d < 0.01f) d = 0.01f;
  const float light = d * root.sunFactor + root.ambient;
  image::ColorF c = image::Unpack(argb);
  c.r *= light;
  c.g *= light;
  c.b *= light;
  return image::Pack(c);
}

// The normals of a link's heightmap, or null when it has none.
const math::Vec3* NormalsOf(const Heightmap* map) {
  if (map == nullptr || map->Normals().size() != map->Heights().size()) return nullptr;
  return map->Normals().data();
}

math::Vec3 MixNormals(const math::Vec3* normals, int cells, const CellPair& cx,
                      const CellPair& cy) {
  if (normals == nullptr) return {};
  const math::Vec3* row0 = normals + static_cast<std::size_t>(cy.c0) * cells;
  const math::Vec3* row1 = normals + static_cast<std::size_t>(cy.c1) * cells;
  const math::Vec3 &n00 = row0[cx.c0], &n10 = row0[cx.c1], &n01 = row1[cx.c0], &n11 = row1[cx.c1];
  return {(n00.x * (1.0f - cx.f) + n10.x * cx.f) * (1.0f - cy.f) +
              (n01.x * (1.0f - cx.f) + n11.x * cx.f) * cy.f,
          (n00.y * (1.0f - cx.f) + n10.y * cx.f) * (1.0f - cy.f) +
              (n01.y * (1.0f - cx.f) + n11.y * cx.f) * cy.f,
          (n00.z * (1.0f - cx.f) + n10.z * cx.f) * (1.0f - cy.f) +
              (n01.z * (1.0f - cx.f) + n11.z * cx.f) * cy.f};
}

}  // namespace

std::uint32_t ShadowLayer::Sample(int x, int y) const {
  int cx = x;
  int cy = y;
  if (roadMode) {
    // Road texels round down, so no line of texels doubles at 0.
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    cx = layers::FloorToInt(fx * roadMatrix(0, 0) + fy * roadMatrix(1, 0) + roadMatrix(3, 0));
    cy = layers::FloorToInt(fx * roadMatrix(0, 1) + fy * roadMatrix(1, 1) + roadMatrix(3, 1));
  }
  const std::uint32_t color = layers::SampleOrZero(child1.get(), cx, cy);
  const Heightmap* map = layers::MapOf(terrain);
  math::Vec3 n;
  if (map != nullptr) {
    const int cells = map->Width();
    n = MixNormals(NormalsOf(map), cells, layers::LocateTexel(x, cells, terrain.tileWidth),
                   layers::LocateTexel(y, cells, terrain.tileWidth));
  }
  return Lit(color, n, *this);
}

void ShadowLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  const Heightmap* map = layers::MapOf(terrain);
  const int cells = map != nullptr ? map->Width() : 0;
  const math::Vec3* normals = NormalsOf(map);
  const CellPair cy =
      map != nullptr ? layers::LocateTexel(y, cells, terrain.tileWidth) : CellPair{};
  for (int done = 0; done < count; done += kChunk) {
    const int n = std::min(kChunk, count - done);
    const int x0 = x + done;
    std::uint32_t* o = out + done;
    if (!roadMode) {
      if (child1) {
        child1->SampleRow(x0, y, n, o);
      } else {
        std::fill_n(o, n, 0u);
      }
    } else {
      int u[kChunk];
      int v[kChunk];
      const float fy = static_cast<float>(y);
      for (int i = 0; i < n; ++i) {
        const float fx = static_cast<float>(x0 + i);
        u[i] = layers::FloorToInt(fx * roadMatrix(0, 0) + fy * roadMatrix(1, 0) + roadMatrix(3, 0));
        v[i] = layers::FloorToInt(fx * roadMatrix(0, 1) + fy * roadMatrix(1, 1) + roadMatrix(3, 1));
      }
      layers::SamplePoints(child1.get(), u, v, n, o);
    }
    if (map == nullptr) {
      for (int i = 0; i < n; ++i) o[i] = Lit(o[i], math::Vec3{}, *this);
      continue;
    }
    layers::CellWalker walker(x0, cells, terrain.tileWidth);
    for (int i = 0; i < n; ++i, walker.Next()) {
      o[i] = Lit(o[i], MixNormals(normals, cells, walker.Get(), cy), *this);
    }
  }
}

std::string ShadowLayer::GetDisplayName() const { return name.empty() ? "(Shadow layer)" : name; }

void ShadowLayer::UpdateRoadTransform() {
  // A previous point on the map's first row or column counts too.
  if (previousX >= 0.0f && previousY >= 0.0f) {
    const float dx = roadX - previousX;
    const float dy = roadY - previousY;
    roadDistance += std::sqrt(dx * dx + dy * dy);
  }
  if (!std::isfinite(roadDistance)) roadDistance = 0.0f;
  if (roadDistance > 65536.0f) roadDistance = std::fmod(roadDistance, kRoadPeriod);
  while (roadDistance > kRoadPeriod) roadDistance -= kRoadPeriod;
  previousX = roadX;
  previousY = roadY;
  if (!roadMode) return;

  if (!std::isfinite(roadYaw)) roadYaw = 0.0f;
  if (std::fabs(roadYaw) > 65536.0f) roadYaw = std::fmod(roadYaw, kTwoPi);
  while (roadYaw > kTwoPi) roadYaw -= kTwoPi;
  while (roadYaw < 0.0f) roadYaw += kTwoPi;
  const float phi = kHalfPi - roadYaw;
  const float c = std::cos(phi);
  const float s = std::sin(phi);
  const float size = static_cast<float>(brushSize);
  // Turned by phi about (roadX, roadY), then moved so the footprint lies brushSize texels from
  // the child's origin, slid along x by the distance painted so far.
  roadMatrix = math::Matrix{};
  roadMatrix(0, 0) = c;
  roadMatrix(0, 1) = s;
  roadMatrix(1, 0) = -s;
  roadMatrix(1, 1) = c;
  roadMatrix(3, 0) = -c * roadX + s * roadY + size - roadDistance;
  roadMatrix(3, 1) = -s * roadX - c * roadY + size;
}
