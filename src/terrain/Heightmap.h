#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/math/Vector.h"
#include "platform/system/BulkMemory.h"
#include "platform/system/Result.h"
#include "terrain/Brush.h"
#include "terrain/MapDisplay.h"
#include "terrain/MapGrid.h"
#include "terrain/PerlinNoise.h"
#include "terrain/UndoStore.h"

// The terrain of the edited level: a square grid of 16-bit height samples, row-major (the
// sample of column x, row z is heights[z * width + x]). World height is sample * yScale / 256.
//
// A map is made by LoadRaw or CreateFlat, then CreateResources; Release frees it. It keeps a
// colour-coded display texture for the 2D map view, ten full snapshots for undo and redo,
// per-sample normals and shade for lighting, bilinear height queries and ray picking. The
// height tools (raise/lower, set, level, smooth, vertex drag) change the samples under a brush;
// every map coordinate they take wraps, and an edit that would leave 0 .. 65535 leaves the
// sample unchanged. Main thread only.
class Heightmap {
 public:
  Heightmap() = default;
  Heightmap(const Heightmap&) = delete;
  Heightmap& operator=(const Heightmap&) = delete;

  // ---- Files ----

  // Reads "Heightmap.raw": side x side unsigned 16-bit little-endian samples, no header, the side
  // that of the largest square of samples the file holds (bytes beyond it are logged and
  // ignored). Stores the path whatever happens. Refused with a reason (the map is then empty,
  // side 0): a missing, unreadable or empty file, a side that is not a multiple of 64 or is larger
  // than kMaxMapSide. Logs "Height map loaded from file : " and the side.
  sys::Status LoadRaw(const std::string& path);
  // A new side x side map with every sample 14000, to be saved at `path`. Refused (empty map)
  // unless the side is a positive multiple of 64.
  sys::Status CreateFlat(const std::string& path, int side);
  // Writes the samples to the stored path, replacing the file only once the new one is whole.
  sys::Status SaveRaw() const;
  const std::string& Path() const { return path_; }
  // Points the map at another file (the level was renamed); the next SaveRaw writes there.
  void SetPath(const std::string& path) { path_ = path; }

  // ---- Resources and display ----

  // Builds the colour ramp, empties the undo store, clears useNoise, sets the smoothing radius
  // to 2, makes the display textures on `device` (none when it is null) and refreshes them.
  // Called after LoadRaw or CreateFlat.
  sys::Status CreateResources(gfx::Device* device);
  // Refreshes the whole display texture from the samples.
  void UpdateTexture();
  // The display colour (0xAARRGGBB) of a sample: ramp[sample >> 5].
  std::uint32_t RampColor(int sample) const;
  // The texture the 2D map view shows (null without resources or after OnLostDevice).
  gfx::Texture* DisplayTexture() const { return display_.Texture(); }
  void OnLostDevice();
  void OnResetDevice();
  // Frees the samples, normals, shade, snapshots and display textures.
  void Release();

  // ---- Undo ----

  // Stores a snapshot before an edit (at the start of a stroke or a vertex drag).
  void PushUndo();
  // Step through the snapshots; nothing happens when there is nothing to step to. Neither
  // refreshes the display: the caller does.
  void Undo();
  void Redo();
  int UndoPosition() const { return undo_.Position(); }
  int UndoCount() const { return undo_.Count(); }

  // ---- Queries ----

  int Width() const { return width_; }
  int Height() const { return width_; }  // rows: the map is square
  std::span<const std::uint16_t> Heights() const { return heights_; }
  // The raw sample at (x, z), both wrapping. The map must not be empty.
  std::uint16_t Sample(int x, int z) const {
    return heights_[static_cast<std::size_t>(Index(x, z))];
  }
  float YScale() const { return yScale_; }
  void SetYScale(float yScale) { yScale_ = yScale; }

  // World height at a point given in samples (x along a row, z across rows), bilinear between
  // the four samples around it; coordinates wrap, negative ones too. 0 for an empty map or a
  // point that is not finite.
  float HeightAt(float x, float z) const;
  // World height of the sample at (x, z), both wrapping. 0 for an empty map.
  float GetHeightWrapped(int x, int z) const;

  // Fills the unit normal and the shade factor 1 / sqrt(1 + gx^2 + gz^2) of every sample from
  // its wrapped neighbours (raw samples, yScale not applied).
  void ComputeNormals();
  // One per sample once ComputeNormals ran for the map; empty before, which readers take as
  // zeros: a map is loaded without them, as they are needed only to light the colour sources.
  std::span<const math::Vec3> Normals() const { return normals_; }
  std::span<const float> Shade() const { return shade_; }

  // ---- Picking ----

  // The world size of the terrain (the side of the square the map covers, in world units), as
  // the terrain renderer draws it. Level initialisation sets it.
  void SetWorldSize(float worldSize) { worldSize_ = worldSize; }
  float WorldSize() const { return worldSize_; }

  // Where a ray (world units; the direction need not be normalised) first meets the terrain, as
  // fractional sample coordinates. Searches a quadtree of boxes down to single cells, each cell
  // two triangles over its corner samples. Returns false, with -1.0 in both outputs, when the ray
  // meets nothing (or there is no map or world size).
  bool PickCell(math::Vec3 origin, math::Vec3 direction, float* outX, float* outZ) const;

  // ---- Height tools ----
  //
  // (x, z) is the centre sample, r the brush radius, amount the samples added at full weight
  // (negative lowers), step the largest change of one sample in one call at full weight (never
  // negative), target a raw sample value. Dot changes the centre only; Cone and Bell weigh
  // 1 - d / r and its bell curve over offsets -r .. r-1; Circle takes the offsets with
  // u^2 + v^2 < r^2, Square the offsets 1-r .. r-1. A radius of 0 or less changes nothing.
  // Every tool ends with UpdateTexture.

  void RaiseLowerPoint(int x, int z, int amount);
  void RaiseLowerCone(int x, int z, int r, int amount);
  void RaiseLowerBell(int x, int z, int r, int amount);
  void RaiseLowerCircle(int x, int z, int r, int amount);
  void RaiseLowerSquare(int x, int z, int r, int amount);

  // Moves samples toward the target, or toward trunc(noise.Get(...) * 65535) while useNoise is
  // on; a sample closer than its weighted step snaps to it.
  void SetHeightPoint(int x, int z, int step, int target);
  void SetHeightCone(int x, int z, int r, int step, int target);
  void SetHeightBell(int x, int z, int r, int step, int target);
  void SetHeightCircle(int x, int z, int r, int step, int target);
  void SetHeightSquare(int x, int z, int r, int step, int target);

  // As SetHeight, toward the centre sample as it was before the call; never uses the noise.
  void LevelCone(int x, int z, int r, int step);
  void LevelBell(int x, int z, int r, int step);
  void LevelCircle(int x, int z, int r, int step);
  void LevelSquare(int x, int z, int r, int step);

  // Moves samples toward their LocalAverage, in loop order (a later sample's average sees the
  // samples already changed). A sample within the unweighted step of its average snaps to it.
  void SmoothPoint(int x, int z, int step);
  void SmoothCone(int x, int z, int r, int step);
  void SmoothBell(int x, int z, int r, int step);
  void SmoothCircle(int x, int z, int r, int step);
  void SmoothSquare(int x, int z, int r, int step);

  // The bell-weighted average of the samples around (x, z) within the smoothing radius,
  // rounded to the nearest integer. Flat ground averages to its own height.
  int LocalAverage(int x, int z) const;
  float SmoothingRadius() const { return smoothingRadius_; }
  // 2.0 normally, 4.0 while the right button smooths.
  void SetSmoothingRadius(float radius) { smoothingRadius_ = radius; }

  // The noise that the Set tools follow while useNoise is on (not owned; may be null).
  void SetNoise(const PerlinNoise* noise) { noise_ = noise; }
  bool UseNoise() const { return useNoise_; }
  void SetUseNoise(bool on) { useNoise_ = on; }

  // Starts a vertex drag: keeps a copy of `brush` and of the samples under its kernel, centred on
  // (x, z) (kernel rows and columns 1 .. size - 1; row and column 0 are not used).
  void BeginVertexDrag(const Brush& brush, int x, int z);
  // Moves every dragged sample to trunc(total * weight + its sample at the start), total being
  // the sum of the amounts so far, so dragging back undoes a drag exactly. Nothing at all for an
  // amount of 0 or when no drag runs.
  void DragVertices(int amount);
  // Ends the drag (the left button went up).
  void EndVertexDrag() { dragBrush_.size = 0; }
  bool Dragging() const { return dragBrush_.size > 0; }
  const Brush& DragBrush() const { return dragBrush_; }
  int DragCenterX() const { return dragCenterX_; }
  int DragCenterZ() const { return dragCenterZ_; }

 private:
  struct ToolKernel;
  enum class Family { Set, Level, Smooth };

  void Allocate(int side);
  // The index in heights_ of sample (x, z), both wrapping.
  int Index(int x, int z) const { return WrapCoord(z, width_) * width_ + WrapCoord(x, width_); }
  void Store(int index, std::int64_t value);
  void ApplyRaise(int x, int z, int r, int shape, int amount);
  void ApplyToward(Family family, int x, int z, int r, int shape, int step, int target);
  void ApproachAt(Family family, int index, int weighted, int step, int target);
  void MoveToward(int index, std::int64_t target, int weighted, std::int64_t snap);
  bool SmoothByRows(int x, int z, int r, int shape, int step);
  const std::vector<float>& Weights(int shape, int r) const;
  void BuildSmoothingTaps() const;

  // Per-sample data: bulk memory (a level's largest after its tiles).
  sys::BulkVector<std::uint16_t> heights_;
  sys::BulkVector<float> shade_;
  sys::BulkVector<math::Vec3> normals_;
  int width_ = 0;  // samples per row and per column
  float yScale_ = 0.6f;
  float worldSize_ = 0.0f;
  float smoothingRadius_ = 2.0f;
  bool useNoise_ = false;
  bool resourcesCreated_ = false;
  const PerlinNoise* noise_ = nullptr;
  std::string path_;

  std::array<std::uint32_t, 2048> ramp_{};
  MapDisplay display_;
  UndoStore<std::uint16_t> undo_;

  Brush dragBrush_;
  std::vector<std::uint16_t> dragSnapshot_;
  std::int64_t dragTotal_ = 0;
  int dragCenterX_ = 0;
  int dragCenterZ_ = 0;

  // Brush weights depend only on the shape and the radius: kept for the last brush used.
  mutable int weightsShape_ = 0;
  mutable int weightsRadius_ = 0;
  mutable std::vector<float> weights_;
  // The non-zero taps of LocalAverage for the current smoothing radius.
  struct Tap {
    int du;
    int dv;
    float weight;
  };
  mutable float tapsRadius_ = -1.0f;
  mutable std::vector<Tap> taps_;
  mutable double tapsTotal_ = 0.0;
  mutable int tapsReach_ = 0;       // the largest offset of a tap
  mutable bool tapsExact_ = false;  // their sum is exact in any order (see BuildSmoothingTaps)
};
