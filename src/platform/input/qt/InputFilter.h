#pragma once

#include <QObject>
#include <QPoint>

#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

class QWindow;

namespace input {

// Feeds a Keyboard and a Mouse from the application's events: every key, pointer, button and
// wheel event that reaches one of the editor's windows (the view, the frame, a dialog), and the
// application losing the focus, which lets go of every key and button. Events pass on untouched.
// Installed on the application while it lives; the keyboard and mouse must outlive it.
class InputFilter final : public QObject {
 public:
  InputFilter(Keyboard& keyboard, Mouse& mouse);
  ~InputFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Keyboard& keyboard_;
  Mouse& mouse_;
};

// Puts the pointer at `point` of `window` (window pixels) without the move counting as motion.
void WarpCursor(QWindow& window, QPoint point, Mouse& mouse);

// Where the pointer is, in pixels of `window` (outside it when the pointer is elsewhere).
QPoint CursorPosition(const QWindow& window);

}  // namespace input
