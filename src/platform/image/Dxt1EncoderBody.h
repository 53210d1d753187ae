#pragma once

// The DXT1 block encoder's algorithm, included by Dxt1Encoder.cpp (SSE2, four blocks per pass)
// and Dxt1EncoderAvx2.cpp (AVX2, eight), each inside its own unnamed namespace after defining
// the lane types F (floats) and I (32-bit integers) with their operations and kAllLanes. Every
// step is a lane-wise IEEE operation without reciprocal estimates or fused multiply-adds, so
// both widths produce the same bytes on every x86-64 machine.
//
// For each block: the principal axis of its colours (power iteration on the covariance), the
// endpoints at the extremes of the colours along it moved inwards by a sixteenth of their range,
// then two least-squares refinements, each kept only where it lowers the block's error. Every texel
// takes the nearest of the four colours the decoder will produce. Blocks of one colour are left to
// the caller (a table does better). Nothing from the standard library is used here: the AVX2 file
// must not emit shared inline functions compiled for AVX2.

struct Colour {
  F r, g, b;
};

inline Colour Select(F mask, const Colour& a, const Colour& b) {
  return Colour{Select(mask, a.r, b.r), Select(mask, a.g, b.g), Select(mask, a.b, b.b)};
}

// The 16 texels of the blocks, one block per lane, as whole numbers 0 .. 255 in floats.
struct Texels {
  F r[16];
  F g[16];
  F b[16];
};

// Endpoints quantised to 5:6:5 together with the colours a decoder expands them to.
struct Ends {
  I a565;
  I b565;
  Colour a;
  Colour b;
};

// A block's encoding so far: its endpoints, the position of each texel's colour between them
// (0 at a, 1 and 2 for the mixes, 3 at b) packed two bits per texel, texel 0 lowest, and its
// squared error less the sum of the texels' squared lengths, which is the same for every
// encoding of the block.
struct Fit {
  Ends ends;
  I positions;
  I error;
};

// The nearest 5- or 6-bit value to a channel, by rounding.
inline I Quantise(F v, float scale) {
  const F clamped = Min(Max(v, Splat(0.0f)), Splat(255.0f));
  return Truncate(clamped * Splat(scale) + Splat(0.5f));
}

inline Ends QuantiseEnds(const Colour& a, const Colour& b) {
  Ends e;
  const Colour* in[2] = {&a, &b};
  I* packed[2] = {&e.a565, &e.b565};
  Colour* expanded[2] = {&e.a, &e.b};
  for (int k = 0; k < 2; ++k) {
    const I r = Quantise(in[k]->r, 31.0f / 255.0f);
    const I g = Quantise(in[k]->g, 63.0f / 255.0f);
    const I b = Quantise(in[k]->b, 31.0f / 255.0f);
    *packed[k] = ShiftLeft<11>(r) | ShiftLeft<5>(g) | b;
    expanded[k]->r = ToFloat(ShiftLeft<3>(r) | ShiftRight<2>(r));
    expanded[k]->g = ToFloat(ShiftLeft<2>(g) | ShiftRight<4>(g));
    expanded[k]->b = ToFloat(ShiftLeft<3>(b) | ShiftRight<2>(b));
  }
  return e;
}

// (2 x + y) / 3 truncated, for whole numbers up to 765: the product with the float nearest 1/3
// never falls below the exact quotient, nor reaches the next whole number.
inline F Third(F x, F y) { return ToFloat(Truncate((x + x + y) * Splat(1.0f / 3.0f))); }

// Gives every texel the nearest of the four colours a decoder makes of `ends`, ties going to
// the colour nearer a. For each colour P the key 4 (|P|^2 - 2 t.P) + position orders the colours
// by their distance to texel t, then by position; every value is a whole number of magnitude
// below 2^24, so the keys are exact and the smallest names the nearest colour in its two low
// bits.
void Match(const Texels& t, const Ends& ends, Fit& fit) {
  fit.ends = ends;
  Colour p[4] = {ends.a,
                 {Third(ends.a.r, ends.b.r), Third(ends.a.g, ends.b.g), Third(ends.a.b, ends.b.b)},
                 {Third(ends.b.r, ends.a.r), Third(ends.b.g, ends.a.g), Third(ends.b.b, ends.a.b)},
                 ends.b};
  F base[4];
  for (int k = 0; k < 4; ++k) {
    base[k] = Splat(4.0f) * (p[k].r * p[k].r + p[k].g * p[k].g + p[k].b * p[k].b) +
              Splat(static_cast<float>(k));
    p[k] = Colour{p[k].r * Splat(8.0f), p[k].g * Splat(8.0f), p[k].b * Splat(8.0f)};
  }
  I positions = SplatI(0), error = SplatI(0);
  const I three = SplatI(3);
  for (int i = 15; i >= 0; --i) {
    F key[4];
    for (int k = 0; k < 4; ++k) {
      key[k] = base[k] - (t.r[i] * p[k].r + t.g[i] * p[k].g + t.b[i] * p[k].b);
    }
    const I best = Truncate(Min(Min(key[0], key[1]), Min(key[2], key[3])));
    positions = ShiftLeft<2>(positions) | (best & three);
    error = error + ShiftRightSigned<2>(best);
  }
  fit.positions = positions;
  fit.error = error;
}

// Keeps, lane by lane, the candidate with the smaller error.
void KeepBetter(Fit& best, const Fit& candidate) {
  const I better = Less(candidate.error, best.error);
  const F m = AsFloat(better);
  if (Lanes(m) == 0) return;
  best.ends.a565 = Select(better, candidate.ends.a565, best.ends.a565);
  best.ends.b565 = Select(better, candidate.ends.b565, best.ends.b565);
  best.ends.a = Select(m, candidate.ends.a, best.ends.a);
  best.ends.b = Select(m, candidate.ends.b, best.ends.b);
  best.positions = Select(better, candidate.positions, best.positions);
  best.error = Select(better, candidate.error, best.error);
}

// The endpoints that minimise the squared error for the texels' current positions, by least
// squares with weights (3 - w, w) / 3 for a texel at position w. Lanes whose texels all sit at
// one position keep their endpoints.
void Refine(const Texels& t, const Colour& sum, const Fit& fit, Colour& a, Colour& b) {
  F sw = Splat(0.0f), sww = sw;
  Colour swx{sw, sw, sw};
  I positions = fit.positions;
  const I three = SplatI(3);
  for (int i = 0; i < 16; ++i) {
    const F w = ToFloat(positions & three);
    positions = ShiftRight<2>(positions);
    sw = sw + w;
    sww = sww + w * w;
    swx.r = swx.r + w * t.r[i];
    swx.g = swx.g + w * t.g[i];
    swx.b = swx.b + w * t.b[i];
  }
  // Sums of (3 - w)^2, (3 - w) w and w^2, and of (3 - w) x and w x over the 16 texels.
  const F saa = Splat(144.0f) - Splat(6.0f) * sw + sww;
  const F sab = Splat(3.0f) * sw - sww;
  const F sbb = sww;
  const F det = saa * sbb - sab * sab;
  const F solvable = Greater(det, Splat(0.5f));
  const F f = Splat(3.0f) / Select(solvable, det, Splat(1.0f));
  auto solve = [&](F total, F xb, F& outA, F& outB) {
    const F xa = Splat(3.0f) * total - xb;
    outA = (sbb * xa - sab * xb) * f;
    outB = (saa * xb - sab * xa) * f;
  };
  Colour na, nb;
  solve(sum.r, swx.r, na.r, nb.r);
  solve(sum.g, swx.g, na.g, nb.g);
  solve(sum.b, swx.b, na.b, nb.b);
  a = Select(solvable, na, fit.ends.a);
  b = Select(solvable, nb, fit.ends.b);
}

// Encodes the blocks of `t`, one per lane. For each lane: colours = c0 | c1 << 16, and the
// sixteen 2-bit codes. Returns the mask of lanes whose block has a single colour; their
// results are left for the caller to fill.
inline int EncodeLanes(const Texels& t, I& coloursOut, I& codesOut) {
  // Sum and range of each block's colours.
  Colour sum{t.r[0], t.g[0], t.b[0]};
  Colour lo = sum, hi = sum;
  for (int p = 1; p < 16; ++p) {
    sum = Colour{sum.r + t.r[p], sum.g + t.g[p], sum.b + t.b[p]};
    lo = Colour{Min(lo.r, t.r[p]), Min(lo.g, t.g[p]), Min(lo.b, t.b[p])};
    hi = Colour{Max(hi.r, t.r[p]), Max(hi.g, t.g[p]), Max(hi.b, t.b[p])};
  }
  const F sixteenth = Splat(1.0f / 16.0f);
  const Colour mean{sum.r * sixteenth, sum.g * sixteenth, sum.b * sixteenth};
  const int flatLanes = Lanes(And(And(Equal(lo.r, hi.r), Equal(lo.g, hi.g)), Equal(lo.b, hi.b)));
  if (flatLanes == kAllLanes) return flatLanes;

  // Covariance of the colours, from sums of products: whole numbers below 2^24, so exact.
  const F zero = Splat(0.0f);
  F srr = zero, srg = zero, srb = zero, sgg = zero, sgb = zero, sbb = zero;
  for (int p = 0; p < 16; ++p) {
    srr = srr + t.r[p] * t.r[p];
    srg = srg + t.r[p] * t.g[p];
    srb = srb + t.r[p] * t.b[p];
    sgg = sgg + t.g[p] * t.g[p];
    sgb = sgb + t.g[p] * t.b[p];
    sbb = sbb + t.b[p] * t.b[p];
  }
  F crr = srr - sum.r * mean.r, crg = srg - sum.r * mean.g, crb = srb - sum.r * mean.b;
  F cgg = sgg - sum.g * mean.g, cgb = sgb - sum.g * mean.b, cbb = sbb - sum.b * mean.b;
  // Scaled by the largest variance, so that the power iteration below stays far from overflow.
  const F scale = Splat(1.0f) / Max(Max(crr, cgg), Max(cbb, Splat(1e-6f)));
  crr = crr * scale;
  crg = crg * scale;
  crb = crb * scale;
  cgg = cgg * scale;
  cgb = cgb * scale;
  cbb = cbb * scale;
  // Principal axis: start from the column of the largest variance, then power iteration.
  Colour axis = Select(Greater(cgg, crr), Colour{crg, cgg, cgb}, Colour{crr, crg, crb});
  axis = Select(Greater(cbb, Max(crr, cgg)), Colour{crb, cgb, cbb}, axis);
  for (int i = 0; i < 4; ++i) {
    const Colour v = axis;
    axis.r = crr * v.r + crg * v.g + crb * v.b;
    axis.g = crg * v.r + cgg * v.g + cgb * v.b;
    axis.b = crb * v.r + cgb * v.g + cbb * v.b;
  }
  const F length2 = axis.r * axis.r + axis.g * axis.g + axis.b * axis.b;
  const F usable = Greater(length2, Splat(1e-12f));
  const F inverse = Splat(1.0f) / Sqrt(Select(usable, length2, Splat(3.0f)));
  axis = Select(usable, axis, Colour{Splat(1.0f), Splat(1.0f), Splat(1.0f)});
  axis = Colour{axis.r * inverse, axis.g * inverse, axis.b * inverse};

  // Extent of the colours along the axis, from the mean.
  F tMin = Splat(1e30f), tMax = Splat(-1e30f);
  for (int p = 0; p < 16; ++p) {
    const F d = t.r[p] * axis.r + t.g[p] * axis.g + t.b[p] * axis.b;
    tMin = Min(tMin, d);
    tMax = Max(tMax, d);
  }
  const F centre = mean.r * axis.r + mean.g * axis.g + mean.b * axis.b;
  tMin = tMin - centre;
  tMax = tMax - centre;
  auto along = [&](F s) {
    return Colour{mean.r + axis.r * s, mean.g + axis.g * s, mean.b + axis.b * s};
  };
  const F inset = (tMax - tMin) * sixteenth;

  Fit best, candidate;
  Match(t, QuantiseEnds(along(tMax - inset), along(tMin + inset)), best);
  for (int i = 0; i < 2; ++i) {
    Colour a, b;
    Refine(t, sum, best, a, b);
    Match(t, QuantiseEnds(a, b), candidate);
    KeepBetter(best, candidate);
  }

  // Colour 0 must be the larger endpoint for four-colour mode. Positions 0, 1, 2, 3 are codes
  // 0, 2, 3, 1: the high bit of a code is the xor of the position's bits, the low bit the
  // position's high bit. Swapping the endpoints swaps codes 0 and 1, and 2 and 3. Equal
  // endpoints leave every texel on colour 0.
  const I odd = SplatI(0x55555555);
  const I pos = best.positions;
  const I codes = (ShiftRight<1>(pos) & odd) | ShiftLeft<1>((pos ^ ShiftRight<1>(pos)) & odd);
  const I swap = Less(best.ends.a565, best.ends.b565);
  const I equal = Equal(best.ends.a565, best.ends.b565);
  const I c0 = Select(swap, best.ends.b565, best.ends.a565);
  const I c1 = Select(swap, best.ends.a565, best.ends.b565);
  codesOut = AndNot(equal, codes ^ (swap & odd));
  coloursOut = c0 | ShiftLeft<16>(c1);
  return flatLanes;
}
