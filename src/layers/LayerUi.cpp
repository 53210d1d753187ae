/*
 * Routes the questions, errors and editor requests of layer code to one installed interface. While
 * none is installed, a logging fallback answers at once without waiting for a user.
 */
#include "layers/LayerUi.h"

#include <string>

#include "layers/Layer.h"
#include "platform/system/Log.h"

namespace {

// The log holds one line per event, so a text's line breaks become blanks.
std::string OneLine(std::string_view text) {
  // Each break character becomes one blank, so "\r\n" leaves two and the length is unchanged.
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

LayerUi* installed = nullptr;

}  // namespace

bool LoggingLayerUi::Ask(std::string_view caption, std::string_view text) {
  GetLog().Line("Question (", caption, ") answered No : ", OneLine(text));
  return false;
}

void LoggingLayerUi::ShowError(std::string_view caption, std::string_view text) {
  GetLog().Line("Message box (", caption, ") : ", OneLine(text));
}

std::optional<std::uint32_t> LoggingLayerUi::ChooseColor(std::uint32_t) {
  GetLog().Line("No colour chooser: the colour stays as it was.");
  return std::nullopt;
}

void LoggingLayerUi::OpenEditor(Layer& layer, Layer*) {
  GetLog().Line("No layer editor for ", layer.GetDisplayName());
}

void LoggingLayerUi::ShowEditor(Layer&) {}

LayerUi& GetLayerUi() {
  static LoggingLayerUi logging;
  return installed != nullptr ? *installed : logging;
}

// The pointer is not owned, so the object must outlive its installation. The returned pointer lets
// a caller restore the earlier interface; null selects the logging fallback.
LayerUi* SetLayerUi(LayerUi* ui) {
  LayerUi* previous = installed;
  installed = ui;
  return previous;
}

bool IsLayerUiInstalled() { return installed != nullptr; }
