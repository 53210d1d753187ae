#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/image/Format.h"
#include "platform/system/Result.h"

// Image files: BMP, GIF (its first frame), JPG, TGA and PNG, and DDS.
namespace image {

// Decodes an image file held in memory to 0xAARRGGBB texels, alpha 255 where the file has none.
// A DDS file gives its top level. A file that no decoder reads is refused with a reason.
sys::Result<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes);

// A texture from an image file held in memory: a DDS file keeps its format and levels; any other
// image becomes A8R8G8B8 with `levels` levels (0: the full chain), box-filtered from the image.
sys::Result<Image> DecodeTexture(std::span<const std::uint8_t> bytes, int levels = 0);

// The same from a file, found without regard to case; a missing or unreadable file is refused
// with a reason.
sys::Result<Bitmap> LoadImageFile(const std::string& path);
sys::Result<Image> LoadTextureFile(const std::string& path, int levels = 0);

}  // namespace image
