#pragma once

#include "platform/image/Format.h"

// Converting texture levels to and from 0xAARRGGBB texels, and copying a rectangle of one level
// into another with a change of format.
namespace image {

// Decodes the texels of `rect` of a level in any format. Formats without alpha decode with alpha
// 255; A8 decodes as black with the level's alpha, L8 and A8L8 as grey; 5- and 6-bit channels
// repeat their top bits, 4-bit ones are multiplied by 17. `rect` must lie within the level.
Bitmap DecodeRect(Format format, const Level& level, Rect rect);

// Decodes a whole level.
Bitmap Decode(Format format, const Level& level);

// Writes `texels`, the size of `rect`, into `rect` of a level in A8R8G8B8, X8R8G8B8 (alpha byte
// 255) or DXT1 (only the blocks the rectangle touches are encoded again, see EncodeDxt1Rect).
// Other target formats are a programming error.
void EncodeRect(const Bitmap& texels, Format format, Level& level, Rect rect, int threads = 1);

// Copies `srcRect` of one level to (dstX, dstY) of another without filtering, converting from any
// format to one that EncodeRect writes.
void CopyRect(Format srcFormat, const Level& src, Rect srcRect, Format dstFormat, Level& dst,
              int dstX, int dstY);

// An A8R8G8B8 level holding the texels.
Level ToLevel(const Bitmap& texels);

}  // namespace image
