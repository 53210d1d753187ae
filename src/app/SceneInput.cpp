#include "app/ApplicationState.h"
#include "app/EditorScene.h"
#include "platform/input/KeyCodes.h"

bool EditorScene::CtrlHeld() const {
  return KeyHeld(input::key::LeftControl) || KeyHeld(input::key::RightControl);
}

bool EditorScene::ShiftHeld() const {
  return KeyHeld(input::key::LeftShift) || KeyHeld(input::key::RightShift);
}

bool EditorScene::AltHeld() const {
  return KeyHeld(input::key::LeftAlt) || KeyHeld(input::key::RightAlt);
}

int EditorScene::ReadInput() {
  // The key that closed a tool window (Enter, Esc) may still be down in the keyboard once the
  // window has gone, and would act in the view when released (Esc hides the map): the first pass
  // after the close lets go of every key, as when a modal window closes.
  if (toolWindowOpen) {
    toolWindowSeen = 1;
  } else if (toolWindowSeen) {
    toolWindowSeen = 0;
    if (devices && devices->keyboard) devices->keyboard->Clear();
  }

  keysPrev = keys;

  // Without devices (or before they exist) every key and button reads up and nothing moves.
  input::MouseState mouse;
  input::KeyboardState keyboard;
  if (devices && devices->mouse) mouse = devices->mouse->Read();
  if (devices && devices->keyboard) keyboard = devices->keyboard->Read();

  // Keys and buttons the devices let go of (the editor lost the focus, a menu or a modal window
  // came or went) were not released by the user: what was down before counts as never pressed,
  // so no release acts in the view.
  if (keyboard.cleared) keysPrev.fill(0);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = (keyboard.keys[i] & 0x80) != 0 ? 1 : 0;
  mouseDeltaX = mouse.x;
  mouseDeltaY = mouse.y;
  mouseWheel = mouse.wheel;
  for (std::size_t i = 0; i < mouseButtons.size(); ++i) {
    mouseButtonsPrev[i] = mouse.cleared ? 0 : mouseButtons[i];
    mouseButtons[i] = (mouse.buttons[i] & 0x80) != 0 ? 1 : 0;
  }

  // A dialog or tool window has the user's attention: the view sees no key and no motion, and
  // since the previous states are cleared too, the key that closes such a window does nothing
  // in the view. Buttons are still tracked, so one held across the close counts as held.
  if (toolWindowOpen || modalDialogOpen || dialogJustClosed) {
    keys.fill(0);
    keysPrev.fill(0);
    mouseDeltaX = mouseDeltaY = mouseWheel = 0;
    dialogJustClosed = 0;
    return 0;
  }

  const Engine* engine = GetEngine();
  RenderWindow* window = engine ? engine->GetRenderWindow() : nullptr;
  if (!window) return 0;

  if (ApplicationActive() != 0 && mouseLook) {
    // Mouse look turns by motion alone: the pointer goes back to the view's centre every pass,
    // and the drawing puts the scene's cursor there.
    const gfx::Size size = window->ClientSize();
    window->SetCursorPosition({size.width / 2, size.height / 2});
    return 0;
  }

  const ViewPoint point = window->CursorPosition();
  const int width = devices ? devices->width : 0;
  const int height = devices ? devices->height : 0;
  cursorX = point.x < 0 || point.x > width ? -1 : point.x;
  cursorY = point.y < 0 || point.y > height ? -1 : point.y;
  return 0;
}
