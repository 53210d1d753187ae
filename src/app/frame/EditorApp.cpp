#include "app/frame/EditorApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>

#include "app/ApplicationState.h"
#include "app/IdlePass.h"
#include "app/ToolRunner.h"
#include "app/frame/AboutDialog.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"

EditorApp::EditorApp(BackendFactory backendFactory, const std::filesystem::path& logFile)
    : backendFactory_(std::move(backendFactory)), ui_([this] { return frame_.get(); }) {
  if (!logFile.empty()) logOpened_ = GetLog().Open(logFile);
}

EditorApp::~EditorApp() {
  delete splash_.data();
  frame_.reset();
  if (&GetUi() == &ui_) SetUi(nullptr);
}

bool EditorApp::InitInstance() {
  QCoreApplication::setOrganizationName("Morvanta");
  QCoreApplication::setApplicationName("Morvanta");
  // The loop ends when the view is destroyed, not when Qt sees no window left.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Message boxes, unless a test has installed its scripted answers.
  if (!IsUiInstalled()) SetUi(&ui_);
  // Said once, before anything could be logged: without a log, what the editor would have
  // written there is lost.
  if (!logOpened_) {
    Message message;
    message.caption = "Warning";
    message.icon = MessageIcon::Warning;
    message.text =
        "The log cannot be written: " + logOpened_.reason() + ".\n\nMorvanta runs without a log.";
    GetUi().ShowMessage(message);
  }

  // The splash first: it shows while the frame is made and the first level loads.
  splash_ = new SplashDialog();
  splash_->Start();

  frame_ = std::make_unique<CMainFrame>(backendFactory_, [this](int code) { PostQuit(code); });
  if (!frame_->OnCreate()) {
    frame_.reset();
    return false;
  }
  frame_->showMaximized();
  frame_->raise();
  frame_->activateWindow();
  return true;
}

int EditorApp::Run() {
  if (!frame_) return 1;
  IdlePass pass(frame_->engine, sys::GetClock(), ApplicationActive());
  pass.Start();
  ApplicationActive() = 1;
  QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
  while (!quit_) {
    // Everything pending first; the quit that the view's destruction asks for is seen before
    // any further pass, so no pass runs on released devices.
    if (dispatcher->processEvents(QEventLoop::AllEvents)) continue;
    if (quit_) break;
    RunGuardedIdlePass(pass, [this] {
      if (frame_) frame_->RecoverySave();
    });
    // Between passes, outside level initialisation and dialogs: tools that have ended.
    PollEndedTools();
    // Objects whose deletion Qt deferred go now, as there is no other loop to delete them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return exitCode_;
}

void EditorApp::OnAppAbout() { ShowAboutBox(frame_.get()); }

void EditorApp::PostQuit(int exitCode) {
  quit_ = true;
  exitCode_ = exitCode;
}
