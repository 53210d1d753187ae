/*
 * Checks the splash window's look and its lifetime, and how it gets along with the progress window
 * and the folders dialog. IsSplashShowing and CurrentSplash report state shared by the whole
 * process, so each test has to end with its splash gone, either by deleting it or by letting its
 * time run out. Timers and deferred deletion need the event loop, which the tests run through
 * Settle or through calls that wait.
 */
#include "app/frame/SplashDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/frame/DirectoriesDialog.h"
#include "app/frame/LoadingDialog.h"
#include "app/frame/QtUi.h"
#include "config/EditorConfig.h"

namespace {

// A splash that lasts `ms` (the editor's lasts 5 seconds).
QPointer<SplashDialog> StartSplash(int ms) {
  // Created without an owner here, since the splash deletes itself after its time is up. The
  // QPointer handed back turns null at that moment, so tests can watch for it.
  auto* splash = new SplashDialog(ms);
  splash->Start();
  return splash;
}

// Deletes what went by deleteLater, as the editor's loop does after each pass.
void Settle() {
  // processEvents alone does not deliver deferred deletions posted outside a running event loop,
  // so they are sent explicitly afterwards.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SplashDialogTest, ShowsItsPictureFramelessCentredAndOnTopWithoutTakingTheFocus) {
  EXPECT_FALSE(IsSplashShowing());
  EXPECT_EQ(CurrentSplash(), nullptr);
  // Uses the full duration so that the splash does not expire while its properties are read.
  QPointer<SplashDialog> splash = StartSplash(SplashDialog::kShownMs);
  EXPECT_TRUE(IsSplashShowing());
  EXPECT_EQ(CurrentSplash(), splash.data());
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->size(), QSize(400, 275));
  const Qt::WindowFlags flags = splash->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(splash->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(splash->geometry().center(),
            QGuiApplication::primaryScreen()->availableGeometry().center());
  EXPECT_FALSE(splash->hasFocus());

  // The picture is drawn: the editor's name in light letters on a dark band, sky above.
  const QImage picture = splash->grab().toImage();
  ASSERT_EQ(picture.size(), QSize(400, 275));
  int light = 0;
  // Counts light pixels along one row of 200, as each true comparison adds 1. More than 20 is
  // enough to prove lettering without tying the test to a font.
  for (int x = 100; x < 300; ++x) light += picture.pixelColor(x, 195).lightness() > 200;
  EXPECT_GT(light, 20) << "letters of the name";
  const QColor sky = picture.pixelColor(200, 5);
  EXPECT_GT(sky.blue(), sky.red() + 40);

  // Deletes it early, so neither the shared state nor the window reaches the next test.
  delete splash.data();
  EXPECT_FALSE(IsSplashShowing()) << "a splash that is gone does not show";
}

TEST(SplashDialogTest, GoesWhenItsTimeIsUpAndTheWaitEndsAfterIt) {
  QPointer<SplashDialog> splash = StartSplash(150);
  WaitUntilSplashGone();
  EXPECT_FALSE(IsSplashShowing());
  EXPECT_EQ(CurrentSplash(), nullptr);
  // At this point the splash may be hidden but not yet deleted. Settle completes the deletion, and
  // the next check requires it.
  EXPECT_TRUE(splash.isNull() || !splash->isVisible());
  Settle();
  EXPECT_TRUE(splash.isNull());

  // Without a splash the wait is only the short pause.
  WaitUntilSplashGone();
  EXPECT_FALSE(IsSplashShowing());
}

TEST(SplashDialogTest, TheProgressWindowStaysShownUnderTheSplash) {
  LoadingDialog progress;
  ASSERT_TRUE(progress.Window()->isVisible());
  QPointer<SplashDialog> splash = StartSplash(SplashDialog::kShownMs);
  Settle();
  EXPECT_TRUE(progress.Window()->isVisible()) << "the splash is no dialog that covers it";
  {
    // A progress window opened while the splash is already up must show as well, not just one
    // opened before it.
    LoadingDialog second;
    EXPECT_TRUE(second.Window()->isVisible());
  }
  EXPECT_TRUE(splash->isVisible());
  delete splash.data();
}

TEST(SplashDialogTest, FoldersAreAskedForOnlyOnceTheSplashHasGone) {
  EditorConfig config;
  QtUi ui([] { return static_cast<QWidget*>(nullptr); });
  QPointer<SplashDialog> splash = StartSplash(200);
  bool opened = false;
  // Starts as true, so the last check passes only if the watcher really saw the dialog with the
  // splash gone.
  bool splashShowingWhenOpened = true;
  QTimer watch;
  // AskForFolders blocks until its dialog closes, so a timer polls every 10 ms from within the
  // waiting loops. It stops itself before clicking Cancel, which lets the call return.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<DirectoriesDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    watch.stop();
    opened = true;
    splashShowingWhenOpened = IsSplashShowing();
    dialog->findChild<QPushButton*>("cancel")->click();
  });
  watch.start(10);
  ui.AskForFolders(config);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(splashShowingWhenOpened);
  Settle();
}

}  // namespace
