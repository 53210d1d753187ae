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

// True when `c` is one of `separators`. A loop of its own: the library's find_first_of looks each
// character of the text up with a call of its own, and these run over every line of a level.
inline bool IsSeparator(char c, std::string_view separators) {
  for (const char s : separators) {
    if (s == c) return true;
  }
  return false;
}

// SplitKeyValue's kTrimSeparators split on views: `text` without the separators at its ends is
// cut at its first separator into the key before it and the value after it, the value without
// the separators at its start; without a separator the key is the whole text and the value empty.
inline void Split(std::string_view text, std::string_view& key, std::string_view& value,
                  std::string_view separators) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsSeparator(text[begin], separators)) ++begin;
  while (end > begin && IsSeparator(text[end - 1], separators)) --end;
  if (begin == end) {
    key = value = {};
    return;
  }
  std::size_t at = begin;
  while (at < end && !IsSeparator(text[at], separators)) ++at;
  key = text.substr(begin, at - begin);
  if (at == end) {
    value = {};
    return;
  }
  std::size_t from = at + 1;
  while (from < end && IsSeparator(text[from], separators)) ++from;
  value = text.substr(from, end - from);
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
