// libFuzzer: -max_len=4200
//
// The material map file "Materialmap.raw": one byte per cell, no header, the side taken from
// the file's size, read beside a heightmap of the same side and one of three times it, which it
// does not fit. An accepted file gives a square map whose side is a multiple of 64 that fits the
// heightmap's, holding the file's first
// side x side bytes; saving it and reading that back gives the same map. A refused file leaves
// the map empty.
#include <algorithm>
#include <cstdint>
#include <span>

#include "fuzz/support/FuzzSupport.h"
#include "terrain/MapGrid.h"
#include "terrain/MaterialMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const std::string path =
      scratch.Write("level/Materialmap.raw", std::span<const std::uint8_t>(data, size)).string();

  for (const int heightmapSide : {64, 192}) {
    MaterialMap map;
    if (!map.LoadRaw(path, heightmapSide)) {
      FUZZ_CHECK(map.Width() == 0 && map.Cells().empty());
      continue;
    }
    const int side = map.Width();
    FUZZ_CHECK(side > 0 && side % kMapBlock == 0 && side <= kMaxMapSide);
    const int ratio = std::max(side, heightmapSide) / std::min(side, heightmapSide);
    FUZZ_CHECK(std::max(side, heightmapSide) % std::min(side, heightmapSide) == 0);
    FUZZ_CHECK((ratio & (ratio - 1)) == 0);
    const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    FUZZ_CHECK(map.Cells().size() == cells && cells <= size);
    FUZZ_CHECK(std::equal(map.Cells().begin(), map.Cells().end(), data));

    FUZZ_CHECK(map.SaveRaw());
    MaterialMap again;
    FUZZ_CHECK(again.LoadRaw(path, heightmapSide));
    FUZZ_CHECK(again.Width() == side);
    FUZZ_CHECK(std::equal(again.Cells().begin(), again.Cells().end(), data));
    scratch.Write("level/Materialmap.raw", std::span<const std::uint8_t>(data, size));
  }
  return 0;
}
