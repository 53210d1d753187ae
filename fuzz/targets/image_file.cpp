// libFuzzer: -max_len=16384
//
// Image files (BMP, GIF, JPG, TGA, PNG and DDS) through the image loader, as texels and as a
// texture. Both agree on whether a file reads; a texture's top level holds the texels, and its
// mip chain is whole. The decoders are built into the editor's image library, so the fuzzer
// sees their coverage.
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/support/FuzzSupport.h"
#include "platform/image/DdsFile.h"
#include "platform/image/ImageFile.h"

namespace {

// Large images are read as small ones are, only slower: a few bytes of header can claim
// millions of pixels, which the decoders then fill. The fuzzer skips those to spend its time on
// the decoders' logic; the refusal of images past the loader's limit is a unit test.
constexpr long long kLargestFuzzedImage = 64 * 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto claimed = image::ReadImageSize(bytes);
  if (claimed && static_cast<long long>(claimed->width) * claimed->height > kLargestFuzzedImage) {
    return 0;
  }
  const auto texels = image::DecodeImage(bytes);
  const auto texture = image::DecodeTexture(bytes);
  FUZZ_CHECK(texels.ok() == texture.ok());
  if (!texels) return 0;

  FUZZ_CHECK(texels->width > 0 && texels->height > 0);
  FUZZ_CHECK(texels->pixels.size() ==
             static_cast<std::size_t>(texels->width) * static_cast<std::size_t>(texels->height));
  const image::Level& top = texture->levels[0];
  FUZZ_CHECK(top.width == texels->width && top.height == texels->height);
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) {
    FUZZ_CHECK(texture->levels.size() == image::ReadDds(bytes)->levels.size());
    return 0;
  }
  FUZZ_CHECK(texture->format == image::Format::A8R8G8B8);
  FUZZ_CHECK(static_cast<int>(texture->levels.size()) ==
             image::FullMipCount(texels->width, texels->height));
  FUZZ_CHECK(top.bytes.size() == texels->pixels.size() * 4);
  FUZZ_CHECK(std::memcmp(top.bytes.data(), texels->pixels.data(), top.bytes.size()) == 0);
  return 0;
}
