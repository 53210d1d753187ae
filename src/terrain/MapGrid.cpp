#include "terrain/MapGrid.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/system/Log.h"
#include "platform/system/OpenFile.h"
#include "platform/system/Path.h"

sys::Status CheckMapSide(int side) {
  if (side <= 0 || side % kMapBlock != 0 || side > kMaxMapSide) {
    return sys::Fail("a map side of " + std::to_string(side) + " cells is not a multiple of " +
                     std::to_string(kMapBlock) + " from " + std::to_string(kMapBlock) + " to " +
                     std::to_string(kMaxMapSide));
  }
  return {};
}

sys::Result<RawMapLayout> RawMapSide(std::uint64_t fileBytes, int bytesPerCell) {
  const std::uint64_t cells = fileBytes / static_cast<std::uint64_t>(bytesPerCell);
  if (cells == 0) {
    return sys::Fail(fileBytes == 0
                         ? std::string("is empty")
                         : "holds " + std::to_string(fileBytes) + " bytes, less than one cell of " +
                               std::to_string(bytesPerCell));
  }
  std::uint64_t side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(cells)));
  while (side * side > cells) --side;
  while ((side + 1) * (side + 1) <= cells) ++side;
  const std::string holds = "holds " + std::to_string(fileBytes) + " bytes, a map " +
                            std::to_string(side) + " cells wide";
  if (side > static_cast<std::uint64_t>(kMaxMapSide)) {
    return sys::Fail(holds + ", more than the " + std::to_string(kMaxMapSide) + " a map can have");
  }
  if (side % kMapBlock != 0) {
    return sys::Fail(holds + "; a map side must be a multiple of " + std::to_string(kMapBlock));
  }
  return RawMapLayout{static_cast<int>(side),
                      fileBytes - side * side * static_cast<std::uint64_t>(bytesPerCell)};
}

namespace {

// A raw map file found, opened and measured, its cells not read yet.
struct OpenedRawMap {
  sys::detail::OpenedFile file;
  RawMapLayout layout;
};

sys::Result<OpenedRawMap> OpenRawMap(const std::string& path, int bytesPerCell) {
  auto found = sys::ResolveExisting(path);
  if (!found) return sys::Fail(sys::Quoted(path) + " does not exist");
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(*found, ec);
  if (ec) return sys::Fail("cannot read " + sys::Quoted(path) + ": " + ec.message());
  auto layout = RawMapSide(size, bytesPerCell);
  if (!layout) return sys::Fail(sys::Quoted(path) + " " + layout.reason());
  auto file = sys::detail::OpenExistingFile(*found);
  if (!file) return file.error();
  return OpenedRawMap{std::move(file).value(), *layout};
}

}  // namespace

sys::Result<int> ReadRawMapInto(const std::string& path, int bytesPerCell,
                                const std::function<std::span<std::uint8_t>(int side)>& cells) {
  auto opened = OpenRawMap(path, bytesPerCell);
  if (!opened) return opened.error();
  const RawMapLayout& layout = opened->layout;
  // Only the map's own bytes are read: what lies beyond the square is counted, not loaded.
  const std::size_t mapBytes = static_cast<std::size_t>(layout.side) *
                               static_cast<std::size_t>(layout.side) *
                               static_cast<std::size_t>(bytesPerCell);
  const std::span<std::uint8_t> into = cells(layout.side);
  const long got = sys::detail::ReadFully(opened->file.fd(), reinterpret_cast<char*>(into.data()),
                                          std::min(mapBytes, into.size()));
  if (got < 0) return sys::Fail("cannot read " + sys::Quoted(opened->file.path().string()));
  if (static_cast<std::size_t>(got) < mapBytes) {
    return sys::Fail(sys::Quoted(path) + " became shorter while it was read");
  }
  if (layout.ignoredBytes > 0) {
    GetLog().Line("Bytes beyond the square map ignored : ", path, " ", layout.ignoredBytes);
  }
  return layout.side;
}

sys::Result<RawMapBytes> ReadRawMap(const std::string& path, int bytesPerCell) {
  RawMapBytes raw;
  auto side = ReadRawMapInto(path, bytesPerCell, [&](int cellsPerSide) {
    raw.bytes.resize(static_cast<std::size_t>(cellsPerSide) *
                     static_cast<std::size_t>(cellsPerSide) *
                     static_cast<std::size_t>(bytesPerCell));
    return std::span<std::uint8_t>(raw.bytes);
  });
  if (!side) return side.error();
  raw.side = *side;
  return raw;
}

sys::Status CheckRawMap(const std::string& path, int bytesPerCell) {
  auto opened = OpenRawMap(path, bytesPerCell);
  if (!opened) return opened.error();
  return {};
}
