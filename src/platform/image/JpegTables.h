#pragma once

#include <cstdint>
#include <span>

// A check the JPEG decoder leaves out.
namespace image {

// False when a JPEG file defines a Huffman table of more than the 256 symbols a table holds.
// The decoder trusts the table's symbol counts and would write past its tables, so such a file
// is refused before it is decoded. The segments are walked as the decoder walks them: by their
// lengths, with the entropy-coded data after each scan header skipped up to the next marker.
// Anything that is not a JPEG file passes.
bool JpegHuffmanTablesFit(std::span<const std::uint8_t> bytes);

}  // namespace image
