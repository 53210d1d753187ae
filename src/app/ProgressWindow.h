#pragma once

#include <functional>
#include <memory>
#include <string>

// The small "Working . . ." window of a long operation that runs on the main thread (level
// initialisation, filling the colour texture): a progress bar and two text lines. The operation
// deposits values; the window shows a value only when it differs from what it shows. The owner
// opens one per operation and closes it by destroying it. The frame installs the real window;
// without one a window that shows nothing stands in, and tests install a fake that records.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // 0 .. 100.
  virtual void SetProgress(int percent) = 0;
  // The operation's title ("Creating level:", "Loading level (name):" ...).
  virtual void SetLine1(const std::string& text) = 0;
  // The current step ("Loading terrain..." ...).
  virtual void SetLine2(const std::string& text) = 0;
};

using ProgressWindowFactory = std::function<std::unique_ptr<ProgressWindow>()>;

// Opens a progress window with the installed factory (never null).
std::unique_ptr<ProgressWindow> OpenProgressWindow();
// Installs `factory` (empty: none) and returns the one it replaced.
ProgressWindowFactory SetProgressWindowFactory(ProgressWindowFactory factory);
bool IsProgressWindowFactoryInstalled();

// Installs a factory for the lifetime of a scope.
class ScopedProgressWindowFactory {
 public:
  explicit ScopedProgressWindowFactory(ProgressWindowFactory factory)
      : previous_(SetProgressWindowFactory(std::move(factory))) {}
  ~ScopedProgressWindowFactory() { SetProgressWindowFactory(std::move(previous_)); }
  ScopedProgressWindowFactory(const ScopedProgressWindowFactory&) = delete;
  ScopedProgressWindowFactory& operator=(const ScopedProgressWindowFactory&) = delete;

 private:
  ProgressWindowFactory previous_;
};
