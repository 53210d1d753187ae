#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layers/Layer.h"
#include "layers/LayerUi.h"

// Answers the layers' questions and colour chooser from a script, for tests: each question takes
// the next scripted answer (No when the script has run out), each chooser the next colour
// (cancelled when none is left). Everything shown is noted in `events`, in order: "ask <caption>:
// <text>", "error <caption>: <text>", "choose <rgb in hex>", "open <display name> parent <display
// name or none>", "show <display name>". `onChoose` runs while the chooser is "open".
class ScriptedLayerUi final : public LayerUi {
 public:
  bool Ask(std::string_view caption, std::string_view text) override {
    events.push_back("ask " + std::string(caption) + ": " + std::string(text));
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void ShowError(std::string_view caption, std::string_view text) override {
    events.push_back("error " + std::string(caption) + ": " + std::string(text));
  }
  std::optional<std::uint32_t> ChooseColor(std::uint32_t rgb) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06X", rgb);
    events.push_back(std::string("choose ") + hex);
    if (onChoose) onChoose();
    if (colors.empty()) return std::nullopt;
    const std::optional<std::uint32_t> color = colors.front();
    colors.pop_front();
    return color;
  }
  void OpenEditor(Layer& layer, Layer* parent) override {
    events.push_back("open " + layer.GetDisplayName() + " parent " +
                     (parent ? parent->GetDisplayName() : std::string("none")));
  }
  void ShowEditor(Layer& layer) override { events.push_back("show " + layer.GetDisplayName()); }

  std::deque<bool> answers;
  std::deque<std::optional<std::uint32_t>> colors;
  std::vector<std::string> events;
  std::function<void()> onChoose;
};
