#pragma once

#include <cmath>
#include <optional>

#include "platform/math/Vector.h"

namespace math {

// A 4 x 4 float matrix, row-major, for row vectors: a point p becomes p * M, so in A * B the
// transform A applies first. Coordinates are left-handed (x right, y up, z into the screen) and
// projections map depth to 0 .. 1. Element M11 is m[0][0], M43 (the z translation) is m[3][2].
// A default-constructed matrix is the identity.
struct Matrix {
  float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                   {0.0f, 1.0f, 0.0f, 0.0f},
                   {0.0f, 0.0f, 1.0f, 0.0f},
                   {0.0f, 0.0f, 0.0f, 1.0f}};

  float& operator()(int row, int column) { return m[row][column]; }
  float operator()(int row, int column) const { return m[row][column]; }
};

inline bool operator==(const Matrix& a, const Matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
  return true;
}

inline Matrix Identity() { return Matrix{}; }

inline Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                    a.m[r][3] * b.m[3][c];
    }
  }
  return out;
}

inline Matrix Scaling(float sx, float sy, float sz) {
  Matrix out;
  out.m[0][0] = sx;
  out.m[1][1] = sy;
  out.m[2][2] = sz;
  return out;
}

inline Matrix Translation(float x, float y, float z) {
  Matrix out;
  out.m[3][0] = x;
  out.m[3][1] = y;
  out.m[3][2] = z;
  return out;
}

// Rotations by an angle in radians. A positive angle turns clockwise as seen from the positive
// end of the axis looking toward the origin: RotationX(pi/2) takes +y to +z, RotationY(pi/2)
// takes +x to -z, RotationZ(pi/2) takes +x to +y.
inline Matrix RotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix out;
  out.m[1][1] = c;
  out.m[1][2] = s;
  out.m[2][1] = -s;
  out.m[2][2] = c;
  return out;
}

inline Matrix RotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix out;
  out.m[0][0] = c;
  out.m[0][2] = -s;
  out.m[2][0] = s;
  out.m[2][2] = c;
  return out;
}

inline Matrix RotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix out;
  out.m[0][0] = c;
  out.m[0][1] = s;
  out.m[1][0] = -s;
  out.m[1][1] = c;
  return out;
}

// Roll about z first, then pitch about x, then yaw about y: RotationZ(roll) * RotationX(pitch) *
// RotationY(yaw).
Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);

// The view from eye toward at, with up giving the vertical: the eye moves to the origin and looks
// along +z. Left-handed.
Matrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up);

// Orthographic projection of a width x height box centred on the view axis; depth zNear .. zFar
// maps to 0 .. 1. Left-handed.
Matrix OrthoLH(float width, float height, float zNear, float zFar);

// Perspective projection with a vertical field of view in radians and aspect = width / height;
// depth zNear .. zFar maps to 0 .. 1 after the divide by w. Left-handed.
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// The inverse, or nothing when the matrix is singular (determinant 0).
std::optional<Matrix> Inverse(const Matrix& matrix);

// (x, y, z, w) * M.
inline Vec4 Transform(Vec4 v, const Matrix& a) {
  return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0] + v.w * a.m[3][0],
          v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1] + v.w * a.m[3][1],
          v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2] + v.w * a.m[3][2],
          v.x * a.m[0][3] + v.y * a.m[1][3] + v.z * a.m[2][3] + v.w * a.m[3][3]};
}

// The point (x, y, z, 1) * M, divided by the resulting w.
inline Vec3 TransformCoord(Vec3 p, const Matrix& a) {
  const Vec4 r = Transform(Vec4{p.x, p.y, p.z, 1.0f}, a);
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// The point (x, y, 0, 1) * M, divided by the resulting w.
inline Vec2 TransformCoord(Vec2 p, const Matrix& a) {
  const Vec4 r = Transform(Vec4{p.x, p.y, 0.0f, 1.0f}, a);
  return {r.x / r.w, r.y / r.w};
}

// The direction (x, y, z, 0) * M: rotation and scaling apply, translation does not.
inline Vec3 TransformNormal(Vec3 d, const Matrix& a) {
  return {d.x * a.m[0][0] + d.y * a.m[1][0] + d.z * a.m[2][0],
          d.x * a.m[0][1] + d.y * a.m[1][1] + d.z * a.m[2][1],
          d.x * a.m[0][2] + d.y * a.m[1][2] + d.z * a.m[2][2]};
}

}  // namespace math
