#include "terrain/TerrainColorTexture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/image/Convert.h"
#include "platform/image/DdsFile.h"
#include "platform/image/Dxt1.h"
#include "platform/image/Mips.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "platform/system/Parallel.h"
#include "platform/system/Path.h"
#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"

namespace {

// The header patch of a saved tile: the linear-size flag (0x00080000 of the flags at bytes
// 8 .. 11, bit 0x08 of byte 10) and the byte size of level 0 in bytes 20 .. 23.
void PatchTileHeader(std::vector<std::uint8_t>& file, int width) {
  file[image::kDdsFlagsOffset + 2] |= 0x08;
  const std::uint32_t linearSize = static_cast<std::uint32_t>(width) * width / 2;
  for (int i = 0; i < 4; ++i) {
    file[image::kDdsPitchOrLinearSizeOffset + i] = static_cast<std::uint8_t>(linearSize >> (8 * i));
  }
}

// The DXT1 file of one tile: level 0 as it is (encoded once when the tile is in another
// format), the lower levels rebuilt from it.
std::vector<std::uint8_t> TileFile(const gfx::Texture& tile) {
  const image::Level& top = tile.Pixels().levels[0];
  const int width = top.width;
  image::Image dxt = image::MakeImage(image::Format::DXT1, width, width, 0);
  if (tile.Format() == image::Format::DXT1) {
    dxt.levels[0].bytes = top.bytes;
  } else {
    dxt.levels[0] = image::EncodeDxt1(image::Decode(tile.Format(), top));
  }
  image::BuildMipChain(dxt, 0, 1);
  std::vector<std::uint8_t> file = image::WriteDds(dxt);
  PatchTileHeader(file, width);
  return file;
}

// Fills the levels a DDS file left out, so every tile has its full mip chain.
void CompleteMipChain(image::Image& pixels) {
  const image::Level& top = pixels.levels[0];
  const int full = image::FullMipCount(top.width, top.height);
  const int have = static_cast<int>(pixels.levels.size());
  if (have >= full) return;
  if (!image::BuildsMipChain(pixels.format)) return;
  image::Image chain = image::MakeImage(pixels.format, top.width, top.height, 0);
  for (int i = 0; i < have; ++i) chain.levels[i] = std::move(pixels.levels[i]);
  image::BuildMipChain(chain, have - 1, 1);
  pixels = std::move(chain);
}

// The slot (row * slots per side + column) whose tile file `name` is, spelled in any case:
// "TxCCxRR.dds" with two digits each for a column and a row below the slots per side, as
// TileFileName spells it. Nothing for any other name.
std::optional<int> TileSlotOf(std::string_view name, int slotsPerSide) {
  if (name.size() != 11 || sys::FoldAscii(name[0]) != 't' || sys::FoldAscii(name[1]) != 'x' ||
      sys::FoldAscii(name[4]) != 'x' || !sys::EqualsNoCase(name.substr(7), ".dds")) {
    return std::nullopt;
  }
  const auto digit = [&](std::size_t at) { return name[at] >= '0' && name[at] <= '9'; };
  if (!digit(2) || !digit(3) || !digit(5) || !digit(6)) return std::nullopt;
  const int column = (name[2] - '0') * 10 + (name[3] - '0');
  const int row = (name[5] - '0') * 10 + (name[6] - '0');
  if (column >= slotsPerSide || row >= slotsPerSide) return std::nullopt;
  return row * slotsPerSide + column;
}

}  // namespace

std::string TerrainColorTexture::TileFileName(int column, int row) {
  char name[32];
  std::snprintf(name, sizeof name, "Tx%.2ux%.2u.dds", static_cast<unsigned>(column),
                static_cast<unsigned>(row));
  return name;
}

std::optional<int> TerrainColorTexture::SlotOfTileFile(std::string_view name) {
  return TileSlotOf(name, kSlotsPerSide);
}

int TerrainColorTexture::MapBlocks() const {
  return heightmap_ != nullptr ? heightmap_->Width() / kMapBlock : 0;
}

sys::Status TerrainColorTexture::InitScratch(gfx::Device* device) {
  device_ = device;
  tiles_.clear();
  tiles_.resize(static_cast<std::size_t>(kSlotsPerSide) * kSlotsPerSide);
  tilesX_ = 1;
  tilesY_ = 1;
  tileWidth_ = kNewTileWidth;
  scratch_.reset();
  if (device_ == nullptr) return sys::Fail("no device for the colour texture");
  auto scratch = device_->CreateTexture(kScratchSize, kScratchSize, 0, image::Format::A8R8G8B8,
                                        gfx::Pool::SystemMemory);
  if (!scratch) return sys::Fail(scratch.reason());
  scratch_ = std::move(scratch).value();
  return {};
}

void TerrainColorTexture::LoadTiles() {
  tiles_.clear();
  tiles_.resize(static_cast<std::size_t>(kSlotsPerSide) * kSlotsPerSide);
  tileWidth_ = 0;
  const int blocks = MapBlocks();
  int lastColumn = -1;
  int lastRow = -1;
  // One listing of the folder finds every slot's file: the slots its entries name (in any
  // case) are marked first, so only those are looked up, not every slot.
  const sys::FolderListing textures(std::filesystem::path(folder_) / "textures");
  std::vector<bool> named(static_cast<std::size_t>(kSlotsPerSide) * kSlotsPerSide);
  for (const std::string& entry : textures.Names()) {
    if (const std::optional<int> slot = TileSlotOf(entry, kSlotsPerSide)) {
      named[static_cast<std::size_t>(*slot)] = true;
    }
  }
  for (int r = 0; r < kSlotsPerSide; ++r) {
    for (int c = 0; c < kSlotsPerSide; ++c) {
      if (!named[static_cast<std::size_t>(r * kSlotsPerSide + c)]) continue;  // no tile here
      const std::string name = TileFileName(c, r);
      const auto path = textures.Find(name);
      if (!path) continue;
      auto bytes = sys::ReadFileBytes(*path);
      if (!bytes) {
        GetLog().Line("Tile ", name, " not loaded: ", bytes.reason());
        continue;
      }
      auto pixels = image::ReadDds(*bytes);
      if (!pixels) {
        GetLog().Line("Tile ", name, " not loaded: ", pixels.reason());
        continue;
      }
      const int width = pixels->levels[0].width;
      if (width != pixels->levels[0].height || width % 4 != 0) {
        GetLog().Line("Tile ", name, " not loaded: ", width, " x ", pixels->levels[0].height,
                      " texels is not a square of whole 4 x 4 blocks");
        continue;
      }
      if (tileWidth_ != 0 && width != tileWidth_) {
        GetLog().Line("Tile ", name, " not loaded: it is ", width, " texels wide, the tiles ",
                      tileWidth_);
        continue;
      }
      // The offsets come from the level's configuration and may be anything an int holds.
      const std::int64_t blockX = std::int64_t{tileOffsetX_} + c;
      const std::int64_t blockY = std::int64_t{tileOffsetY_} + r;
      if (blockX < 0 || blockY < 0 || blockX >= blocks || blockY >= blocks) {
        GetLog().Line("Tile ", name, " not loaded: block ", blockX, ",", blockY,
                      " lies outside the map of ", blocks, " x ", blocks, " blocks");
        continue;
      }
      CompleteMipChain(*pixels);
      if (device_ == nullptr) continue;
      auto texture = device_->CreateTexture(std::move(*pixels), gfx::Pool::Managed);
      if (!texture) {
        GetLog().Line("Tile ", name, " not loaded: ", texture.reason());
        continue;
      }
      tiles_[static_cast<std::size_t>(r * kSlotsPerSide + c)] = std::move(texture).value();
      if (tileWidth_ == 0) tileWidth_ = width;
      lastColumn = std::max(lastColumn, c);
      lastRow = std::max(lastRow, r);
    }
  }
  // Painting divides by the tile width, so a level without tiles keeps the new-level width.
  if (tileWidth_ == 0) tileWidth_ = kNewTileWidth;
  tilesX_ = lastColumn + 1 > 0 ? lastColumn + 1 : 1;
  tilesY_ = lastRow + 1 > 0 ? lastRow + 1 : 1;
  GetLog().Line("texWidth=", tilesX_, " ", "texHeight=", tilesY_, " ");
}

sys::Status TerrainColorTexture::CreateTiles(int offset, int count) {
  tiles_.clear();
  tiles_.resize(static_cast<std::size_t>(kSlotsPerSide) * kSlotsPerSide);
  const int blocks = MapBlocks();
  if (count < 1 || count > kSlotsPerSide || offset < 0 || offset + count > blocks) {
    const std::string reason = std::to_string(count) + " x " + std::to_string(count) +
                               " tiles from block " + std::to_string(offset) +
                               " do not fit a map of " + std::to_string(blocks) + " blocks";
    GetLog().Line("Tiles not created: ", reason);
    return sys::Fail(reason);
  }
  tileOffsetX_ = offset;
  tileOffsetY_ = offset;
  tilesX_ = count;
  tilesY_ = count;
  tileWidth_ = kNewTileWidth;
  if (device_ == nullptr) return sys::Fail("no device for the colour texture");
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < count; ++c) {
      auto tile = device_->CreateTexture(kNewTileWidth, kNewTileWidth, 0, image::Format::DXT1,
                                         gfx::Pool::Managed);
      if (!tile) return sys::Fail(tile.reason());
      tiles_[static_cast<std::size_t>(r * kSlotsPerSide + c)] = std::move(tile).value();
    }
  }
  return {};
}

sys::Status TerrainColorTexture::SaveTiles(int threads) const {
  std::vector<int> slots;
  for (int r = 0; r < tilesY_; ++r) {
    for (int c = 0; c < tilesX_; ++c) {
      if (Tile(c, r) != nullptr) slots.push_back(r * kSlotsPerSide + c);
    }
  }
  if (slots.empty()) return {};
  auto folder = sys::CreateFolders(std::filesystem::path(folder_) / "textures");
  if (!folder) return sys::Fail("the tiles were not saved: " + folder.reason());

  std::vector<sys::Status> results(slots.size());
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  sys::ParallelFor(0, static_cast<int>(slots.size()), threads, [&](int i) {
    const int c = slots[i] % kSlotsPerSide;
    const int r = slots[i] / kSlotsPerSide;
    const std::vector<std::uint8_t> file = TileFile(*Tile(c, r));
    results[i] = sys::WriteFileAtomicFolderUnsynced(*folder / TileFileName(c, r), file);
  });
  // One flush of the folder makes every tile's rename last.
  sys::SyncFolder(*folder);

  // One line per tile that failed, so that a report can show some and count the others.
  std::string failures;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (results[i].ok()) continue;
    if (!failures.empty()) failures += "\n";
    failures += "tile " + TileFileName(slots[i] % kSlotsPerSide, slots[i] / kSlotsPerSide) +
                " not saved: " + results[i].reason();
  }
  if (!failures.empty()) return sys::Fail(failures);
  return {};
}

void TerrainColorTexture::ReleaseTiles() {
  scratch_.reset();
  tiles_.clear();
}

void TerrainColorTexture::PixelToTile(int& index, int& x, int& y) const {
  const int w = MapBlocks() * tileWidth_;
  if (w <= 0 || tileWidth_ <= 0) {
    index = x = y = -1;
    return;
  }
  x = WrapCoord(x, w) - tileOffsetX_ * tileWidth_;
  y = WrapCoord(y, w) - tileOffsetY_ * tileWidth_;
  index = (y / tileWidth_) * kSlotsPerSide + (x / tileWidth_);
  x %= tileWidth_;
  y %= tileWidth_;
}

gfx::Texture* TerrainColorTexture::Tile(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= tiles_.size()) return nullptr;
  return tiles_[static_cast<std::size_t>(index)].get();
}

gfx::Texture* TerrainColorTexture::Tile(int column, int row) const {
  if (column < 0 || row < 0 || column >= kSlotsPerSide || row >= kSlotsPerSide) return nullptr;
  return Tile(row * kSlotsPerSide + column);
}
