#pragma once

#include <optional>

#include "platform/math/Vector.h"

namespace math {

// Whether the ray origin + t direction, t >= 0, meets the axis-aligned box [boxMin, boxMax]
// (faces included). A ray that starts inside the box meets it; the direction need not be
// normalised. Picking descends through boxes with this test, so it stays inline.
inline bool RayHitsBox(Vec3 boxMin, Vec3 boxMax, Vec3 origin, Vec3 direction) {
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
  const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
  float tNear = 0.0f;
  float tFar = 0.0f;
  bool bounded = false;
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] == 0.0f) {
      // Parallel to this pair of faces: inside the slab for the whole ray, or never.
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - o[axis]) / d[axis];
    float t1 = (hi[axis] - o[axis]) / d[axis];
    if (t0 > t1) {
      const float swap = t0;
      t0 = t1;
      t1 = swap;
    }
    if (t0 > tNear) tNear = t0;
    if (!bounded || t1 < tFar) tFar = t1;
    bounded = true;
    if (tNear > tFar) return false;
  }
  return true;
}

// Where a ray meets a triangle: hit = v0 + u (v1 - v0) + v (v2 - v0) = origin + distance *
// direction, with distance in units of the (unnormalised) direction.
struct TriangleHit {
  float u = 0.0f;
  float v = 0.0f;
  float distance = 0.0f;
};

// The ray origin + t direction, t >= 0, against the triangle v0 v1 v2 from either side. Edges
// count as inside. A ray in the triangle's plane misses it.
inline std::optional<TriangleHit> RayHitsTriangle(Vec3 v0, Vec3 v1, Vec3 v2, Vec3 origin,
                                                  Vec3 direction) {
  const Vec3 edge1 = v1 - v0;
  const Vec3 edge2 = v2 - v0;
  const Vec3 p = Cross(direction, edge2);
  const float det = Dot(edge1, p);
  if (det == 0.0f) return std::nullopt;
  const float inverse = 1.0f / det;
  const Vec3 s = origin - v0;
  const float u = Dot(s, p) * inverse;
  // Written as negations so that NaNs from a near-degenerate triangle count as misses.
  if (!(u >= 0.0f && u <= 1.0f)) return std::nullopt;
  const Vec3 q = Cross(s, edge1);
  const float v = Dot(direction, q) * inverse;
  if (!(v >= 0.0f && u + v <= 1.0f)) return std::nullopt;
  const float t = Dot(edge2, q) * inverse;
  if (!(t >= 0.0f)) return std::nullopt;
  return TriangleHit{u, v, t};
}

}  // namespace math
