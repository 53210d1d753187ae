#include "app/frame/LoadingDialog.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>

#include "app/frame/LevelDialogs.h"
#include "app/frame/SplashDialog.h"

namespace {

// The window's layout in dialog units: a horizontal unit is a quarter of the font's average
// character width, a vertical one an eighth of its height.
struct Units {
  int x;
  int y;
  QRect Rect(int left, int top, int width, int height) const {
    return {left * x / 4, top * y / 8, width * x / 4, height * y / 8};
  }
};

}  // namespace

LoadingDialog::LoadingDialog() {
  window_ = std::make_unique<QDialog>(
      nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  window_->setObjectName("WorkingDialog");
  window_->setWindowTitle("Working . . .");
  const QFontMetrics metrics(window_->font());
  const Units units{std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height())};

  line1_ = new QLabel("Loading...", window_.get());
  line1_->setObjectName("line1");
  line1_->setGeometry(units.Rect(6, 6, 173, 8));
  line2_ = new QLabel(window_.get());
  line2_->setObjectName("line2");
  line2_->setWordWrap(true);
  line2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  line2_->setGeometry(units.Rect(6, 18, 173, 18));
  bar_ = new QProgressBar(window_.get());
  bar_->setObjectName("progress");
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setGeometry(units.Rect(6, 38, 173, 13));
  window_->setFixedSize(units.Rect(0, 0, 186, 57).size());

  // Centred in the screen's work area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
  }

  qApp->installEventFilter(this);
  window_->show();
  // Under the splash while it shows: both stay above other windows, the splash on top.
  if (SplashDialog* splash = CurrentSplash()) splash->Raise();
  Poll();
}

LoadingDialog::~LoadingDialog() {
  qApp->removeEventFilter(this);
  window_->hide();
  window_.reset();
}

void LoadingDialog::SetProgress(int percent) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requestedProgress_ = percent;
  }
  PollIfMainThread();
}

void LoadingDialog::SetLine1(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requestedLine1_ = text;
  }
  PollIfMainThread();
}

void LoadingDialog::SetLine2(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requestedLine2_ = text;
  }
  PollIfMainThread();
}

void LoadingDialog::PollIfMainThread() {
  if (QThread::currentThread() == thread()) Poll();
}

void LoadingDialog::Poll() {
  int progress = 0;
  std::string line1;
  std::string line2;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress = requestedProgress_;
    line1 = requestedLine1_;
    line2 = requestedLine2_;
  }
  bool changed = false;
  if (progress != shownProgress_) {
    shownProgress_ = progress;
    bar_->setValue(std::clamp(progress, 0, 100));
    ++controlWrites_;
    changed = true;
  }
  if (line1 != shownLine1_) {
    shownLine1_ = line1;
    line1_->setText(NameText(line1));
    ++controlWrites_;
    changed = true;
  }
  if (line2 != shownLine2_) {
    shownLine2_ = line2;
    line2_->setText(NameText(line2));
    ++controlWrites_;
    changed = true;
  }
  if (changed) KeepLive();
}

void LoadingDialog::KeepLive() {
  if (window_->isVisible()) window_->repaint();
  // Exposures, moves and the window manager's requests; the user's input waits for the loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool LoadingDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (dialog == nullptr || dialog == window_.get() || !dialog->isWindow()) return false;
  if (event->type() == QEvent::Show) {
    if (std::find(covering_.begin(), covering_.end(), dialog) == covering_.end()) {
      covering_.push_back(dialog);
      connect(dialog, &QObject::destroyed, this, [this] { ShowWhenUncovered(); });
    }
    window_->hide();
  } else {
    ShowWhenUncovered();
  }
  return false;
}

void LoadingDialog::ShowWhenUncovered() {
  covering_.erase(std::remove_if(covering_.begin(), covering_.end(),
                                 [](const QPointer<QWidget>& box) {
                                   return box.isNull() || !box->isVisible();
                                 }),
                  covering_.end());
  if (covering_.empty() && !window_->isVisible()) window_->show();
}
