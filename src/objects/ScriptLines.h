#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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
  constexpr explicit Separators(std::string_view separators) : all_(separators) {
    // Up to four bytes, each repeated over a word; a shorter set repeats its first byte.
    if (!separators.empty() && separators.size() <= 4) {
      for (std::size_t i = 0; i < 4; ++i) {
        const auto code = static_cast<unsigned char>(separators[i < separators.size() ? i : 0]);
        words_[i] = kOnes * code;
      }
      byWords_ = std::endian::native == std::endian::little;
    }
    for (const char s : separators) {
      const auto code = static_cast<unsigned char>(s);
      if (code >= 64) {
        small_ = false;
        return;
      }
      mask_ |= std::uint64_t{1} << code;
    }
  }

  // Where the first byte of text[at, end) that is in the set is; `end` without one. A set of at
  // most four bytes (every set the readers use) is looked for eight bytes at a time, so a key of
  // twenty characters takes three steps instead of twenty.
  std::size_t Find(std::string_view text, std::size_t at, std::size_t end) const {
    if (!byWords_) {
      while (at < end && !Has(text[at])) ++at;
      return at;
    }
    // Whole words are loaded as such; only the last few bytes are copied into a padded word.
    for (; end - at >= 8; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      if (const std::uint64_t found = Matches(word)) return at + FirstByte(found);
    }
    if (at < end) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, end - at);
      // Not the padding.
      const std::uint64_t found = Matches(word) & ((std::uint64_t{1} << (8 * (end - at))) - 1);
      if (found != 0) return at + FirstByte(found);
    }
    return end;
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
  static constexpr std::uint64_t kOnes = 0x0101010101010101u;
  static std::uint64_t ZeroBytes(std::uint64_t x) { return (x - kOnes) & ~x & (kOnes << 7); }
  // The high bit of each byte of `word` equal to a separator, and maybe of bytes above it: a
  // byte equal to one is a zero byte of `word ^ separator`, and the lowest byte ZeroBytes marks
  // is always such a byte.
  std::uint64_t Matches(std::uint64_t word) const {
    return ZeroBytes(word ^ words_[0]) | ZeroBytes(word ^ words_[1]) | ZeroBytes(word ^ words_[2]) |
           ZeroBytes(word ^ words_[3]);
  }
  static std::size_t FirstByte(std::uint64_t found) {
    return static_cast<std::size_t>(std::countr_zero(found)) / 8;
  }

  std::string_view all_;
  std::uint64_t words_[4] = {};
  bool byWords_ = false;
  std::uint64_t mask_ = 0;
  bool small_ = true;
};

// SplitKeyValue's kTrimSeparators split on views: `text` without the separators at its ends is
// cut at its first separator into the key before it and the value after it, the value without
// the separators at its start; without a separator the key is the whole text and the value empty.
inline void Split(std::string_view text, std::string_view& key, std::string_view& value,
                  const Separators& set) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && set.Has(text[begin])) ++begin;
  while (end > begin && set.Has(text[end - 1])) --end;
  if (begin == end) {
    key = value = {};
    return;
  }
  const std::size_t at = set.Find(text, begin, end);
  key = text.substr(begin, at - begin);
  if (at == end) {
    value = {};
    return;
  }
  std::size_t from = at + 1;
  while (from < end && set.Has(text[from])) ++from;
  value = text.substr(from, end - from);
}

// The sets the readers split with, made once.
inline constexpr Separators kBlankSeparators{kBlanks};
inline constexpr Separators kSlashSeparators{"/"};

inline void Split(std::string_view text, std::string_view& key, std::string_view& value,
                  std::string_view separators) {
  Split(text, key, value, Separators(separators));
}

// Cuts `line` at the longest line the game reads, then splits it at the first blank, tab, CR or
// LF into a key and a value.
inline void SplitLine(std::string& line, std::string_view& key, std::string_view& value) {
  if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
  Split(line, key, value, kBlankSeparators);
}

// One number of a triple; one beyond the range of a float reads as 0, like one that is not a
// number (sys::AtofFloat).
inline float ReadTriplePart(std::string_view part) { return sys::AtofFloat(part); }

// Three numbers joined by "/": x, then the rest split again into y and z; a part that is empty,
// not a number or beyond the range of a float reads as 0.
inline math::Vec3 ReadTriple(std::string_view value) {
  std::string_view x, rest, y, z;
  Split(value, x, rest, kSlashSeparators);
  Split(rest, y, z, kSlashSeparators);
  return {ReadTriplePart(x), ReadTriplePart(y), ReadTriplePart(z)};
}

// Appends a triple as the object files write it: three numbers joined by "/", each with at most
// six significant digits (sys::FormatNumber).
inline void AppendTriple(std::string& text, math::Vec3 v) {
  text += sys::FormatNumber(static_cast<double>(v.x));
  text += '/';
  text += sys::FormatNumber(static_cast<double>(v.y));
  text += '/';
  text += sys::FormatNumber(static_cast<double>(v.z));
}

// A triple's text as the object files write it.
inline std::string TripleText(math::Vec3 v) {
  std::string text;
  AppendTriple(text, v);
  return text;
}

// Whether `v` is written as `expected` is: a part within rounding of it is written as it. The
// writers leave out a triple that is written as its default (a scale of 1/1/1, no rotation), so
// that a file reads back to what it says: decided on the value in memory, a scale of 1.0000001
// would be written as 1/1/1 once and left out only at the next save.
inline bool WrittenAs(math::Vec3 v, math::Vec3 expected) {
  return v == expected || TripleText(v) == TripleText(expected);
}

// Degrees in files, radians in memory, by the game's single-precision factors.
inline constexpr float kDegreesToRadians = 0.017453293f;
inline constexpr float kRadiansToDegrees = 57.295776f;

}  // namespace objects_script
