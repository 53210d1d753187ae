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

namespace {

// Lights the colours o of texels x .. x + n - 1 of row y: the normals of a stretch of texels in
// one cell are looked up once.
LAYERS_VECTOR_CLONES
void LightChunk(const ShadowLayer& root, int x, int y, int n, std::uint32_t* o) {
  const Heightmap* map = layers::MapOf(root.terrain);
  const math::Vec3* normals = NormalsOf(map);
  const math::Vec3 s = root.sunDirection;
  float light[kChunk];
  if (normals == nullptr) {
    // No map: every normal is 0, so d is raised to 0.01.
    const math::Vec3 none;
    float d = none.x * s.x + none.y * s.y + none.z * s.z;
    if (d < 0.01f) d = 0.01f;
    std::fill_n(light, n, d * root.sunFactor + root.ambient);
  } else {
    const int cells = map->Width();
    const CellPair cy = layers::LocateTexel(y, cells, root.terrain.tileWidth);
    const float gy = 1.0f - cy.f;
    float fx[kChunk];
    layers::CellRun runs[kChunk];
    const int runCount = layers::CellRuns(x, n, cells, root.terrain.tileWidth, fx, runs);
    const math::Vec3* row0 = normals + static_cast<std::size_t>(cy.c0) * cells;
    const math::Vec3* row1 = normals + static_cast<std::size_t>(cy.c1) * cells;
    for (int r = 0; r < runCount; ++r) {
      const layers::CellRun& run = runs[r];
      const math::Vec3 n00 = row0[run.c0], n10 = row0[run.c1], n01 = row1[run.c0],
                       n11 = row1[run.c1];
      for (int i = run.first; i < run.first + run.count; ++i) {
        const float f = fx[i];
        const float g = 1.0f - f;
        const float nx = (n00.x * g + n10.x * f) * gy + (n01.x * g + n11.x * f) * cy.f;
        const float ny = (n00.y * g + n10.y * f) * gy + (n01.y * g + n11.y * f) * cy.f;
        const float nz = (n00.z * g + n10.z * f) * gy + (n01.z * g + n11.z * f) * cy.f;
        const float d = nx * s.x + ny * s.y + nz * s.z;
        light[i] = (d < 0.01f ? 0.01f : d) * root.sunFactor + root.ambient;
      }
    }
  }
  // Lit colour channels, alpha as it was: the arithmetic of Lit, channel by channel.
  for (int i = 0; i < n; ++i) {
    const std::uint32_t c = o[i];
    const float l = light[i];
    o[i] = (static_cast<std::uint32_t>(image::PackChannel(image::UnpackChannel(c, 24))) << 24) |
           (static_cast<std::uint32_t>(image::PackChannel(image::UnpackChannel(c, 16) * l)) << 16) |
           (static_cast<std::uint32_t>(image::PackChannel(image::UnpackChannel(c, 8) * l)) << 8) |
           image::PackChannel(image::UnpackChannel(c, 0) * l);
  }
}

// The road texels of texels x .. x + n - 1 of row y.
LAYERS_VECTOR_CLONES
void RoadTexels(const math::Matrix& m, int x, int y, int n, int* u, int* v) {
  float fx[kChunk];
  float fy[kChunk];
  for (int i = 0; i < n; ++i) {
    fx[i] = static_cast<float>(x + i);
    fy[i] = static_cast<float>(y);
  }
  // Adding 0 changes no float that floors differently (-0 and 0 both floor to 0).
  layers::FloorTexels(fx, fy, m(0, 0), m(1, 0), m(3, 0), 0.0f, -1, n, u);
  layers::FloorTexels(fx, fy, m(0, 1), m(1, 1), m(3, 1), 0.0f, -1, n, v);
}

}  // namespace

void ShadowLayer::SampleRow(int x, int y, int count, std::uint32_t* out) const {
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
      RoadTexels(roadMatrix, x0, y, n, u, v);
      layers::SamplePoints(child1.get(), u, v, n, o);
    }
    LightChunk(*this, x0, y, n, o);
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
