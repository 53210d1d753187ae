#pragma once

#include <array>
#include <string>

#include <QDialog>

#include "app/ObjectForms.h"

class EditorScene;
class ObjectInstance;
class ObjectManager;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// "Add object": chooses an object template from those the object manager holds. The list shows
// the templates whose names hold the search text, of the kinds whose boxes are checked, and, when
// asked, only those of the settings' template list; typing refills it a moment after the last
// key, a box at once. OK (or a double click) takes the selected name into `result`; OK with
// nothing selected does nothing. Made by its caller, run with exec().
class AddObjectDialog final : public QDialog {
 public:
  static constexpr int kRefillDelayMs = 750;

  AddObjectDialog(const ObjectManager& objects, const AddObjectOptions& options, QWidget* parent);

  // The list again, from the search text and the boxes as they stand.
  void FillList();
  void OnOK();

  std::string result;  // the chosen template; empty until OK

 private:
  const ObjectManager& objects_;
  const EditorConfig* settings_;
  QLineEdit* search_ = nullptr;
  QCheckBox* showPlayerControlled_ = nullptr;
  QCheckBox* showStatic_ = nullptr;
  QCheckBox* onlyFromList_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QTimer* refill_ = nullptr;
};

// "Object properties": the template, position, rotation (degrees) and scale of one static object.
// Select... chooses the template in "Add object". OK stores the fields (see
// ApplyObjectProperties); a field it refuses is named in a message and the dialog stays open with
// nothing changed. `changed` tells whether OK changed the object.
class ObjectPropertiesDialog final : public QDialog {
 public:
  ObjectPropertiesDialog(EditorScene& scene, ObjectInstance& instance, QWidget* parent);

  void OnSelect();
  void OnOK();

  bool changed = false;

 private:
  EditorScene& scene_;
  ObjectInstance& instance_;
  QLineEdit* template_ = nullptr;
  std::array<QLineEdit*, 9> numbers_{};  // position x y z, yaw pitch roll, scale x y z
};

// "Forest planter": the five templates with their weights, the trees per planting, the ground
// depth and the spread of the scene's planter. Each Select... chooses a template in "Add object".
// OK stores them (see ApplyForestPlanter); a field it refuses is named in a message and the
// dialog stays open with nothing changed.
class ForestPlanterDialog final : public QDialog {
 public:
  ForestPlanterDialog(EditorScene& scene, QWidget* parent);

  void OnSelect(int row);
  void OnOK();

 private:
  EditorScene& scene_;
  std::array<QLineEdit*, 5> templates_{};
  std::array<QLineEdit*, 5> weights_{};
  QLineEdit* number_ = nullptr;
  QLineEdit* depth_ = nullptr;
  QLineEdit* spread_ = nullptr;
};
