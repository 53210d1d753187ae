#include "app/frame/SplashDialog.h"

#include <atomic>

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "app/frame/ToolIcons.h"

namespace {

std::atomic<bool> splashShowing{false};
QPointer<SplashDialog> currentSplash;

// The pause after the splash has gone, before the dialog that waited for it opens.
constexpr int kAfterSplashMs = 100;
// How long the splash waits at most for the window system to put it on the screen.
constexpr int kExposeWaitMs = 1000;

}  // namespace

bool IsSplashShowing() { return splashShowing.load(); }

SplashDialog* CurrentSplash() { return splashShowing.load() ? currentSplash.data() : nullptr; }

SplashDialog::SplashDialog(int shownMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      picture_(SplashPicture()),
      shownMs_(shownMs) {
  setObjectName("SplashDialog");
  // The window system's name of the window, by which a desktop test finds it; never shown.
  setWindowTitle("Morvanta splash");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  lifetime_.setSingleShot(true);
  connect(&lifetime_, &QTimer::timeout, this, [this] { End(); });
  connect(&raise_, &QTimer::timeout, this, [this] { Raise(); });
}

SplashDialog::~SplashDialog() {
  if (currentSplash == this) splashShowing = false;
}

void SplashDialog::Start() {
  currentSplash = this;
  splashShowing = true;
  show();
  // Both timers count from the moment the window is on the screen.
  lifetime_.start(shownMs_);
  raise_.start(kRaiseMs);
  // The window system maps the window in its own time, and the picture reaches the screen only
  // once the window is exposed: wait for that (briefly) before the main thread turns to the
  // frame, during which it handles no events.
  if (QWindow* window = windowHandle(); window && !window->isExposed()) {
    QEventLoop wait;
    QTimer check;
    connect(&check, &QTimer::timeout, &wait, [&wait, window] {
      if (window->isExposed()) wait.quit();
    });
    check.start(5);
    QTimer::singleShot(kExposeWaitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  }
  repaint();
}

void SplashDialog::Raise() {
  if (isVisible()) raise();
}

void SplashDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void SplashDialog::End() {
  lifetime_.stop();
  raise_.stop();
  hide();
  if (currentSplash == this) splashShowing = false;
  for (const std::function<void()>& ended : endedHandlers_) ended();
  endedHandlers_.clear();
  deleteLater();
}

void WaitUntilSplashGone() {
  if (SplashDialog* splash = CurrentSplash()) {
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    splash->WhenEnded([waiting] {
      if (waiting) waiting->quit();
    });
    QObject::connect(splash, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  QEventLoop pause;
  QTimer::singleShot(kAfterSplashMs, &pause, &QEventLoop::quit);
  pause.exec(QEventLoop::ExcludeUserInputEvents);
}
