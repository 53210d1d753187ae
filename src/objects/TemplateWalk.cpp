#include "objects/TemplateWalk.h"

namespace {

bool IsIdentity(const math::Matrix& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    }
  }
  return true;
}

}  // namespace

void BuildWorldMatrix(math::Matrix& matrix, const math::Vec3* position, const math::Vec3* rotation,
                      const math::Vec3* scale) {
  // Scaling x rotation x translation written out: the scaling multiplies the rotation's rows,
  // the translation is the last row. Multiplying by the parts that are the identity, and then by
  // an incoming identity, would change no value, so those products are left out.
  const bool scaled =
      scale != nullptr && !(scale->x == 1.0f && scale->y == 1.0f && scale->z == 1.0f);
  const bool turned =
      rotation != nullptr && !(rotation->x == 0.0f && rotation->y == 0.0f && rotation->z == 0.0f);
  const bool moved =
      position != nullptr && !(position->x == 0.0f && position->y == 0.0f && position->z == 0.0f);
  if (!scaled && !turned && !moved) return;
  math::Matrix t =
      turned ? math::RotationYawPitchRoll(rotation->x, rotation->y, rotation->z) : math::Matrix{};
  if (scaled) {
    const float factors[3] = {scale->x, scale->y, scale->z};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) t.m[r][c] *= factors[r];
    }
  }
  if (moved) {
    t.m[3][0] = position->x;
    t.m[3][1] = position->y;
    t.m[3][2] = position->z;
  }
  matrix = IsIdentity(matrix) ? t : t * matrix;
}
