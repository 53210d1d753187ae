#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/system/Result.h"
#include "terrain/MapDisplay.h"
#include "terrain/UndoStore.h"

// Ground materials of the terrain cells, as the game stores them.
enum class TerrainMaterial : int {
  Default = 0,
  Water = 1,
  DryGrass = 2,
  WetGrass = 3,
  DryDirt = 4,
  WetDirt = 5,
  Mud = 6,
  OutOfBound = 7,
  Gravel = 8,
  Frozen = 9,
  DrySand = 10,
  WetSand = 11,
  Rock = 12,
  SandRoad = 13,
  WetRoad = 14,
  PavedRoad = 15,
};

inline constexpr int kMaterialCount = 16;

// The display name of a material 0 .. 15 ("Default", "Water", ...); empty for other values.
std::string_view MaterialName(int material);

// The shapes of the material brush.
enum class MaterialBrushShape : int { Dot = 1, Circle = 2, Square = 3 };

// Which ground material the game uses on every terrain cell: one byte per cell, row-major
// (cell (x, z) is cells[z * width + x]). Values 16 .. 255 may stand in a file; they show black
// and are written back unchanged. Like the heightmap it shows itself as a colour-coded display
// texture, keeps ten snapshots for undo and redo, and wraps every coordinate its brushes take.
// Main thread only.
class MaterialMap {
 public:
  MaterialMap() = default;
  MaterialMap(const MaterialMap&) = delete;
  MaterialMap& operator=(const MaterialMap&) = delete;

  // Reads "Materialmap.raw": side x side bytes, no header, the side that of the largest square
  // the file holds (bytes beyond it are logged and ignored). Stores the path whatever happens.
  // A file shorter than a map of the heightmap's side `heightmapSide` that is no usable map of
  // its own (an empty one too) is that map cut short: its bytes are the first cells, the rest
  // are "Dry Sand" (10), and MissingCells says how many those are. Refused with a reason (the map
  // is then empty): a missing or unreadable file, and one no shorter than that map whose side is
  // not a multiple of 64, is larger than kMaxMapSide, or does not fit the heightmap's side
  // (equal to it, or a power of two times larger or smaller).
  sys::Status LoadRaw(const std::string& path, int heightmapSide);
  // The cells that the last LoadRaw found no byte for in a file cut short; 0 otherwise.
  std::size_t MissingCells() const { return missingCells_; }
  // A new side x side map of "Dry Sand" (10), to be saved at `path`. Refused (empty map) unless
  // the side is a positive multiple of 64.
  sys::Status CreateFlat(const std::string& path, int side);
  // Writes the cells to the stored path, replacing the file only once the new one is whole.
  sys::Status SaveRaw() const;
  const std::string& Path() const { return path_; }
  void SetPath(const std::string& path) { path_ = path; }

  // Fills the palette, empties the undo store and makes the display textures on `device` (none
  // when it is null). It does not fill them: the loader calls UpdateTexture next.
  sys::Status CreateResources(gfx::Device* device);
  // Refreshes the whole display texture through the palette.
  void UpdateTexture();
  gfx::Texture* DisplayTexture() const { return display_.Texture(); }
  void OnLostDevice();
  void OnResetDevice();
  // Frees the cells, the snapshots and the display textures.
  void Release();

  // Undo as for the heightmap: a snapshot at the start of a stroke, ten kept.
  void PushUndo();
  void Undo();
  void Redo();
  int UndoPosition() const { return undo_.Position(); }
  int UndoCount() const { return undo_.Count(); }

  // Paints the cell at (x, z).
  void PaintPoint(int x, int z, int material);
  // Paints the cells at offsets u, v = -r .. r-1 with u^2 + v^2 < r^2.
  void PaintCircle(int x, int z, int r, int material);
  // Paints the 2r x 2r cells at offsets -r .. r-1: one cell farther toward lower x and z.
  void PaintSquare(int x, int z, int r, int material);
  // Every paint wraps its coordinates and ends with UpdateTexture. A material outside 0 .. 255
  // is stored as its low byte.

  int Width() const { return width_; }
  int Height() const { return width_; }  // rows: the map is square
  std::span<const std::uint8_t> Cells() const { return cells_; }
  // The value of the cell at (x, z), both wrapping. The map must not be empty.
  std::uint8_t Cell(int x, int z) const;
  // The display colour (0xAARRGGBB) of a cell value.
  static std::uint32_t PaletteColor(int value);

 private:
  void Allocate(int side);
  // The index in cells_ of cell (x, z), both wrapping.
  std::size_t Index(int x, int z) const;
  void Paint(int x, int z, int material);

  std::vector<std::uint8_t> cells_;
  int width_ = 0;  // cells per row and per column
  std::size_t missingCells_ = 0;
  bool resourcesCreated_ = false;
  std::string path_;
  std::array<std::uint32_t, 256> palette_{};
  MapDisplay display_;
  UndoStore<std::uint8_t> undo_;
};
