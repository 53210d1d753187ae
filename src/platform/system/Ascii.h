#pragma once

#include <string>
#include <string_view>

// Keywords, names and file names from the game's scripts compare without regard to case.
// Only the ASCII letters fold: the result never depends on the process locale, and a name
// with other characters compares byte for byte there.
namespace sys {

// 'A' to 'Z' become 'a' to 'z'; every other byte stays.
constexpr char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are equal after FoldAscii of every byte.
bool EqualsNoCase(std::string_view a, std::string_view b);

// `text` with every byte folded by FoldAscii.
std::string ToLowerAscii(std::string_view text);

}  // namespace sys
