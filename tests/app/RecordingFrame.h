#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneFrame.h"

// Stands in for the main frame: notes the mode switches, commands and check marks the scene asks
// of it, answers the snap-to-grid question with `snap`, and can run a step of the test's own
// inside a command (a level replaced by Ctrl+O ...).
class RecordingFrame final : public SceneFrame {
 public:
  void SetMode(int mode) override { modes.push_back(mode); }
  void OnCommand(int id) override {
    commands.push_back(id);
    if (onCommand) onCommand(id);
  }
  void UpdateGridCheck(bool on) override { checks.push_back(on ? "grid 1" : "grid 0"); }
  void UpdateDetailsCheck(bool on) override { checks.push_back(on ? "details 1" : "details 0"); }
  void UpdateObjectsCheck(bool on) override { checks.push_back(on ? "objects 1" : "objects 0"); }
  void UpdateMapCheck(bool on) override { checks.push_back(on ? "map 1" : "map 0"); }
  void UpdateMinimapCheck(bool on) override { checks.push_back(on ? "minimap 1" : "minimap 0"); }
  void UpdateRoadCheck(bool on) override { checks.push_back(on ? "road 1" : "road 0"); }
  bool IsSnapToGrid() const override { return snap; }
  void SetToolsMenu(std::shared_ptr<const ToolsMenu> menu) override {
    toolsMenus.push_back(std::move(menu));
  }
  void ShowLevelName(const std::string& name) override { levelNames.push_back(name); }

  bool snap = false;
  std::vector<int> modes;
  std::vector<int> commands;
  std::vector<std::string> checks;  // "grid 1", "map 0" ..., in order
  std::function<void(int)> onCommand;
  std::vector<std::shared_ptr<const ToolsMenu>> toolsMenus;  // each Tools menu handed over
  std::vector<std::string> levelNames;  // each level name the title was given, in order
};
