/*
 * Opens the minimap settings window through its commands, works its controls as a user would and
 * reads back what reached the scene's minimap generator. Typed values, check boxes and chosen
 * colours stay in the window until they are stored, which happens on StoreValues, on Proof and on
 * closing. Opening and closing also switch the scene's preview and tool window flags and let go of
 * held input. A closed window is deleted later, so Settle has to run before its deletion can be
 * checked.
 */
#include "app/frame/MinimapSettingsDialog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "app/frame/CommandIds.h"
#include "platform/image/Convert.h"
#include "platform/input/KeyCodes.h"
#include "render/Engine.h"
#include "tests/app/frame/FrameFixture.h"

namespace {

using D = MinimapSettingsDialog;

class MinimapSettingsDialogTest : public FrameFixture {
 protected:
  // Reaches through the frame, so it may be used only while the frame and its scene exist.
  EditorScene& Scene() { return *frame->scene; }
  bool Checked() const { return frame->MenuAction(command::MinimapPreview)->isChecked(); }
  // Opens the window through the View menu's item.
  D& Open() {
    frame->MenuAction(command::MinimapPreview)->trigger();
    EXPECT_NE(frame->MinimapSettings(), nullptr);
    // The reference is good only until the window is closed and Settle has run.
    return *frame->MinimapSettings();
  }
  // The three casts are not checked at run time, so the id passed in must belong to a control of
  // that type.
  QLineEdit* Edit(D& dialog, int id) { return static_cast<QLineEdit*>(dialog.Control(id)); }
  QCheckBox* Check(D& dialog, int id) { return static_cast<QCheckBox*>(dialog.Control(id)); }
  ColorSwatch* Swatch(D& dialog, int id) { return static_cast<ColorSwatch*>(dialog.Control(id)); }
  // Sends a press and a release to the centre of the widget, past the window system, so neither
  // focus nor the real cursor matters. The release names the left button as its cause but no
  // button as still held, as Qt reports it.
  void Click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
  // Holds a key and a button of the view, as the devices and the scene have them.
  void Hold() {
    GetDevices()->keyboard->SetKey(input::key::Escape, true);
    GetDevices()->mouse->OnButton(input::MouseButton::Left, true);
    // The scene keeps a key table of its own beside the keyboard's state, so clearing the devices
    // alone would leave the key down here.
    Scene().keys[input::key::Escape] = 1;
  }
  // Whether the devices and the scene let go of both.
  bool LetGo() {
    const input::KeyboardState keys = GetDevices()->keyboard->Read();
    const input::MouseState mouse = GetDevices()->mouse->Read();
    return keys.cleared && mouse.cleared && keys.keys[input::key::Escape] == 0 &&
           mouse.buttons[0] == 0 && Scene().keys[input::key::Escape] == 0;
  }
  // Lets windows closed with deleteLater go.
  static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Decodes the first level of the displayed texture into one value per pixel, row after row.
  std::vector<std::uint32_t> Preview() {
    return image::Decode(image::Format::A8R8G8B8,
                         Scene().minimap.DisplayTexture()->Pixels().levels[0])
        .pixels;
  }
};

TEST_F(MinimapSettingsDialogTest, OpensOnlyWhileNoToolWindowIsUpAndShowsThePreview) {
  D& dialog = Open();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.parent(), nullptr) << "a window of its own";
  EXPECT_EQ(Scene().minimapPreview, 1);
  EXPECT_EQ(Scene().toolWindowOpen, 1);
  EXPECT_TRUE(Checked());
  EXPECT_TRUE(Scene().minimap.Finished());

  // The view shows the picture at (10, 10), 512 pixels wide, not mirrored.
  recording->ClearRecords();
  Scene().Render();
  // The texture's id picks the preview's draw out of all the draws recorded for the scene.
  const std::uint64_t preview = Scene().minimap.DisplayTexture()->Id();
  int drawn = 0;
  for (const gfx::RecordedDraw& draw : recording->Draws()) {
    if (draw.textures[0].id != preview) continue;
    ++drawn;
    // Both edges lie half a pixel below the whole number: 10 - 0.5 = 9.5 and 10 + 512 - 0.5 =
    // 521.5. The texture coordinate 0 at the first corner tells the upright picture from a
    // mirrored one.
    EXPECT_FLOAT_EQ(draw.Vertex(0).position.x, 9.5f);
    EXPECT_FLOAT_EQ(draw.Vertex(0).position.y, 9.5f);
    EXPECT_FLOAT_EQ(draw.Vertex(3).position.x, 521.5f);
    EXPECT_FLOAT_EQ(draw.Vertex(0).tex[0].y, 0.0f);
  }
  EXPECT_EQ(drawn, 1);

  // A second request, by menu, tool bar or key, opens nothing more.
  frame->MenuAction(command::MinimapPreview)->trigger();
  frame->ToolButton(command::MinimapOptions)->trigger();
  EXPECT_EQ(frame->MinimapSettings(), &dialog);
  EXPECT_EQ(QApplication::topLevelWidgets().count(&dialog), 1);
  dialog.CloseWindow();
  Settle();

  // Another tool window keeps it shut; the tool bar's button opens it otherwise.
  Scene().toolWindowOpen = 1;
  frame->ToolButton(command::MinimapOptions)->trigger();
  EXPECT_EQ(frame->MinimapSettings(), nullptr);
  EXPECT_EQ(Scene().minimapPreview, 0);
  Scene().toolWindowOpen = 0;
  frame->ToolButton(command::MinimapOptions)->trigger();
  ASSERT_NE(frame->MinimapSettings(), nullptr);
  frame->MinimapSettings()->CloseWindow();
  Settle();
}

TEST_F(MinimapSettingsDialogTest, ControlsCarryTheirIdsTextsAndTheGeneratorsValues) {
  D& dialog = Open();
  EXPECT_EQ(dialog.windowTitle(), "Minimap settings");
  struct Edit {
    int id;
    const char* label;
    const char* value;
  };
  for (const Edit& e :
       {Edit{D::kShallowOpacity, "Shallow opacity %", "70"},
        Edit{D::kDeepOpacity, "Deep opacity %", "95"},
        Edit{D::kShallowDepth, "Shallow depth", "1.00"}, Edit{D::kDeepDepth, "Deep depth", "3.00"},
        Edit{D::kMinOpacity, "Min opacity %", "15"}, Edit{D::kMaxOpacity, "Max opacity %", "55"}}) {
    SCOPED_TRACE(e.id);
    // The local struct Edit hides the fixture's method of that name, so the call needs this->; the
    // same holds for Swatch below.
    QLineEdit* edit = this->Edit(dialog, e.id);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), e.value);
    QLabel* label = nullptr;
    for (QLabel* candidate : dialog.findChildren<QLabel*>()) {
      // The label is found through its buddy, the field that its mnemonic would focus, so this
      // also proves that the right text belongs to the right field.
      if (candidate->buddy() == edit) label = candidate;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), e.label);
  }
  struct Swatch {
    int id;
    const char* caption;
    std::uint32_t color;
    const char* group;
  };
  for (const Swatch& s :
       {Swatch{D::kColor1, "Color 1", 0xFF202415u, "Water settings"},
        Swatch{D::kColor2, "Color 2", 0xFF354052u, "Water settings"},
        Swatch{D::kOutOfBoundColor, "Color ", 0xFF330000u, "Out of bound settings"}}) {
    SCOPED_TRACE(s.id);
    ColorSwatch* swatch = this->Swatch(dialog, s.id);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->Caption(), s.caption);
    EXPECT_EQ(swatch->Color(), s.color);
    auto* group = qobject_cast<QGroupBox*>(swatch->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), s.group);
    // Its colour, with the caption in light grey over it.
    swatch->resize(90, 24);
    // grab() paints the swatch into an image, so its look can be checked pixel by pixel.
    const QImage picture = swatch->grab().toImage();
    // Pixel (1, 1) is near the corner, away from the caption. The mask drops the alpha byte, so
    // 0xFF202415 is compared as 0x202415.
    EXPECT_EQ(picture.pixel(1, 1) & 0xFFFFFFu, s.color & 0xFFFFFFu);
    bool caption = false;
    for (int y = 0; y < picture.height() && !caption; ++y) {
      for (int x = 0; x < picture.width() && !caption; ++x) {
        // One pixel of exactly the caption's colour is enough, and both loops stop at it. Blended
        // pixels at the edges of the letters do not count.
        caption = (picture.pixel(x, y) & 0xFFFFFFu) == 0xC8C8C8u;
      }
    }
    EXPECT_TRUE(caption);
  }
  for (auto [id, text] : {std::pair{D::kDrawBorders, "Draw Borders"},
                          std::pair{D::kDrawCoordinates, "Draw Coordinates"},
                          std::pair{D::kDrawGridLines, "Draw Grid lines"},
                          std::pair{D::kDrawObjects, "Draw Objects"}}) {
    ASSERT_NE(Check(dialog, id), nullptr) << id;
    EXPECT_EQ(Check(dialog, id)->text(), text);
    EXPECT_TRUE(Check(dialog, id)->isChecked());
  }
  EXPECT_EQ(static_cast<QPushButton*>(dialog.Control(D::kProof))->text(), "Proof");
  EXPECT_EQ(static_cast<QPushButton*>(dialog.Control(D::kClose))->text(), "Close");
  dialog.CloseWindow();
  Settle();
}

TEST_F(MinimapSettingsDialogTest, DepthsShowAndReadInTheCLocaleUnderAGermanOne) {
  // Copied into a string, because the buffer that setlocale returns may be overwritten by the next
  // call.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // Skips before Qt's default locale is changed or a window is opened, so nothing has to be put
  // back.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  D& dialog = Open();
  EXPECT_EQ(Edit(dialog, D::kShallowDepth)->text(), "1.00");
  // German writes a decimal comma, so a reader following the locale would stop at the point and
  // give 2, and the display would show 1,00.
  Edit(dialog, D::kDeepDepth)->setText("2.5");
  dialog.StoreValues();
  EXPECT_EQ(Scene().minimap.deepDepth, 2.5f);
  dialog.CloseWindow();
  Settle();
  // Both locales hold for the whole process and would otherwise reach the tests that run after
  // this one.
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, before.c_str());
}

TEST_F(MinimapSettingsDialogTest, StoreTakesWhatWasTypedAndRefusesNonFiniteDepths) {
  D& dialog = Open();
  MinimapGenerator& minimap = Scene().minimap;
  // Opacities are taken as whole numbers without a limit to 0 to 100: -40 stays -40, "20 percent"
  // gives its leading 20, and "x" gives 0.
  Edit(dialog, D::kShallowOpacity)->setText("-40");
  Edit(dialog, D::kDeepOpacity)->setText("99999999999");
  Edit(dialog, D::kMinOpacity)->setText("20 percent");
  Edit(dialog, D::kMaxOpacity)->setText("x");
  // Too large for a floating-point number, so it reads as infinity. The generator keeps its 1.0,
  // and the field is set back to show it.
  Edit(dialog, D::kShallowDepth)->setText("1e999");
  Edit(dialog, D::kDeepDepth)->setText("7.25");
  Check(dialog, D::kDrawGridLines)->setChecked(false);
  dialog.StoreValues();
  EXPECT_EQ(minimap.shallowOpacity, -40);
  EXPECT_EQ(minimap.deepOpacity, 2147483647) << "as atoi reads it, saturated";
  EXPECT_EQ(minimap.outOfBoundMinOpacity, 20);
  EXPECT_EQ(minimap.outOfBoundMaxOpacity, 0);
  EXPECT_EQ(minimap.shallowDepth, 1.0f) << "an infinite depth is refused";
  EXPECT_EQ(Edit(dialog, D::kShallowDepth)->text(), "1.00");
  EXPECT_EQ(minimap.deepDepth, 7.25f);
  EXPECT_FALSE(minimap.drawGridLines);
  EXPECT_TRUE(minimap.drawBorders);
  dialog.CloseWindow();
  Settle();
}

TEST_F(MinimapSettingsDialogTest, ProofStoresAndMakesThePictureAgain) {
  D& dialog = Open();
  const std::vector<std::uint32_t> framed = Preview();
  // Index 100 * 512 is the first pixel of row 100 in a picture 512 wide, so it lies on the left
  // edge.
  EXPECT_EQ(framed[100 * 512], 0xFF000000u) << "the border";
  Check(dialog, D::kDrawBorders)->setChecked(false);
  EXPECT_TRUE(Scene().minimap.drawBorders) << "not stored before Proof";
  Click(dialog.Control(D::kProof));
  EXPECT_FALSE(Scene().minimap.drawBorders);
  EXPECT_NE(Preview()[100 * 512], 0xFF000000u) << "the picture reaches the edge";
  EXPECT_TRUE(ui.shown.empty());
  dialog.CloseWindow();
  Settle();
}

TEST_F(MinimapSettingsDialogTest, SwatchOpensTheChooserOnItsColourAndKeepsAnOpaqueChoice) {
  D& dialog = Open();
  std::vector<QColor> offered;
  // The alpha of 40 is there to be dropped: 10, 20, 30 are 0x0A, 0x14, 0x1E, and the stored colour
  // becomes 0xFF0A141E.
  std::optional<QColor> answer = QColor(10, 20, 30, 40);
  // Takes the place of the colour dialog, so no modal window opens. It refers to answer and does
  // not copy it, so resetting answer later makes the next click a cancelled one.
  dialog.chooseColor = [&](QColor initial, QWidget*) {
    offered.push_back(initial);
    return answer;
  };
  Click(Swatch(dialog, D::kColor2));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].rgb() & 0xFFFFFFu, 0x354052u);
  EXPECT_EQ(dialog.colors[1], 0xFF0A141Eu);
  EXPECT_EQ(Swatch(dialog, D::kColor2)->Color(), 0xFF0A141Eu);
  EXPECT_EQ(Scene().minimap.waterColor2, 0xFF354052u) << "stored with the other values";

  answer.reset();  // cancelled
  Click(Swatch(dialog, D::kOutOfBoundColor));
  // A cancelled choice leaves the window's colour as it was, and storing then writes that same
  // value back.
  EXPECT_EQ(dialog.colors[2], 0xFF330000u);
  dialog.StoreValues();
  EXPECT_EQ(Scene().minimap.waterColor2, 0xFF0A141Eu);
  EXPECT_EQ(Scene().minimap.outOfBoundColor, 0xFF330000u);
  dialog.CloseWindow();
  Settle();
}

TEST_F(MinimapSettingsDialogTest, EveryWayOfClosingStoresEndsThePreviewAndDeletesTheWindow) {
  const std::vector<std::pair<const char*, std::function<void(D&)>>> ways = {
      {"Close", [this](D& d) { Click(d.Control(D::kClose)); }},
      {"Esc",
       [](D& d) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &escape);
       }},
      {"title bar", [](D& d) { d.close(); }},
  };
  // Raised before each use, so the three ways type 81, 82 and 83. A way that did not store would
  // leave the default 95 or the number from the way before.
  int deep = 80;
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    D& dialog = Open();
    // Becomes null by itself when the window is deleted, so it can be tested after the reference
    // has gone stale.
    QPointer<D> window(&dialog);
    Edit(dialog, D::kDeepOpacity)->setText(QString::number(++deep));
    close(dialog);
    Settle();
    EXPECT_EQ(Scene().minimap.deepOpacity, deep);
    EXPECT_EQ(Scene().minimapPreview, 0);
    EXPECT_EQ(Scene().toolWindowOpen, 0);
    EXPECT_FALSE(Checked());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(frame->MinimapSettings(), nullptr);
  }
}

TEST_F(MinimapSettingsDialogTest, OpeningClosingAndTheColourChooserLetGoOfTheViewsKeys) {
  ASSERT_NE(GetDevices(), nullptr);
  Hold();
  D& dialog = Open();
  EXPECT_TRUE(LetGo()) << "opening";
  EXPECT_EQ(Scene().modalDialogOpen, 0) << "a modeless window: the loop keeps drawing";

  bool letGoWhileUp = false;
  // Neither 0 nor 1, so the check below fails if the chooser was never called.
  int flagWhileUp = -1;
  dialog.chooseColor = [&](QColor, QWidget*) -> std::optional<QColor> {
    flagWhileUp = Scene().modalDialogOpen;
    letGoWhileUp = LetGo();
    // Held again while the chooser is up, so that its closing has something to let go of.
    Hold();  // the key that answers the chooser
    return std::nullopt;
  };
  Hold();
  Click(Swatch(dialog, D::kColor1));
  EXPECT_EQ(flagWhileUp, 1) << "the chooser is modal";
  EXPECT_TRUE(letGoWhileUp) << "the chooser opening";
  EXPECT_EQ(Scene().modalDialogOpen, 0);
  EXPECT_TRUE(LetGo()) << "the chooser closing";

  Hold();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &escape);
  Settle();
  EXPECT_TRUE(LetGo()) << "closing";
}

TEST_F(MinimapSettingsDialogTest, ClosesBeforeTheFrameAndItsSceneGo) {
  // The window has no parent, so Qt would not delete it along with the frame. Neither CloseWindow
  // nor Settle is called here: destroying the frame must by itself leave no window behind.
  QPointer<D> window(&Open());
  frame.reset();
  EXPECT_TRUE(window.isNull());
}

}  // namespace
