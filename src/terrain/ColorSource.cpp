/*
 * Gives sources without a row override one virtual Sample call per texel.
 */
#include "terrain/ColorSource.h"

void ColorSource::SampleRow(int x, int y, int count, std::uint32_t* out) const {
  for (int i = 0; i < count; ++i) out[i] = Sample(x + i, y);
}
