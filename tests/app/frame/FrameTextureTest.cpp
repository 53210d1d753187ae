#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include "app/ProgressWindow.h"
#include "app/frame/CommandIds.h"
#include "layers/LayerUi.h"
#include "platform/image/Dxt1.h"
#include "tests/app/frame/FrameFixture.h"

namespace {

using namespace command;

constexpr char kFillQuestion[] =
    "This action will paint the entire\ntexture space with the selected brush.\n\n- Doing so may "
    "TAKE A WHILE (especially with complex layers)\n- This change is NOT UNDOABLE.\n\nContinue?";

class FrameTextureTest : public FrameFixture {
 protected:
  EditorScene& Scene() { return *frame->scene; }
  QAction* RoadButton() { return frame->ToolButton(RoadTool); }
  std::uint32_t TexelAt(int column, int row, int x, int y) {
    return image::DecodeDxt1Rect(Scene().colorTexture.Tile(column, row)->Pixels().levels[0],
                                 {x, y, x + 1, y + 1})
        .pixels[0];
  }
};

TEST_F(FrameTextureTest, TextureEntireMapAsksFirstAndFillsOnYes) {
  ui.Answer(MessageAnswer::No);
  frame->ToolButton(TextureEntireMap)->trigger();
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Warning");
  EXPECT_EQ(ui.shown[0].text, kFillQuestion);
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::Question);
  EXPECT_TRUE(ui.shown[0].ownedByFrame);
  EXPECT_EQ(Scene().dirty, 0);
  EXPECT_EQ(TexelAt(0, 0, 5, 5), 0xFF000000u) << "No fills nothing";

  ui.Answer(MessageAnswer::Yes);
  frame->ToolButton(TextureEntireMap)->trigger();
  EXPECT_EQ(Scene().dirty, 1);
  // The "(Default)" sand colour, lit by the new level's sun on flat ground, in every tile.
  const std::uint32_t lit = Scene().colorSource->Sample(5, 5);
  for (const auto& [c, r] : {std::pair{0, 0}, std::pair{7, 7}, std::pair{3, 5}}) {
    const std::uint32_t texel = TexelAt(c, r, 5, 5);
    EXPECT_NEAR(static_cast<int>((texel >> 16) & 0xFF), static_cast<int>((lit >> 16) & 0xFF), 4);
    EXPECT_NEAR(static_cast<int>((texel >> 8) & 0xFF), static_cast<int>((lit >> 8) & 0xFF), 4);
    EXPECT_NEAR(static_cast<int>(texel & 0xFF), static_cast<int>(lit & 0xFF), 4);
  }
}

TEST_F(FrameTextureTest, TheViewIsDrawnOnceTheQuestionHasClosedBeforeTheFill) {
  // The fill stops the loop for a while: the question, just closed over the view, would stay on
  // it until the fill ends unless the view is drawn in between.
  int presentsAtQuestion = -1;
  ui.onShow = [&](const Message&) { presentsAtQuestion = recording->PresentCount(); };
  int presentsAtFill = -1;
  ScopedProgressWindowFactory progress{[&] {
    presentsAtFill = recording->PresentCount();
    return std::make_unique<SilentProgress>();
  }};
  ui.Answer(MessageAnswer::Yes);
  frame->ToolButton(TextureEntireMap)->trigger();
  ASSERT_GE(presentsAtQuestion, 0) << "the question was shown";
  EXPECT_EQ(presentsAtFill, presentsAtQuestion + 1);
  ui.onShow = nullptr;
}

TEST_F(FrameTextureTest, RoadButtonFollowsTheRoadTool) {
  EditorScene& s = Scene();
  s.pitch = 0.25f;
  RoadButton()->trigger();
  EXPECT_TRUE(RoadButton()->isChecked());
  EXPECT_EQ(s.roadTool, 1);
  EXPECT_TRUE(s.colorSource->roadMode);

  // The key's switch (R, Escape) takes the button along.
  s.SetRoadTool(false);
  EXPECT_FALSE(RoadButton()->isChecked());
  EXPECT_EQ(s.pitch, 0.25f);
  s.SetRoadTool(true);
  EXPECT_TRUE(RoadButton()->isChecked());
  RoadButton()->trigger();
  EXPECT_EQ(s.roadTool, 0);
  EXPECT_FALSE(s.colorSource->roadMode);
  EXPECT_EQ(s.pitch, 0.25f);
}

TEST_F(FrameTextureTest, ColourChooserIsAModalDialogOfTheFrame) {
  EditorScene& s = Scene();
  auto& plain = static_cast<PlainColorLayer&>(*s.colorSource->child1);
  ASSERT_TRUE(IsLayerUiInstalled()) << "the frame brings the chooser";
  plain.color = 0x80123456u;
  int modalWhileOpen = -1;
  QColor shownFirst;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    modalWhileOpen = s.modalDialogOpen;
    shownFirst = dialog->currentColor();
    dialog->setCurrentColor(QColor(0x20, 0x40, 0x60));
    dialog->accept();
  });
  plain.Edit(nullptr);
  EXPECT_EQ(modalWhileOpen, 1);
  EXPECT_EQ(shownFirst, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(s.modalDialogOpen, 0);
  EXPECT_EQ(plain.color, 0xFF204060u) << "an edited colour is opaque";

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(Qt::red);
    dialog->reject();
  });
  plain.Edit(nullptr);
  EXPECT_EQ(plain.color, 0xFF204060u) << "Cancel changes nothing";
  EXPECT_EQ(s.modalDialogOpen, 0);
}

}  // namespace
