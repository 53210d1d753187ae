#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/Backend.h"
#include "platform/gfx/Device.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/system/Result.h"
#include "render/RenderWindow.h"
#include "render/Scene.h"

// The engine's devices: the drawing device, the size of the view it draws (kept equal to the
// render window's drawable size by every resize, so everyone reads it as the back-buffer size),
// and the keyboard and mouse the scene polls. Made by Engine::Create, freed by Engine::Shutdown.
struct EngineDevices {
  std::unique_ptr<gfx::Device> device;
  int width = 0;
  int height = 0;
  std::unique_ptr<input::Keyboard> keyboard;
  std::unique_ptr<input::Mouse> mouse;
};

// What the engine asks of the program around it. Unset answers count as: the editor is active,
// no tool window is open, and quitting does nothing.
struct EngineHost {
  std::function<bool()> applicationActive;
  // Whether a modeless tool window of this scene has the user's attention.
  std::function<bool(Scene& scene)> toolWindowOpen;
  // Ends the application's loop with this exit code once the events being handled are done.
  std::function<void(int exitCode)> postQuit;
};

// The editor's window onto the drawing device and the input devices: it holds the render window,
// the device that draws into it, the keyboard and mouse, and the current scene, through which the
// application's loop and the window's events drive the edited level. One per process, owned by
// the main frame, reached through GetEngine once Create has run. Main thread only.
class Engine {
 public:
  Engine() = default;
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Makes this the engine of the process and creates its devices: the drawing device on
  // `backend` for `window` (back buffer of the window's size, with a depth buffer), the keyboard
  // and the mouse. Fails with the reason when there is no backend or the device cannot be made;
  // then no device exists and no scene may be driven.
  sys::Status Create(RenderWindow& window, std::unique_ptr<gfx::Backend> backend);
  // Releases the device, the keyboard and the mouse. Always true.
  bool Shutdown();

  // The current scene (null clears it). The engine does not own it; whoever destroys a scene
  // clears or replaces it here first.
  void SetScene(Scene* scene);
  Scene* GetScene() const { return scene_; }
  // How many times the scene was set or cleared, so a pass can tell that its level was replaced
  // even when the new scene lies at the old one's address.
  std::uint64_t SceneChanges() const { return sceneChanges_; }

  void SetHost(EngineHost host) { host_ = std::move(host); }

  RenderWindow* GetRenderWindow() const { return renderWindow_; }
  EngineDevices* GetDevices() const { return devices_.get(); }
  // The parameters of every reset: the resize's and the lost-device recovery's.
  const gfx::PresentParameters& GetPresentParameters() const { return presentParameters_; }

  // ---- Events of the render window ----

  // The window was laid out (also to the same size): the view size follows the window, and a
  // device that exists is reset around the scene's release and recreate steps.
  void OnResize();
  // The pointer is over the view: hidden while the editor is in use, the arrow while a tool
  // window is open or the editor is inactive, left as it is while there is no scene.
  void OnSetCursor();
  // The window is going: the devices are released, the window and the scene forgotten, and the
  // loop is asked to end with code 0.
  void OnDestroy();

 private:
  RenderWindow* renderWindow_ = nullptr;
  Scene* scene_ = nullptr;
  std::uint64_t sceneChanges_ = 0;
  std::unique_ptr<EngineDevices> devices_;
  gfx::PresentParameters presentParameters_;
  EngineHost host_;
};

// The engine of the process; null before Create.
Engine* GetEngine();
// Its devices; null before Create and after Shutdown.
EngineDevices* GetDevices();
