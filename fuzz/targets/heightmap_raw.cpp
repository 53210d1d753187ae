// libFuzzer: -max_len=8200
//
// The heightmap file "Heightmap.raw": 16-bit little-endian samples, no header, the side taken
// from the file's size. An accepted file gives a square map whose side is a multiple of 64 and
// whose samples are the file's first side x side ones; saving it and reading that back gives the
// same map. A refused file leaves the map empty.
#include <cstdint>
#include <span>

#include "fuzz/support/FuzzSupport.h"
#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const std::string path =
      scratch.Write("level/Heightmap.raw", std::span<const std::uint8_t>(data, size)).string();

  Heightmap map;
  const sys::Status loaded = map.LoadRaw(path);
  if (!loaded) {
    FUZZ_CHECK(map.Width() == 0 && map.Heights().empty());
    return 0;
  }
  const int side = map.Width();
  FUZZ_CHECK(side > 0 && side % kMapBlock == 0 && side <= kMaxMapSide);
  const std::size_t samples = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  FUZZ_CHECK(map.Heights().size() == samples && 2 * samples <= size);
  for (std::size_t i = 0; i < samples; ++i) {
    FUZZ_CHECK(map.Heights()[i] == (data[2 * i] | data[2 * i + 1] << 8));
  }

  FUZZ_CHECK(map.SaveRaw());
  FUZZ_CHECK(fuzz::ReadFile(path).size() == 2 * samples);
  Heightmap again;
  FUZZ_CHECK(again.LoadRaw(path));
  FUZZ_CHECK(again.Width() == side);
  FUZZ_CHECK(std::equal(again.Heights().begin(), again.Heights().end(), map.Heights().begin()));
  return 0;
}
