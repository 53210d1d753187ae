#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/ProgressWindow.h"

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// The progress window: a small "Working . . ." tool window with two text lines and a progress
// bar, centred on the screen and kept above other windows, with no owner. It lives on the main
// thread, like every window: the setters store the wanted values under a lock (they may be
// called from any thread), and on the main thread each setter then polls: a control is written
// only when its value differs from what it shows, and after a change the window is painted and
// the pending window-system events other than user input are handled, so the window stays live
// while the work that feeds it holds the main thread. While another dialog (a message box) is
// shown the window hides, so it never covers the box, and it comes back when the box goes.
// Destroying it closes the window.
class LoadingDialog final : public QObject, public ProgressWindow {
 public:
  LoadingDialog();
  ~LoadingDialog() override;
  LoadingDialog(const LoadingDialog&) = delete;
  LoadingDialog& operator=(const LoadingDialog&) = delete;

  void SetProgress(int percent) override;
  void SetLine1(const std::string& text) override;
  void SetLine2(const std::string& text) override;

  // Shows the requested values that differ from the shown ones. Main thread only.
  void Poll();

  // The window (object name "WorkingDialog"; controls "line1", "line2", "progress").
  QDialog* Window() const { return window_.get(); }
  // How many times a control was written, for tests.
  int ControlWrites() const { return controlWrites_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PollIfMainThread();
  void KeepLive();
  // Shows the window again once no dialog it hid for is still up.
  void ShowWhenUncovered();

  std::mutex mutex_;  // guards the three requested values
  std::string requestedLine1_;
  std::string requestedLine2_;
  int requestedProgress_ = 0;
  // Values no caller asks for, so the first poll writes every control.
  std::string shownLine1_ = "!oldinit";
  std::string shownLine2_ = "!oldinit";
  int shownProgress_ = -1;

  std::unique_ptr<QDialog> window_;
  QLabel* line1_ = nullptr;
  QLabel* line2_ = nullptr;
  QProgressBar* bar_ = nullptr;
  int controlWrites_ = 0;
  // The dialogs shown over the work; the window stays hidden while any is up.
  std::vector<QPointer<QWidget>> covering_;
};
