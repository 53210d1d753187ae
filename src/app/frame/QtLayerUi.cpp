#include "app/frame/QtLayerUi.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "layers/dialogs/LayerDialogs.h"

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

QStringList FileDialogFilters(std::span<const FileFilter> filters) {
  QStringList entries;
  for (const FileFilter& filter : filters) {
    QStringList patterns;
    for (const QString& pattern :
         QString::fromUtf8(filter.patterns.data(), static_cast<qsizetype>(filter.patterns.size()))
             .split(';', Qt::SkipEmptyParts)) {
      patterns << pattern.trimmed();
    }
    entries << QString::fromUtf8(filter.description.data(),
                                 static_cast<qsizetype>(filter.description.size())) +
                   " (" + patterns.join(' ') + ")";
  }
  return entries;
}

std::optional<std::string> QtLayerUi::ChooseImageFile(std::span<const FileFilter> filters) {
  CMainFrame* frame = frame_ ? frame_() : nullptr;
  EditorScene* scene = frame != nullptr ? frame->scene.get() : nullptr;
  QFileDialog dialog(frame, "Open");
  dialog.setObjectName("fileChooser");
  // Qt's own dialog, the same on every desktop, whose type list can ignore case.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QDir::current());
  const QStringList entries = FileDialogFilters(filters);
  dialog.setNameFilters(entries);
  if (!entries.isEmpty()) dialog.selectNameFilter(entries.front());
  // Files made on Windows keep their names' case: "grass.png" is a "*.PNG" file.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (scene != nullptr) scene->BeginModalDialog();
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (scene != nullptr) scene->EndModalDialog();
  if (!chosen) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void QtLayerUi::OpenEditor(Layer& layer, Layer* parent) { OpenLayerEditor(layer, parent, *this); }

void QtLayerUi::ShowEditor(Layer& layer) { ShowLayerEditor(layer); }

CMainFrame* QtLayerUi::Frame() const { return frame_ ? frame_() : nullptr; }

EditorScene* QtLayerUi::Scene() const {
  CMainFrame* frame = Frame();
  return frame != nullptr ? frame->scene.get() : nullptr;
}

QWidget* QtLayerUi::DialogOwner() { return Frame(); }

TerrainLink QtLayerUi::Terrain() {
  EditorScene* scene = Scene();
  return scene != nullptr ? scene->LayerTerrain() : TerrainLink{};
}

void QtLayerUi::ToolWindowClosed() {
  EditorScene* scene = Scene();
  if (scene == nullptr) return;
  scene->toolWindowOpen = 0;
  // The key that closed the window (Enter, Esc) is still down: forgotten, it does not act in the
  // view once it is let go.
  scene->ClearInput();
}
