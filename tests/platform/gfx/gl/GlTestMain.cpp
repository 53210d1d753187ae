#include <gtest/gtest.h>

#include <QGuiApplication>

// The OpenGL tests need a QGuiApplication on an X display (a virtual one under xvfb-run).
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
