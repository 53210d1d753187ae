#include <cstdio>

#include <QApplication>

#include <unistd.h>

#include "app/frame/EditorApp.h"
#include "platform/gfx/gl/GlBackend.h"

namespace {

constexpr char kNoDisplay[] =
    "morvanta: there is no X display to open the editor's window on%s.\n"
    "Start it from a desktop session, or give it a virtual display:\n"
    "  xvfb-run -a -s \"-screen 0 1600x1200x24\" scripts/run\n";

// Qt ends the process when it cannot reach the display; say why in plain words instead. Only
// while the application object is made; Qt's own output takes over afterwards.
void OnStartMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg && text.contains("platform plugin")) {
    std::fprintf(stderr, kNoDisplay, " (the X server does not answer)");
    _exit(2);
  }
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
  // Mouse look pins the pointer, which only X11 allows; Wayland sessions run the editor through
  // XWayland. A platform set by the caller (tests) is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, kNoDisplay, " (DISPLAY is not set)");
    return 2;
  }

  qInstallMessageHandler(OnStartMessage);
  QApplication qt(argc, argv);
  qInstallMessageHandler(nullptr);

  EditorApp app([](QWindow& window) { return gfx::CreateGlBackend(&window); }, kLogFileName);
  if (!app.InitInstance()) return 1;
  return app.Run();
}
