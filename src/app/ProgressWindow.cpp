#include "app/ProgressWindow.h"

namespace {

// Stands in while no window is installed: the operation runs unseen.
class HiddenProgress final : public ProgressWindow {
 public:
  void SetProgress(int) override {}
  void SetLine1(const std::string&) override {}
  void SetLine2(const std::string&) override {}
};

ProgressWindowFactory& InstalledFactory() {
  static ProgressWindowFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<ProgressWindow> OpenProgressWindow() {
  if (InstalledFactory()) {
    if (auto window = InstalledFactory()()) return window;
  }
  return std::make_unique<HiddenProgress>();
}

ProgressWindowFactory SetProgressWindowFactory(ProgressWindowFactory factory) {
  ProgressWindowFactory previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(factory);
  return previous;
}

bool IsProgressWindowFactoryInstalled() { return static_cast<bool>(InstalledFactory()); }
