#pragma once

#include <memory>
#include <string>

class ToolsMenu;

// The main frame as the edited scene reaches it: the scene's keys run the frame's commands and
// switch its side of the mode, and the level's parts keep the View menu's checks, without the
// editor core knowing the window classes. The main frame implements it; tests put a recorder in
// its place. Main thread only.
class SceneFrame {
 public:
  // The frame's side of a mode switch (1 Height, 2 Texture, 3 Object, 4 Material): tool bars and
  // menu checks.
  virtual void SetMode(int mode) = 0;
  // Runs the command of a menu item or tool-bar button (the ids of app/frame/CommandIds.h), as a
  // click on it would. A command may replace the level: the scene that called it may then be
  // gone when it returns (Engine::SceneChanges tells).
  virtual void OnCommand(int id) = 0;

  // The View menu's checks; the grid one also sets the main tool bar's grid button.
  virtual void UpdateGridCheck(bool on) = 0;
  virtual void UpdateDetailsCheck(bool on) = 0;
  virtual void UpdateObjectsCheck(bool on) = 0;
  virtual void UpdateMapCheck(bool on) = 0;
  // The View menu's "In game map preview" check.
  virtual void UpdateMinimapCheck(bool on) = 0;
  // The main tool bar's road button, pressed while the road tool is on.
  virtual void UpdateRoadCheck(bool on) = 0;
  // Whether the object tool bar's Snap to grid button is pressed.
  virtual bool IsSnapToGrid() const = 0;

  // Level initialisation's Tools menu, built from the settings: the frame shows it as its
  // "&Tools" menu in place of the one it showed before, and runs its items. The frame keeps the
  // menu; the settings share it. Frames without a Tools menu ignore it.
  virtual void SetToolsMenu(std::shared_ptr<const ToolsMenu> menu) { (void)menu; }

  // The level being edited, for the window's title: the name of the folder that holds it, empty
  // for a level that has none yet (a new level, or a blank one in place of a level that did not
  // load). Told after every level initialisation and whenever a save points the level at a
  // folder. Frames without a title ignore it.
  virtual void ShowLevelName(const std::string& name) { (void)name; }

 protected:
  ~SceneFrame() = default;
};
