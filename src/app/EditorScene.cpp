#include "app/EditorScene.h"

#include "platform/math/Matrix.h"
#include "platform/system/Clock.h"

namespace {

// While a lost device cannot be reset yet, look again this often.
constexpr std::uint32_t kLostDevicePollMs = 100;

}  // namespace

EditorScene::EditorScene() : devices(GetDevices()) {}

void EditorScene::DrawTerrainView(gfx::Device& device) {
  // The camera's transforms: the view turned by yaw and pitch, a perspective of the view's shape.
  const float halfPi = 1.5707964f;
  const math::Matrix view = math::Translation(-cameraPos.x, -cameraPos.y, -cameraPos.z) *
                            math::RotationY(yaw - halfPi) * math::RotationX(pitch);
  const float aspect =
      devices->height > 0 ? static_cast<float>(devices->width) / static_cast<float>(devices->height)
                          : 1.0f;
  const math::Matrix projection = math::PerspectiveFovLH(fieldOfView, aspect, 0.1f, 500000.0f);
  device.SetTransform(gfx::TransformType::World, math::Identity());
  device.SetTransform(gfx::TransformType::View, view);
  device.SetTransform(gfx::TransformType::Projection, projection);
  device.SetLighting(false);
  device.SetFogEnable(false);
  terrainRenderer.cameraX = static_cast<int>(cameraPos.x);
  terrainRenderer.cameraZ = static_cast<int>(cameraPos.z);
  terrainRenderer.DrawNear();
}

int EditorScene::Render() {
  // A level that is still being made is never drawn (a message box or the progress window may
  // let the view repaint meanwhile).
  if (loading) return 0;
  if (!devices || !devices->device) return 0;
  gfx::Device& device = *devices->device;

  device.Clear(gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f);
  device.Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f);
  device.BeginScene();
  DrawTerrainView(device);
  device.EndScene();
  if (device.Present() != gfx::PresentResult::DeviceLost) return 0;

  // The device is gone with everything the card held: wait until it can be reset (blocking the
  // editor, as nothing can be drawn meanwhile), then make the scene's objects again.
  InvalidateDeviceObjects();
  gfx::DeviceStatus status;
  while ((status = device.TestCooperativeLevel()) == gfx::DeviceStatus::Lost) {
    sys::GetClock().SleepMs(kLostDevicePollMs);
  }
  if (status == gfx::DeviceStatus::NotReset) {
    const Engine* engine = GetEngine();
    device.Reset(engine ? engine->GetPresentParameters() : device.GetPresentParameters());
  }
  RestoreDeviceObjects();
  return 0;
}
