#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ConfigScript.h"
#include "platform/math/Vector.h"
#include "platform/system/Numbers.h"

// How the readers of the game's object scripts take a line apart. A level's objects file runs to
// hundreds of thousands of lines, so the parts are views into the line, not copies.
namespace objects_script {

// A set of separator characters, looked up without a search: the library's find_first_of looks
// each character of the text up with a call of its own, and these run over every line of a level.
// Blanks, line ends and '/' are below 64 and are kept as bits of one word.
class Separators {
 public:
  explicit Separators(std::string_view separators) : all_(separators) {
    for (const char s : separators) {
      const auto code = static_cast<unsigned char>(s);
      if (code >= 64) {
        small_ = false;
        return;
      }
      mask_ |= std::uint64_t{1} << code;
    }
  }

  bool Has(char c) const {
    if (small_) {
      // The bit of `c`, and no bit for codes of 64 and above (1 >> (code / 64) is 0 for them).
      const auto code = static_cast<unsigned char>(c);
      return ((mask_ >> (code & 63u)) & (1u >> (code >> 6))) != 0;
    }
    for (const char s : all_) {
      if (s == c) return true;
    }
    return false;
  }

 private:
  std::string_view all_;
  std::uint64_t mask_ = 0;
  bool small_ = true;
};

// SplitKeyValue's kTrimSeparators split on views: `text` without the separators at its ends is
// cut at its first separator into the key before it and the value after it, the value without
// the separators at its start; without a separator the key is the whole text and the value empty.
inline void Split(std::string_view text, std::string_view& key, std::string_view& value,
                  std::string_view separators) {
  const Separators set(separators);
  std::size_t begin = 0, end = text.size();
  while (begin < end && set.Has(text[begin])) ++begin;
  while (end > begin && set.Has(text[end - 1])) --end;
  if (begin == end) {
    key = value = {};
    return;
  }
  std::size_t at = begin;
  while (at < end && !set.Has(text[at])) ++at;
  key = text.substr(begin, at - begin);
  if (at == end) {
    value = {};
    return;
  }
  std::size_t from = at + 1;
  while (from < end && set.Has(text[from])) ++from;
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
