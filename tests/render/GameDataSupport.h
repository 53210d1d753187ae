#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/DdsFile.h"
#include "platform/image/Format.h"
#include "platform/system/Log.h"

// Small game files for the tests of the libraries: textures of one colour, and the log's lines.
namespace game_data {

// An A8R8G8B8 DDS file of `side` x `side` texels of `color`, one level.
inline std::vector<std::uint8_t> SolidDds(std::uint32_t color, int side = 4) {
  image::Image texture = image::MakeImage(image::Format::A8R8G8B8, side, side, 1);
  for (std::size_t i = 0; i < texture.levels[0].bytes.size(); i += 4) {
    for (int b = 0; b < 4; ++b) {
      texture.levels[0].bytes[i + b] = static_cast<std::uint8_t>(color >> (8 * b));
    }
  }
  return image::WriteDds(texture);
}

// The captured log's lines that start with `prefix`, in order.
inline std::vector<std::string> LinesStartingWith(const sys::LogCapture& log,
                                                  const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const std::string& text = log.Text();
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.starts_with(prefix)) lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace game_data
