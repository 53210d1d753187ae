#include "platform/system/Ascii.h"

#include <cstdint>
#include <cstring>

namespace sys {

namespace {

// Eight bytes are folded at once, with no comparison of single bytes: keys are compared on
// every line the readers take apart.
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// FoldAscii of each byte of `word`. Every byte's low seven bits plus a constant set its high bit
// when they are at least 'A', or above 'Z', without carrying into the next byte; the bytes with
// the first and not the second, and no high bit of their own, are the letters 'A' to 'Z', which
// gain 0x20.
std::uint64_t FoldWord(std::uint64_t word) {
  const std::uint64_t low = word & (kOnes * 0x7F);
  const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
  const std::uint64_t aboveZ = low + kOnes * (0x7F - 'Z');
  const std::uint64_t upper = fromA & ~aboveZ & ~word & (kOnes * 0x80);
  return word | (upper >> 2);
}

std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t size = a.size();
  if (size < 8) {
    for (std::size_t at = 0; at < size; ++at) {
      if (FoldAscii(a[at]) != FoldAscii(b[at])) return false;
    }
    return true;
  }
  // Whole words, then the last eight bytes, which may take some of the last word's again.
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    if (FoldWord(Word(a.data() + at)) != FoldWord(Word(b.data() + at))) return false;
  }
  return FoldWord(Word(a.data() + size - 8)) == FoldWord(Word(b.data() + size - 8));
}

std::string ToLowerAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

}  // namespace sys
