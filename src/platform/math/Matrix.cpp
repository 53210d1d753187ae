#include "platform/math/Matrix.h"

namespace math {

Matrix RotationYawPitchRoll(float yaw, float pitch, float roll) {
  return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

Matrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  const Vec3 zAxis = Normalize(at - eye);
  const Vec3 xAxis = Normalize(Cross(up, zAxis));
  const Vec3 yAxis = Cross(zAxis, xAxis);
  Matrix out;
  out.m[0][0] = xAxis.x;
  out.m[0][1] = yAxis.x;
  out.m[0][2] = zAxis.x;
  out.m[1][0] = xAxis.y;
  out.m[1][1] = yAxis.y;
  out.m[1][2] = zAxis.y;
  out.m[2][0] = xAxis.z;
  out.m[2][1] = yAxis.z;
  out.m[2][2] = zAxis.z;
  out.m[3][0] = -Dot(xAxis, eye);
  out.m[3][1] = -Dot(yAxis, eye);
  out.m[3][2] = -Dot(zAxis, eye);
  return out;
}

Matrix OrthoLH(float width, float height, float zNear, float zFar) {
  Matrix out;
  out.m[0][0] = 2.0f / width;
  out.m[1][1] = 2.0f / height;
  out.m[2][2] = 1.0f / (zFar - zNear);
  out.m[3][2] = zNear / (zNear - zFar);
  return out;
}

Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  Matrix out;
  out.m[0][0] = yScale / aspect;
  out.m[1][1] = yScale;
  out.m[2][2] = zFar / (zFar - zNear);
  out.m[2][3] = 1.0f;
  out.m[3][2] = -zNear * zFar / (zFar - zNear);
  out.m[3][3] = 0.0f;
  return out;
}

std::optional<Matrix> Inverse(const Matrix& matrix) {
  // Cofactor expansion through the 2 x 2 minors of the top and bottom row pairs, in double so
  // that view matrices far from the origin keep their precision.
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = matrix.m[r][c];

  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
  const double k = 1.0 / det;

  const double b[4][4] = {
      {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3), (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3),
       (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3), (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3)},
      {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1), (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1),
       (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1), (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1)},
      {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0), (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0),
       (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0), (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0)},
      {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0), (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0),
       (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0),
       (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0)}};

  Matrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(b[r][c] * k);
  return out;
}

}  // namespace math
