#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Buffer.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/VertexFormat.h"
#include "platform/system/WorkerPool.h"
#include "render/Engine.h"

class Heightmap;
class MaterialMap;
class TerrainColorTexture;

// One vertex of the terrain and of the brush footprint: position, colour 0xAARRGGBB, then two
// texture-coordinate sets (32 bytes, Xyz | Diffuse | Tex2).
struct TerrainVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::uint32_t diffuse = 0;
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 0.0f;
  float v1 = 0.0f;
};
static_assert(sizeof(TerrainVertex) == 32);

inline constexpr gfx::VertexFormat kTerrainVertexFormat =
    gfx::VertexFormat::Xyz | gfx::VertexFormat::Diffuse | gfx::VertexFormat::Tex2;

// A rectangle of heightmap samples, both corners included; it may reach outside the map, whose
// coordinates wrap.
struct SampleRect {
  int x0 = 0;
  int z0 = 0;
  int x1 = 0;
  int z1 = 0;
};

// The brush outline draped over the terrain: the brush's size in cells and its shape (a
// BrushShape value, 1 Dot .. 5 Square).
struct BrushFootprint {
  int size = 0;
  int shape = 0;
};

// Draws the heightmap as a textured mesh. The terrain is cut into patches of 64 x 64 cells, each
// one triangle strip in a vertex buffer of its own and textured with one tile of the colour
// texture, with a tiling detail texture added on top, or, while the grid is on, with grid lines
// coloured by the edit mode (the height ramp in Height mode, the material palette in Material
// mode, black otherwise). The view draws the 5 x 5 patches around the camera; the minimap draws
// them all. It also drapes the brush footprint over the ground under the cursor.
//
// The scene sets the fields marked "set by the scene", then calls Init (with the grid on for a
// new level), then LoadTextures (a loaded level) or UseDefaultTextures (a new level). Every height
// or material edit, undo, map load and mode switch rebuilds the patches it affects. The vertex
// buffers live in the device's default pool: OnLostDevice and OnResetDevice drop and remake them
// around a reset; the textures are managed and survive it. Heights wrap: the far row and column of
// vertices repeat row and column 0. Main thread only; refilling patches spreads them over threads
// itself, with the same vertices for any count.
//
// Drawing sets the texture stages it needs and leaves transforms, lighting, fog and depth to the
// caller:
//   renderer.editMode = mode; renderer.cameraX = int(x); renderer.cameraZ = int(z);
//   renderer.DrawNear();
//   const BrushFootprint footprint{size, shape};
//   renderer.DrawBrush(cellX, cellZ, &footprint);
class TerrainRenderer {
 public:
  static constexpr int kPatchCells = 64;
  // 64 strip rows of 65 vertex pairs, each row closed by 2 degenerate vertices.
  static constexpr int kPatchVertices = kPatchCells * (2 * (kPatchCells + 1) + 2);
  // What DrawNear draws of a patch: the strip without its last degenerate pair.
  static constexpr int kPatchTriangles = kPatchVertices - 4;
  static constexpr int kBrushVertices = 131584;
  static constexpr int kGridTextureSize = 128;
  static constexpr int kOutlineTextureSize = 256;
  // Vertex colours.
  static constexpr std::uint32_t kBrushColor = 0xFFFFCC00u;
  static constexpr std::uint32_t kPlainColor = 0xFF888888u;
  static constexpr std::uint32_t kGridBlack = 0xFF000000u;

  TerrainRenderer() = default;
  TerrainRenderer(const TerrainRenderer&) = delete;
  TerrainRenderer& operator=(const TerrainRenderer&) = delete;

  // Takes the device (GetDevices), makes the grid and outline textures, the patch and brush
  // buffers, turns the grid on or off by `grid` and the details on, and fills every patch.
  // Without a device only the fields are set and nothing draws.
  void Init(bool grid = false);
  // A loaded level: "textures/detail.dds" and "textures/terrainDefault.dds" of the level folder
  // (found without regard to case); the built-in detail texture and a blank default tile instead
  // of files that are missing or do not read. Nothing is reported.
  void LoadTextures();
  // A new level: the built-in detail texture, a blank default tile, details off.
  void UseDefaultTextures();

  // Drop and remake the patch and brush buffers around a device reset; the remade patches are
  // filled again.
  void OnLostDevice();
  void OnResetDevice();
  // The level is going: the patch and brush buffers are freed.
  void Release();

  // Refills every patch that holds a sample of `rect`, or all patches when it is null. A sample
  // on a patch's first row or column is also the last row or column of the patch before it
  // (across the map's wrap too), so both are refilled and no crack opens between them. The
  // patches are shared among the threads (see SetThreads).
  void RebuildPatches(const SampleRect* rect);
  // The threads that refill patches (0, the default: one per processor).
  void SetThreads(int count);
  // The patches RebuildPatches refills for `rect` (null: all), as row * patchCount + column,
  // each once, in ascending order.
  std::vector<int> PatchesFor(const SampleRect* rect) const;

  // The vertex of sample (x, z) (wrapping for the height, not for the position). For the terrain,
  // (a, b) is the column and row of the patch being filled; for the brush (`brush` true) they are
  // its texture coordinates. Needs a heightmap with samples.
  void BuildVertex(TerrainVertex& out, int x, int z, float a, float b, bool brush) const;

  // The 5 x 5 patches around the camera (those inside the map), each with its colour tile or
  // the default tile.
  void DrawNear();
  // Every patch, without the grid and always with the detail texture (the minimap's picture);
  // the grid is left as it was found.
  void DrawAll();
  // The brush outline over the cells around sample (x, z); nothing for a null footprint or a
  // negative x or z. A footprint larger than the brush buffer holds is drawn with fewer, wider
  // cells, so the outline still covers the whole brush.
  void DrawBrush(int x, int z, const BrushFootprint* footprint);

  // Turns the grid on or off and refills every patch.
  void SetGrid(bool on);
  bool GetGrid() const { return gridOn; }

  // ---- Fields ----
  EngineDevices* devices = nullptr;  // taken from GetDevices by Init
  int rows = 0;                      // heightmap samples per column; set by the scene
  int columns = 0;                   // heightmap samples per row; set by the scene
  std::string levelFolder;           // the level folder, ending with '/'; set by the scene
  int cameraX = 0;                   // camera world x and z, truncated; set every update
  int cameraZ = 0;
  std::unique_ptr<gfx::Texture> detailTexture;
  std::unique_ptr<gfx::Texture> defaultTileTexture;
  std::unique_ptr<gfx::Texture> gridTexture;
  std::unique_ptr<gfx::Texture> discTexture;
  std::unique_ptr<gfx::Texture> ringTexture;
  std::unique_ptr<gfx::Texture> squareTexture;
  std::vector<std::unique_ptr<gfx::VertexBuffer>> patchBuffers;  // row * patchCount + column
  std::unique_ptr<gfx::VertexBuffer> brushBuffer;
  int patchCount = 0;        // patches per side: columns / 64
  int worldSize = 0;         // side of the level, world units; set by the scene
  float heightScale = 0.6f;  // vertical scale; set by the scene
  bool gridOn = false;
  bool detailOn = true;
  int editMode = 1;       // the scene's edit mode (1 Height, 2 Texture, 3 Object, 4 Material)
  int gridLineWidth = 8;  // grid lines, texels of the 128-texel grid texture; set by the scene
  const Heightmap* heightmap = nullptr;               // set by the scene; not owned
  const MaterialMap* materialMap = nullptr;           // set by the scene; not owned
  const TerrainColorTexture* colorTexture = nullptr;  // set by the scene; not owned

 private:
  gfx::Device* Device() const;
  void CreateBuffers();
  void FillPatch(int column, int row);
  void SetNearStates(bool grid, bool detail);
  gfx::Texture* TileFor(int column, int row) const;
  void DrawPatch(int index, int tileStage, int column, int row);
  sys::WorkerPool& Pool();

  int threads_ = 0;
  std::unique_ptr<sys::WorkerPool> pool_;  // made at the first refill of several patches
};
