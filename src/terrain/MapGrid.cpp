#include "terrain/MapGrid.h"

#include <cmath>

#include "platform/system/Path.h"

sys::Status CheckMapSide(int side) {
  if (side <= 0 || side % kMapBlock != 0 || side > kMaxMapSide) {
    return sys::Fail("a map side of " + std::to_string(side) + " cells is not a multiple of " +
                     std::to_string(kMapBlock) + " from " + std::to_string(kMapBlock) + " to " +
                     std::to_string(kMaxMapSide));
  }
  return {};
}

sys::Result<RawMapBytes> ReadRawMap(const std::string& path, int bytesPerCell) {
  auto bytes = sys::ReadFileBytes(path);
  if (!bytes) return sys::Fail(bytes.reason());
  const std::size_t size = bytes->size();
  if (size == 0) return sys::Fail(sys::Quoted(path) + " is empty");
  const std::size_t cells = size / static_cast<std::size_t>(bytesPerCell);
  std::size_t side = static_cast<std::size_t>(std::sqrt(static_cast<double>(cells)));
  while (side * side > cells) --side;
  while ((side + 1) * (side + 1) <= cells) ++side;
  if (side * side * static_cast<std::size_t>(bytesPerCell) != size) {
    return sys::Fail(sys::Quoted(path) + " holds " + std::to_string(size) +
                     " bytes, which is not a square map of " + std::to_string(bytesPerCell) +
                     "-byte cells");
  }
  if (side > static_cast<std::size_t>(kMaxMapSide)) {
    return sys::Fail(sys::Quoted(path) + " is " + std::to_string(side) +
                     " cells wide, more than the " + std::to_string(kMaxMapSide) +
                     " a map can have");
  }
  if (side % kMapBlock != 0) {
    return sys::Fail(sys::Quoted(path) + " is " + std::to_string(side) +
                     " cells wide; a map side must be a multiple of " + std::to_string(kMapBlock));
  }
  return RawMapBytes{static_cast<int>(side), std::move(bytes).value()};
}
