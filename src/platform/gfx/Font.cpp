#include "platform/gfx/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>

#include "platform/gfx/ScreenDraw.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace gfx {

namespace {

// The characters of Windows-1252 bytes 0x80 .. 0x9F; 0 where the code page defines none.
constexpr char32_t kCodePage80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character a byte stands for; 0 for a byte the code page leaves undefined.
char32_t CharacterOf(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCodePage80[byte - 0x80];
  return byte;
}

constexpr int kAtlasWidth = 256;
constexpr int kPadding = 1;  // empty texels around each glyph, so filtering never bleeds

}  // namespace

sys::Result<std::unique_ptr<Font>> Font::Create(Device& device, int pixelHeight,
                                                const std::string& file) {
  if (pixelHeight < 4 || pixelHeight > 128) {
    return sys::Fail("Font: a pixel height of " + std::to_string(pixelHeight) + " is not 4 .. 128");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return sys::Fail("Font: cannot open the font file " + file);
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  stbtt_fontinfo face;
  const int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
  if (offset < 0 || stbtt_InitFont(&face, data.data(), offset) == 0) {
    return sys::Fail("Font: " + file + " is not a TrueType font");
  }
  const float scale = stbtt_ScaleForPixelHeight(&face, static_cast<float>(pixelHeight));
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&face, &ascent, &descent, &lineGap);

  // Boxes first, packed in shelves, then the texture's height is known.
  std::array<Glyph, 256> glyphs{};
  std::array<int, 256> faceGlyph{};
  std::array<int, 256> atX{}, atY{};
  int shelfX = kPadding, shelfY = kPadding, shelfHeight = 0;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
    const char32_t character = CharacterOf(static_cast<unsigned char>(byte));
    const int index = character != 0 ? stbtt_FindGlyphIndex(&face, static_cast<int>(character)) : 0;
    faceGlyph[static_cast<std::size_t>(byte)] = index;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face, index, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face, index, scale, scale, &x0, &y0, &x1, &y1);
    glyph.advance = static_cast<float>(advance) * scale;
    glyph.left = x0;
    glyph.top = y0;
    glyph.width = x1 - x0;
    glyph.height = y1 - y0;
    glyph.drawn = true;
    if (glyph.width <= 0 || glyph.height <= 0) {
      glyph.width = glyph.height = 0;
      continue;
    }
    if (shelfX + glyph.width + kPadding > kAtlasWidth) {
      shelfX = kPadding;
      shelfY += shelfHeight + kPadding;
      shelfHeight = 0;
    }
    atX[static_cast<std::size_t>(byte)] = shelfX;
    atY[static_cast<std::size_t>(byte)] = shelfY;
    shelfX += glyph.width + kPadding;
    shelfHeight = std::max(shelfHeight, glyph.height);
  }
  const int atlasHeight = (shelfY + shelfHeight + kPadding + 3) / 4 * 4;

  auto atlas =
      device.CreateTexture(kAtlasWidth, atlasHeight, 1, image::Format::A8R8G8B8, Pool::Managed);
  if (!atlas) return sys::Fail("Font: the glyph texture cannot be made: " + atlas.reason());
  auto locked = (*atlas)->LockRect(0);
  if (!locked) return sys::Fail("Font: the glyph texture cannot be locked: " + locked.reason());
  std::vector<unsigned char> coverage;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    Glyph& glyph = glyphs[static_cast<std::size_t>(byte)];
    if (glyph.width == 0) continue;
    coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height),
                    0);
    stbtt_MakeGlyphBitmap(&face, coverage.data(), glyph.width, glyph.height, glyph.width, scale,
                          scale, faceGlyph[static_cast<std::size_t>(byte)]);
    const int x = atX[static_cast<std::size_t>(byte)], y = atY[static_cast<std::size_t>(byte)];
    for (int row = 0; row < glyph.height; ++row) {
      auto* texels = reinterpret_cast<std::uint32_t*>(
                         locked->bits + static_cast<std::size_t>(y + row) * locked->pitch) +
                     x;
      for (int column = 0; column < glyph.width; ++column) {
        const std::uint32_t alpha = coverage[static_cast<std::size_t>(row * glyph.width + column)];
        texels[column] = alpha << 24 | 0x00FFFFFFu;
      }
    }
    glyph.u0 = static_cast<float>(x) / kAtlasWidth;
    glyph.v0 = static_cast<float>(y) / static_cast<float>(atlasHeight);
    glyph.u1 = static_cast<float>(x + glyph.width) / kAtlasWidth;
    glyph.v1 = static_cast<float>(y + glyph.height) / static_cast<float>(atlasHeight);
  }
  if (auto unlocked = (*atlas)->UnlockRect(0); !unlocked) return unlocked.error();

  const int ascentPixels = static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
  const int lineHeight =
      static_cast<int>(std::lround(static_cast<float>(ascent - descent + lineGap) * scale));
  return std::unique_ptr<Font>(
      new Font(device, std::move(atlas).value(), glyphs, ascentPixels, lineHeight));
}

Font::Font(Device& device, std::unique_ptr<Texture> atlas, std::array<Glyph, 256> glyphs,
           int ascent, int lineHeight)
    : device_(device),
      atlas_(std::move(atlas)),
      glyphs_(glyphs),
      ascent_(ascent),
      lineHeight_(lineHeight) {}

Font::~Font() = default;

float Font::LineAdvance(std::string_view text, std::size_t begin, std::size_t end) const {
  float advance = 0.0f;
  for (std::size_t i = begin; i < end; ++i) {
    const Glyph& glyph = glyphs_[static_cast<unsigned char>(text[i])];
    if (glyph.drawn) advance += glyph.advance;
  }
  return advance;
}

int Font::TextWidth(std::string_view line) const {
  const std::size_t end = std::min(line.find('\n'), line.size());
  return static_cast<int>(std::lround(LineAdvance(line, 0, end)));
}

int Font::DrawText(std::string_view text, const Rect& rect, TextFormat format,
                   std::uint32_t color) {
  const bool center = Has(format, TextFormat::Center);
  const bool right = !center && Has(format, TextFormat::Right);
  const bool clip = !Has(format, TextFormat::NoClip);
  if (text.empty() || atlas_->Dropped()) return 0;

  vertices_.clear();
  auto append = [this](const ScreenVertex& vertex) {
    const auto* bytes = reinterpret_cast<const std::byte*>(&vertex);
    vertices_.insert(vertices_.end(), bytes, bytes + sizeof vertex);
  };
  int lines = 0;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t newline = text.find('\n', begin);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const int top = rect.top + lines * lineHeight_;
    const int width = static_cast<int>(std::lround(LineAdvance(text, begin, end)));
    int left = rect.left;
    if (center) left = rect.left + (rect.Width() - width) / 2;
    if (right) left = rect.right - width;

    float pen = static_cast<float>(left);
    for (std::size_t i = begin; i < end; ++i) {
      const Glyph& glyph = glyphs_[static_cast<unsigned char>(text[i])];
      if (!glyph.drawn) continue;
      const float x = static_cast<float>(std::lround(pen) + glyph.left);
      const float y = static_cast<float>(top + ascent_ + glyph.top);
      pen += glyph.advance;
      if (glyph.width == 0) continue;
      float x0 = x, y0 = y, x1 = x + static_cast<float>(glyph.width),
            y1 = y + static_cast<float>(glyph.height);
      float u0 = glyph.u0, v0 = glyph.v0, u1 = glyph.u1, v1 = glyph.v1;
      if (clip) {
        const float cx0 = std::max(x0, static_cast<float>(rect.left));
        const float cy0 = std::max(y0, static_cast<float>(rect.top));
        const float cx1 = std::min(x1, static_cast<float>(rect.right));
        const float cy1 = std::min(y1, static_cast<float>(rect.bottom));
        if (cx0 >= cx1 || cy0 >= cy1) continue;
        const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
        u0 += (cx0 - x0) * du;
        u1 -= (x1 - cx1) * du;
        v0 += (cy0 - y0) * dv;
        v1 -= (y1 - cy1) * dv;
        x0 = cx0, y0 = cy0, x1 = cx1, y1 = cy1;
      }
      // Texel edges half a pixel before the pixel centres: one texel per pixel.
      x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
      const ScreenVertex topLeft{x0, y0, 0.0f, 1.0f, color, u0, v0};
      const ScreenVertex topRight{x1, y0, 0.0f, 1.0f, color, u1, v0};
      const ScreenVertex bottomLeft{x0, y1, 0.0f, 1.0f, color, u0, v1};
      const ScreenVertex bottomRight{x1, y1, 0.0f, 1.0f, color, u1, v1};
      append(topLeft), append(topRight), append(bottomLeft);
      append(bottomLeft), append(topRight), append(bottomRight);
    }
    ++lines;
    if (newline == std::string_view::npos) break;
    begin = newline + 1;
  }

  if (!vertices_.empty()) {
    const Device::SavedState saved = device_.SaveState();
    SetScreenStates(device_, atlas_.get(), Filter::Point);
    const int triangles = static_cast<int>(vertices_.size() / sizeof(ScreenVertex) / 3);
    const bool drawn = device_.DrawPrimitiveUP(Primitive::TriangleList, triangles, vertices_,
                                               sizeof(ScreenVertex));
    device_.RestoreState(saved);
    if (!drawn) return 0;
  }
  return lines * lineHeight_;
}

}  // namespace gfx
