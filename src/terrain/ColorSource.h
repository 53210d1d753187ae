#pragma once

#include <cstdint>

// Where the colour texture takes its colours from: a colour 0xAARRGGBB for every texel of the
// whole texture. The tree of colour-source layers implements it; the terrain sees only this.
class ColorSource {
 public:
  virtual ~ColorSource() = default;

  // The colour of texel (x, y) of the whole colour texture, x along a row and y down the rows,
  // for any coordinates, also below 0 and beyond the texture's side. Sampling is pure: it changes
  // nothing, so several threads may sample at once and a texel that is not needed need not be
  // sampled.
  virtual std::uint32_t Sample(int x, int y) const = 0;

  // out[i] = Sample(x + i, y) for i in 0 .. count - 1, bit for bit. Sources override it to share
  // the work along a row.
  virtual void SampleRow(int x, int y, int count, std::uint32_t* out) const;

  // Brings what sampling keeps between calls (tables made from the source's values) up to date
  // after its values changed. Called on the main thread before a round of sampling, never during
  // one.
  virtual void PrepareSampling() {}
};
