#include "render/Engine.h"

#include "platform/system/Log.h"

namespace {

Engine* theEngine = nullptr;

}  // namespace

Engine::~Engine() {
  if (theEngine == this) theEngine = nullptr;
}

sys::Status Engine::Create(RenderWindow& window, std::unique_ptr<gfx::Backend> backend) {
  theEngine = this;
  renderWindow_ = &window;
  if (!devices_) devices_ = std::make_unique<EngineDevices>();
  if (!backend) return sys::Fail("no drawing backend");

  // A back buffer of size 0 takes the size of the window.
  presentParameters_ = gfx::PresentParameters{};
  presentParameters_.depthBuffer = true;
  auto device = gfx::Device::Create(std::move(backend), presentParameters_);
  if (!device) return sys::Fail(device.reason());
  devices_->device = std::move(device).value();
  devices_->keyboard = std::make_unique<input::Keyboard>();
  devices_->mouse = std::make_unique<input::Mouse>();

  const gfx::Size size = window.ClientSize();
  devices_->width = size.width;
  devices_->height = size.height;
  return {};
}

bool Engine::Shutdown() {
  if (devices_) {
    devices_->device.reset();
    devices_->keyboard.reset();
    devices_->mouse.reset();
    devices_.reset();
  }
  return true;
}

void Engine::SetScene(Scene* scene) {
  scene_ = scene;
  ++sceneChanges_;
}

void Engine::OnResize() {
  if (!renderWindow_ || !devices_) return;
  const gfx::Size size = renderWindow_->ClientSize();
  devices_->width = size.width;
  devices_->height = size.height;
  if (!devices_->device) return;

  // From the first resize on, the back buffer has an explicit size.
  presentParameters_.backBufferWidth = size.width;
  presentParameters_.backBufferHeight = size.height;
  if (scene_) scene_->InvalidateDeviceObjects();
  sys::Status reset = devices_->device->Reset(presentParameters_);
  if (!reset) {
    // A lost device cannot be reset yet; the frame drawing brings it back (releasing and
    // recreating the scene's objects again), so nothing is recreated on a device that failed.
    GetLog().Line("Device reset failed: ", reset.reason());
    return;
  }
  if (scene_) scene_->RestoreDeviceObjects();
}

void Engine::OnSetCursor() {
  if (!scene_ || !renderWindow_) return;
  const bool active = !host_.applicationActive || host_.applicationActive();
  const bool toolWindow = host_.toolWindowOpen && host_.toolWindowOpen(*scene_);
  renderWindow_->SetCursorShape(toolWindow || !active ? CursorShape::Arrow : CursorShape::Hidden);
}

void Engine::OnDestroy() {
  Shutdown();
  // The window is going and the loop drives no scene any more; events that still arrive while
  // the application closes (activation, cursor) must reach neither.
  renderWindow_ = nullptr;
  SetScene(nullptr);
  if (host_.postQuit) host_.postQuit(0);
}

Engine* GetEngine() { return theEngine; }

EngineDevices* GetDevices() { return theEngine ? theEngine->GetDevices() : nullptr; }
