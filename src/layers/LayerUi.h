#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class Layer;

// What the layers need from the user interface. The layers link no window library: the main
// frame installs an implementation with real message boxes, the colour chooser and the layer
// editor windows; tests install scripted answers. Until one is installed, LoggingLayerUi writes
// to the log what would have been shown and answers as a cancelled dialog would. Main thread only.
class LayerUi {
 public:
  virtual ~LayerUi() = default;

  // A question in a box with Yes and No and a question icon, owned by no window. True for Yes.
  virtual bool Ask(std::string_view caption, std::string_view text) = 0;

  // A failure in a box with OK and an error icon, owned by no window.
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;

  // The colour chooser, modal, in its full form (custom colours shown), opened on `rgb`
  // (0x00RRGGBB). The chosen colour as 0x00RRGGBB, or nothing when it was cancelled. The editor's
  // modal-dialog flag is set just before it opens and cleared as soon as it returns.
  virtual std::optional<std::uint32_t> ChooseColor(std::uint32_t rgb) = 0;

  // Makes the modeless editor window of `layer`, remembers `parent` in it (null for the root's
  // editor), stores it in the layer's `editor`, shows it and fills its controls from the layer.
  // When that window closes it calls the parent's ShowEditor (when there is a parent).
  virtual void OpenEditor(Layer& layer, Layer* parent) = 0;

  // Shows the editor window of `layer` again, which had hidden itself for a child's editor or the
  // layer selection dialog, with every control refilled from the layer.
  virtual void ShowEditor(Layer& layer) = 0;
};

// Writes each question, failure and request to the log, one line each; answers No, chooses no
// colour and opens no window.
class LoggingLayerUi final : public LayerUi {
 public:
  bool Ask(std::string_view caption, std::string_view text) override;
  void ShowError(std::string_view caption, std::string_view text) override;
  std::optional<std::uint32_t> ChooseColor(std::uint32_t rgb) override;
  void OpenEditor(Layer& layer, Layer* parent) override;
  void ShowEditor(Layer& layer) override;
};

// The installed implementation (the process-wide LoggingLayerUi while none is installed).
LayerUi& GetLayerUi();
// Installs `ui` (null: none) and returns the one it replaced. The caller keeps it alive.
LayerUi* SetLayerUi(LayerUi* ui);
// Whether an implementation is installed (rather than the log's stand-in).
bool IsLayerUiInstalled();

// Installs an implementation for the lifetime of a scope.
class ScopedLayerUi {
 public:
  explicit ScopedLayerUi(LayerUi& ui) : previous_(SetLayerUi(&ui)) {}
  ~ScopedLayerUi() { SetLayerUi(previous_); }
  ScopedLayerUi(const ScopedLayerUi&) = delete;
  ScopedLayerUi& operator=(const ScopedLayerUi&) = delete;

 private:
  LayerUi* previous_;
};
