#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/EditorScene.h"
#include "app/ProgressWindow.h"
#include "app/Ui.h"
#include "platform/gfx/RecordingBackend.h"
#include "platform/system/Log.h"
#include "render/Engine.h"
#include "tests/app/RecordingFrame.h"
#include "tests/render/FakeRenderWindow.h"
#include "tests/terrain/TerrainTestSupport.h"

// `text` as UTF-16 (little-endian, with its byte order mark), as a Windows editor saves
// "Unicode" text.
inline std::string Utf16(const std::string& text) {
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A progress window that notes every value it is given ("progress 70", "line1 Creating level:",
// "line2 Loading terrain...") and its closing ("closed"), in order.
class RecordedProgress final : public ProgressWindow {
 public:
  explicit RecordedProgress(std::shared_ptr<std::vector<std::string>> events)
      : events_(std::move(events)) {
    events_->push_back("opened");
  }
  ~RecordedProgress() override { events_->push_back("closed"); }
  void SetProgress(int percent) override {
    events_->push_back("progress " + std::to_string(percent));
  }
  void SetLine1(const std::string& text) override { events_->push_back("line1 " + text); }
  void SetLine2(const std::string& text) override { events_->push_back("line2 " + text); }

 private:
  std::shared_ptr<std::vector<std::string>> events_;
};

// The editor's folder as the current directory, the engine on the recording device, scripted
// message boxes, a recorded progress window and the log captured: what level initialisation
// needs, with no display.
class LevelTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<gfx::RecordingBackend>(800, 600);
    recording = backend.get();
    ASSERT_TRUE(engine.Create(window, std::move(backend)).ok());
  }

  // A scene of the current engine, its frame the fake.
  std::unique_ptr<EditorScene> NewScene() {
    auto scene = std::make_unique<EditorScene>();
    scene->frame = &frame;
    return scene;
  }
  // Whether `lines` appear in the log in this order (other lines may stand between them).
  ::testing::AssertionResult LogHasInOrder(const std::vector<std::string>& lines) const {
    const std::string& text = log.Text();
    std::size_t at = 0;
    for (const std::string& line : lines) {
      const std::size_t found = text.find(line + "\n", at);
      if (found == std::string::npos || (found > 0 && text[found - 1] != '\n')) {
        return ::testing::AssertionFailure()
               << "no line \"" << line << "\" after position " << at << " in:\n"
               << text;
      }
      at = found + line.size() + 1;
    }
    return ::testing::AssertionSuccess();
  }

  TempDir folder;
  ScopedCurrentPath inFolder{folder.path()};
  FakeRenderWindow window;
  Engine engine;
  gfx::RecordingBackend* recording = nullptr;
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  std::shared_ptr<std::vector<std::string>> progress = std::make_shared<std::vector<std::string>>();
  ScopedProgressWindowFactory progressFactory{
      [events = progress] { return std::make_unique<RecordedProgress>(events); }};
  sys::LogCapture log;
  RecordingFrame frame;
};
