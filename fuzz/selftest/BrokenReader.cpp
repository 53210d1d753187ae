// A reader broken on purpose, for the harness's own test: a copy of the raw map reading with its
// length check left out, so a file shorter than the side it claims is read past its end.
// scripts/fuzz must report it as a crash (fuzz/selftest/run checks that).
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte claims the side; the cells follow. The check against `size` is missing.
  const std::size_t side = data[0];
  std::vector<std::uint8_t> cells(side * side);
  std::memcpy(cells.data(), data + 1, cells.size());
  return cells.empty() ? 0 : cells[0] == 0xFF;
}
