#include "app/frame/QtUi.h"

#include <QApplication>
#include <QMessageBox>

#include "app/frame/ConquestDialogs.h"
#include "app/frame/DirectoriesDialog.h"
#include "app/frame/LevelDialogs.h"
#include "app/frame/ObjectDialogs.h"
#include "app/frame/SplashDialog.h"

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
      break;
  }
  return QMessageBox::Ok;
}

}  // namespace

MessageAnswer QtUi::ShowMessage(const Message& message) {
  QWidget* owner = message.ownedByFrame && frame_ ? frame_() : nullptr;
  // Messages name folders and files as their bytes stand, which need not be UTF-8.
  QMessageBox box(IconOf(message.icon), NameText(message.caption), NameText(message.text),
                  ButtonsOf(message.buttons), owner);
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    default:
      // Closing the box answers as its cancelling button would.
      return message.buttons == MessageButtons::YesNo ? MessageAnswer::No
             : message.buttons == MessageButtons::Ok  ? MessageAnswer::Ok
                                                      : MessageAnswer::Cancel;
  }
}

std::optional<std::string> QtUi::AskOpenLevel(const EditorConfig& config) {
  OpenLevelDialog dialog(config, frame_ ? frame_() : nullptr);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.levelName;
}

std::optional<NewLevelChoice> QtUi::AskNewLevel() {
  NewLevelDialog dialog(frame_ ? frame_() : nullptr);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return NewLevelChoice{dialog.size, dialog.textureMode};
}

std::optional<std::string> QtUi::AskSaveAsName(const EditorConfig& config,
                                               const std::string& typed) {
  SaveAsDialog dialog(config, frame_ ? frame_() : nullptr, typed);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.levelName;
}

void QtUi::AskForFolders(EditorConfig& config) {
  // The settings are read while the splash shows; the dialog must not open beneath it.
  WaitUntilSplashGone();
  DirectoriesDialog dialog(config, frame_ ? frame_() : nullptr);
  dialog.exec();
}

QWidget* QtUi::Owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return frame_ ? frame_() : nullptr;
}

std::optional<std::string> QtUi::AskObjectTemplate(const ObjectManager& objects,
                                                   const AddObjectOptions& options) {
  AddObjectDialog dialog(objects, options, Owner());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.result;
}

bool QtUi::EditObjectProperties(EditorScene& scene, ObjectInstance& instance) {
  ObjectPropertiesDialog dialog(scene, instance, Owner());
  return dialog.exec() == QDialog::Accepted && dialog.changed;
}

bool QtUi::EditForestPlanter(EditorScene& scene) {
  ForestPlanterDialog dialog(scene, Owner());
  return dialog.exec() == QDialog::Accepted;
}

bool QtUi::EditControlPoint(EditorScene& scene, ControlPointTemplate& t, bool isNew) {
  ControlPointDialog dialog(scene, t, isNew, Owner());
  return dialog.exec() == QDialog::Accepted;
}

bool QtUi::EditSoldierSpawn(EditorScene& scene, SoldierSpawnTemplate& t,
                            ObjectInstance* instance) {
  SoldierSpawnDialog dialog(scene, t, instance, Owner());
  return dialog.exec() == QDialog::Accepted;
}

bool QtUi::EditObjectSpawner(EditorScene& scene, ObjectInstance& spawner, bool isNew,
                             const std::string& templateName) {
  ObjectSpawnerInstanceDialog dialog(scene, spawner, isNew, templateName, Owner());
  return dialog.exec() == QDialog::Accepted;
}

std::optional<std::string> QtUi::ChooseObjectSpawnerTemplate(EditorScene& scene) {
  ObjectSpawnerSelectionDialog dialog(scene, Owner());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.result;
}

bool QtUi::EditObjectSpawnerTemplate(EditorScene& scene, ObjectSpawnerTemplate& t, bool isNew,
                                     const std::string& key) {
  ObjectSpawnerTemplateDialog dialog(scene, t, isNew, key, Owner());
  return dialog.exec() == QDialog::Accepted;
}
