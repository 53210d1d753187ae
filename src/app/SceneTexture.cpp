// The colour sources of the level and the update's branch of Texture mode: painting the colour
// texture with the texture brush, the road tool, and filling the texture whole.

#include <algorithm>
#include <cstdio>

#include "app/EditorScene.h"
#include "app/ProgressWindow.h"
#include "platform/system/Log.h"
#include "platform/system/Numbers.h"

namespace {

constexpr std::uint32_t kDefaultColor = 0xFFFFCC00u;
constexpr float kStraightDown = -1.5707964f;  // -pi/2 in single precision (bits 0xBFC90FDB)
constexpr int kLeft = 0;
constexpr int kMinTextureSize = 1;
constexpr int kMaxTextureSize = 500;
constexpr float kOpacityStep = 0.05f;

// The view row of the 2D map's bottom edge, from which its z axis points up.
constexpr int kMapBottom = EditorScene::kMapTop + EditorScene::kMapSide;

// The fill's progress, shown in the scene's progress window.
class WindowProgress final : public FillProgress {
 public:
  explicit WindowProgress(ProgressWindow& window) : window_(window) {}
  void SetLine1(const std::string& text) override { window_.SetLine1(text); }
  void SetLine2(const std::string& text) override { window_.SetLine2(text); }
  void SetProgress(int percent) override { window_.SetProgress(percent); }

 private:
  ProgressWindow& window_;
};

std::unique_ptr<PlainColorLayer> Plain(std::uint32_t color) {
  auto layer = std::make_unique<PlainColorLayer>();
  layer->color = color;
  return layer;
}

math::Vec3 Sun(const LevelConfig& config) {
  return {config.sunDirection[0], config.sunDirection[1], config.sunDirection[2]};
}

}  // namespace

TerrainLink EditorScene::LayerTerrain() const { return {&heightmap, colorTexture.TileWidth()}; }

void EditorScene::BuildColorSources() {
  GetLog().Line("createnormalshawdow");
  colorSource = std::make_unique<ShadowLayer>(LayerTerrain());
  colorSource->sunDirection = Sun(levelConfig);
  colorTexture.SetSource(colorSource.get());

  GetLog().Line("createplaincolor");
  std::unique_ptr<PlainColorLayer> first = Plain(kDefaultColor);
  first->name = "(Default)";
  colorSource->child1 = std::move(first);

  // The noise generator's preview shows its noise as a grey ramp.
  proofLayer = std::make_unique<NoiseSelectorLayer>();
  proofLayer->noise.size = 512;
  proofLayer->noise.octaveCount = 9;
  proofLayer->noise.firstOctave = 1;
  proofLayer->noise.interpolation = static_cast<int>(NoiseInterpolation::Cosine);
  proofLayer->noise.seed = 1;
  proofLayer->noise.Generate();
  proofLayer->lowThreshold = 0.0f;
  proofLayer->highThreshold = 1.0f;
  proofLayer->child1 = Plain(0xFF000000u);
  proofLayer->child2 = Plain(0xFFFFFFFFu);
  GetLog().Line("prooflayer");
  GetLog().Line("colorsource");
}

void EditorScene::UpdateTextureMode(const CursorPick& pick) {
  // No footprint is draped over the terrain in this mode.
  cursorCellX = cursorCellZ = -1;

  Brush& brush = colorTexture.TextureBrush();
  const int notches = mouseWheel / 120;
  // The kernel is rebuilt when the brush changes; rebuilding an unchanged one gives the same.
  if (ShiftHeld()) {
    textureOpacity += static_cast<float>(notches) * kOpacityStep;
    if (textureOpacity < kOpacityStep) textureOpacity = kOpacityStep;
    if (textureOpacity > 1.0f) textureOpacity = 1.0f;
    if (brush.strength != textureOpacity || brush.kernel.empty()) {
      brush.strength = textureOpacity;
      brush.BuildKernel();
    }
  }
  if (CtrlHeld() || roadTool) {
    textureSize += (textureSize / 10 + 1) * notches;
    textureSize = std::clamp(textureSize, kMinTextureSize, kMaxTextureSize);
    if (brush.size != textureSize || brush.kernel.empty()) {
      brush.size = textureSize;
      brush.BuildKernel();
    }
  }
  char status[64];
  std::snprintf(status, sizeof status, "Size: %u   Opacity: %2.f%%",
                static_cast<unsigned>(textureSize), static_cast<double>(textureOpacity * 100.0f));
  statusText = status;

  if (!ButtonHeld(kLeft)) {
    lastTexelX = lastTexelZ = -1;
    return;
  }
  const int tileWidth = colorTexture.TileWidth();
  int tx = 0;
  int tz = 0;
  if (pick.onMap) {
    // The map spreads the tile columns over its width and the tile rows over its height.
    tx = ((cursorX - kMapLeft) * colorTexture.TilesX() * tileWidth) / kMapSide +
         colorTexture.TileOffsetX() * tileWidth;
    tz = ((kMapBottom - cursorY) * colorTexture.TilesY() * tileWidth) / kMapSide +
         colorTexture.TileOffsetY() * tileWidth;
  } else {
    const int width = heightmap.Width();
    float fx = -1.0f;
    float fz = -1.0f;
    if (width <= 0 || !heightmap.PickCell(pick.rayOrigin, pick.rayDirection, &fx, &fz)) return;
    if (fx < 0.0f || fz < 0.0f) return;
    const float texels = static_cast<float>((width / kMapBlock) * tileWidth);
    tx = sys::TruncateToInt32(fx * texels / static_cast<float>(width));
    tz = sys::TruncateToInt32(fz * texels / static_cast<float>(width));
  }
  // Holding the brush still paints once.
  if (tx == lastTexelX && tz == lastTexelZ) return;
  lastTexelX = tx;
  lastTexelZ = tz;
  dirty = 1;
  if (colorSource) {
    colorSource->sunDirection = Sun(levelConfig);
    if (roadTool) {
      colorSource->roadYaw = yaw;
      colorSource->brushSize = brush.size;
      colorSource->roadX = static_cast<float>(tx);
      colorSource->roadY = static_cast<float>(tz);
      colorSource->UpdateRoadTransform();
    }
  }
  colorTexture.PaintAt(tx, tz);
}

void EditorScene::SetRoadTool(bool on) {
  if (on != (roadTool != 0)) {
    if (on) {
      savedPitch = pitch;
      savedMouseLook = mouseLook;
      pitch = kStraightDown;
      roadTool = 1;
      mouseLook = 1;
    } else {
      pitch = savedPitch;
      roadTool = 0;
      mouseLook = savedMouseLook;
    }
    if (colorSource) {
      colorSource->roadMode = on;
      // The road's distance starts afresh from the next step.
      if (on) colorSource->previousX = colorSource->previousY = -1.0f;
    }
  }
  if (frame) frame->UpdateRoadCheck(roadTool != 0);
}

void EditorScene::FillColorTexture() {
  if (colorSource) colorSource->sunDirection = Sun(levelConfig);
  std::unique_ptr<ProgressWindow> window = OpenProgressWindow();
  WindowProgress progress(*window);
  colorTexture.FillAll(progress);
}
