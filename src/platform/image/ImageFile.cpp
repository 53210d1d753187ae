#include "platform/image/ImageFile.h"

// The decoders are compiled here from the system's stb_image header, for the formats the editor
// reads, with its size bound, so they are built with the editor's own flags (and sanitizers).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
// The decoders' buffers start zeroed, and so does what a buffer grows by: a damaged file that
// lacks part of its data (a JPEG scan, PNG rows) leaves that part unwritten, which then decodes
// as black rather than from whatever the memory held before.
#include <cstdlib>
#include <cstring>
namespace {
void* ZeroedRealloc(void* pointer, std::size_t oldSize, std::size_t size) {
  auto* grown = static_cast<unsigned char*>(std::realloc(pointer, size));
  if (grown != nullptr && size > oldSize) std::memset(grown + oldSize, 0, size - oldSize);
  return grown;
}
}  // namespace
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC_SIZED(pointer, oldSize, size) ZeroedRealloc(pointer, oldSize, size)
#define STBI_FREE(pointer) std::free(pointer)
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/image/BmpPalette.h"
#include "platform/image/BmpRle.h"
#include "platform/image/Convert.h"
#include "platform/image/DdsFile.h"
#include "platform/image/JpegTables.h"
#include "platform/image/Mips.h"
#include "platform/image/PngChunks.h"
#include "platform/image/WithPath.h"
#include "platform/system/Path.h"

namespace image {
namespace {

bool IsDds(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0;
}

sys::Result<Bitmap> DecodeOther(std::span<const std::uint8_t> bytes) {
  // The size a header claims is checked before anything is decoded: a few bytes can claim an
  // image of gigabytes.
  const sys::Result<ImageSize> size = ReadImageSize(bytes);
  if (!size) return size.error();
  if (static_cast<std::int64_t>(size->width) * size->height > kMaxImagePixels) {
    return sys::Fail("image of " + std::to_string(size->width) + " x " +
                     std::to_string(size->height) + " pixels is larger than the " +
                     std::to_string(kMaxImagePixels) + " pixels an image file may have");
  }
  if (IsRleBmp(bytes)) {
    sys::Result<Bitmap> decoded = DecodeRleBmp(bytes);
    if (!decoded) return sys::Fail("unreadable image (" + decoded.reason() + ")");
    return decoded;
  }
  const std::vector<std::uint8_t> withoutEmptyData = PngWithoutEmptyDataChunks(bytes);
  if (!withoutEmptyData.empty()) bytes = withoutEmptyData;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, 4);
  if (rgba == nullptr) {
    const char* why = stbi_failure_reason();
    return sys::Fail(std::string("unreadable image (") + (why ? why : "unknown format") + ")");
  }
  // The BMP decoder takes a width or height of 0, which no texture can have.
  if (width <= 0 || height <= 0) {
    stbi_image_free(rgba);
    return sys::Fail("image of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels has no pixels");
  }
  Bitmap out(width, height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const stbi_uc* p = rgba + 4 * i;
    out.pixels[i] = (static_cast<std::uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
  }
  stbi_image_free(rgba);
  return out;
}

}  // namespace

sys::Result<ImageSize> ReadImageSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return sys::Fail("image file too large");
  // The decoder refuses run-length encoded BMP files; they have a decoder of their own.
  if (IsRleBmp(bytes)) {
    const sys::Result<RleBmpSize> size = ReadRleBmpSize(bytes);
    if (!size) return sys::Fail("unreadable image (" + size.reason() + ")");
    return ImageSize{size->width, size->height};
  }
  // The decoder reads the Huffman tables while it looks for the size.
  if (!JpegHuffmanTablesFit(bytes)) {
    return sys::Fail("unreadable image (a JPEG Huffman table has more than 256 symbols)");
  }
  if (!PngChunksFit(bytes)) {
    return sys::Fail("unreadable image (a PNG chunk runs past the end of the file)");
  }
  if (!PngBitDepthFitsColourType(bytes)) {
    return sys::Fail("unreadable image (a PNG file's bit depth does not fit its colour type)");
  }
  if (!BmpPaletteCoversPixels(bytes)) {
    return sys::Fail("unreadable image (a BMP file's pixels name colours its palette lacks)");
  }
  ImageSize size;
  int channels = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &size.width, &size.height,
                            &channels) == 0) {
    const char* why = stbi_failure_reason();
    return sys::Fail(std::string("unreadable image (") + (why ? why : "unknown format") + ")");
  }
  // A BMP file stores an image kept top row first with a negative height.
  if (size.height < 0) {
    if (size.height == INT_MIN) return sys::Fail("unreadable image (height out of range)");
    size.height = -size.height;
  }
  return size;
}

sys::Result<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes) {
  if (!IsDds(bytes)) return DecodeOther(bytes);
  const sys::Result<Image> dds = ReadDds(bytes);
  if (!dds) return dds.error();
  return Decode(dds->format, dds->levels.front());
}

sys::Result<Image> DecodeTexture(std::span<const std::uint8_t> bytes, int levels) {
  if (IsDds(bytes)) return ReadDds(bytes);
  const sys::Result<Bitmap> texels = DecodeOther(bytes);
  if (!texels) return texels.error();
  const int full = FullMipCount(texels->width, texels->height);
  Image image = MakeImage(Format::A8R8G8B8, texels->width, texels->height,
                          levels <= 0 ? full : std::min(levels, full));
  BuildMipChain(image, *texels);
  return image;
}

sys::Result<Bitmap> LoadImageFile(const std::string& path) {
  const auto bytes = sys::ReadFileBytes(path);
  if (!bytes) return bytes.error();
  return detail::WithPath(path, DecodeImage(*bytes));
}

sys::Result<Image> LoadTextureFile(const std::string& path, int levels) {
  const auto bytes = sys::ReadFileBytes(path);
  if (!bytes) return bytes.error();
  return detail::WithPath(path, DecodeTexture(*bytes, levels));
}

}  // namespace image
