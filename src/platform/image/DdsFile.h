#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/image/Format.h"
#include "platform/system/Result.h"

// DDS files: the magic "DDS ", a 124-byte header (all fields little-endian), then every level,
// largest first, rows tightly packed (rows of 4 x 4 blocks for the compressed formats).
namespace image {

// Offsets in a DDS file of the header fields that the tile saver patches after writing.
inline constexpr std::size_t kDdsFlagsOffset = 8;
inline constexpr std::size_t kDdsPitchOrLinearSizeOffset = 20;
inline constexpr std::size_t kDdsHeaderBytes = 128;  // magic and header

// Reads a DDS file held in memory: DXT1, DXT3, DXT5, A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8,
// R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, A8, L8 and A8L8 (by bit masks, or by the numeric
// format codes some writers put in the four-character code), with a full or partial mip chain (a
// mip count of 0 or 1, or no mip-count flag, is one level). Refused with a reason: a short or
// truncated file, a header of the wrong size, zero or huge sizes, more levels than the size allows,
// cube maps and volumes, and any other pixel format. Bytes after the last level are ignored.
sys::Result<Image> ReadDds(std::span<const std::uint8_t> bytes);

// Writes an image as a DDS file with all its levels. The header holds: size 124; flags CAPS,
// HEIGHT, WIDTH and PIXELFORMAT (0x1007), plus PITCH (0x8) with the row pitch in bytes 20 .. 23
// for uncompressed formats, plus MIPMAPCOUNT (0x20000) with the level count in bytes 28 .. 31
// when there is more than one level; the pixel format by masks, or by "DXT1", "DXT3", "DXT5";
// caps TEXTURE (0x1000), plus COMPLEX and MIPMAP (0x400008) with more than one level. For the
// compressed formats the linear-size flag (0x80000) and bytes 20 .. 23 are left 0: the tile
// saver patches them in itself. So byte 10 of a DXT1 file holds 0x02 with a mip chain and
// 0x00 with a single level. Every other byte of the header is 0.
// The image must be consistent (each level half the one above, bytes matching the size).
std::vector<std::uint8_t> WriteDds(const Image& image);

// ReadDds on the file's bytes, found without regard to case; a missing or unreadable file is
// refused with a reason.
sys::Result<Image> LoadDdsFile(const std::string& path);

// Writes WriteDds(image) to `path` through a temporary file renamed over the old one, so a
// failed write leaves the old file whole; an existing file keeps its spelling on disk.
sys::Status SaveDdsFile(const std::string& path, const Image& image);

}  // namespace image
