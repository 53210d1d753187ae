#pragma once

#include <concepts>
#include <cstdint>
#include <ios>
#include <string>
#include <string_view>

// Numbers in text files are read and written in the C locale whatever locale the process
// or the C++ global locale is set to, so a level saved under a comma-decimal locale still
// reads "0.5" and writes "0.5".
namespace sys {

// Reads a floating-point number the way the C runtime's atof does: leading whitespace is
// skipped, then the longest prefix of the form [sign] digits [. digits] [e|E [sign] digits]
// (at least one digit before the exponent) is converted; anything after it is ignored.
// No prefix of that form gives 0. Hexadecimal, "inf" and "nan" are not numbers here.
// Too large gives +-HUGE_VAL, too small +-0 or a denormal, as the C runtime does.
double Atof(std::string_view text);

// Reads a number of a file into a float: Atof, and a value beyond the range of a float reads as
// 0, like text that is not a number, since it would be infinite, which no file the editor writes
// holds (FormatNumber). Every reader of a float in the level's scripts reads by this rule.
float AtofFloat(std::string_view text);

// Reads an integer the way the C runtime's atol/atoi do: whitespace, [sign] digits, the rest
// ignored, no digits gives 0. The result saturates at the 32-bit limits (2147483647,
// -2147483648) rather than wrapping: the files were written by a program whose long is 32 bits.
std::int32_t Atol(std::string_view text);
inline int Atoi(std::string_view text) { return Atol(text); }

// Cuts `value` toward zero to a 32-bit integer, as a cast does, but defined for every value:
// beyond the 32-bit range it saturates at the nearest limit, and NaN gives 0. For numbers
// read from files, where a plain cast of an out-of-range value would be undefined.
std::int32_t TruncateToInt32(double value);

// Writes a floating-point value as a C++ stream does by default: printf's %g with 6
// significant digits ("0.5", "1e-07", "100000", "1e+06", "-0"). A value that is not finite is
// written as "0", as AtofFloat reads one beyond a float's range: no file the editor writes holds
// "inf" or "nan", which no reader of the game's scripts takes for a number.
std::string FormatNumber(double value);

// Writes an integer in plain decimal, no grouping.
template <std::integral T>
std::string FormatNumber(T value) {
  return std::to_string(value);
}

// Gives `stream` the classic locale, so `stream << 1.5f` writes "1.5" and `stream << 1000`
// writes "1000" under any global locale. Every stream that writes a file or a log line goes
// through this (the writers in this library do it themselves). Returns the stream.
std::ios_base& UseClassicLocale(std::ios_base& stream);

}  // namespace sys
