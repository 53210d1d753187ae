#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A check the PNG decoder makes too late.
namespace image {

// False when a PNG file has a chunk, before its end chunk, whose length runs past the end of the
// file. The decoder grows its buffer for image data to a chunk's stated length (up to 2 GB)
// before it finds the file too short, so a file of a few hundred bytes would allocate that much.
// Such a file cannot be read whole and is refused before it is decoded. Anything that is not a
// PNG file passes.
bool PngChunksFit(std::span<const std::uint8_t> bytes);

// False when a PNG file's header gives a bit depth its colour type cannot have (RGB, grey with
// alpha and RGBA take 8 or 16 bits, palette colours 1 to 8, grey 1 to 16). The decoder takes
// such a header, then reads pixel rows it never filled. Anything that is not a PNG file, or has
// no whole header, passes (the decoder judges it).
bool PngBitDepthFitsColourType(std::span<const std::uint8_t> bytes);

// A PNG file whose chunks fit (PngChunksFit), without its image data chunks of no bytes; empty
// when it has none (or is no PNG file). Such a chunk adds nothing to the image, but the decoder
// copies it into a buffer that is not there yet when it comes first.
std::vector<std::uint8_t> PngWithoutEmptyDataChunks(std::span<const std::uint8_t> bytes);

}  // namespace image
