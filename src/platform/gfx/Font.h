#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Types.h"
#include "platform/system/Result.h"

namespace gfx {

// How Font::DrawText places text in its rectangle; combine with |. Text starts at the rectangle's
// top; Left, Center and Right place each line across it. Without NoClip, whatever falls outside
// the rectangle is cut off.
enum class TextFormat : std::uint32_t {
  Left = 0x000,
  Center = 0x001,
  Right = 0x002,
  NoClip = 0x100,
};
template <>
struct IsFlagSet<TextFormat> : std::true_type {};

// Screen text in one fixed bold sans-serif face. Every glyph of the 224 byte values from 0x20 to
// 0xFF is rendered once into a texture (white, coverage in alpha, managed pool, so it survives
// resets); text is drawn as one batch of glyph rectangles through the device. Text is a string of
// Windows-1252 bytes: 0xA0 .. 0xFF are Latin-1, 0x80 .. 0x9F the code page's extra characters
// (0x80 the euro sign ...), and bytes the code page leaves undefined draw the face's missing-glyph
// box. A line feed starts a new line; other control characters draw nothing.
//
// DrawText draws with its own states (the colour, with alpha, blended over the target; no depth
// test, fog or culling) and puts back every state and binding it found. It needs an open scene.
//
//   auto font = gfx::Font::Create(*device).value();
//   font->DrawText("Saved", {0, h / 2 + 50, w, h / 2 + 70},
//                  gfx::TextFormat::Center | gfx::TextFormat::NoClip, 0x99FFCC00);
class Font {
 public:
  // The face and pixel height of the editor's screen text: DejaVu Sans Bold (fonts-dejavu-core)
  // with lines of 16 pixels, as the status lines' 25-pixel rectangles and 1-pixel shadows expect.
  static constexpr const char* kDefaultFile =
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr int kDefaultHeight = 16;

  // Reads the face from `file` (a TrueType file) and renders the glyphs `pixelHeight` pixels from
  // the top of the highest ascender to the bottom of the lowest descender. Fails with the reason
  // when the file is missing or not a face, or the texture cannot be made.
  static sys::Result<std::unique_ptr<Font>> Create(Device& device, int pixelHeight = kDefaultHeight,
                                                   const std::string& file = kDefaultFile);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Draws `text` in `rect` ({left, top, right, bottom} in target pixels) with `color`
  // (0xAARRGGBB) and returns the height of the text in pixels (0 when there was nothing to draw or
  // the device refused).
  int DrawText(std::string_view text, const Rect& rect, TextFormat format, std::uint32_t color);

  // Pixels from one line's top to the next one's.
  int LineHeight() const { return lineHeight_; }
  // Pixels a line of text advances across (up to its first line feed).
  int TextWidth(std::string_view line) const;

  // The glyphs live in a managed texture, so these have nothing to release or remake; they exist
  // for the owners that call them around every reset.
  void OnLostDevice() {}
  void OnResetDevice() {}

 private:
  struct Glyph {
    int left = 0, top = 0, width = 0, height = 0;  // box relative to the pen and the baseline
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;          // its place in the texture
    float advance = 0;
    bool drawn = false;  // false for control characters
  };

  Font(Device& device, std::unique_ptr<Texture> atlas, std::array<Glyph, 256> glyphs, int ascent,
       int lineHeight);
  float LineAdvance(std::string_view text, std::size_t begin, std::size_t end) const;

  Device& device_;
  std::unique_ptr<Texture> atlas_;
  std::array<Glyph, 256> glyphs_;
  int ascent_;
  int lineHeight_;
  std::vector<std::byte> vertices_;  // reused between calls
};

}  // namespace gfx
