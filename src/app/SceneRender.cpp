#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"

namespace {

// While a lost device cannot be reset yet, look again this often, for at most this long before
// the frame gives up and tries again at the next one.
constexpr std::uint32_t kLostDevicePollMs = 100;
constexpr std::uint32_t kLostDeviceWaitMs = 5000;

constexpr std::uint32_t kShadow = 0xFF000000;
constexpr gfx::TextFormat kRightNoClip = gfx::TextFormat::Right | gfx::TextFormat::NoClip;
constexpr gfx::TextFormat kCenterNoClip = gfx::TextFormat::Center | gfx::TextFormat::NoClip;

constexpr float kThreeHalfPi = 4.712389f;

// Nothing nearer than the near clipping plane is drawn, so the road tool's ticks treat a camera
// closer to the ground than that (or below it) as being that high.
constexpr float kNearestAboveGround = 0.1f;

// "%.2f" in the C locale, whatever locale the process runs in.
void AppendFixed2(std::string& text, float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, 2);
  text.append(buffer, result.ptr);
}

std::string FpsLine(std::int32_t frames, const math::Vec3& camera) {
  std::string text = "FPS: " + std::to_string(static_cast<std::uint32_t>(frames)) + "   Pos: x:";
  AppendFixed2(text, camera.x);
  text += "  y:";
  AppendFixed2(text, camera.y);
  text += "  z:";
  AppendFixed2(text, camera.z);
  text += ' ';
  return text;
}

void SetSegment(std::array<ScreenVertex, 8>& vertices, int segment, float x0, float y0, float x1,
                float y1, std::uint32_t color) {
  vertices[static_cast<std::size_t>(2 * segment)] = {x0, y0, 0.0f, 0.0f, color};
  vertices[static_cast<std::size_t>(2 * segment + 1)] = {x1, y1, 0.0f, 0.0f, color};
}

// Four screen-space lines in their vertex colours, unfogged; fog is left off.
void DrawLines(gfx::Device& device, const std::array<ScreenVertex, 8>& vertices) {
  device.SetFogEnable(false);
  device.SetTextureFactor(0x6600CCFF);
  device.SetColorOp(0, gfx::TextureOp::SelectArg1);
  device.SetColorArg1(0, gfx::TextureArg::Current);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device.SetAlphaArg1(0, gfx::TextureArg::Current);
  device.SetVertexFormat(gfx::VertexFormat::XyzRhw | gfx::VertexFormat::Diffuse);
  device.DrawPrimitiveUP(gfx::Primitive::LineList, 4, std::as_bytes(std::span(vertices)),
                         static_cast<int>(sizeof(ScreenVertex)));
}

// Resets the device with the engine's presentation parameters (the device's own without an
// engine) and, when that worked, makes the scene's device objects again; the reset's outcome.
sys::Status ResetAndRestore(EditorScene& scene, gfx::Device& device) {
  const Engine* engine = GetEngine();
  sys::Status reset =
      device.Reset(engine ? engine->GetPresentParameters() : device.GetPresentParameters());
  if (reset) scene.RestoreDeviceObjects();
  return reset;
}

}  // namespace

void EditorScene::DrawObjectPasses(gfx::Device& device) {
  gfx::Material material;
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  material.power = 0.0f;
  device.SetMaterial(material);
  gfx::Light sun;
  sun.diffuse = {0.6f, 0.6f, 0.6f, 0.0f};
  sun.specular = {1.0f, 1.0f, 1.0f, 0.0f};
  sun.ambient = {0.4f, 0.4f, 0.4f, 0.0f};
  // The light travels away from the sun.
  const auto& toSun = levelConfig.sunDirection;
  sun.direction = {-toSun[0], -toSun[1], -toSun[2]};
  device.SetLight(sun);
  device.LightEnable(true);
  device.SetLighting(true);
  ObjectRenderer& renderer = GetObjectRenderer();
  renderer.DrawObjects(cameraPos.x, cameraPos.y, cameraPos.z);
  renderer.DrawSelection(cameraPos.x, cameraPos.y, cameraPos.z);
  renderer.DrawControlPoints(cameraPos.x, cameraPos.y, cameraPos.z);
  renderer.DrawObjectSpawners(cameraPos.x, cameraPos.y, cameraPos.z);
  renderer.DrawSoldierSpawns(cameraPos.x, cameraPos.y, cameraPos.z);
  device.SetLighting(false);
}

void EditorScene::DrawOverlayText(const std::string& text, const gfx::Rect& rect,
                                  gfx::TextFormat format, std::uint32_t color) {
  if (font && !text.empty()) font->DrawText(text, rect, format, color);
}

int EditorScene::Render() {
  // A level that is still being made is never drawn (a message box or the progress window may
  // let the view repaint meanwhile).
  if (loading) return 0;
  if (!devices || !devices->device) return 0;
  gfx::Device& device = *devices->device;
  const int w = devices->width;
  const int h = devices->height;

  if (deviceAwaitingReset) {
    // Drawing waits for the device; each frame tries once, without blocking the editor. A device
    // that works again was reset by a resize, which made the scene's objects again itself.
    const gfx::DeviceStatus status = device.TestCooperativeLevel();
    if (status == gfx::DeviceStatus::Lost) return 0;
    if (status == gfx::DeviceStatus::NotReset && !ResetAndRestore(*this, device)) return 0;
    deviceAwaitingReset = false;
  }

  // 1. Clears: the background is black whatever the fog colour.
  device.Clear(gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f);
  device.Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f);
  device.BeginScene();

  // 2. Sky: unlit, unfogged, turned with the camera but not moved.
  device.SetLighting(false);
  device.SetFogEnable(false);
  device.SetTransform(gfx::TransformType::World, worldMatrix);
  device.SetTransform(gfx::TransformType::View, skyViewMatrix);
  // The sky's sun leaves blending with source alpha over inverse source alpha, and the brush
  // footprint below relies on it; set it here so the footprint is blended whatever the sky drew.
  device.SetSrcBlend(gfx::Blend::SrcAlpha);
  device.SetDestBlend(gfx::Blend::InvSrcAlpha);

  // 3. Fog over the terrain and the objects.
  device.SetRangeFogEnable(true);
  device.SetFogColor(fogColor);
  device.SetFogTableMode(gfx::FogMode::Linear);
  device.SetFogStart(levelConfig.fogStart);
  device.SetFogEnd(levelConfig.fogEnd);
  device.SetFogEnable(fogEnabled != 0);
  device.SetTransform(gfx::TransformType::View, viewMatrix);

  // 4. The terrain around the camera, and the brush footprint draped over it (nothing for a cell
  // of -1).
  terrainRenderer.DrawNear();
  const BrushFootprint footprint{footprintSize, footprintShape};
  terrainRenderer.DrawBrush(cursorCellX, cursorCellZ, &footprint);

  // 5. The objects, lit by the sun, and the selection's veil over them (a scene whose level did
  // not load its objects has none).
  if (showObjects && objectManager != nullptr) DrawObjectPasses(device);

  // 7. The frame-rate line, rebuilt after a little more than a second of update time.
  ++fpsFrames;
  if (fpsTime > 1000) {
    fpsText = KeyHeld(input::key::Backspace) && KeyHeld(input::key::Z)
                  ? "67Y99Y44"
                  : FpsLine(fpsFrames, cameraPos);
    fpsTime = 0;
    fpsFrames = 0;
  }

  // 8. The camera mode's banner, lower right.
  const char* banner = roadTool    ? "Road texturing mode - R to exit"
                       : mouseLook ? "Camera mode - SPACE to exit"
                                   : nullptr;
  if (banner) {
    DrawOverlayText(banner, {w - 299, h - 24, w - 14, h + 1}, kRightNoClip, kShadow);
    DrawOverlayText(banner, {w - 300, h - 25, w - 15, h}, kRightNoClip, 0xFF0077FF);
  }

  // 9. Object mode counts the static objects, upper right.
  if (editMode == EditMode::Object) {
    const std::size_t statics = objectManager != nullptr ? objectManager->staticObjects.size() : 0;
    const std::string count =
        "Statics count : " + std::to_string(static_cast<std::uint32_t>(statics));
    DrawOverlayText(count, {w - 299, 1, w - 14, 26}, kRightNoClip, kShadow);
    DrawOverlayText(count, {w - 300, 0, w - 15, 25}, kRightNoClip, 0xFF00CC00);
  }

  // 10. The map images, between the sprite's Begin and End: the map of the mode (Object mode has
  // none; Texture mode shows the colour tiles that exist), the in-game map preview, the layer
  // preview while a tool window is open.
  if (sprite && sprite->Begin()) {
    if (showMap) {
      if (editMode == EditMode::Height) heightmapQuad.Draw();
      if (editMode == EditMode::Material) materialQuad.Draw();
      if (editMode == EditMode::Texture) {
        constexpr int kSlots = TerrainColorTexture::kSlotsPerSide;
        const int rows = std::min(colorTexture.TilesY(), kSlots);
        const int columns = std::min(colorTexture.TilesX(), kSlots);
        for (int row = 0; row < rows; ++row) {
          for (int column = 0; column < columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * kSlots + column);
            if (index < tileQuads.size()) tileQuads[index].Draw();
          }
        }
      }
    }
    if (minimapPreview) minimapQuad.Draw();
    if (toolWindowOpen && !minimapPreview) proofQuad.Draw();
    sprite->End();
  }

  // 11. Status line.
  DrawOverlayText(statusText, {11, h - 24, 401, h + 1}, gfx::TextFormat::NoClip, kShadow);
  DrawOverlayText(statusText, {10, h - 25, 400, h}, gfx::TextFormat::NoClip, 0xFFFFCC00);

  // 12. Frame-rate line, unfogged from here on.
  device.SetFogEnable(false);
  DrawOverlayText(fpsText, {1, 1, 201, 51}, gfx::TextFormat::NoClip, kShadow);
  DrawOverlayText(fpsText, {0, 0, 200, 50}, gfx::TextFormat::NoClip, 0xFFFF4400);

  // 13. "Saved" for a few seconds after a save.
  if (SavedNoticeShown(sys::GetClock().NowMs())) {
    const int middle = static_cast<int>(static_cast<std::uint32_t>(h) / 2u);
    DrawOverlayText("Saved", {0, middle + 50, w, middle + 70}, kCenterNoClip, 0x99FFCC00);
  }

  // 14. The cursor cross, or the road tool's width ticks. In mouse look the cursor is the view's
  // centre, where the next update's pick lands.
  if (mouseLook) {
    cursorX = static_cast<int>(static_cast<float>(w) * 0.5f);
    cursorY = static_cast<int>(static_cast<float>(h) * 0.5f);
  }
  if (cursorX != -1 && cursorY != -1) {
    const float cx = static_cast<float>(cursorX);
    const float cy = static_cast<float>(cursorY);
    const std::uint32_t color = editMode == EditMode::Height && showMap ? 0xFFFFFFFFu : 0xFFFF0000u;
    if (roadTool) {
      // Half the brush's width (a texel is a quarter of a world unit) over the camera's height
      // above the ground: the ticks frame the stripe painted below a camera looking down.
      float above = cameraPos.y;
      if (heightmap.Width() > 0 && levelConfig.worldSize != 0) {
        const float k =
            static_cast<float>(heightmap.Width()) / static_cast<float>(levelConfig.worldSize);
        above -= heightmap.HeightAt(cameraPos.x * k, cameraPos.z * k);
      }
      if (!(above >= kNearestAboveGround)) above = kNearestAboveGround;
      const float s = static_cast<float>(colorTexture.TextureBrush().size) * 0.25f / (2.0f * above);
      SetSegment(cursorCrossVertices, 0, cx - 6.0f, (1.0f - s) * cy, cx + 6.0f, (1.0f - s) * cy,
                 color);
      SetSegment(cursorCrossVertices, 1, 0.0f, cy, 2.0f * cx, cy, 0x33FF0000u);
      SetSegment(cursorCrossVertices, 2, cx - 6.0f, (1.0f + s) * cy, cx + 6.0f, (1.0f + s) * cy,
                 color);
      SetSegment(cursorCrossVertices, 3, cx - 45.0f, cy, cx + 45.0f, cy, color);
    } else {
      SetSegment(cursorCrossVertices, 0, cx, cy - 2.0f, cx, cy - 20.0f, color);
      SetSegment(cursorCrossVertices, 1, cx + 2.0f, cy, cx + 20.0f, cy, color);
      SetSegment(cursorCrossVertices, 2, cx, cy + 2.0f, cx, cy + 20.0f, color);
      SetSegment(cursorCrossVertices, 3, cx - 2.0f, cy, cx - 20.0f, cy, color);
    }
    DrawLines(device, cursorCrossVertices);
    device.SetFogEnable(fogEnabled != 0);
  }

  // 15. The camera's arrow on the map (the colour tiles of Texture mode have none).
  if (showMap && editMode != EditMode::Texture && levelConfig.worldSize != 0) {
    const float worldSize = static_cast<float>(levelConfig.worldSize);
    const float mapSide = static_cast<float>(kMapSide);
    const float left = static_cast<float>(kMapLeft) + 0.5f;
    const float top = static_cast<float>(kMapTop) + 0.5f;
    const int px = static_cast<int>(cameraPos.x * mapSide / worldSize + left);
    const int pz = static_cast<int>(mapSide - cameraPos.z * mapSide / worldSize + top);
    const math::Matrix turn = math::RotationZ(kThreeHalfPi - yaw) *
                              math::Translation(static_cast<float>(px), static_cast<float>(pz), 0);
    const math::Vec2 arrow[8] = {{-5, 0}, {6, 0}, {0, -6}, {0, 15},
                                 {0, 15}, {6, 9}, {0, 15}, {-6, 9}};
    for (std::size_t i = 0; i < 8; ++i) {
      const math::Vec2 p = math::TransformCoord(arrow[i], turn);
      mapArrowVertices[i] = {p.x, p.y, 0.0f, 0.0f, 0xFFFFFFFFu};
    }
    DrawLines(device, mapArrowVertices);
  }

  // 16. The states the next frame's drawing starts from.
  device.SetTextureFactor(0xFFFF0000);
  device.SetColorOp(0, gfx::TextureOp::SelectArg1);
  device.SetColorArg1(0, gfx::TextureArg::Texture);
  device.SetColorArg2(0, gfx::TextureArg::Current);
  device.SetAlphaOp(0, gfx::TextureOp::SelectArg1);
  device.SetAlphaArg1(0, gfx::TextureArg::TextureFactor);
  device.SetAlphaArg2(0, gfx::TextureArg::Current);
  device.SetColorOp(1, gfx::TextureOp::Disable);
  device.SetColorArg1(1, gfx::TextureArg::Current);
  device.SetColorArg2(1, gfx::TextureArg::Current);
  device.SetAlphaOp(1, gfx::TextureOp::Disable);
  device.SetAlphaArg1(1, gfx::TextureArg::Current);
  device.SetAlphaArg2(1, gfx::TextureArg::Current);
  device.SetTexture(0, nullptr);
  device.SetTexture(1, nullptr);
  device.SetStreamSource(nullptr, 0);
  device.EndScene();
  if (device.Present() != gfx::PresentResult::DeviceLost) return 0;

  // 17. The device is gone with everything the card held: wait a while for it to come back,
  // then make the scene's objects again on the reset device. A device that stays away is
  // reported once and tried again at each later frame; nothing is made again on a device whose
  // reset failed.
  InvalidateDeviceObjects();
  deviceAwaitingReset = true;
  sys::Clock& clock = sys::GetClock();
  gfx::DeviceStatus status = device.TestCooperativeLevel();
  for (std::uint32_t waited = 0; status == gfx::DeviceStatus::Lost && waited < kLostDeviceWaitMs;
       waited += kLostDevicePollMs) {
    clock.SleepMs(kLostDevicePollMs);
    status = device.TestCooperativeLevel();
  }
  if (status != gfx::DeviceStatus::Lost) {
    const sys::Status reset = ResetAndRestore(*this, device);
    if (reset) {
      deviceAwaitingReset = false;
      return 0;
    }
    GetLog().Line("Device reset failed: ", reset.reason());
  }
  GetLog().Line("The drawing device is lost; the view waits for it.");
  ShowFrameMessage("Error",
                   "The view's drawing device was lost and could not be brought back yet.\n"
                   "The view stays empty until it returns; saving your level is still possible.",
                   MessageIcon::Warning);
  return 0;
}
