#include "platform/input/qt/InputFilter.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

namespace input {

namespace {

bool ButtonIndex(Qt::MouseButton button, MouseButton& index) {
  switch (button) {
    case Qt::LeftButton:
      index = MouseButton::Left;
      return true;
    case Qt::RightButton:
      index = MouseButton::Right;
      return true;
    case Qt::MiddleButton:
      index = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}

}  // namespace

InputFilter::InputFilter(Keyboard& keyboard, Mouse& mouse, const QWindow& view)
    : keyboard_(keyboard), mouse_(mouse), view_(view) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputFilter::~InputFilter() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void InputFilter::Clear() {
  keyboard_.Clear();
  mouse_.Clear();
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ApplicationStateChange) {
    auto* change = static_cast<QApplicationStateChangeEvent*>(event);
    if (change->applicationState() != Qt::ApplicationActive) Clear();
    return false;
  }
  // Input reaches a window first and is then handed on to its widgets; taking it at the window
  // counts every event once.
  if (!watched->isWindowType()) return false;
  auto* window = static_cast<QWindow*>(watched);

  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
      // A menu or a modal window takes the input while it is up, and the click or key that
      // closes it is its own.
      if (window->type() == Qt::Popup || window->modality() != Qt::NonModal) Clear();
      break;

    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      keyboard_.OnKeyEvent(key->nativeScanCode(), event->type() == QEvent::KeyPress,
                           key->isAutoRepeat());
      break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint global = mouse->globalPosition().toPoint();
      mouse_.OnMove(global.x(), global.y());
      MouseButton button;
      if (event->type() == QEvent::MouseMove || !ButtonIndex(mouse->button(), button)) break;
      if (event->type() == QEvent::MouseButtonRelease) {
        mouse_.OnButton(button, false);
      } else if (window == &view_) {
        mouse_.OnButton(button, true);
      }
      break;
    }
    case QEvent::Wheel:
      mouse_.OnWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
      break;
    default:
      break;
  }
  return false;
}

void WarpCursor(QWindow& window, QPoint point, Mouse& mouse) {
  const QPoint global = window.mapToGlobal(point);
  QCursor::setPos(window.screen(), global);
  mouse.OnWarp(global.x(), global.y());
}

QPoint CursorPosition(const QWindow& window) { return window.mapFromGlobal(QCursor::pos()); }

}  // namespace input
