#include "platform/input/Keyboard.h"

#include "platform/input/KeyCodes.h"

namespace input {

namespace {

// X11 reports the kernel's input code plus 8.
constexpr std::uint32_t kX11Offset = 8;

// The kernel's codes of the keys outside the main block, with the editor's code of each.
struct ExtendedKey {
  std::uint32_t inputCode;
  std::uint8_t code;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {89, 0x73},  // Ro (Japanese)
    {92, 0x79},  // Henkan (convert)
    {93, 0x70},  // Katakana / Hiragana
    {94, 0x7B},  // Muhenkan (no convert)
    {96, key::NumpadEnter},
    {97, key::RightControl},
    {98, key::NumpadDivide},
    {99, key::PrintScreen},
    {100, key::RightAlt},
    {102, key::Home},
    {103, key::Up},
    {104, key::PageUp},
    {105, key::Left},
    {106, key::Right},
    {107, key::End},
    {108, key::Down},
    {109, key::PageDown},
    {110, key::Insert},
    {111, key::Delete},
    {113, 0xA0},  // mute
    {114, 0xAE},  // volume down
    {115, 0xB0},  // volume up
    {116, 0xDE},  // power
    {117, 0x8D},  // keypad equals
    {119, key::Pause},
    {121, 0xB3},  // keypad comma
    {124, 0x7D},  // Yen
    {125, key::LeftMeta},
    {126, key::RightMeta},
    {127, key::Menu},
    {142, 0xDF},  // sleep
    {143, 0xE3},  // wake
};

}  // namespace

std::uint8_t KeyCodeFromNativeScanCode(std::uint32_t nativeScanCode) {
  if (nativeScanCode < kX11Offset) return 0;
  const std::uint32_t inputCode = nativeScanCode - kX11Offset;
  // Escape (1) to keypad period (83), then the 102nd key and F11, F12 (86 to 88).
  if ((inputCode >= 1 && inputCode <= 83) || (inputCode >= 86 && inputCode <= 88)) {
    return static_cast<std::uint8_t>(inputCode);
  }
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.inputCode == inputCode) return extended.code;
  }
  return 0;
}

KeyStates Keyboard::GetState() const {
  KeyStates states{};
  for (std::size_t code = 0; code < states.size(); ++code) {
    states[code] = keys_.IsDown(code) ? kDown : 0;
  }
  return states;
}

KeyboardState Keyboard::Read() {
  KeyboardState state;
  for (std::size_t code = 0; code < state.keys.size(); ++code) {
    state.keys[code] = keys_.Poll(code) ? kDown : 0;
  }
  state.cleared = cleared_;
  cleared_ = false;
  return state;
}

void Keyboard::OnKeyEvent(std::uint32_t nativeScanCode, bool down, bool autoRepeat) {
  if (autoRepeat) return;
  const std::uint8_t code = KeyCodeFromNativeScanCode(nativeScanCode);
  if (code == 0) return;
  SetKey(code, down);
}

}  // namespace input
