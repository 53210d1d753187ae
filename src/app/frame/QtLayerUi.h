#pragma once

#include <functional>

#include "layers/LayerUi.h"

class CMainFrame;

// The layers' questions and colour chooser in the editor: questions and failures go to the
// editor's message boxes (GetUi()), the chooser is Qt's colour dialog on the main frame, with the
// frame's scene's modal-dialog flag set while it is open. The layer editor windows come with the
// layer dialogs; until then a request for one is written to the log.
class QtLayerUi final : public LayerUi {
 public:
  // `frame` gives the main frame (null: none) each time it is needed.
  explicit QtLayerUi(std::function<CMainFrame*()> frame) : frame_(std::move(frame)) {}

  bool Ask(std::string_view caption, std::string_view text) override;
  void ShowError(std::string_view caption, std::string_view text) override;
  std::optional<std::uint32_t> ChooseColor(std::uint32_t rgb) override;
  void OpenEditor(Layer& layer, Layer* parent) override;
  void ShowEditor(Layer& layer) override;

 private:
  std::function<CMainFrame*()> frame_;
};
