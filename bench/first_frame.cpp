// Loaded into the editor with LD_PRELOAD by bench/start_to_drawn: when the editor presents its
// first frame (the first drawn level), prints the time from the start of its process and ends it.
// Not part of the editor.

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Seconds from the start of this process to now, both on the clock of the time since boot.
double SinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Field 22 (start time in clock ticks) counts from the field after the command's ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

[[noreturn]] void FirstFrameShown() {
  std::fprintf(stderr, "first frame %.0f ms after the process started\n",
               SinceProcessStart() * 1e3);
  std::fflush(stderr);
  _exit(0);
}

}  // namespace

extern "C" {

// The swap of whichever interface Qt draws through: the frame is shown, then timed.
void glXSwapBuffers(void* display, unsigned long drawable) {
  using Swap = void (*)(void*, unsigned long);
  if (auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers")))
    swap(display, drawable);
  FirstFrameShown();
}
unsigned eglSwapBuffers(void* display, void* surface) {
  using Swap = unsigned (*)(void*, void*);
  if (auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers")))
    swap(display, surface);
  FirstFrameShown();
}
}
