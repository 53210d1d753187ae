#include "terrain/MaterialMap.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/system/Path.h"
#include "terrain/MapGrid.h"

namespace {

constexpr std::uint8_t kNewLevelMaterial = static_cast<std::uint8_t>(TerrainMaterial::DrySand);

constexpr std::uint32_t kPalette[kMaterialCount] = {
    0xFF000000, 0xFF00CCFF, 0xFF339900, 0xFF007700, 0xFF666666, 0xFF663300, 0xFF663300, 0xFFFF0000,
    0xFF666666, 0xFFFFFFFF, 0xFFFFCC00, 0xFFFF8800, 0xFF999999, 0xFF666666, 0xFF666666, 0xFF999999,
};

constexpr std::string_view kNames[kMaterialCount] = {
    "Default", "Water",        "Dry Grass", "Wet Grass",  "Dry Dirt", "Wet Dirt",
    "Mud",     "Out Of Bound", "Gravel",    "Frozen",     "Dry Sand", "Wet Sand",
    "Rock",    "Sand Road",    "Wet Road",  "Paved Road",
};

// Whether a material map of `side` cells can lie over a heightmap of `heightmapSide` samples:
// the same side, or a power of two times larger or smaller.
bool SidesFit(int side, int heightmapSide) {
  if (side <= 0 || heightmapSide <= 0) return false;
  const int larger = std::max(side, heightmapSide);
  const int smaller = std::min(side, heightmapSide);
  if (larger % smaller != 0) return false;
  const int ratio = larger / smaller;
  return (ratio & (ratio - 1)) == 0;
}

}  // namespace

std::string_view MaterialName(int material) {
  if (material < 0 || material >= kMaterialCount) return {};
  return kNames[material];
}

std::uint32_t MaterialMap::PaletteColor(int value) {
  return value >= 0 && value < kMaterialCount ? kPalette[value] : 0xFF000000u;
}

void MaterialMap::Allocate(int side) {
  width_ = side;
  cells_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
}

namespace {

// The bytes of the file at `path` when it holds fewer than `cells` (all of them then), as a map
// cut short does; nothing when it cannot be read or holds as many.
std::optional<std::vector<std::uint8_t>> ShortMapBytes(const std::string& path, std::size_t cells) {
  auto found = sys::ResolveExisting(path);
  std::error_code ec;
  if (!found || !std::filesystem::is_regular_file(*found, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(*found, ec);
  if (ec || size >= cells) return std::nullopt;
  auto bytes = sys::ReadFileBytes(*found, cells);
  if (!bytes || bytes->size() >= cells) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace

sys::Status MaterialMap::LoadRaw(const std::string& path, int heightmapSide) {
  path_ = path;
  Allocate(0);
  missingCells_ = 0;
  auto raw = ReadRawMap(path, 1);
  if (raw && SidesFit(raw->side, heightmapSide)) {
    width_ = raw->side;
    cells_ = std::move(raw->bytes);
    return {};
  }
  // A map that stops early (a copy cut short) keeps what it has: its cells stand where they
  // belong, row by row from the first.
  if (CheckMapSide(heightmapSide)) {
    const std::size_t cells =
        static_cast<std::size_t>(heightmapSide) * static_cast<std::size_t>(heightmapSide);
    if (auto bytes = ShortMapBytes(path, cells)) {
      Allocate(heightmapSide);
      std::copy(bytes->begin(), bytes->end(), cells_.begin());
      std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(bytes->size()), cells_.end(),
                kNewLevelMaterial);
      missingCells_ = cells - bytes->size();
      return {};
    }
  }
  if (!raw) return sys::Fail(raw.reason());
  return sys::Fail(sys::Quoted(path) + " is " + std::to_string(raw->side) +
                   " cells wide, which does not fit a heightmap of " +
                   std::to_string(heightmapSide) + " samples");
}

sys::Status MaterialMap::CreateFlat(const std::string& path, int side) {
  path_ = path;
  Allocate(0);
  if (auto checked = CheckMapSide(side); !checked) return checked;
  Allocate(side);
  std::fill(cells_.begin(), cells_.end(), kNewLevelMaterial);
  return {};
}

sys::Status MaterialMap::SaveRaw() const {
  if (width_ == 0) return sys::Fail("there is no material map to save to " + sys::Quoted(path_));
  return sys::WriteFileAtomic(path_, cells_);
}

sys::Status MaterialMap::CreateResources(gfx::Device* device) {
  if (width_ == 0) return sys::Fail("there is no material map to show");
  if (auto made = display_.Create(device, width_); !made) return made;
  for (int value = 0; value < 256; ++value) {
    palette_[static_cast<std::size_t>(value)] = PaletteColor(value);
  }
  resourcesCreated_ = true;
  undo_.Clear();
  return {};
}

void MaterialMap::UpdateTexture() {
  if (!resourcesCreated_) return;
  display_.Update([this](int z, std::uint32_t* texels) {
    const std::uint8_t* row = cells_.data() + static_cast<std::size_t>(z) * width_;
    for (int x = 0; x < width_; ++x) texels[x] = palette_[row[x]];
  });
}

void MaterialMap::OnLostDevice() {
  if (resourcesCreated_) display_.OnLostDevice();
}

void MaterialMap::OnResetDevice() {
  if (!resourcesCreated_) return;
  display_.OnResetDevice();
  UpdateTexture();
}

void MaterialMap::Release() {
  display_.Release();
  resourcesCreated_ = false;
  Allocate(0);
  cells_.shrink_to_fit();
  undo_.Clear();
}

void MaterialMap::PushUndo() {
  if (width_ > 0) undo_.Push(cells_);
}

void MaterialMap::Undo() { undo_.Undo(cells_); }

void MaterialMap::Redo() { undo_.Redo(cells_); }

std::size_t MaterialMap::Index(int x, int z) const {
  return static_cast<std::size_t>(WrapCoord(z, width_) * width_ + WrapCoord(x, width_));
}

std::uint8_t MaterialMap::Cell(int x, int z) const { return cells_[Index(x, z)]; }

void MaterialMap::Paint(int x, int z, int material) {
  cells_[Index(x, z)] = static_cast<std::uint8_t>(material & 0xFF);
}

void MaterialMap::PaintPoint(int x, int z, int material) {
  if (width_ > 0) Paint(x, z, material);
  UpdateTexture();
}

void MaterialMap::PaintCircle(int x, int z, int r, int material) {
  if (width_ > 0) {
    const long long limit = static_cast<long long>(r) * r;
    for (int v = -r; v < r; ++v) {
      for (int u = -r; u < r; ++u) {
        if (static_cast<long long>(u) * u + static_cast<long long>(v) * v < limit) {
          Paint(x + u, z + v, material);
        }
      }
    }
  }
  UpdateTexture();
}

void MaterialMap::PaintSquare(int x, int z, int r, int material) {
  if (width_ > 0) {
    for (int v = -r; v < r; ++v) {
      for (int u = -r; u < r; ++u) Paint(x + u, z + v, material);
    }
  }
  UpdateTexture();
}
