/*
 * Cuts the heightmap into patches of 64 x 64 cells, keeps one triangle strip per patch in a vertex
 * buffer, and draws these with their colour tiles, plus a brush outline laid over the ground. Init
 * must come first: it takes the device, derives patchCount and makes the buffers that
 * RebuildPatches fills through FillPatch and BuildVertex. The meaning of a vertex's two
 * texture-coordinate sets depends on gridOn, so the stages chosen by SetNearStates have to agree
 * with the state of the grid when the patches were last filled. The draw calls read those buffers
 * and return early when the device or the buffers are absent.
 */
#include "render/TerrainRenderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/image/DdsFile.h"
#include "platform/image/Mips.h"
#include "render/DetailTexture.h"
#include "terrain/Brush.h"
#include "terrain/Heightmap.h"
#include "terrain/MapGrid.h"
#include "terrain/MaterialMap.h"
#include "terrain/TerrainColorTexture.h"

namespace {

constexpr int kStride = static_cast<int>(sizeof(TerrainVertex));
constexpr int kBlankTileSize = 256;
constexpr int kNearReach = 2;  // patches drawn on each side of the camera's patch

// Division rounding toward minus infinity, for patch numbers of samples left of the map.
long long FloorDiv(long long a, long long b) {
  const long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The patch indices along one axis that hold a sample of [s0, s1]: patch p holds samples
// 64p .. 64p + 64, so a sample on a patch's first line also belongs to the patch before it.
std::vector<int> PatchSpan(long long s0, long long s1, int count) {
  // The corners of a rectangle may come in either order.
  if (s1 < s0) std::swap(s0, s1);
  const long long first = FloorDiv(s0 - 1, TerrainRenderer::kPatchCells);
  const long long last = FloorDiv(s1, TerrainRenderer::kPatchCells);
  std::vector<int> span;
  // A range at least as long as the map is listed once per patch; wrapping it would repeat
  // indices. Shorter ranges wrap to distinct ones.
  if (last - first + 1 >= count) {
    for (int p = 0; p < count; ++p) span.push_back(p);
    return span;
  }
  for (long long p = first; p <= last; ++p) {
    span.push_back(WrapCoord(static_cast<int>(p), count));
  }
  return span;
}

// Moves `out` past the vertex it writes and checks no bounds, so the loops that call it must
// produce no more vertices than the locked buffer holds.
void Put(std::uint8_t*& out, const TerrainVertex& vertex) {
  std::memcpy(out, &vertex, sizeof vertex);
  out += sizeof vertex;
}

// A managed texture holding `pixels`, or none when the device refuses it.
std::unique_ptr<gfx::Texture> MakeTexture(gfx::Device& device, image::Image pixels) {
  auto texture = device.CreateTexture(std::move(pixels), gfx::Pool::Managed);
  return texture ? std::move(texture).value() : nullptr;
}

// The 128-texel grid cell: opaque black lines `lineWidth` texels wide, centred on the texture's
// edges so that they fall on the cell boundaries, transparent black elsewhere; full mip chain.
image::Image GridImage(int lineWidth) {
  const int size = TerrainRenderer::kGridTextureSize;
  // With a width of 8, half is 4, and the texels that pass are 124 .. 127 and 0 .. 3. The two
  // halves of the line meet when the texture repeats from cell to cell.
  const int half = lineWidth >> 1;
  image::Bitmap texels(size, size);
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      const bool line =
          WrapCoord(i + half, size) < lineWidth || WrapCoord(j + half, size) < lineWidth;
      texels.At(i, j) = line ? 0xFF000000u : 0x00000000u;
    }
  }
  image::Image image = image::MakeImage(image::Format::A8R8G8B8, size, size, 0);
  image::BuildMipChain(image, texels, 1);
  return image;
}

enum class Outline { Disc, Ring, Square };

enum class Coverage { Inside, Outside, Part };

// Whether all 16 x 16 sub-samples of texel (u, t) lie inside the disc or ring, or all outside:
// their squared distances are exact in a float, and the nearest and farthest are those at the
// texel's corners, so the answer is the one counting them would give.
Coverage WholeTexel(Outline outline, int u, int t) {
  const auto range = [](int v, float& nearest, float& farthest) {
    const float a = static_cast<float>(v);
    // The last of the 16 sub-samples sits at 15/16, not at 1. For v = -1 it is still negative, so
    // no texel straddles zero and the nearer end depends on the sign of v alone.
    const float b = static_cast<float>(v) + 15.0f / 16.0f;
    nearest = v >= 0 ? a * a : b * b;
    farthest = v >= 0 ? b * b : a * a;
  };
  float nearU = 0.0f, farU = 0.0f, nearT = 0.0f, farT = 0.0f;
  range(u, nearU, farU);
  range(t, nearT, farT);
  const float nearest = nearU + nearT;
  const float farthest = farU + farT;
  if (outline == Outline::Disc) {
    if (farthest < 655.36f) return Coverage::Inside;
    if (nearest >= 655.36f) return Coverage::Outside;
    return Coverage::Part;
  }
  if (nearest > 13689.0f && farthest < 16129.0f) return Coverage::Inside;
  if (farthest <= 13689.0f || nearest >= 16129.0f) return Coverage::Outside;
  return Coverage::Part;
}

// A 256-texel brush outline: white, its alpha the share of 16 x 16 sub-samples of each texel
// that fall inside the shape (clamped to 255), so the edges are smooth.
image::Image DrawOutline(Outline outline) {
  const int size = TerrainRenderer::kOutlineTextureSize;
  image::Image image = image::MakeImage(image::Format::A8R8G8B8, size, size, 1);
  image::Level& level = image.levels[0];
  // Only the texels the shape's edge crosses are counted sub-sample by sub-sample.
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      // Coordinates are taken from the texture's centre and run from -128 to 127.
      const int u = column - size / 2;
      const int t = row - size / 2;
      std::uint32_t alpha = 0;
      if (outline == Outline::Square) {
        // The square is a frame along the texture's border: columns and rows 0 .. 9 and 247 .. 255
        // are opaque. Its edges lie on texel boundaries and need no sub-samples.
        alpha = (u < -118 || t < -118 || u > 118 || t > 118) ? 255 : 0;
      } else if (const Coverage whole = WholeTexel(outline, u, t); whole != Coverage::Part) {
        alpha = whole == Coverage::Inside ? 255 : 0;
      } else {
        for (int l = 0; l < 16; ++l) {
          for (int k = 0; k < 16; ++k) {
            const float su = static_cast<float>(u) + static_cast<float>(k) / 16.0f;
            const float st = static_cast<float>(t) + static_cast<float>(l) / 16.0f;
            const float d = su * su + st * st;
            const bool inside =
                outline == Outline::Disc ? d < 655.36f : d > 13689.0f && d < 16129.0f;
            alpha += inside ? 1u : 0u;
          }
        }
        // A count of 256 shifted left by 24 would leave the 32-bit texel altogether and give alpha
        // 0, so full coverage has to stop at 255.
        alpha = std::min<std::uint32_t>(alpha, 255);
      }
      const std::uint32_t texel = alpha << 24 | 0x00FFFFFFu;
      std::memcpy(level.bytes.data() + (static_cast<std::size_t>(row) * size + column) * 4, &texel,
                  4);
    }
  }
  return image;
}

// The outlines never change, so each is drawn once per run and every level copies it.
const image::Image& OutlineImage(Outline outline) {
  static const std::array<image::Image, 3> images = {
      DrawOutline(Outline::Disc), DrawOutline(Outline::Ring), DrawOutline(Outline::Square)};
  return images[static_cast<std::size_t>(outline)];
}

// A 256-texel DXT1 texture with its full chain whose blocks are never written (black).
std::unique_ptr<gfx::Texture> BlankTile(gfx::Device& device) {
  auto texture = device.CreateTexture(kBlankTileSize, kBlankTileSize, 0, image::Format::DXT1,
                                      gfx::Pool::Managed);
  return texture ? std::move(texture).value() : nullptr;
}

}  // namespace

// Null before Init, or when there is no graphics device. Callers test it before they use the
// pointer.
gfx::Device* TerrainRenderer::Device() const {
  return devices != nullptr ? devices->device.get() : nullptr;
}

// ---- Set-up and lifetime ----

void TerrainRenderer::Init(bool grid) {
  // The order matters: patchCount sizes the buffers, and the buffers and gridOn must be in place
  // before RebuildPatches, which skips an empty buffer list and bakes the grid layout into the
  // vertices.
  devices = GetDevices();
  gfx::Device* device = Device();
  // A map of 512 columns gives 8 patches per side. The same count serves both axes, so the patch
  // grid is square.
  patchCount = columns > 0 ? columns / kPatchCells : 0;
  if (device != nullptr) gridTexture = MakeTexture(*device, GridImage(gridLineWidth));
  CreateBuffers();
  gridOn = grid;
  detailOn = true;
  RebuildPatches(nullptr);
  if (device != nullptr) {
    discTexture = MakeTexture(*device, OutlineImage(Outline::Disc));
    ringTexture = MakeTexture(*device, OutlineImage(Outline::Ring));
    squareTexture = MakeTexture(*device, OutlineImage(Outline::Square));
  }
}

// Old buffers go first. Without a device the list stays empty, which RebuildPatches and the draw
// calls take as nothing to do. A buffer the device refuses stays null in its slot, and FillPatch
// and DrawPatch skip that patch.
void TerrainRenderer::CreateBuffers() {
  patchBuffers.clear();
  brushBuffer.reset();
  gfx::Device* device = Device();
  if (device == nullptr) return;
  const gfx::Usage usage = gfx::Usage::WriteOnly | gfx::Usage::Dynamic;
  patchBuffers.resize(static_cast<std::size_t>(patchCount) * static_cast<std::size_t>(patchCount));
  for (auto& buffer : patchBuffers) {
    auto made = device->CreateVertexBuffer(static_cast<std::size_t>(kPatchVertices) * kStride,
                                           usage, kTerrainVertexFormat, gfx::Pool::Default);
    if (made) buffer = std::move(made).value();
  }
  auto brush = device->CreateVertexBuffer(static_cast<std::size_t>(kBrushVertices) * kStride, usage,
                                          kTerrainVertexFormat, gfx::Pool::Default);
  if (brush) brushBuffer = std::move(brush).value();
}

// Needs the device taken by Init. The null tests after each load cover both a file that did not
// read and an image the device refused, so either case ends in the built-in texture.
void TerrainRenderer::LoadTextures() {
  gfx::Device* device = Device();
  if (device == nullptr) return;
  const std::filesystem::path textures = std::filesystem::path(levelFolder) / "textures";
  auto detail = image::LoadDdsFile((textures / "detail.dds").string());
  detailTexture = detail ? MakeTexture(*device, std::move(detail).value()) : nullptr;
  if (detailTexture == nullptr) detailTexture = MakeTexture(*device, detail_texture::Image());
  auto tile = image::LoadDdsFile((textures / "terrainDefault.dds").string());
  defaultTileTexture = tile ? MakeTexture(*device, std::move(tile).value()) : nullptr;
  if (defaultTileTexture == nullptr) defaultTileTexture = BlankTile(*device);
}

void TerrainRenderer::UseDefaultTextures() {
  // Init turns the details on, so this must run after it. The detail texture is made all the same,
  // because DrawAll uses it whatever detailOn says.
  detailOn = false;
  gfx::Device* device = Device();
  if (device == nullptr) return;
  detailTexture = MakeTexture(*device, detail_texture::Image());
  defaultTileTexture = BlankTile(*device);
}

void TerrainRenderer::OnLostDevice() {
  // The slots are emptied but the list keeps its length, so a draw or refill before the reset
  // passes the empty() test and then skips each null buffer.
  for (auto& buffer : patchBuffers) buffer.reset();
  brushBuffer.reset();
}

void TerrainRenderer::OnResetDevice() {
  CreateBuffers();
  // New buffers hold no terrain yet, so every patch is written again from the heightmap.
  RebuildPatches(nullptr);
}

void TerrainRenderer::Release() {
  // Clearing the list, unlike emptying its slots, makes RebuildPatches, DrawNear and DrawAll
  // return at once. The textures stay.
  patchBuffers.clear();
  brushBuffer.reset();
}

// ---- Vertices ----

void TerrainRenderer::BuildVertex(TerrainVertex& out, int x, int z, float a, float b,
                                  bool brush) const {
  // World units per cell: a level 5120 wide with 512 samples has cells of 10. The map's far edge,
  // x = 512, lands at 5120 although its height comes from sample 0.
  const float cellSize = static_cast<float>(worldSize) / static_cast<float>(heightmap->Width());
  const int sample = heightmap->Sample(x, z);
  const float fx = static_cast<float>(x);
  const float fz = static_cast<float>(z);
  out.x = cellSize * fx;
  // Samples count 1/256 of a height unit before scaling: 2560 at a scale of 0.6 gives a height of
  // 6.
  out.y = static_cast<float>(sample) * heightScale / 256.0f;
  out.z = cellSize * fz;
  if (brush) {
    out.diffuse = kBrushColor;
    // Both sets get the outline's coordinates, and the brush returns before the grid test, so its
    // look does not depend on gridOn.
    out.u0 = out.u1 = a;
    out.v0 = out.v1 = b;
    return;
  }
  const float cells = static_cast<float>(kPatchCells);
  // Position within the patch from 0 to 1. Sample 64 is 1 in patch 0 and 0 in patch 1, which is
  // why the patch number is passed in and not worked out from x.
  const float inPatchU = (fx - cells * a) / cells;
  const float inPatchV = (fz - cells * b) / cells;
  if (!gridOn) {
    out.diffuse = kPlainColor;
    // Without the grid, set 0 addresses the colour tile at stage 0 and set 1 repeats the detail
    // texture once per 4 cells, 16 times across a patch.
    out.u0 = inPatchU;
    out.v0 = inPatchV;
    out.u1 = fx / 4.0f;
    out.v1 = fz / 4.0f;
    return;
  }
  // With the grid the sets change roles: set 0 repeats the grid texture once per cell, and the
  // tile moves to set 1, matching tileStage 1 in DrawNear.
  out.u0 = fx;
  out.v0 = fz;
  out.u1 = inPatchU;
  out.v1 = inPatchV;
  // The line colour is stored in the vertex, so a change of editMode shows after the patches are
  // refilled.
  if (editMode == 1) {
    out.diffuse = heightmap->RampColor(sample);
  } else if (editMode == 4 && materialMap != nullptr && materialMap->Width() > 0) {
    // A cell's material colours the vertex at its far corner.
    out.diffuse = MaterialMap::PaletteColor(materialMap->Cell(x - 1, z - 1));
  } else {
    out.diffuse = kGridBlack;
  }
}

// Runs on the pool's threads during a large refill; each call writes to its own patch's buffer.
// The loops write 64 rows of 132 vertices, 8448 in all, exactly kPatchVertices, so a change to
// either must be made in both.
void TerrainRenderer::FillPatch(int column, int row) {
  gfx::VertexBuffer* buffer =
      patchBuffers[static_cast<std::size_t>(row) * patchCount + column].get();
  // A dropped buffer is not locked: a refused lock would report to the device, which is not
  // shared between threads.
  if (buffer == nullptr || buffer->Dropped()) return;
  auto locked = buffer->Lock(0, 0, gfx::LockFlags::None);
  if (!locked) return;
  std::uint8_t* out = *locked;
  const float a = static_cast<float>(column);
  const float b = static_cast<float>(row);
  const int x0 = kPatchCells * column;
  const int z0 = kPatchCells * row;
  TerrainVertex vertex;
  for (int k = 0; k < kPatchCells; ++k) {
    // Includes the far column, so 65 pairs close 64 cells, and neighbouring patches both store the
    // line of samples they share.
    for (int i = 0; i <= kPatchCells; ++i) {
      BuildVertex(vertex, x0 + i, z0 + k, a, b, false);
      Put(out, vertex);
      BuildVertex(vertex, x0 + i, z0 + k + 1, a, b, false);
      Put(out, vertex);
    }
    // Joins this row to the next within one strip. The repeated right corner, then the left corner
    // with which the next row also starts, give triangles of zero area that draw nothing. Two
    // extra vertices keep the row's length even, so the next row has the same winding.
    BuildVertex(vertex, x0 + kPatchCells, z0 + k + 1, a, b, false);
    Put(out, vertex);
    BuildVertex(vertex, x0, z0 + k + 1, a, b, false);
    Put(out, vertex);
  }
  buffer->Unlock();
}

std::vector<int> TerrainRenderer::PatchesFor(const SampleRect* rect) const {
  std::vector<int> patches;
  if (patchCount <= 0) return patches;
  if (rect == nullptr) {
    for (int i = 0; i < patchCount * patchCount; ++i) patches.push_back(i);
    return patches;
  }
  // For the single sample (0, 0) on an 8 x 8 grid both spans are {7, 0}, and the set returns
  // patches 0, 7, 56 and 63: the four corners that meet across the wrap.
  std::set<int> unique;
  for (int r : PatchSpan(rect->z0, rect->z1, patchCount)) {
    for (int c : PatchSpan(rect->x0, rect->x1, patchCount)) unique.insert(r * patchCount + c);
  }
  return {unique.begin(), unique.end()};
}

void TerrainRenderer::RebuildPatches(const SampleRect* rect) {
  // A width of 0 would make BuildVertex divide by zero.
  if (heightmap == nullptr || heightmap->Width() == 0 || patchBuffers.empty()) return;
  const std::vector<int> patches = PatchesFor(rect);
  // Each patch is written into its own buffer from the maps alone, so the patches are shared
  // among the pool's threads with the same vertices for any number of them.
  const auto fill = [&](int i) {
    const int index = patches[static_cast<std::size_t>(i)];
    FillPatch(index % patchCount, index / patchCount);
  };
  // A small edit often touches one patch; it is filled on the calling thread, without creating the
  // pool.
  if (patches.size() == 1) {
    fill(0);
  } else {
    Pool().Run(0, static_cast<int>(patches.size()), fill);
  }
}

// A negative count becomes 0. The pool is dropped here, and Pool makes one of the new size at the
// next refill that needs it.
void TerrainRenderer::SetThreads(int count) {
  threads_ = std::max(0, count);
  pool_.reset();
}

sys::WorkerPool& TerrainRenderer::Pool() {
  if (!pool_) {
    pool_ = std::make_unique<sys::WorkerPool>(threads_ > 0 ? threads_ : sys::MachineThreads());
  }
  return *pool_;
}

// Switching the flag alone is not enough: the coordinate sets and colours stored in the vertices
// differ between the two modes.
void TerrainRenderer::SetGrid(bool on) {
  gridOn = on;
  RebuildPatches(nullptr);
}

// ---- Drawing ----

void TerrainRenderer::SetNearStates(bool grid, bool detail) {
  gfx::Device& device = *Device();
  for (int stage = 0; stage < 2; ++stage) {
    device.SetMagFilter(stage, gfx::Filter::Linear);
    device.SetMinFilter(stage, gfx::Filter::Linear);
    device.SetMipFilter(stage, gfx::Filter::Linear);
  }
  if (!grid) {
    // The colour tile, with the detail texture added signed on top.
    device.SetColorOp(0, gfx::TextureOp::SelectArg1);
    device.SetColorArg1(0, gfx::TextureArg::Texture);
    device.SetColorArg2(0, gfx::TextureArg::Current);
    device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
    device.SetAlphaArg1(0, gfx::TextureArg::Current);
    device.SetAlphaArg2(0, gfx::TextureArg::Current);
    // Clamping keeps linear filtering from mixing in the tile's opposite edge along the patch
    // border.
    device.SetAddressU(0, gfx::Address::Clamp);
    device.SetAddressV(0, gfx::Address::Clamp);
    if (detail) {
      // AddSigned adds the detail minus one half: a texel of 0.5 leaves the tile unchanged and 0.6
      // brightens it by 0.1.
      device.SetColorOp(1, gfx::TextureOp::AddSigned);
      device.SetColorArg1(1, gfx::TextureArg::Texture);
      device.SetColorArg2(1, gfx::TextureArg::Current);
      device.SetAlphaOp(1, gfx::TextureOp::SelectArg1);
      device.SetAlphaArg1(1, gfx::TextureArg::Current);
      // Detail coordinates grow with the sample number, far beyond 1, and must wrap to repeat.
      device.SetAddressU(1, gfx::Address::Wrap);
      device.SetAddressV(1, gfx::Address::Wrap);
      device.SetTexture(1, detailTexture.get());
    } else {
      device.SetColorOp(1, gfx::TextureOp::Disable);
      device.SetColorArg1(1, gfx::TextureArg::Current);
      device.SetColorArg2(1, gfx::TextureArg::Current);
      device.SetAlphaOp(1, gfx::TextureOp::Disable);
      device.SetAlphaArg1(1, gfx::TextureArg::Current);
      device.SetAlphaArg2(1, gfx::TextureArg::Current);
    }
  } else {
    // The line colour where the grid texture is opaque, the colour tile (stage 1) elsewhere.
    device.SetColorOp(0, gfx::TextureOp::SelectArg1);
    // At stage 0 Current is the vertex's diffuse colour, which is how the colour picked in
    // BuildVertex reaches the lines.
    device.SetColorArg1(0, gfx::TextureArg::Current);
    device.SetColorArg2(0, gfx::TextureArg::Texture);
    device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
    device.SetAlphaArg1(0, gfx::TextureArg::Texture);
    device.SetAlphaArg2(0, gfx::TextureArg::Current);
    device.SetAddressU(0, gfx::Address::Wrap);
    device.SetAddressV(0, gfx::Address::Wrap);
    device.SetTexture(0, gridTexture.get());
    // Mixes by the alpha left by stage 0: 1 keeps the line colour, 0 shows the tile, and filtered
    // values in between soften the line's edge.
    device.SetColorOp(1, gfx::TextureOp::BlendCurrentAlpha);
    device.SetColorArg1(1, gfx::TextureArg::Current);
    device.SetColorArg2(1, gfx::TextureArg::Texture);
    device.SetAlphaOp(1, gfx::TextureOp::SelectArg1);
    device.SetAlphaArg1(1, gfx::TextureArg::Current);
    device.SetAlphaArg2(1, gfx::TextureArg::Texture);
    device.SetAddressU(1, gfx::Address::Clamp);
    device.SetAddressV(1, gfx::Address::Clamp);
  }
  device.SetColorOp(2, gfx::TextureOp::Disable);
  device.SetAlphaOp(2, gfx::TextureOp::Disable);
  // DrawBrush leaves blending enabled, so it has to be turned off again before terrain is drawn.
  device.SetAlphaBlendEnable(false);
  device.SetVertexFormat(kTerrainVertexFormat);
}

// The colour texture may cover part of the map. With an offset of 2 and 4 tiles across, patch
// columns 2 .. 5 use tiles 0 .. 3 and the others get the default tile.
gfx::Texture* TerrainRenderer::TileFor(int column, int row) const {
  if (colorTexture != nullptr) {
    const int c = column - colorTexture->TileOffsetX();
    const int r = row - colorTexture->TileOffsetY();
    // A slot inside the tile range is bound even when it holds no tile.
    if (c >= 0 && c < colorTexture->TilesX() && r >= 0 && r < colorTexture->TilesY()) {
      return colorTexture->Tile(c, r);
    }
  }
  return defaultTileTexture.get();
}

void TerrainRenderer::DrawPatch(int index, int tileStage, int column, int row) {
  gfx::VertexBuffer* buffer = patchBuffers[static_cast<std::size_t>(index)].get();
  if (buffer == nullptr) return;
  gfx::Device& device = *Device();
  device.SetTexture(tileStage, TileFor(column, row));
  device.SetStreamSource(buffer, kStride);
  device.DrawPrimitive(gfx::Primitive::TriangleStrip, 0, kPatchTriangles);
}

void TerrainRenderer::DrawNear() {
  // worldSize is a divisor below.
  if (Device() == nullptr || patchBuffers.empty() || worldSize <= 0) return;
  SetNearStates(gridOn, detailOn);
  // World position to sample, then to patch: camera 3000 in a world of 5120 with 512 columns is
  // sample 300, patch 4, so columns 2 .. 6 are drawn. The product is formed in 64 bits because
  // position times columns can exceed an int.
  const int cameraColumn =
      static_cast<int>((static_cast<long long>(cameraX) * columns / worldSize) / kPatchCells);
  const int cameraRow =
      static_cast<int>((static_cast<long long>(cameraZ) * rows / worldSize) / kPatchCells);
  const int tileStage = gridOn ? 1 : 0;
  for (int row = cameraRow - kNearReach; row <= cameraRow + kNearReach; ++row) {
    // The view does not wrap: patches beyond the edge are skipped, so a camera in a corner patch
    // draws 3 x 3.
    if (row < 0 || row >= patchCount) continue;
    for (int column = cameraColumn - kNearReach; column <= cameraColumn + kNearReach; ++column) {
      if (column < 0 || column >= patchCount) continue;
      DrawPatch(row * patchCount + column, tileStage, column, row);
    }
  }
  Device()->SetStreamSource(nullptr, 0);
}

void TerrainRenderer::DrawAll() {
  if (Device() == nullptr || patchBuffers.empty()) return;
  const bool wasGrid = gridOn;
  // Patches filled for the grid hold grid coordinates in set 0, where the plain stages expect the
  // tile's. With the grid on, this call therefore refills the whole map twice, once here and once
  // at the end.
  if (wasGrid) SetGrid(false);
  SetNearStates(false, true);
  for (int row = 0; row < patchCount; ++row) {
    for (int column = 0; column < patchCount; ++column) {
      DrawPatch(row * patchCount + column, 0, column, row);
    }
  }
  // Unbinds the last patch before SetGrid locks the buffers again.
  Device()->SetStreamSource(nullptr, 0);
  if (wasGrid) SetGrid(true);
}

void TerrainRenderer::DrawBrush(int x, int z, const BrushFootprint* footprint) {
  if (footprint == nullptr || x < 0 || z < 0) return;
  if (Device() == nullptr || brushBuffer == nullptr || heightmap == nullptr ||
      heightmap->Width() == 0) {
    return;
  }
  const bool point = footprint->shape == static_cast<int>(BrushShape::Dot);
  // A Dot ignores the footprint's size and is drawn as size 1.
  const int size = point ? 1 : footprint->size;
  int cells = 0;  // footprint cells per side
  int x0 = 0;
  int z0 = 0;
  // Size 1 needs its own case, as 2 * size - 2 would give no cells. It covers x - 1 .. x + 1. Size
  // 5 covers 8 cells, x - 4 .. x + 4, so both are centred on the sample. A size of 0 or less ends
  // in fewer than 1 cell and draws nothing.
  if (size == 1) {
    cells = 2;
    x0 = x - 1;
    z0 = z - 1;
  } else {
    cells = 2 * size - 2;
    x0 = x - size + 1;
    z0 = z - size + 1;
  }
  if (cells < 1) return;

  // A row of s segments takes 2s + 4 vertices. When the footprint's cells do not fit the buffer,
  // each segment spans several cells, so the outline still covers the whole brush.
  const auto fits = [](long long s) { return s * (2 * s + 4) <= kBrushVertices; };
  long long segments = cells;
  if (!fits(segments)) {
    // Finds the largest count that fits. 255 segments take 255 * 514 = 131070 vertices; 256 would
    // take 132096, more than the 131584 available.
    segments = 1;
    while (fits(segments + 1)) ++segments;
  }
  // Spreads the cells over the segments, rounding down. For size 129, 256 cells share 255
  // segments: the first 254 span one cell and the last spans two. Index `segments` lands exactly
  // on the far edge.
  const auto cellAt = [&](long long i, int origin) {
    return static_cast<int>(origin + i * cells / segments);
  };

  // The vertices to be drawn are all rewritten, so the old contents can be discarded instead of
  // waiting for a draw that may still use them. A failed lock returns before any device state has
  // changed.
  auto locked = brushBuffer->Lock(0, 0, gfx::LockFlags::Discard);
  if (!locked) return;
  std::uint8_t* out = *locked;
  const float span = static_cast<float>(segments);
  TerrainVertex vertex;
  for (long long r = 0; r < segments; ++r) {
    const int za = cellAt(r, z0);
    const int zb = cellAt(r + 1, z0);
    const float va = static_cast<float>(r) / span;
    const float vb = static_cast<float>(r + 1) / span;
    // The same strip layout as in FillPatch, with texture coordinates running from 0 to 1 across
    // the whole footprint.
    for (long long i = 0; i <= segments; ++i) {
      const int xi = cellAt(i, x0);
      const float u = static_cast<float>(i) / span;
      BuildVertex(vertex, xi, za, u, va, true);
      Put(out, vertex);
      BuildVertex(vertex, xi, zb, u, vb, true);
      Put(out, vertex);
    }
    BuildVertex(vertex, x0 + cells, zb, 1.0f, vb, true);
    Put(out, vertex);
    BuildVertex(vertex, x0, zb, 0.0f, vb, true);
    Put(out, vertex);
  }
  brushBuffer->Unlock();
  const int vertexCount = static_cast<int>(segments * (2 * segments + 4));

  gfx::Device& device = *Device();
  // Colour comes from the vertices and alpha from the outline texture, so the white images appear
  // in kBrushColor.
  device.SetColorOp(0, gfx::TextureOp::SelectArg1);
  device.SetColorArg1(0, gfx::TextureArg::Current);
  device.SetColorArg2(0, gfx::TextureArg::Texture);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg2);
  device.SetAlphaArg1(0, gfx::TextureArg::Current);
  device.SetAlphaArg2(0, gfx::TextureArg::Texture);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  const bool square = footprint->shape == static_cast<int>(BrushShape::Square);
  // Size is tested before shape, so a square of size 1 also gets the disc. Stretched over 2 cells,
  // the disc's radius of 25.6 texels is 0.2 of a cell. Shapes other than Square use the ring.
  gfx::Texture* outline = size == 1 ? discTexture.get()
                          : square  ? squareTexture.get()
                                    : ringTexture.get();
  device.SetTexture(0, outline);
  device.SetVertexFormat(kTerrainVertexFormat);
  // With an alpha test on, the faint texels that smooth the outline's edge could be cut away.
  device.SetAlphaTestEnable(false);
  device.SetAlphaBlendEnable(true);
  device.SetStreamSource(brushBuffer.get(), kStride);
  device.DrawPrimitive(gfx::Primitive::TriangleStrip, 0, vertexCount - 2);
  device.SetTexture(0, nullptr);
}
