// libFuzzer: -max_len=4200
//
// The material map file "Materialmap.raw": one byte per cell, no header, the side taken from
// the file's size as RawMapSide gives it, read beside a heightmap of side 64 and one of side 192,
// which a map of the file's own side never fits. The file is read whole exactly when RawMapSide
// reads its size and the side fits the heightmap's; the map then holds the file's first
// side x side bytes. Otherwise a file shorter than a map of the heightmap's side is that map cut
// short: its bytes, then Dry Sand. Saving a map read either way and reading that back gives the
// same map. A refused file leaves the map empty.
#include <algorithm>
#include <cstdint>
#include <span>

#include "fuzz/support/FuzzSupport.h"
#include "terrain/MapGrid.h"
#include "terrain/MaterialMap.h"

namespace {

// Whether a material map of `side` fits a heightmap of `heightmapSide`: one is the other times a
// power of two.
bool SidesFit(int side, int heightmapSide) {
  const int large = std::max(side, heightmapSide), small = std::min(side, heightmapSide);
  const int ratio = large / small;
  return large % small == 0 && (ratio & (ratio - 1)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const std::string path =
      scratch.Write("level/Materialmap.raw", std::span<const std::uint8_t>(data, size)).string();

  const auto layout = RawMapSide(size, 1);
  for (const int heightmapSide : {64, 192}) {
    MaterialMap map;
    const sys::Status loaded = map.LoadRaw(path, heightmapSide);
    const bool whole = layout.ok() && SidesFit(layout->side, heightmapSide);
    const std::size_t heightmapCells = static_cast<std::size_t>(heightmapSide) * heightmapSide;
    const bool cutShort = !whole && size < heightmapCells;
    FUZZ_CHECK(loaded.ok() == (whole || cutShort));
    if (!loaded) {
      FUZZ_CHECK(!loaded.reason().empty());
      FUZZ_CHECK(map.Width() == 0 && map.Cells().empty());
      continue;
    }
    const int side = map.Width();
    FUZZ_CHECK(side == (whole ? layout->side : heightmapSide));
    FUZZ_CHECK(side > 0 && side % kMapBlock == 0 && side <= kMaxMapSide);
    const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    FUZZ_CHECK(map.Cells().size() == cells);
    FUZZ_CHECK(map.MissingCells() == (whole ? 0 : cells - size));
    const std::size_t fromFile = cells - map.MissingCells();
    FUZZ_CHECK(fromFile <= size);
    FUZZ_CHECK(std::equal(map.Cells().begin(), map.Cells().begin() + fromFile, data));
    FUZZ_CHECK(std::all_of(map.Cells().begin() + fromFile, map.Cells().end(),
                           [](std::uint8_t cell) { return cell == 10; }));

    FUZZ_CHECK(map.SaveRaw());
    MaterialMap again;
    FUZZ_CHECK(again.LoadRaw(path, heightmapSide));
    FUZZ_CHECK(again.Width() == side && again.MissingCells() == 0);
    FUZZ_CHECK(std::equal(again.Cells().begin(), again.Cells().end(), map.Cells().begin()));
    scratch.Write("level/Materialmap.raw", std::span<const std::uint8_t>(data, size));
  }
  return 0;
}
