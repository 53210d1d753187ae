#pragma once

#include <functional>
#include <vector>

#include <QPixmap>
#include <QTimer>
#include <QWidget>

// The splash: the editor's 400 x 275 picture, without frame, centred on the screen and above
// every other window, shown while the main frame is made and the first level loads. It lives on
// the main thread like every window; its timers run whenever events are handled, which the
// progress window does while the level loads. Every 100 ms it is put back on top (without taking
// the focus), so neither the frame coming to the front nor the progress window covers it; the
// progress window lies just under it. It goes by itself once its time is up, 5 seconds after it
// appeared, whatever the level does; nothing ends it early.
class SplashDialog final : public QWidget {
 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 275;
  static constexpr int kShownMs = 5000;
  static constexpr int kRaiseMs = 100;

  // Made hidden; Start shows it. `shownMs` is how long it stays once shown.
  explicit SplashDialog(int shownMs = kShownMs);
  ~SplashDialog() override;
  SplashDialog(const SplashDialog&) = delete;
  SplashDialog& operator=(const SplashDialog&) = delete;

  // Shows it, sets the splash-showing flag, starts its timers, and paints it as soon as the
  // window system has put it on the screen (waiting at most a second for that, handling events
  // other than the user's input), so that it is seen before the main thread turns to other work.
  void Start();
  // Puts it on top of the other windows, without moving it or taking the focus.
  void Raise();
  // Calls `ended` when its time is up, once it is hidden.
  void WhenEnded(std::function<void()> ended) { endedHandlers_.push_back(std::move(ended)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Its time is up: hidden, the flag cleared, and the object deleted once control is back in an
  // event loop.
  void End();

  std::vector<std::function<void()>> endedHandlers_;
  QPixmap picture_;
  QTimer lifetime_;
  QTimer raise_;
  int shownMs_;
};

// Whether the splash is on the screen: set when it is shown, cleared when it goes (and before one
// exists). Atomic, so it may be read from any thread.
bool IsSplashShowing();

// The splash while it is showing; null otherwise. Main thread only.
SplashDialog* CurrentSplash();

// Returns once no splash is showing and 100 ms more have passed. Events other than the user's
// input are handled meanwhile (a nested loop), so the splash's own timers run and it goes; the
// main thread never spins. Main thread only.
void WaitUntilSplashGone();
