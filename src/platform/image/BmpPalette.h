#pragma once

#include <cstdint>
#include <span>

// A check the BMP decoder leaves out.
namespace image {

// False when a BMP file of 1, 4 or 8 bits a pixel has pixels whose colour index its palette
// lacks, or a palette of a negative number of colours (a pixel offset before the end of the
// header). The decoder keeps the palette in a table it fills only up to the palette's size and
// takes any index from the table, so such a file would decode to whatever memory held. The file
// is read as the decoder reads it: the palette after the header, the pixels from the pixel
// offset (or none when the palette reaches past that offset), rows padded to 4 bytes, bytes past
// the end of the file as 0. Anything the decoder refuses by itself, and anything that is not a
// BMP file, passes.
bool BmpPaletteCoversPixels(std::span<const std::uint8_t> bytes);

}  // namespace image
