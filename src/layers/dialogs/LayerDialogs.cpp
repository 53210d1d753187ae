/*
 * Opens the editor window that suits a layer and tracks the layer windows that are open.
 * OpenLayerEditor tries the layer's dynamic type, links the new window to the layer, then shows
 * and fills it. Editors enter a shared list when constructed and leave it when they close, so the
 * last entry is the deepest and CloseLayerWindows works from the back.
 */
#include "layers/dialogs/LayerDialogs.h"

#include <algorithm>
#include <vector>

#include <QPointer>

#include "layers/LayerKinds.h"
#include "layers/ShadowLayer.h"
#include "layers/dialogs/LayerEditorDialogs.h"
#include "platform/system/Log.h"

namespace {

std::vector<QDialog*>& OpenWindows() {
  static std::vector<QDialog*> windows;
  return windows;
}

// The root's editor gets no parent, which is how its closing comes to tell the host instead of
// reopening another editor.
LayerEditorWindow* MakeEditor(Layer& layer, Layer* parent, LayerDialogHost& host) {
  if (auto* root = dynamic_cast<ShadowLayer*>(&layer))
    return new ShadowRootLayerDialog(*root, host);
  if (auto* noise = dynamic_cast<NoiseSelectorLayer*>(&layer)) {
    return new NoiseLayerDialog(*noise, parent, host);
  }
  if (auto* height = dynamic_cast<HeightSelectorLayer*>(&layer)) {
    return new HeightLayerDialog(*height, parent, host);
  }
  if (auto* slope = dynamic_cast<SlopeSelectorLayer*>(&layer)) {
    return new SlopeLayerDialog(*slope, parent, host);
  }
  if (auto* stripe = dynamic_cast<StripeSelectorLayer*>(&layer)) {
    return new StripeLayerDialog(*stripe, parent, host);
  }
  if (auto* adjust = dynamic_cast<ColorAdjustLayer*>(&layer)) {
    return new ColorAdjustLayerDialog(*adjust, parent, host);
  }
  if (auto* transform = dynamic_cast<TransformLayer*>(&layer)) {
    return new TransformLayerDialog(*transform, parent, host);
  }
  return nullptr;
}

}  // namespace

void OpenLayerEditor(Layer& layer, Layer* parent, LayerDialogHost& host) {
  LayerEditorWindow* editor = MakeEditor(layer, parent, host);
  if (editor == nullptr) {
    GetLog().Line("No layer editor for ", layer.GetDisplayName());
    return;
  }
  layer.editor = editor;
  editor->show();
  editor->SetLayer();
}

void ShowLayerEditor(Layer& layer) {
  if (layer.editor != nullptr) layer.editor->ShowAgain();
}

bool CloseLayerWindows() {
  bool any = false;
  std::vector<QDialog*>& windows = OpenWindows();
  while (!windows.empty()) {
    // Rejecting may destroy the window; the guarded pointer then reads null instead of dangling.
    QPointer<QDialog> window = windows.back();
    window->reject();
    // A window that did not leave the list on Cancel leaves it here, so the loop ends.
    if (window && !windows.empty() && windows.back() == window) windows.pop_back();
    any = true;
  }
  return any;
}

bool LayerWindowsOpen() { return !OpenWindows().empty(); }

void RegisterLayerWindow(QDialog* window) { OpenWindows().push_back(window); }

void UnregisterLayerWindow(QDialog* window) {
  std::vector<QDialog*>& windows = OpenWindows();
  // Removing a window that is not listed changes nothing, so an editor may do it on closing and
  // again in its destructor.
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}
