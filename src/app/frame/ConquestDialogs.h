#pragma once

#include <array>
#include <string>
#include <vector>

#include <QDialog>

#include "app/ConquestForms.h"

class EditorScene;
class ObjectInstance;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

// The five Conquest dialogs. Each works on the Conquest data of the scene's object manager and is
// made, run with exec() and deleted by its caller. OK stores what ConquestForms says; a field it
// refuses is named in a message and the dialog stays open with nothing changed. Edits of numbers
// take only digits from the keyboard.

// Makes `edit` take only digits from the keyboard (pasted or set text is read as it is).
void MakeDigitsOnly(QLineEdit* edit);

// "Control point": the name, both ids, the capture and lose times, the control type and the
// initial team of a control point's template. A new one (`isNew`) is filled with the defaults
// when the dialog opens.
class ControlPointDialog final : public QDialog {
 public:
  ControlPointDialog(EditorScene& scene, ControlPointTemplate& t, bool isNew, QWidget* parent);
  void OnOK();

 private:
  EditorScene& scene_;
  ControlPointTemplate& t_;
  bool isNew_;
  QLineEdit* name_ = nullptr;
  std::array<QLineEdit*, 4> numbers_{};  // object spawner id, player spawner id, capture, lose
  QButtonGroup* controlType_ = nullptr;  // ids: ControlType
  QButtonGroup* team_ = nullptr;         // ids: InitialTeam
};

// "Soldier spawn": the template name, spawn id, control point (a combo box whose text may be
// typed: a name, "(Nearest)" or "#" and a group) and paratroopers of a soldier spawn's template;
// `instance` is the placed spawn, or null for a new one, whose template is filled with the
// defaults when the dialog opens.
class SoldierSpawnDialog final : public QDialog {
 public:
  SoldierSpawnDialog(EditorScene& scene, SoldierSpawnTemplate& t, ObjectInstance* instance,
                     QWidget* parent);
  void OnOK();

 private:
  EditorScene& scene_;
  SoldierSpawnTemplate& t_;
  ObjectInstance* instance_;
  std::vector<ControlPointChoice> choices_;
  QLineEdit* name_ = nullptr;
  QLineEdit* spawnId_ = nullptr;
  QComboBox* controlPoint_ = nullptr;
  QCheckBox* paratrooper_ = nullptr;
};

// "Object Spawner Instance": the template of an object spawner (Select... chooses it in the
// spawner selection) and whom it spawns for: a control point of the combo box, or one team for
// good.
class ObjectSpawnerInstanceDialog final : public QDialog {
 public:
  ObjectSpawnerInstanceDialog(EditorScene& scene, ObjectInstance& spawner, bool isNew,
                              const std::string& templateName, QWidget* parent);
  void OnSelect();
  void OnOK();

 private:
  EditorScene& scene_;
  ObjectInstance& spawner_;
  bool isNew_;
  std::vector<ControlPointChoice> choices_;
  QLineEdit* template_ = nullptr;
  QButtonGroup* owner_ = nullptr;  // ids: SpawnerOwner
  QComboBox* controlPoint_ = nullptr;
};

// "Object spawner selection": the object spawner templates by name, with Add..., Edit... and
// Delete, which change the templates at once (and mark the level changed). OK takes the selected
// name into `result`; OK with nothing selected does nothing. Cancel leaves `result` empty.
class ObjectSpawnerSelectionDialog final : public QDialog {
 public:
  ObjectSpawnerSelectionDialog(EditorScene& scene, QWidget* parent);
  void FillList();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnOK();

  std::string result;

 private:
  // The template dialog, inside the scene's modal bracket (left set for this dialog after it).
  bool EditTemplate(ObjectSpawnerTemplate& t, bool isNew, const std::string& key);
  std::string Selected() const;

  EditorScene& scene_;
  QListWidget* list_ = nullptr;
};

// "Object spawner template": the name, the object templates of both teams (each Select...
// chooses among the player-controlled ones in "Add object"), the spawn delays and the ownership
// settings of an object spawner template; a new one (`isNew`) is filled with the defaults when
// the dialog opens. `key` is an existing template's name in the map.
class ObjectSpawnerTemplateDialog final : public QDialog {
 public:
  ObjectSpawnerTemplateDialog(EditorScene& scene, ObjectSpawnerTemplate& t, bool isNew,
                              const std::string& key, QWidget* parent);
  void OnSelect(int team);
  void OnOK();

 private:
  EditorScene& scene_;
  ObjectSpawnerTemplate& t_;
  bool isNew_;
  std::string key_;
  QLineEdit* name_ = nullptr;
  std::array<QLineEdit*, 2> teams_{};
  std::array<QLineEdit*, 6> numbers_{};  // min, max, at start, time to live, distance, damage
  QCheckBox* teamOnVehicle_ = nullptr;
};
