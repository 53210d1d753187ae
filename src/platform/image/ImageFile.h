#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/image/Format.h"
#include "platform/system/Result.h"

// Image files: BMP (run-length encoded ones too), GIF (its first frame), JPG, TGA and PNG, and DDS.
namespace image {

// The largest image file read: at most this many pixels (8192 x 8192), and at most 16384 on a
// side. Bigger images are refused before they are decoded.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{8192} * 8192;

// The width and height that an image file other than DDS claims, read from its header without
// decoding it. A file whose header no decoder reads is refused with a reason.
struct ImageSize {
  int width = 0;
  int height = 0;
};
sys::Result<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes);

// Decodes an image file held in memory to 0xAARRGGBB texels, alpha 255 where the file has none.
// A DDS file gives its top level. A file that no decoder reads is refused with a reason, and so
// is an image (other than a DDS file) larger than kMaxImagePixels.
sys::Result<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes);

// A texture from an image file held in memory: a DDS file keeps its format and levels; any other
// image becomes A8R8G8B8 with `levels` levels (0: the full chain), box-filtered from the image.
sys::Result<Image> DecodeTexture(std::span<const std::uint8_t> bytes, int levels = 0);

// The same from a file, found without regard to case; a missing or unreadable file is refused
// with a reason.
sys::Result<Bitmap> LoadImageFile(const std::string& path);
sys::Result<Image> LoadTextureFile(const std::string& path, int levels = 0);

}  // namespace image
