#pragma once

#include <array>
#include <cstdint>

#include "platform/input/PolledSwitches.h"

namespace input {

// The 256 key states in the editor's key codes (KeyCodes.h): 0x80 while a key is down, 0 while
// it is up.
using KeyStates = std::array<std::uint8_t, 256>;
inline constexpr std::uint8_t kDown = 0x80;

// The editor's key code of a key event's native scan code as the X server reports it, or 0 for a
// key the editor has no code for. On X11 the scan code minus 8 is the kernel's input code: the
// main block (Escape to F12) has the editor's codes already, the extended keys (right Ctrl and
// Alt, arrows, Insert, Delete, Home, End, Page Up and Down, keypad Enter and divide ...) are
// looked up.
std::uint8_t KeyCodeFromNativeScanCode(std::uint32_t nativeScanCode);

// One read of the keyboard: the key states, and whether every key was let go (Clear) since the
// previous read, so that keys the reader saw down then are not taken as released by the user.
struct KeyboardState {
  KeyStates keys{};
  bool cleared = false;
};

// The keyboard as the scene polls it: fed by key events as they arrive and read once per pass.
// Every press shows in the reads: a key pressed and released between two reads reads down in the
// next read and up in the one after (see PolledSwitches). Main thread only.
class Keyboard {
 public:
  // A key went down or up. Repeats that the system makes while a key is held change nothing;
  // keys without a code are ignored.
  void OnKeyEvent(std::uint32_t nativeScanCode, bool down, bool autoRepeat);
  void SetKey(std::uint8_t code, bool down) { keys_.Set(code, down); }

  // All keys up and nothing pending: the editor lost the focus, or a menu or a modal window
  // opened or closed, so the releases of keys held now will go elsewhere.
  void Clear() {
    keys_.Clear();
    cleared_ = true;
  }

  // The states as the events left them, without the presses still to be read.
  KeyStates GetState() const;
  bool IsDown(std::uint8_t code) const { return keys_.IsDown(code); }

  // The states as the scene polls them, once per pass.
  KeyboardState Read();

 private:
  PolledSwitches<256> keys_;
  bool cleared_ = false;
};

}  // namespace input
