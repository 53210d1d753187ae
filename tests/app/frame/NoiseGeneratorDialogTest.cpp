/*
 * Drives the noise generator tool window through a real frame: a command opens it, its controls
 * are set by object name, and the result is read back from the scene. Two sets of noise matter
 * here. The proof button writes to the proof layer's noise and redraws the preview, while the
 * scene's height noise changes only on OK. The scene's toolWindowOpen flag admits one tool window
 * at a time, so the tests check that each way of closing resets it. A closed window is deleted
 * later through the event queue, so Settle must run before a test expects it to be gone.
 */
#include "app/frame/NoiseGeneratorDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/frame/CommandIds.h"
#include "app/frame/QtLayerUi.h"
#include "layers/TextureFileLayer.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace command;

class NoiseGeneratorTest : public FrameFixture {
 protected:
  EditorScene& Scene() { return *frame->scene; }
  // Searches the frame's children on each call, so it gives null before the window opens and still
  // finds a closed window until Settle has deleted it.
  NoiseGeneratorDialog* Dialog() { return frame->findChild<NoiseGeneratorDialog*>(); }
  template <class Widget>
  Widget* Control(const char* id) {
    // Controls are found by object names that are numbers in text form. Dialog() is dereferenced
    // unchecked, so the window must be open.
    return Dialog()->findChild<Widget*>(id);
  }
  void Type(const char* id, const QString& text) {
    // Writes into the spin box's inner line edit instead of calling setValue, which would clamp to
    // the range. This is how a test gets 100000, or no text at all, into a box.
    QLineEdit* edit = Control<QSpinBox>(id)->findChild<QLineEdit*>();
    edit->setText(text);
  }
  void Click(const char* id) { Control<QPushButton>(id)->click(); }
  // Lets the closed window delete itself.
  static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // The preview's pixels.
  sys::BulkBytes Preview() { return Scene().layerProof.Texture()->Pixels().levels.front().bytes; }
};

TEST_F(NoiseGeneratorTest, OpensOnlyWithoutAToolWindowAndShowsTheHeightNoiseAtOnce) {
  // The flag is set by hand to stand for some other tool window, so the command must return
  // without creating a dialog.
  Scene().toolWindowOpen = 1;
  frame->OnCommand(NoiseParameters);
  EXPECT_EQ(Dialog(), nullptr) << "another tool window is open";

  Scene().toolWindowOpen = 0;
  // Taken before the command, because opening alone must already change the preview, without any
  // click on the proof button.
  const sys::BulkBytes before = Preview();
  frame->OnCommand(NoiseParameters);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_FALSE(Dialog()->isModal());
  EXPECT_EQ(Dialog()->windowTitle(), "Noise generator");
  EXPECT_EQ(Scene().toolWindowOpen, 1);
  EXPECT_EQ(Control<QSpinBox>("1002")->value(), 1);
  EXPECT_EQ(Control<QSpinBox>("1003")->value(), 1);
  EXPECT_EQ(Control<QSpinBox>("1004")->value(), 9);
  EXPECT_TRUE(Control<QRadioButton>("1022")->isChecked());
  EXPECT_EQ(Scene().layerProof.Shown(), Scene().proofLayer.get());
  EXPECT_NE(Preview(), before) << "the noise replaced the sand colour at once";

  // One tool window at a time.
  frame->OnCommand(NoiseParameters);
  // The colour source command obeys the same flag, so its editor must stay null while the noise
  // window is open.
  frame->OnCommand(ChangeColorSource);
  EXPECT_EQ(frame->findChildren<NoiseGeneratorDialog*>().size(), 1);
  EXPECT_EQ(Scene().colorSource->editor, nullptr);
  QTest::keyClick(Dialog(), Qt::Key_Escape);
  // Escape only closes the window. Without this step findChild would still return it and the null
  // check below would fail.
  Settle();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(Scene().toolWindowOpen, 0);
}

TEST_F(NoiseGeneratorTest, ProofTouchesOnlyTheProofLayerAndCancelKeepsTheHeightNoise) {
  // A full copy, not a reference, so that later changes to the scene's noise would show up in the
  // comparisons.
  const PerlinNoise kept = Scene().heightNoise;
  frame->OnCommand(NoiseParameters);
  Type("1002", "77");
  Type("1004", "3");
  Control<QRadioButton>("1020")->setChecked(true);
  // Read after the boxes were changed but before the proof click, so the difference checked below
  // comes from the click.
  const sys::BulkBytes first = Preview();
  Click("1000");
  // A reference into the proof layer. The height noise is compared separately, since both would
  // otherwise look the same from the preview.
  const PerlinNoise& proof = Scene().proofLayer->noise;
  EXPECT_EQ(proof.seed, 77);
  EXPECT_EQ(proof.octaveCount, 3);
  EXPECT_EQ(proof.interpolation, 0);
  EXPECT_NE(Preview(), first);
  EXPECT_EQ(Scene().heightNoise.values, kept.values);
  EXPECT_EQ(Scene().heightNoise.seed, kept.seed);

  // Cancel comes after a proof, the case where changed noise already exists and must not leak into
  // the height noise.
  Click("2");
  Settle();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(Scene().toolWindowOpen, 0);
  EXPECT_EQ(Scene().heightNoise.values, kept.values);
  EXPECT_EQ(Scene().heightNoise.octaveCount, kept.octaveCount);
}

TEST_F(NoiseGeneratorTest, OkAppliesTheBoxesAsTypedAndRegenerates) {
  frame->OnCommand(NoiseParameters);
  QSpinBox* seed = Control<QSpinBox>("1002");
  // The arrows keep to their range; a typed number is taken as it is.
  seed->setValue(65535);
  // 65535 is the top of the range, so one step up stays at 65535, whereas the typed 100000 further
  // down passes through to the seed.
  seed->stepBy(1);
  EXPECT_EQ(seed->value(), 65535);
  Type("1002", "100000");
  Type("1003", "2");
  Type("1004", "12");
  Control<QRadioButton>("1021")->setChecked(true);
  Click("1");
  Settle();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(Scene().toolWindowOpen, 0);
  // Built from the values as typed, with 12 octaves starting at 2. Octaves 2 to 9 make 9 - 2 + 1 =
  // 8, the count the scene must end up with.
  PerlinNoise expected{512, 12, 2, 1, 100000, {}};
  expected.Generate();
  EXPECT_EQ(Scene().heightNoise.seed, 100000);
  EXPECT_EQ(Scene().heightNoise.firstOctave, 2);
  EXPECT_EQ(Scene().heightNoise.octaveCount, 8) << "lowered so that no octave passes 9";
  EXPECT_EQ(Scene().heightNoise.interpolation, 1);
  EXPECT_EQ(Scene().heightNoise.values, expected.values);

  // Seed 0 takes one from the clock, which the dialog shows the next time.
  frame->OnCommand(NoiseParameters);
  Type("1002", "0");
  Click("1");
  Settle();
  frame->OnCommand(NoiseParameters);
  // The seed depends on the clock, so the box is compared with the scene's value and not with a
  // constant.
  EXPECT_EQ(Control<QSpinBox>("1002")->value(), Scene().heightNoise.seed);
  Dialog()->close();
  Settle();
  EXPECT_EQ(Scene().toolWindowOpen, 0) << "the close box is Cancel";
}

TEST_F(NoiseGeneratorTest, FilterRadiosFollowTheInterpolation) {
  frame->OnCommand(NoiseParameters);
  // Each row gives the value loaded, the radio it must check and the value read back. 7 and -1
  // match no radio, so they fall back to "1020" and come back as 0.
  const struct {
    int interpolation;
    const char* checked;
    int applied;
  } cases[] = {{0, "1020", 0}, {1, "1021", 1}, {2, "1022", 2}, {7, "1020", 0}, {-1, "1020", 0}};
  for (const auto& c : cases) {
    PerlinNoise noise{512, 9, 1, c.interpolation, 5, {}};
    // Loads the controls directly and ApplyToNoise reads them back, so the round trip needs
    // neither OK nor a change to the scene.
    Dialog()->SetNoise(noise);
    EXPECT_TRUE(Control<QRadioButton>(c.checked)->isChecked()) << c.interpolation;
    PerlinNoise back{};
    Dialog()->ApplyToNoise(back);
    EXPECT_EQ(back.interpolation, c.applied);
    EXPECT_EQ(back.seed, 5);
  }
  Type("1003", "");
  PerlinNoise empty{};
  Dialog()->ApplyToNoise(empty);
  EXPECT_EQ(empty.firstOctave, 0) << "a box without a number reads 0";
}

TEST_F(NoiseGeneratorTest, ClosingTheMainWindowCancelsTheToolWindowFirst) {
  const std::vector<float> kept = Scene().heightNoise.values;
  frame->OnCommand(NoiseParameters);
  // A QPointer turns null when the dialog is deleted, which lets the test tell a hidden window
  // from a deleted one.
  QPointer<NoiseGeneratorDialog> dialog = Dialog();
  Type("1002", "9");
  EditorScene* scene = frame->scene.get();
  frame->close();
  // Passes whether the dialog is already deleted or merely hidden. The check after Settle then
  // demands deletion.
  EXPECT_FALSE(dialog && dialog->isVisible());
  EXPECT_EQ(scene->toolWindowOpen, 0);
  EXPECT_EQ(scene->heightNoise.values, kept) << "closed as Cancel";
  Settle();
  EXPECT_TRUE(dialog.isNull());
}

TEST(FileChooserFilters, SevenTypesInOrderMatchingAnyCase) {
  const QStringList entries = FileDialogFilters(kTextureFileFilters);
  EXPECT_EQ(entries,
            (QStringList{
                "All supported types (*.BMP *.GIF *.JPG *.TGA *.PNG *.DDS)",
                "Windows or OS/2 Bitmap (.bmp) (*.BMP)", "Portable Network Graphics (.png) (*.PNG)",
                "CompuServe Interchange(.gif) (*.GIF)", "JPEG - JFIF Compliant(.jpg) (*.JPG)",
                "Truevision Targa(.tga) (*.TGA)", "DirectX Surface(.dds) (*.DDS)"}));
}

TEST_F(NoiseGeneratorTest, TextureFileChooserIsAModalDialogOfTheFrame) {
  TempDir dir;
  dir.Write("grass.png", "x");
  sys::ScopedCurrentPath inDir(dir.path());
  TextureFileLayer layer;
  // Starts at -1, a value the flag is not expected to take, so a callback that never ran cannot
  // pass for a flag of 0 or 1.
  int modalWhileOpen = -1;
  QString selectedFilter;
  QDir::Filters filters;
  // Must be queued before Edit, which blocks until the chooser closes. The timer fires inside the
  // chooser's own event loop, records its state and rejects it. Capturing locals by reference
  // works because Edit returns only after that.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    modalWhileOpen = Scene().modalDialogOpen;
    selectedFilter = dialog->selectedNameFilter();
    filters = dialog->filter();
    dialog->reject();
  });
  layer.Edit(nullptr);
  EXPECT_EQ(modalWhileOpen, 1);
  EXPECT_EQ(Scene().modalDialogOpen, 0);
  EXPECT_TRUE(selectedFilter.startsWith("All supported types"));
  EXPECT_FALSE(filters.testFlag(QDir::CaseSensitive)) << "grass.png is a *.PNG file";
  EXPECT_TRUE(layer.path.empty()) << "Cancel changes nothing";
}

}  // namespace
