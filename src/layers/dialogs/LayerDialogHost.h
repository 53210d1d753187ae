#pragma once

#include "layers/Layer.h"

class QWidget;
class ShadowLayer;

// What the layer windows need from the editor around them: the window they stay above, the
// current level's colour tree and terrain, the preview, and the tool-window flag. The main frame
// implements it; tests give their own. Main thread only.
class LayerDialogHost {
 public:
  virtual ~LayerDialogHost() = default;

  // The window the layer windows stay on top of (the main frame); null: none.
  virtual QWidget* DialogOwner() = 0;

  // The root of the current level's colour tree; null without a level.
  virtual ShadowLayer* Root() = 0;

  // Where new height and slope layers, and those read from the library, find the terrain.
  virtual TerrainLink Terrain() = 0;

  // Shows `layer` in the preview, drawn now.
  virtual void Preview(Layer& layer) = 0;

  // The layer selection dialog put `now` into the slot that held `old`, which is destroyed right
  // after this call: whatever refers to `old` must let go of it.
  virtual void LayerReplaced(const Layer& old, Layer& now) = 0;

  // The root's editor closed: the tool window is gone, and the key that closed it (Enter, Esc)
  // must not act again in the view.
  virtual void ToolWindowClosed() = 0;
};
