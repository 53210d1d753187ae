#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/ProgressWindow.h"
#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "platform/gfx/RecordingBackend.h"

// A progress window that shows nothing.
class SilentProgress final : public ProgressWindow {
 public:
  void SetProgress(int) override {}
  void SetLine1(const std::string&) override {}
  void SetLine2(const std::string&) override {}
};

// Makes each view's device on an 800 x 600 recording backend, noted in `*made` when asked.
inline BackendFactory RecordingFactory(gfx::RecordingBackend** made = nullptr) {
  return [made](QWindow&) -> sys::Result<std::unique_ptr<gfx::Backend>> {
    auto backend = std::make_unique<gfx::RecordingBackend>(800, 600);
    if (made) *made = backend.get();
    return std::unique_ptr<gfx::Backend>(std::move(backend));
  };
}

// A main frame whose view draws on the recording backend, with scripted message boxes and the
// exit codes it asks for noted.
class FrameFixture : public testing::Test {
 protected:
  std::unique_ptr<CMainFrame> MakeFrame(BackendFactory factory) {
    return std::make_unique<CMainFrame>(std::move(factory),
                                        [this](int code) { quits.push_back(code); });
  }
  void SetUp() override {
    frame = MakeFrame(RecordingFactory(&recording));
    ASSERT_TRUE(frame->OnCreate());
  }

  bool Shown(QToolBar* bar) const { return bar->isVisibleTo(frame.get()); }

  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  gfx::RecordingBackend* recording = nullptr;
  std::vector<int> quits;
  std::unique_ptr<CMainFrame> frame;
};
