#pragma once

#include <QStringList>
#include <functional>

#include "layers/LayerUi.h"
#include "layers/dialogs/LayerDialogHost.h"

class CMainFrame;
class EditorScene;

// The entries of a Qt file dialog's type list for `filters`: "<description> (<patterns>)", the
// patterns separated by blanks.
QStringList FileDialogFilters(std::span<const FileFilter> filters);

// The layers' questions and choosers in the editor: questions and failures go to the editor's
// message boxes (GetUi()), the colour chooser is Qt's colour dialog on the main frame, with the
// frame's scene's modal-dialog flag set while it is open. The layer editor windows are the layer
// dialogs' (layers/dialogs), which reach the frame's scene through this object as their host.
class QtLayerUi final : public LayerUi, public LayerDialogHost {
 public:
  // `frame` gives the main frame (null: none) each time it is needed.
  explicit QtLayerUi(std::function<CMainFrame*()> frame) : frame_(std::move(frame)) {}

  bool Ask(std::string_view caption, std::string_view text) override;
  void ShowError(std::string_view caption, std::string_view text) override;
  std::optional<std::uint32_t> ChooseColor(std::uint32_t rgb) override;
  // Qt's file dialog on the main frame, its types matching names without regard to case.
  std::optional<std::string> ChooseImageFile(std::span<const FileFilter> filters) override;
  void OpenEditor(Layer& layer, Layer* parent) override;
  void ShowEditor(Layer& layer) override;

  // LayerDialogHost, on the frame's current scene.
  QWidget* DialogOwner() override;
  TerrainLink Terrain() override;
  // Clears the scene's toolWindowOpen flag and the view's keys and buttons.
  void ToolWindowClosed() override;

 private:
  CMainFrame* Frame() const;
  EditorScene* Scene() const;

  std::function<CMainFrame*()> frame_;
};
