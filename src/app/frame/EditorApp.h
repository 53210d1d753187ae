#pragma once

#include <filesystem>
#include <memory>

#include <QPointer>

#include "app/frame/CMainFrame.h"
#include "app/frame/QtUi.h"
#include "app/frame/SplashDialog.h"
#include "platform/system/Result.h"

// The name of the log in the editor's directory, written fresh at every start.
inline constexpr char kLogFileName[] = "Morvanta-Log.txt";

// The application object: starts the editor and runs its loop. Made once, after the
// QApplication, on the main thread.
class EditorApp {
 public:
  // Opens the log at `logFile` (truncated; empty: no log). A log that cannot be created is
  // reported once, by InitInstance; the editor runs without one.
  EditorApp(BackendFactory backendFactory, const std::filesystem::path& logFile);
  ~EditorApp();
  EditorApp(const EditorApp&) = delete;
  EditorApp& operator=(const EditorApp&) = delete;

  // The profile under "Morvanta", the message boxes (unless a UI is installed already), a
  // "Warning" box when the log could not be created, the splash (which goes by itself 5 seconds
  // later), the main frame with its engine, tool bars and scene, shown maximised and in front.
  // False when the frame could not be made (the reason was shown); the editor then ends.
  bool InitInstance();

  // The loop: pending events are handled; whenever none wait, one guarded idle pass drives the
  // scene (see IdlePass), and then the Tools commands that have ended are reaped and their
  // reloads offered. No timer drives it, so modal dialogs stop it. Ends when the view is
  // destroyed (closing the frame), returning the exit code it asked for (0).
  int Run();

  // The About box, modal.
  void OnAppAbout();

  // Ends the loop with `exitCode` once the events being handled are done.
  void PostQuit(int exitCode);

  CMainFrame* MainFrame() const { return frame_.get(); }
  // The splash while it exists.
  SplashDialog* Splash() const { return splash_.data(); }

 private:
  BackendFactory backendFactory_;
  QtUi ui_;
  std::unique_ptr<CMainFrame> frame_;
  QPointer<SplashDialog> splash_;  // deletes itself once its time is up
  sys::Status logOpened_;          // why the log could not be created
  bool quit_ = false;
  int exitCode_ = 0;
};
