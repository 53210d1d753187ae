#include "platform/input/Keyboard.h"

#include <gtest/gtest.h>

#include "platform/input/KeyCodes.h"

namespace {

// Native scan codes as the X server sends them (the kernel's input code plus 8), for every key
// the view binds, with the editor's code each must give.
struct BoundKey {
  const char* name;
  std::uint32_t nativeScanCode;
  std::uint8_t code;
};

constexpr BoundKey kBoundKeys[] = {
    {"Escape", 9, 0x01},
    {"Digit1", 10, 0x02},
    {"Digit2", 11, 0x03},
    {"Digit3", 12, 0x04},
    {"Digit4", 13, 0x05},
    {"Digit5", 14, 0x06},
    {"Digit6", 15, 0x07},
    {"Digit7", 16, 0x08},
    {"Digit8", 17, 0x09},
    {"Digit9", 18, 0x0A},
    {"Digit0", 19, 0x0B},
    {"Backspace", 22, 0x0E},
    {"Tab", 23, 0x0F},
    {"Q", 24, 0x10},
    {"W", 25, 0x11},
    {"E", 26, 0x12},
    {"R", 27, 0x13},
    {"T", 28, 0x14},
    {"O", 32, 0x18},
    {"Return", 36, 0x1C},
    {"LeftControl", 37, 0x1D},
    {"A", 38, 0x1E},
    {"S", 39, 0x1F},
    {"D", 40, 0x20},
    {"F", 41, 0x21},
    {"G", 42, 0x22},
    {"K", 45, 0x25},
    {"L", 46, 0x26},
    {"LeftShift", 50, 0x2A},
    {"Z", 52, 0x2C},
    {"X", 53, 0x2D},
    {"C", 54, 0x2E},
    {"N", 57, 0x31},
    {"M", 58, 0x32},
    {"RightShift", 62, 0x36},
    {"Space", 65, 0x39},
    {"F1", 67, 0x3B},
    {"F2", 68, 0x3C},
    {"F3", 69, 0x3D},
    {"F4", 70, 0x3E},
    {"RightControl", 105, 0x9D},
    {"Up", 111, 0xC8},
    {"PageUp", 112, 0xC9},
    {"Left", 113, 0xCB},
    {"Right", 114, 0xCD},
    {"Down", 116, 0xD0},
    {"PageDown", 117, 0xD1},
    {"Insert", 118, 0xD2},
    {"Delete", 119, 0xD3},
};

class BoundKeyTest : public testing::TestWithParam<BoundKey> {};

TEST_P(BoundKeyTest, ScanCodeGivesTheKeyCodeAndDrivesItsState) {
  const BoundKey& key = GetParam();
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(key.nativeScanCode), key.code);

  input::Keyboard keyboard;
  keyboard.OnKeyEvent(key.nativeScanCode, true, false);
  EXPECT_EQ(keyboard.GetState()[key.code], input::kDown);
  int down = 0;
  for (std::uint8_t state : keyboard.GetState()) down += state != 0;
  EXPECT_EQ(down, 1) << "only the key itself is down";
  keyboard.OnKeyEvent(key.nativeScanCode, false, false);
  EXPECT_EQ(keyboard.GetState()[key.code], 0);
}

INSTANTIATE_TEST_SUITE_P(ViewBindings, BoundKeyTest, testing::ValuesIn(kBoundKeys),
                         [](const testing::TestParamInfo<BoundKey>& info) {
                           return std::string(info.param.name);
                         });

TEST(KeyboardTest, ExtendedKeysAreApartFromTheirMainBlockTwins) {
  EXPECT_NE(input::KeyCodeFromNativeScanCode(37), input::KeyCodeFromNativeScanCode(105));
  EXPECT_NE(input::KeyCodeFromNativeScanCode(50), input::KeyCodeFromNativeScanCode(62));
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(104), input::key::NumpadEnter);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(36), input::key::Return);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(106), input::key::NumpadDivide);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(108), input::key::RightAlt);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(64), input::key::LeftAlt);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(110), input::key::Home);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(115), input::key::End);
  // Keypad digits keep their own codes, apart from the arrows and the editing keys.
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(80), input::key::Numpad8);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(95), input::key::F11);
  EXPECT_EQ(input::KeyCodeFromNativeScanCode(96), input::key::F12);
}

TEST(KeyboardTest, CodesWithoutAKeyAreIgnored) {
  for (std::uint32_t scanCode : {0u, 7u, 8u, 92u /* input code 84: none */, 255u, 100000u}) {
    EXPECT_EQ(input::KeyCodeFromNativeScanCode(scanCode), 0) << scanCode;
    input::Keyboard keyboard;
    keyboard.OnKeyEvent(scanCode, true, false);
    for (std::uint8_t state : keyboard.GetState()) EXPECT_EQ(state, 0);
  }
}

TEST(KeyboardTest, AutoRepeatChangesNothing) {
  input::Keyboard keyboard;
  keyboard.OnKeyEvent(25, true, false);
  // A held key repeats as release and press pairs marked as repeats.
  keyboard.OnKeyEvent(25, false, true);
  EXPECT_TRUE(keyboard.IsDown(input::key::W));
  keyboard.OnKeyEvent(25, true, true);
  keyboard.OnKeyEvent(25, false, false);
  EXPECT_FALSE(keyboard.IsDown(input::key::W));
  keyboard.OnKeyEvent(25, true, true);
  EXPECT_FALSE(keyboard.IsDown(input::key::W));
}

TEST(KeyboardTest, ClearLetsGoOfEveryKeyAndTheNextReadSaysSo) {
  input::Keyboard keyboard;
  for (std::uint32_t scanCode : {25u, 37u, 105u, 111u}) keyboard.OnKeyEvent(scanCode, true, false);
  EXPECT_FALSE(keyboard.Read().cleared);
  keyboard.Clear();
  for (std::uint8_t state : keyboard.GetState()) EXPECT_EQ(state, 0);
  const input::KeyboardState read = keyboard.Read();
  EXPECT_TRUE(read.cleared);
  for (std::uint8_t state : read.keys) EXPECT_EQ(state, 0);
  EXPECT_FALSE(keyboard.Read().cleared) << "said once";
}

TEST(KeyboardTest, ATapBetweenTwoReadsReadsDownThenUp) {
  input::Keyboard keyboard;
  keyboard.OnKeyEvent(23, true, false);  // Tab
  keyboard.OnKeyEvent(23, false, false);
  EXPECT_FALSE(keyboard.IsDown(input::key::Tab));
  EXPECT_EQ(keyboard.Read().keys[input::key::Tab], input::kDown);
  EXPECT_EQ(keyboard.Read().keys[input::key::Tab], 0);
}

}  // namespace
