#pragma once

#include <QObject>
#include <QPoint>

#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

class QWindow;

namespace input {

// Feeds a Keyboard and a Mouse from the application's events: every key, pointer and wheel event
// that reaches one of the editor's windows (the view, the frame, a dialog), and mouse buttons as
// the view sees them: a press counts only where it lands on the view itself (not on a menu, a
// dialog or the frame around the view), while a release counts wherever it lands. Every key and
// button is let go when the application loses the focus and when a menu or a modal window opens
// or closes, so that nothing pressed for a menu or dialog acts in the view and nothing held across
// one stays down. The focus moving between the view and the frame around it lets go of nothing:
// a click into the view moves it there and back. Events pass on untouched. Installed on the
// application while it lives; the keyboard, the mouse and the view must outlive it.
class InputFilter final : public QObject {
 public:
  InputFilter(Keyboard& keyboard, Mouse& mouse, const QWindow& view);
  ~InputFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lets go of every key and button.
  void Clear();

  Keyboard& keyboard_;
  Mouse& mouse_;
  const QWindow& view_;
};

// Puts the pointer at `point` of `window` (window pixels) without the move counting as motion.
void WarpCursor(QWindow& window, QPoint point, Mouse& mouse);

// Where the pointer is, in pixels of `window` (outside it when the pointer is elsewhere).
QPoint CursorPosition(const QWindow& window);

}  // namespace input
