#include "platform/gfx/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "DeviceFixture.h"
#include "tests/support/TempDir.h"

namespace {

class FontTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    auto made = gfx::Font::Create(*device);
    ASSERT_TRUE(made.ok()) << made.reason();
    font = std::move(made).value();
    ASSERT_TRUE(device->BeginScene());
  }

  struct Box {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    int glyphs = 0;
  };
  // The pixels the last draw's glyph rectangles cover (their corners lie half a pixel before the
  // pixel centres).
  Box Covered() {
    Box box;
    const gfx::RecordedDraw& draw = recording->Draws().back();
    for (int k = 0; k < draw.VertexCount(); ++k) {
      const gfx::VertexData v = draw.Vertex(k);
      box.left = std::min(box.left, v.position.x + 0.5f);
      box.right = std::max(box.right, v.position.x + 0.5f);
      box.top = std::min(box.top, v.position.y + 0.5f);
      box.bottom = std::max(box.bottom, v.position.y + 0.5f);
    }
    box.glyphs = draw.VertexCount() / 6;
    return box;
  }

  std::unique_ptr<gfx::Font> font;
};

TEST_F(FontTest, RefusesAMissingOrUnreadableFontFile) {
  auto missing = gfx::Font::Create(*device, 16, "/nonexistent/Font.ttf");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.reason().find("/nonexistent/Font.ttf"), std::string::npos);

  TempDir folder;
  const std::string path =
      folder.Write("not-a-font.ttf", "this is no TrueType file at all").string();
  EXPECT_FALSE(gfx::Font::Create(*device, 16, path).ok());
  EXPECT_FALSE(gfx::Font::Create(*device, 0).ok());
}

TEST_F(FontTest, LinesAreAlignedLeftCentredOrRightInTheRectangle) {
  const std::string text = "Statics count : 42";
  const int width = font->TextWidth(text);
  EXPECT_GT(width, 100);
  EXPECT_EQ(font->LineHeight(), gfx::Font::kDefaultHeight) << "the face has no line gap";

  EXPECT_EQ(font->DrawText(text, {100, 50, 500, 75}, gfx::TextFormat::NoClip, 0xFF00CC00u),
            font->LineHeight());
  Box left = Covered();
  EXPECT_GE(left.left, 100.0f);
  EXPECT_LE(left.left, 102.0f);
  EXPECT_NEAR(left.right - left.left, width, 3);
  EXPECT_GE(left.top, 50.0f);
  EXPECT_LE(left.bottom, 50.0f + font->LineHeight());
  EXPECT_EQ(left.glyphs, 15) << "spaces draw nothing";

  font->DrawText(text, {100, 50, 500, 75}, gfx::TextFormat::Right | gfx::TextFormat::NoClip, 0);
  Box right = Covered();
  EXPECT_LE(right.right, 500.0f);
  EXPECT_GE(right.right, 498.0f);

  font->DrawText(text, {100, 50, 500, 75}, gfx::TextFormat::Center | gfx::TextFormat::NoClip, 0);
  Box centre = Covered();
  EXPECT_NEAR((centre.left + centre.right) / 2, 300.0f, 2.0f);

  // No clipping: text wider than its rectangle still draws whole, from the right edge leftward.
  font->DrawText(text, {0, 0, 50, 10}, gfx::TextFormat::Right | gfx::TextFormat::NoClip, 0);
  EXPECT_LT(Covered().left, 0.0f);
  EXPECT_EQ(Covered().glyphs, 15);
}

TEST_F(FontTest, WithoutNoClipTheTextIsCutAtTheRectangle) {
  font->DrawText("MMMMMMMMMM", {10, 10, 40, 18}, gfx::TextFormat::Left, 0xFFFFFFFFu);
  const Box box = Covered();
  EXPECT_GE(box.left, 10.0f);
  EXPECT_LE(box.right, 40.0f);
  EXPECT_LE(box.bottom, 18.0f);
  EXPECT_LT(box.glyphs, 10);
}

TEST_F(FontTest, CodePageBytesControlCharactersAndLines) {
  // The degree sign and the code page's euro sign draw glyphs; a tab and a carriage return draw
  // nothing and take no room; a line feed starts a line below.
  font->DrawText("\xB0\x80", {0, 0, 100, 20}, gfx::TextFormat::NoClip, 0);
  EXPECT_EQ(Covered().glyphs, 2);
  EXPECT_EQ(font->TextWidth("A\t\rB"), font->TextWidth("AB"));
  EXPECT_EQ(font->DrawText("one\ntwo", {0, 0, 100, 20}, gfx::TextFormat::NoClip, 0),
            2 * font->LineHeight());
  const Box box = Covered();
  EXPECT_GT(box.bottom, static_cast<float>(font->LineHeight()));
  EXPECT_EQ(box.glyphs, 6);
  EXPECT_EQ(font->DrawText("", {0, 0, 100, 20}, gfx::TextFormat::NoClip, 0), 0);
}

TEST_F(FontTest, DrawsWithItsColourAndLeavesTheStatesAsItFoundThem) {
  device->SetFogEnable(true);
  device->SetZEnable(true);
  device->SetVertexFormat(kColorFormat);
  const gfx::DrawState before = device->State();
  font->DrawText("Saved", {0, 300, 800, 320}, gfx::TextFormat::Center | gfx::TextFormat::NoClip,
                 0x99FFCC00u);
  const gfx::RecordedDraw& draw = recording->Draws().back();
  EXPECT_EQ(draw.Vertex(0).diffuse, 0x99FFCC00u);
  EXPECT_TRUE(draw.state.render.alphaBlendEnable);
  EXPECT_FALSE(draw.state.render.fogEnable);
  EXPECT_FALSE(draw.state.render.zEnable);
  EXPECT_EQ(draw.state.stages[0].magFilter, gfx::Filter::Point);
  EXPECT_NE(draw.textures[0].id, 0u);
  EXPECT_EQ(device->GetRenderStates(), before.render);
  EXPECT_EQ(device->State().vertexFormat, kColorFormat);
}

TEST_F(FontTest, TheGlyphsSurviveAResetInTheManagedPool) {
  ASSERT_TRUE(device->EndScene());
  ASSERT_TRUE(device->Reset(device->GetPresentParameters()).ok());
  ASSERT_TRUE(device->BeginScene());
  EXPECT_EQ(font->DrawText("FPS: 60", {0, 0, 200, 50}, gfx::TextFormat::NoClip, 0xFFFF4400u),
            font->LineHeight());
  EXPECT_EQ(Covered().glyphs, 6);
  EXPECT_TRUE(device->Errors().empty());
}

}  // namespace
