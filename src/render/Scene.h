#pragma once

#include <cstdint>

// The engine's view of the edited scene: eight operations, called by the application's loop,
// the render window and the frame. The defaults do nothing (and return 0), so a scene overrides
// only what it has.
class Scene {
 public:
  // Not called by the editor; returns 0.
  virtual int Reserved() { return 0; }
  // Release what the device drops at a reset (default-pool resources). Called before every reset
  // of the device: at each resize of the view and when a lost device is brought back.
  virtual void InvalidateDeviceObjects() {}
  // Make them again, right after the reset.
  virtual void RestoreDeviceObjects() {}
  // Free the level's parts before the scene is destroyed for another level; returns 0.
  virtual int Release() { return 0; }
  // Poll keyboard and mouse; first in each pass while the editor is active.
  virtual int ReadInput() { return 0; }
  // The editing tick, with the milliseconds since the previous pass.
  virtual int Update(std::uint32_t elapsedMs) {
    (void)elapsedMs;
    return 0;
  }
  // Draw one frame of the view and present it.
  virtual int Render() { return 0; }
  // A window message for the scene; nothing sends any, and the default handles none (0).
  virtual std::intptr_t MsgProc(void* window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    (void)window;
    (void)message;
    (void)wParam;
    (void)lParam;
    return 0;
  }

  // Virtual, so that whoever owns a scene through this interface destroys it whole.
  virtual ~Scene() = default;
};
