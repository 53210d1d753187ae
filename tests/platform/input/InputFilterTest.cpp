#include "platform/input/qt/InputFilter.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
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

  // The view, whose presses count.
  QWindow window;
  input::Keyboard keyboard;
  input::Mouse mouse;
  input::InputFilter filter{keyboard, mouse, window};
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
  EXPECT_TRUE(keyboard.Read().cleared);
  const input::MouseState read = mouse.Read();
  EXPECT_TRUE(read.cleared);
  for (std::uint8_t button : read.buttons) EXPECT_EQ(button, 0);

  // The release that went to another program never arrives; coming back keeps everything up.
  StateChange(Qt::ApplicationActive);
  EXPECT_FALSE(keyboard.IsDown(input::key::W));
  Key(QEvent::KeyPress, Qt::Key_W, 25);
  EXPECT_TRUE(keyboard.IsDown(input::key::W));
}

// Where a press and its release land: on the view, or on another of the editor's windows (a
// menu, a message box, the frame around the view).
struct ClickCase {
  const char* name;
  bool pressOnView;
  bool releaseOnView;
  bool pressCounts;
};

class InputFilterClickTest : public InputFilterTest,
                             public testing::WithParamInterface<ClickCase> {};

TEST_P(InputFilterClickTest, OnlyAPressOnTheViewCountsAndAnyReleaseEndsIt) {
  const ClickCase& c = GetParam();
  QWindow other;
  QObject* pressTo = c.pressOnView ? static_cast<QObject*>(&window) : &other;
  QObject* releaseTo = c.releaseOnView ? static_cast<QObject*>(&window) : &other;

  // Released before the next read.
  Mouse(QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton, pressTo);
  Mouse(QEvent::MouseButtonRelease, {30, 30}, Qt::LeftButton, releaseTo);
  EXPECT_EQ(mouse.Read().buttons[0], c.pressCounts ? input::kDown : 0);
  EXPECT_EQ(mouse.Read().buttons[0], 0);

  // Held across reads, then released.
  Mouse(QEvent::MouseButtonPress, {30, 30}, Qt::RightButton, pressTo);
  EXPECT_EQ(mouse.Read().buttons[1], c.pressCounts ? input::kDown : 0);
  EXPECT_EQ(mouse.Read().buttons[1], c.pressCounts ? input::kDown : 0);
  Mouse(QEvent::MouseButtonRelease, {30, 30}, Qt::RightButton, releaseTo);
  EXPECT_EQ(mouse.Read().buttons[1], 0);
  EXPECT_FALSE(mouse.IsDown(input::MouseButton::Right));
}

INSTANTIATE_TEST_SUITE_P(
    PressAndRelease, InputFilterClickTest,
    testing::Values(ClickCase{"BothOnTheView", true, true, true},
                    ClickCase{"PressOnTheViewReleaseElsewhere", true, false, true},
                    ClickCase{"PressElsewhereReleaseOnTheView", false, true, false},
                    ClickCase{"BothElsewhere", false, false, false}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// A window that comes and goes while keys and buttons of the view are held.
struct WindowCase {
  const char* name;
  Qt::WindowType type;
  Qt::WindowModality modality;
  bool clears;
};

class InputFilterWindowTest : public InputFilterTest,
                              public testing::WithParamInterface<WindowCase> {};

TEST_P(InputFilterWindowTest, MenusAndModalWindowsLetGoOfEverythingWhenTheyOpenAndClose) {
  const WindowCase& c = GetParam();
  QWindow other;
  other.setFlags(c.type);
  other.setModality(c.modality);
  other.resize(100, 100);
  for (QEvent::Type change : {QEvent::Show, QEvent::Hide}) {
    Key(QEvent::KeyPress, Qt::Key_W, 25);
    Mouse(QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
    mouse.Read();
    keyboard.Read();
    change == QEvent::Show ? other.show() : other.hide();
    const input::KeyboardState keys = keyboard.Read();
    const input::MouseState buttons = mouse.Read();
    EXPECT_EQ(keys.cleared, c.clears);
    EXPECT_EQ(buttons.cleared, c.clears);
    EXPECT_EQ(keys.keys[input::key::W], c.clears ? 0 : input::kDown);
    EXPECT_EQ(buttons.buttons[0], c.clears ? 0 : input::kDown);
    Key(QEvent::KeyRelease, Qt::Key_W, 25);
    Mouse(QEvent::MouseButtonRelease, {30, 30}, Qt::LeftButton);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, InputFilterWindowTest,
    testing::Values(WindowCase{"Menu", Qt::Popup, Qt::NonModal, true},
                    WindowCase{"MessageBox", Qt::Dialog, Qt::ApplicationModal, true},
                    WindowCase{"WindowModalDialog", Qt::Dialog, Qt::WindowModal, true},
                    WindowCase{"ToolWindow", Qt::Tool, Qt::NonModal, false},
                    WindowCase{"ToolTip", Qt::ToolTip, Qt::NonModal, false}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(InputFilterTest, TheFocusMovingBetweenTheEditorsWindowsLetsGoOfNothing) {
  // A click into the view gives it the focus and the frame around it takes the focus back: the
  // press held meanwhile stays.
  QWindow frame;
  Mouse(QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
  for (QWindow* losing : {&frame, &window}) {
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(losing, &focusOut);
  }
  const input::MouseState state = mouse.Read();
  EXPECT_FALSE(state.cleared);
  EXPECT_EQ(state.buttons[0], input::kDown);
}

TEST_F(InputFilterTest, RemovedWithItsOwner) {
  {
    input::Keyboard other;
    input::Mouse otherMouse;
    input::InputFilter temporary(other, otherMouse, window);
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
