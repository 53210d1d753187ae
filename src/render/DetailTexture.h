#pragma once

#include "platform/image/Format.h"

// The detail texture the terrain falls back to when a level brings none: 512 x 512 texels of
// tiling grey noise around mid-grey (so that adding it signed leaves the ground's brightness
// alone on average), DXT1 with 8 mip levels down to 4 x 4. It is made by our own code the first
// time it is asked for and kept for the rest of the run; every call returns the same texels.
namespace detail_texture {

inline constexpr int kSize = 512;
inline constexpr int kLevels = 8;

// The finished image (DXT1, kLevels levels).
const image::Image& Image();

// The grey texels of level 0 before compression, row-major, 0xAARRGGBB (opaque).
image::Bitmap Texels();

}  // namespace detail_texture
