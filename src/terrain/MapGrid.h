#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/system/BulkMemory.h"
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

// What a raw map file of a given size holds: the largest square map of whole cells that fits in
// it, and the bytes beyond that square, which are not part of the map.
struct RawMapLayout {
  int side = 0;
  std::uint64_t ignoredBytes = 0;
};

// The layout of a raw square map file of `fileBytes` bytes whose cells are `bytesPerCell` bytes:
// side = the whole square root of the whole cells in the file. Refused, with a reason that
// follows the file's name: a file too short for one cell, and a side that is not a multiple of 64
// or is larger than kMaxMapSide (a larger square cannot be read as a smaller one: its rows would
// run into each other).
sys::Result<RawMapLayout> RawMapSide(std::uint64_t fileBytes, int bytesPerCell);

// The cells of a raw map file and the side they make.
struct RawMapBytes {
  int side = 0;
  sys::BulkBytes bytes;  // side x side x bytesPerCell
};

// Reads a raw square map whose cells are `bytesPerCell` bytes: the first side x side cells of
// the layout RawMapSide gives; the bytes beyond them are logged and left unread. The file is
// found without regard to case. Refused, with a reason naming the file: a missing or unreadable
// file, and the layouts RawMapSide refuses.
sys::Result<RawMapBytes> ReadRawMap(const std::string& path, int bytesPerCell);

// As ReadRawMap, reading the cells straight into the storage that `cells(side)` gives once the
// side is known: the side x side x bytesPerCell bytes to fill. `cells` is not called for a layout
// that is refused; after a refusal that follows it (a read that failed), what it gave holds
// nothing of use. Returns the side.
sys::Result<int> ReadRawMapInto(const std::string& path, int bytesPerCell,
                                const std::function<std::span<std::uint8_t>(int side)>& cells);

// Whether a raw square map file can be read, without reading its cells: refused as ReadRawMap
// refuses a file that is missing, cannot be opened or has a layout RawMapSide refuses.
sys::Status CheckRawMap(const std::string& path, int bytesPerCell);

// Checks a side for a new map: a multiple of 64 from 64 to kMaxMapSide.
sys::Status CheckMapSide(int side);
