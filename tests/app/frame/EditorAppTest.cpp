#include "app/frame/EditorApp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include "app/ApplicationState.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "tests/app/frame/FrameFixture.h"
#include "tests/support/TempDir.h"

namespace {

class EditorAppTest : public testing::Test {
 protected:
  gfx::RecordingBackend* recording = nullptr;
};

TEST_F(EditorAppTest, LoopDrivesTheSceneUntilTheFrameClosesThenEndsWithZero) {
  QSettings("Morvanta", "Morvanta").remove("DockState");
  EditorApp app(RecordingFactory(&recording), {});
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
  // The splash came first and stays over the ready editor for its 5 seconds.
  ASSERT_NE(app.Splash(), nullptr);
  EXPECT_TRUE(app.Splash()->isVisible());
  EXPECT_TRUE(IsSplashShowing());

  // The loop runs until it has drawn (or a generous time is up), then the frame is closed.
  int presentsBeforeClose = -1;
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    presentsBeforeClose = recording->PresentCount();
    if (waited.elapsed() > 300 && (presentsBeforeClose >= 1 || waited.elapsed() > 20000)) {
      poll.stop();
      frame->close();
    }
  });
  poll.start(10);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(ApplicationActive(), 1) << "set when the loop starts";
  // Passes ran between the events (an inactive editor draws about twice a second).
  EXPECT_GE(presentsBeforeClose, 1);
  EXPECT_FALSE(QSettings("Morvanta", "Morvanta").value("DockState").toByteArray().isEmpty());
  EXPECT_EQ(GetDevices(), nullptr);
}

TEST_F(EditorAppTest, ActiveEditorDrawsWithoutAFrameCap) {
  // The loop's time comes from the injected clock, so any sleep or wait it made would show.
  sys::FakeClock clock(1000);
  sys::ScopedClock useClock(clock);
  EditorApp app(RecordingFactory(&recording), {});
  ASSERT_TRUE(app.InitInstance());
  // Keep it active whatever the platform reports about the focus.
  QObject guard;
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &guard,
                   [] { ApplicationActive() = 1; });
  // Frames of the level's terrain on the recording device take a while: the loop runs until a
  // few have been drawn (or a generous time is up).
  int presents = 0;
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    presents = recording->PresentCount();
    if (presents > 2 || waited.elapsed() > 20000) {
      poll.stop();
      app.MainFrame()->close();
    }
  });
  poll.start(10);
  EXPECT_EQ(app.Run(), 0);
  // Passes follow each other while no event waits: frames were drawn, and the active loop
  // never slept between them.
  EXPECT_GT(presents, 1);
  EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(EditorAppTest, LogIsWrittenFresh) {
  TempDir folder;
  const std::filesystem::path log = folder.Write("morvanta.log", "a line from the previous run\n");
  {
    EditorApp app(RecordingFactory(&recording), log);
    GetLog().Line("first line of this run");
  }
  EXPECT_EQ(TempDir::Read(log), "first line of this run\n");
  GetLog().Close();
}

TEST_F(EditorAppTest, ALogThatCannotBeCreatedIsSaidOnceAtStart) {
  TempDir folder;
  // A folder where the log should be: no user, however privileged, can create the file.
  const std::filesystem::path log = folder.path() / "Morvanta-Log.txt";
  std::filesystem::create_directories(log);
  ScriptedUi ui;
  ScopedUi scopedUi(ui);
  {
    EditorApp app(RecordingFactory(&recording), log);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown[0].caption, "Warning");
    EXPECT_EQ(ui.shown[0].icon, MessageIcon::Warning);
    EXPECT_NE(ui.shown[0].text.find(sys::Quoted(log.string())), std::string::npos)
        << ui.shown[0].text;
    EXPECT_NE(ui.shown[0].text.find("runs without a log"), std::string::npos) << ui.shown[0].text;
    int told = 0;
    for (const Message& message : ui.shown) {
      if (message.text.find("log") != std::string::npos) ++told;
    }
    EXPECT_EQ(told, 1);
  }
  GetLog().Close();
}

TEST_F(EditorAppTest, WithoutADeviceTheStartFailsAndTheLoopDoesNotRun) {
  ScriptedUi ui;
  ScopedUi scopedUi(ui);
  EditorApp app(
      [](QWindow&) -> sys::Result<std::unique_ptr<gfx::Backend>> {
        return sys::Fail("no context");
      },
      {});
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Vexel3D error");
  EXPECT_EQ(app.MainFrame(), nullptr);
  EXPECT_EQ(app.Run(), 1);
}

}  // namespace
