#pragma once

// The main frame as the edited scene sees it: the calls the scene makes on the frame that owns
// it, without the window library. The frame implements them; tests give a fake. Main thread
// only.
class SceneFrame {
 public:
  // The View menu's checks; the grid one also sets the main tool bar's grid button.
  virtual void UpdateGridCheck(bool on) = 0;
  virtual void UpdateDetailsCheck(bool on) = 0;
  virtual void UpdateObjectsCheck(bool on) = 0;
  virtual void UpdateMapCheck(bool on) = 0;
  // Whether the object tool bar's Snap to grid button is pressed.
  virtual bool IsSnapToGrid() const = 0;

 protected:
  ~SceneFrame() = default;
};
