#include "app/EditorScene.h"

#include "platform/system/Clock.h"

namespace {

// While a lost device cannot be reset yet, look again this often.
constexpr std::uint32_t kLostDevicePollMs = 100;

}  // namespace

EditorScene::EditorScene() : devices(GetDevices()) {}

int EditorScene::Render() {
  if (!devices || !devices->device) return 0;
  gfx::Device& device = *devices->device;

  device.Clear(gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f);
  device.Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f);
  device.BeginScene();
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
