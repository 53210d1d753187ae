#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/Result.h"

// What the square maps of a level (heights, materials) have in common: coordinates wrap, and
// their raw files hold side x side cells with no header.

// Terrain is drawn, textured and saved in blocks of 64 x 64 cells, so every map side is a
// multiple of this.
inline constexpr int kMapBlock = 64;

// The largest side a map may have; cell indices then stay well within an int.
inline constexpr int kMaxMapSide = 32768;

// v taken modulo n into 0 .. n - 1, for any v (n > 0). Map edits and lookups wrap, so a
// stroke across the east edge continues in column 0.
inline int WrapCoord(int v, int n) {
  const int r = v % n;
  return r < 0 ? r + n : r;
}

// The cells of a raw map file and the side they make.
struct RawMapBytes {
  int side = 0;
  std::vector<std::uint8_t> bytes;  // side x side x bytesPerCell
};

// Reads a raw square map whose cells are `bytesPerCell` bytes. The file is found without
// regard to case. Refused, with a reason naming the file: a missing or unreadable file, an
// empty one, one whose size is not bytesPerCell x side x side, and a side that is not a
// multiple of 64 or is larger than kMaxMapSide.
sys::Result<RawMapBytes> ReadRawMap(const std::string& path, int bytesPerCell);

// Checks a side for a new map: a multiple of 64 from 64 to kMaxMapSide.
sys::Status CheckMapSide(int side);
