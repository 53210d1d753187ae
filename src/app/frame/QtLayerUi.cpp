#include "app/frame/QtLayerUi.h"

#include <QColorDialog>

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"

bool QtLayerUi::Ask(std::string_view caption, std::string_view text) {
  Message message;
  message.caption = std::string(caption);
  message.text = std::string(text);
  message.buttons = MessageButtons::YesNo;
  message.icon = MessageIcon::Question;
  return GetUi().ShowMessage(message) == MessageAnswer::Yes;
}

void QtLayerUi::ShowError(std::string_view caption, std::string_view text) {
  Message message;
  message.caption = std::string(caption);
  message.text = std::string(text);
  message.icon = MessageIcon::Error;
  GetUi().ShowMessage(message);
}

std::optional<std::uint32_t> QtLayerUi::ChooseColor(std::uint32_t rgb) {
  CMainFrame* frame = frame_ ? frame_() : nullptr;
  EditorScene* scene = frame != nullptr ? frame->scene.get() : nullptr;
  QColorDialog dialog(QColor::fromRgb(static_cast<QRgb>(rgb & 0x00FFFFFFu)), frame);
  dialog.setObjectName("colorChooser");
  // The view is drawn behind the chooser and takes no input while it is open.
  if (scene != nullptr) scene->BeginModalDialog();
  const bool chosen = dialog.exec() == QDialog::Accepted;
  if (scene != nullptr) scene->EndModalDialog();
  if (!chosen) return std::nullopt;
  return static_cast<std::uint32_t>(dialog.selectedColor().rgb()) & 0x00FFFFFFu;
}

void QtLayerUi::OpenEditor(Layer& layer, Layer* parent) {
  LoggingLayerUi().OpenEditor(layer, parent);
}

void QtLayerUi::ShowEditor(Layer&) {}
