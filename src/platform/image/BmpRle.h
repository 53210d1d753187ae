#pragma once

#include <cstdint>
#include <span>

#include "platform/image/Format.h"
#include "platform/system/Result.h"

// BMP files whose pixels are run-length encoded, which the other decoder does not read: 8 bits a
// pixel with compression 1 (RLE8) and 4 bits a pixel with compression 2 (RLE4).
namespace image {

// Whether `bytes` is a BMP file with an information header of 40 bytes or more that says its
// pixels are run-length encoded (compression 1 or 2).
bool IsRleBmp(std::span<const std::uint8_t> bytes);

// The width and height of such a file as its header states them. Refused with a reason when the
// header is not one that DecodeRleBmp reads: a bit count that does not match the compression, a
// plane count other than 1, a side of 0 or above 16384, or rows stored top first (a negative
// height), which run-length encoded files cannot have.
struct RleBmpSize {
  int width = 0;
  int height = 0;
};
sys::Result<RleBmpSize> ReadRleBmpSize(std::span<const std::uint8_t> bytes);

// Decodes such a file to opaque 0xAARRGGBB texels. The runs fill the rows from the bottom one up:
// a run of one index (two alternating ones in RLE4), or escapes for the end of a row, the end of
// the image, a jump right and up, and a run of literal indices padded to an even byte count.
// Pixels no run reaches are opaque black; pixels past a row's end or above the top row are
// dropped. Refused with a reason: a header as ReadRleBmpSize refuses it, a palette or pixel data
// outside the file, an index the palette lacks, and data that ends before the top row is reached
// without an end-of-image mark.
sys::Result<Bitmap> DecodeRleBmp(std::span<const std::uint8_t> bytes);

}  // namespace image
