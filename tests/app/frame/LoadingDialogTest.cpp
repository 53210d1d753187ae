/*
 * Checks the small progress window shown while a level loads. Values set on the main thread reach
 * the labels and the bar at once, while those set on another thread wait for the next poll. Each
 * test gets a new dialog and finds its controls by object name, so those names must stay as they
 * are. The count of control writes shows that unchanged values cost nothing.
 */
#include "app/frame/LoadingDialog.h"

#include <gtest/gtest.h>

#include <thread>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>

namespace {

class LoadingDialogTest : public testing::Test {
 protected:
  QLabel* Line(const char* name) { return dialog.Window()->findChild<QLabel*>(name); }
  QProgressBar* Bar() { return dialog.Window()->findChild<QProgressBar*>("progress"); }

  LoadingDialog dialog;
};

TEST_F(LoadingDialogTest, SmallWorkingWindowCentredAndShown) {
  QDialog* window = dialog.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), "WorkingDialog");
  EXPECT_EQ(window->windowTitle(), "Working . . .");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->parentWidget(), nullptr) << "no owner";
  ASSERT_NE(Line("line1"), nullptr);
  ASSERT_NE(Line("line2"), nullptr);
  ASSERT_NE(Bar(), nullptr);
  EXPECT_EQ(Bar()->minimum(), 0);
  EXPECT_EQ(Bar()->maximum(), 100);
  EXPECT_GT(window->width(), window->height());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 4);
  EXPECT_LE(std::abs(window->geometry().center().y() - area.center().y()), 4);
}

TEST_F(LoadingDialogTest, FirstPollReplacesTheTemplateTextsEvenWithEmptyOnes) {
  // The window's own "Loading..." never shows: the first poll wrote every control.
  EXPECT_EQ(Line("line1")->text(), "");
  EXPECT_EQ(Line("line2")->text(), "");
  EXPECT_EQ(Bar()->value(), 0);
  // One write each for the two lines and the bar.
  EXPECT_EQ(dialog.ControlWrites(), 3);
}

TEST_F(LoadingDialogTest, ControlsAreWrittenOnlyWhenAValueChanges) {
  const int start = dialog.ControlWrites();
  dialog.SetLine1("Creating level:");
  dialog.SetProgress(70);
  dialog.SetLine2("Loading heightmap...");
  EXPECT_EQ(Line("line1")->text(), "Creating level:");
  EXPECT_EQ(Line("line2")->text(), "Loading heightmap...");
  EXPECT_EQ(Bar()->value(), 70);
  EXPECT_EQ(dialog.ControlWrites(), start + 3);

  dialog.SetProgress(70);
  dialog.SetLine1("Creating level:");
  EXPECT_EQ(dialog.ControlWrites(), start + 3) << "the same values again write nothing";

  dialog.SetLine2("Loading material...");
  dialog.SetLine2("Loading heightmap...");
  // A value is compared with the last one written, not with earlier ones, so the two changes here
  // add two writes to the three before.
  EXPECT_EQ(dialog.ControlWrites(), start + 5) << "back and forth writes each time";
}

TEST_F(LoadingDialogTest, ALevelNameThatIsNoUtf8ShowsAsLatin1) {
  // The byte 0xE2 followed by "t" is not valid UTF-8, so this text is read as Latin-1. The second
  // line is valid UTF-8 and is read as such.
  dialog.SetLine1("Loading level (Ch\xE2teau):");  // a folder name from a Windows archive
  dialog.SetLine2("Caf\xC3\xA9");
  EXPECT_EQ(Line("line1")->text(), QString::fromUtf8("Loading level (Ch\u00E2teau):"));
  EXPECT_EQ(Line("line2")->text(), QString::fromUtf8("Caf\u00E9"));
}

TEST_F(LoadingDialogTest, ValuesFromAnotherThreadShowAtTheNextPoll) {
  // The worker only stores values, because Qt widgets may be touched on the main thread alone.
  // Joining it first makes the 0 below certain to be read after both calls.
  std::thread worker([this] {
    dialog.SetProgress(42);
    dialog.SetLine2("Block 3 of 64");
  });
  worker.join();
  EXPECT_EQ(Bar()->value(), 0) << "no window call off the main thread";
  dialog.Poll();
  EXPECT_EQ(Bar()->value(), 42);
  EXPECT_EQ(Line("line2")->text(), "Block 3 of 64");
}

TEST_F(LoadingDialogTest, HidesWhileAMessageBoxIsUpAndReturnsAfterIt) {
  QDialog* window = dialog.Window();
  auto* box =
      new QMessageBox(QMessageBox::NoIcon, "Error", "Could not load the level.", QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  // Shown without a loop of its own, so the test can go on while the box is up.
  box->show();
  EXPECT_FALSE(window->isVisible()) << "the progress window never covers the box";
  dialog.SetLine2("Loading terrain...");
  EXPECT_FALSE(window->isVisible()) << "values change unseen while the box is up";
  box->close();
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Line("line2")->text(), "Loading terrain...");
}

TEST(LoadingDialogLifetimeTest, DestroyingItClosesTheWindow) {
  auto dialog = std::make_unique<LoadingDialog>();
  // Becomes null when the window is destroyed, so it can be checked after the dialog has gone.
  QPointer<QDialog> window = dialog->Window();
  ASSERT_TRUE(window->isVisible());
  dialog.reset();
  EXPECT_TRUE(window.isNull());
  for (QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_NE(top->objectName(), "WorkingDialog");
  }
}

}  // namespace
