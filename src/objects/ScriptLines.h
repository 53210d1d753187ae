#pragma once

#include <string>

#include "config/ConfigScript.h"
#include "platform/math/Vector.h"
#include "platform/system/Numbers.h"

// How the readers of the game's object scripts take a line apart.
namespace objects_script {

// Cuts `line` at the longest line the game reads, then splits it at the first blank, tab, CR or
// LF into a key and a value (separators trimmed from both ends of the line and the value's start).
inline void SplitLine(std::string& line, std::string& key, std::string& value) {
  if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
  SplitKeyValue(line, key, value, kBlanks, SplitForm::kTrimSeparators);
}

// Three numbers joined by "/": x, then the rest split again into y and z; a part that is empty or
// not a number reads as 0.
inline math::Vec3 ReadTriple(const std::string& value) {
  std::string x, rest, y, z;
  SplitKeyValue(value, x, rest, "/", SplitForm::kTrimSeparators);
  SplitKeyValue(rest, y, z, "/", SplitForm::kTrimSeparators);
  return {static_cast<float>(sys::Atof(x)), static_cast<float>(sys::Atof(y)),
          static_cast<float>(sys::Atof(z))};
}

// Degrees in files, radians in memory, by the game's single-precision factors.
inline constexpr float kDegreesToRadians = 0.017453293f;
inline constexpr float kRadiansToDegrees = 57.295776f;

}  // namespace objects_script
