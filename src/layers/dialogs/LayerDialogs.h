#pragma once

#include "layers/Layer.h"

class LayerDialogHost;
class QDialog;

// The layer windows as the editor's LayerUi opens them. Main thread only.

// Makes the modeless editor window of `layer`'s kind (the root's, a selector's, the colour
// adjust's or the transform's), remembers `parent` in it (null for the root's editor), stores it
// in layer.editor, shows it and fills its controls from the layer. A kind without an editor
// window gets none (written to the log).
void OpenLayerEditor(Layer& layer, Layer* parent, LayerDialogHost& host);

// Shows layer.editor again, every control refilled from the layer; nothing when it has none.
void ShowLayerEditor(Layer& layer);

// Closes every open layer window as its Cancel does: the layer selection dialog first, then the
// editors from the deepest up, so the root's editor closes last and tells its host the tool
// window is gone. For the main window's close, before the level's layers go. True when any
// window was open.
bool CloseLayerWindows();

// Whether a layer window (an editor or the selection dialog) is open.
bool LayerWindowsOpen();

// The windows note themselves here while they are open, in the order they opened.
void RegisterLayerWindow(QDialog* window);
void UnregisterLayerWindow(QDialog* window);
