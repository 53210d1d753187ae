#include <gtest/gtest.h>

#include <QGuiApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The graphics driver unloads itself when the process ends, before the leak check runs: what it
// still holds from its own globals then looks leaked, and can no longer be traced to it. Keeping
// the driver's libraries loaded lets the check see those roots and name the library, so that the
// library-only suppressions in scripts/lsan.supp apply while our own code stays checked.
void KeepGraphicsDriversLoaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr ||
                                std::strstr(name, "libGLX_mesa") != nullptr)) {
          static_cast<std::vector<std::string>*>(data)->push_back(name);
        }
        return 0;
      },
      &names);
  for (const std::string& name : names)
    dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace
#endif

// The OpenGL tests need a QGuiApplication on an X display (a virtual one under xvfb-run). Listing
// the cases needs none, so that CTest can discover them in a run without a display.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  KeepGraphicsDriversLoaded();
#endif
  return result;
}
