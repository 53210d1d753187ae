#include "objects/TemplateWalk.h"

void BuildWorldMatrix(math::Matrix& matrix, const math::Vec3* position, const math::Vec3* rotation,
                      const math::Vec3* scale) {
  // Parts that are the identity are left out: multiplying by them changes no value.
  math::Matrix t;
  bool moved = false;
  if (scale != nullptr && !(scale->x == 1.0f && scale->y == 1.0f && scale->z == 1.0f)) {
    t = math::Scaling(scale->x, scale->y, scale->z);
    moved = true;
  }
  if (rotation != nullptr && !(rotation->x == 0.0f && rotation->y == 0.0f && rotation->z == 0.0f)) {
    const math::Matrix turn = math::RotationYawPitchRoll(rotation->x, rotation->y, rotation->z);
    t = moved ? t * turn : turn;
    moved = true;
  }
  if (position != nullptr && !(position->x == 0.0f && position->y == 0.0f && position->z == 0.0f)) {
    const math::Matrix shift = math::Translation(position->x, position->y, position->z);
    t = moved ? t * shift : shift;
    moved = true;
  }
  if (moved) matrix = t * matrix;
}
