#pragma once

#include "layers/Layer.h"

class QWidget;

// What the layer windows need from the editor around them: the window they stay above, the
// current level's terrain and the tool-window flag. (The preview is the level's LayerProof,
// reached through ProofColorTree.) The main frame implements it; tests give their own. Main
// thread only.
class LayerDialogHost {
 public:
  virtual ~LayerDialogHost() = default;

  // The window the layer windows stay on top of (the main frame); null: none.
  virtual QWidget* DialogOwner() = 0;

  // Where new height and slope layers, and those read from the library, find the terrain.
  virtual TerrainLink Terrain() = 0;

  // The root's editor closed: the tool window is gone, and the key that closed it (Enter, Esc)
  // must not act again in the view.
  virtual void ToolWindowClosed() = 0;
};
