#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "config/ConfigScript.h"
#include "platform/math/Vector.h"
#include "platform/system/Numbers.h"

// How the readers of the game's object scripts take a line apart. A level's objects file runs to
// hundreds of thousands of lines, so the parts are views into the line, not copies.
namespace objects_script {

// SplitKeyValue's kTrimSeparators split on views: `text` without the separators at its ends is
// cut at its first separator into the key before it and the value after it, the value without
// the separators at its start; without a separator the key is the whole text and the value empty.
inline void Split(std::string_view text, std::string_view& key, std::string_view& value,
                  std::string_view separators) {
  const auto first = text.find_first_not_of(separators);
  if (first == std::string_view::npos) {
    key = value = {};
    return;
  }
  text = text.substr(first, text.find_last_not_of(separators) - first + 1);
  const auto at = text.find_first_of(separators);
  if (at == std::string_view::npos) {
    key = text;
    value = {};
    return;
  }
  key = text.substr(0, at);
  value = text.substr(at + 1);
  value.remove_prefix(std::min(value.size(), value.find_first_not_of(separators)));
}

// Cuts `line` at the longest line the game reads, then splits it at the first blank, tab, CR or
// LF into a key and a value.
inline void SplitLine(std::string& line, std::string_view& key, std::string_view& value) {
  if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
  Split(line, key, value, kBlanks);
}

// One number of a triple; one beyond the range of a float reads as 0, like one that is not a
// number: it would be infinite, which the writers cannot write so that it reads back.
inline float ReadTriplePart(std::string_view part) {
  const auto value = static_cast<float>(sys::Atof(part));
  return std::isfinite(value) ? value : 0.0f;
}

// Three numbers joined by "/": x, then the rest split again into y and z; a part that is empty,
// not a number or beyond the range of a float reads as 0.
inline math::Vec3 ReadTriple(std::string_view value) {
  std::string_view x, rest, y, z;
  Split(value, x, rest, "/");
  Split(rest, y, z, "/");
  return {ReadTriplePart(x), ReadTriplePart(y), ReadTriplePart(z)};
}

// Degrees in files, radians in memory, by the game's single-precision factors.
inline constexpr float kDegreesToRadians = 0.017453293f;
inline constexpr float kRadiansToDegrees = 57.295776f;

}  // namespace objects_script
