#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render/Scene.h"

// A scene that notes the loop's calls ("input", "update 16", "render") and can run a step of
// the test's own inside its input reading or its update.
class ScriptScene : public Scene {
 public:
  int ReadInput() override {
    calls.push_back("input");
    if (onInput) onInput();
    return 0;
  }
  int Update(std::uint32_t elapsedMs) override {
    calls.push_back("update " + std::to_string(elapsedMs));
    if (onUpdate) onUpdate();
    return 0;
  }
  int Render() override {
    calls.push_back("render");
    return 0;
  }

  std::vector<std::string> calls;
  std::function<void()> onInput;
  std::function<void()> onUpdate;
};
