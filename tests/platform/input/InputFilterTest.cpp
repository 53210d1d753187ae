#include "platform/input/qt/InputFilter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "platform/input/KeyCodes.h"

namespace {

// Synthetic events carrying the native scan codes an X server sends, delivered to a window as
// the platform delivers them.
class InputFilterTest : public testing::Test {
 protected:
  void Key(QEvent::Type type, Qt::Key qtKey, std::uint32_t scanCode, bool repeat = false) {
    QKeyEvent event(type, qtKey, Qt::NoModifier, scanCode, 0, 0, QString(), repeat);
    QCoreApplication::sendEvent(&window, &event);
  }
  void Mouse(QEvent::Type type, QPointF global, Qt::MouseButton button, QObject* to = nullptr) {
    QMouseEvent event(type, global, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(to ? to : &window, &event);
  }
  void StateChange(Qt::ApplicationState state) {
    QApplicationStateChangeEvent event(state);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
  }

  QWindow window;
  input::Keyboard keyboard;
  input::Mouse mouse;
  input::InputFilter filter{keyboard, mouse};
};

TEST_F(InputFilterTest, KeysComeFromTheNativeScanCodeNotTheCharacter) {
  // A French layout sends Z for the key where W is: the position counts.
  Key(QEvent::KeyPress, Qt::Key_Z, 25);
  EXPECT_TRUE(keyboard.IsDown(input::key::W));
  EXPECT_FALSE(keyboard.IsDown(input::key::Z));
  Key(QEvent::KeyPress, Qt::Key_Control, 105);
  EXPECT_TRUE(keyboard.IsDown(input::key::RightControl));
  EXPECT_FALSE(keyboard.IsDown(input::key::LeftControl));
  Key(QEvent::KeyRelease, Qt::Key_Z, 25);
  EXPECT_FALSE(keyboard.IsDown(input::key::W));
}

TEST_F(InputFilterTest, AutoRepeatedEventsAreIgnored) {
  Key(QEvent::KeyPress, Qt::Key_Up, 111);
  Key(QEvent::KeyRelease, Qt::Key_Up, 111, true);
  Key(QEvent::KeyPress, Qt::Key_Up, 111, true);
  EXPECT_TRUE(keyboard.IsDown(input::key::Up));
  Key(QEvent::KeyRelease, Qt::Key_Up, 111);
  EXPECT_FALSE(keyboard.IsDown(input::key::Up));
}

TEST_F(InputFilterTest, MouseMotionButtonsAndWheel) {
  Mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, {204, 198}, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {210, 190}, Qt::NoButton);
  QWheelEvent wheel({210, 190}, {210, 190}, {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&window, &wheel);
  input::MouseState state = mouse.Read();
  EXPECT_EQ(state.x, 10);
  EXPECT_EQ(state.y, -10);
  EXPECT_EQ(state.wheel, -120);
  EXPECT_EQ(state.buttons[0], input::kDown);
  Mouse(QEvent::MouseButtonRelease, {210, 190}, Qt::LeftButton);
  Mouse(QEvent::MouseButtonPress, {210, 190}, Qt::MiddleButton);
  state = mouse.Read();
  EXPECT_EQ(state.buttons[0], 0);
  EXPECT_EQ(state.buttons[2], input::kDown);
}

TEST_F(InputFilterTest, EventsHandedOnToOtherObjectsAreNotCountedTwice) {
  QObject widgetLike;
  Mouse(QEvent::MouseMove, {0, 0}, Qt::NoButton);
  Mouse(QEvent::MouseMove, {50, 0}, Qt::NoButton);
  Mouse(QEvent::MouseMove, {50, 0}, Qt::NoButton, &widgetLike);
  Mouse(QEvent::MouseMove, {80, 0}, Qt::NoButton, &widgetLike);
  EXPECT_EQ(mouse.Read().x, 50);
}

TEST_F(InputFilterTest, LosingTheFocusLetsGoOfKeysAndButtons) {
  Key(QEvent::KeyPress, Qt::Key_W, 25);
  Key(QEvent::KeyPress, Qt::Key_Shift, 50);
  Mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
  StateChange(Qt::ApplicationInactive);
  for (std::uint8_t state : keyboard.GetState()) EXPECT_EQ(state, 0);
  for (std::uint8_t button : mouse.Read().buttons) EXPECT_EQ(button, 0);

  // The release that went to another program never arrives; coming back keeps everything up.
  StateChange(Qt::ApplicationActive);
  EXPECT_FALSE(keyboard.IsDown(input::key::W));
  Key(QEvent::KeyPress, Qt::Key_W, 25);
  EXPECT_TRUE(keyboard.IsDown(input::key::W));
}

TEST_F(InputFilterTest, RemovedWithItsOwner) {
  {
    input::Keyboard other;
    input::Mouse otherMouse;
    input::InputFilter temporary(other, otherMouse);
  }
  Key(QEvent::KeyPress, Qt::Key_W, 25);  // must not reach the destroyed filter
  EXPECT_TRUE(keyboard.IsDown(input::key::W));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
