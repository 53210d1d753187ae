// libFuzzer: -max_len=16384
//
// The texture-file layer read from a library file whose path line names the input, kept as an
// image file in the editor's folder: whatever the image holds, the layer is read (a bad image is
// no refusal), its path stays in the "$editorPath" form, and it holds either the decoded image or
// one transparent pixel; sampling wraps into that image, row by row as texel by texel.
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "layers/LayerFile.h"
#include "layers/TextureFileLayer.h"
#include "platform/image/ImageFile.h"
#include "platform/system/Log.h"
#include "platform/system/TextFile.h"

namespace {

// As for the image loader's target: huge claimed sizes only slow the fuzzer down.
constexpr long long kLargestFuzzedImage = 64 * 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto claimed = image::ReadImageSize(bytes);
  if (claimed && static_cast<long long>(claimed->width) * claimed->height > kLargestFuzzedImage) {
    return 0;
  }
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Clear();
  scratch.Write("tex/Grass.img", bytes);
  sys::LogCapture log;

  const std::string kept = "$editorPath\\TEX\\grass.img";
  auto read = ReadLibraryText("layer.1.0\r\ntexture\r\n" + kept + "\r\n", {});
  FUZZ_CHECK(read.ok());
  const auto* layer = dynamic_cast<const TextureFileLayer*>(read->get());
  FUZZ_CHECK(layer != nullptr);
  FUZZ_CHECK(layer->path == kept);
  FUZZ_CHECK(layer->width > 0 && layer->height > 0);
  FUZZ_CHECK(layer->pixels.size() ==
             static_cast<std::size_t>(layer->width) * static_cast<std::size_t>(layer->height));

  const auto decoded = image::DecodeImage(bytes);
  if (decoded) {
    FUZZ_CHECK(layer->width == decoded->width && layer->height == decoded->height);
    FUZZ_CHECK(layer->pixels == decoded->pixels);
    FUZZ_CHECK(log.Text().find("FailPlan") == std::string::npos);
  } else {
    FUZZ_CHECK(layer->width == 1 && layer->height == 1 && layer->pixels[0] == 0u);
    FUZZ_CHECK(log.Text().find("FileEnd\nFailPlan\nFailEnd\n") != std::string::npos);
  }

  std::vector<std::uint32_t> row(300);
  for (const int y : {-7, 0, 131}) {
    layer->SampleRow(-150, y, static_cast<int>(row.size()), row.data());
    for (std::size_t i = 0; i < row.size(); ++i) {
      FUZZ_CHECK(row[i] == layer->Sample(-150 + static_cast<int>(i), y));
    }
  }

  std::ostringstream written;
  sys::LineWriter writer(written);
  layer->Write(writer);
  FUZZ_CHECK(written.str() == "texture\r\n" + kept + "\r\n");
  return 0;
}
