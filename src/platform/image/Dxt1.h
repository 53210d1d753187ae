#pragma once

#include <cstdint>

#include "platform/image/Format.h"

// The DXT1 codec: 4 x 4 texel blocks of 8 bytes, two 5:6:5 colours (little-endian) followed by
// sixteen 2-bit codes, texel 0 in the lowest bits. Texels are 0xAARRGGBB words.
namespace image {

// Decodes one DXT1 block into 16 texels, row-major. With colour 0 greater than colour 1 the
// block has four opaque colours: c0, c1, (2 c0 + c1) / 3 and (c0 + 2 c1) / 3; otherwise three:
// c0, c1, (c0 + c1) / 2, and code 3 is transparent black (0x00000000). Channels are expanded
// from 5 or 6 bits by repeating their top bits; the mixes truncate.
void DecodeDxt1Block(const std::uint8_t* block, std::uint32_t* texels);

// Decodes the colour part of a DXT3 or DXT5 block: always the four-colour palette, alpha 255.
void DecodeColourBlock(const std::uint8_t* block, std::uint32_t* texels);

// Encodes 16 texels (row-major) into one DXT1 block. Alpha is ignored and every texel decodes
// opaque: colour 0 is greater than colour 1, or, when the best endpoints are equal, every texel
// uses colour 0. A block of one colour gets the nearest colour any block can decode to.
void EncodeDxt1Block(const std::uint32_t* texels, std::uint8_t* block);

// Encodes a bitmap into a DXT1 level of the same size. At the right and bottom edges of a level
// whose sides are not multiples of 4 the blocks repeat the last column and row. The work is
// split by block rows over `threads` threads; the bytes are the same for any count.
Level EncodeDxt1(const Bitmap& texels, int threads = 1);

// Decodes a whole DXT1 level.
Bitmap DecodeDxt1(const Level& level);

// Decodes the texels of `rect`, which must lie within the level.
Bitmap DecodeDxt1Rect(const Level& level, Rect rect);

// Writes `texels`, the size of `rect`, into `rect` of a DXT1 level. Exactly the blocks the
// rectangle touches are encoded again; their texels outside the rectangle keep their decoded
// colours, and every other block keeps its bytes. `rect` must lie within the level.
void EncodeDxt1Rect(const Bitmap& texels, Level& level, Rect rect, int threads = 1);

}  // namespace image
