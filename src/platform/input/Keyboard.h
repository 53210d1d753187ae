#pragma once

#include <array>
#include <cstdint>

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

// The keyboard as the scene polls it: a live array of key states, fed by key events as they
// arrive and read once per pass. A key pressed and released between two reads is not seen, as
// with any polled keyboard. Main thread only.
class Keyboard {
 public:
  // A key went down or up. Repeats that the system makes while a key is held change nothing;
  // keys without a code are ignored.
  void OnKeyEvent(std::uint32_t nativeScanCode, bool down, bool autoRepeat);
  void SetKey(std::uint8_t code, bool down) { states_[code] = down ? kDown : 0; }

  // All keys up: the editor lost the focus, so the releases of keys held now will go elsewhere.
  void Clear() { states_.fill(0); }

  // The current states, as the scene polls them.
  const KeyStates& GetState() const { return states_; }
  bool IsDown(std::uint8_t code) const { return states_[code] != 0; }

 private:
  KeyStates states_{};
};

}  // namespace input
