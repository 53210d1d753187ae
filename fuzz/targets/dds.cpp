// libFuzzer: -max_len=65536
//
// The DDS reader on a file held in memory. An accepted file is a consistent mip chain of its
// format, every level decodes, and writing it and reading that back gives the same image.
#include <cstdint>
#include <span>

#include "fuzz/support/FuzzSupport.h"
#include "platform/image/Convert.h"
#include "platform/image/DdsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = image::ReadDds(std::span<const std::uint8_t>(data, size));
  if (!read) {
    FUZZ_CHECK(!read.reason().empty());
    return 0;
  }
  const image::Image& image = *read;
  FUZZ_CHECK(!image.levels.empty());
  const int top = image.levels[0].width, topHeight = image.levels[0].height;
  FUZZ_CHECK(static_cast<int>(image.levels.size()) <= image::FullMipCount(top, topHeight));
  int w = top, h = topHeight;
  std::size_t bytes = 0;
  for (const image::Level& level : image.levels) {
    FUZZ_CHECK(level.width == w && level.height == h);
    FUZZ_CHECK(level.bytes.size() == image::LevelSize(image.format, w, h));
    bytes += level.bytes.size();
    const image::Bitmap texels = image::Decode(image.format, level);
    FUZZ_CHECK(texels.width == w && texels.height == h);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  FUZZ_CHECK(image::kDdsHeaderBytes + bytes <= size);

  const auto again = image::ReadDds(image::WriteDds(image));
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again->format == image.format);
  FUZZ_CHECK(again->levels.size() == image.levels.size());
  for (std::size_t i = 0; i < image.levels.size(); ++i) {
    FUZZ_CHECK(again->levels[i].bytes == image.levels[i].bytes);
  }
  return 0;
}
