#include "app/frame/ConquestDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "app/frame/DialogButtons.h"
#include "objects/ConquestManager.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QString& text) { return text.toStdString(); }

// Swallows typed characters other than digits; editing keys and shortcuts pass.
class DigitsOnlyFilter final : public QObject {
 public:
  explicit DigitsOnlyFilter(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString typed = key->text();
      const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
      if (!shortcut && !typed.isEmpty() && typed.front().isPrint()) {
        for (QChar c : typed) {
          if (c < u'0' || c > u'9') return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

void Refuse(const char* caption, const std::string& reason) {
  GetUi().ShowMessage(Message{
      .caption = caption, .text = reason, .icon = MessageIcon::Warning, .ownedByFrame = true});
}

// An edit named `name` under a label, at `row` of `grid`.
QLineEdit* Field(QWidget* owner, QGridLayout* grid, int row, const char* label, const char* name,
                 const std::string& text, bool digitsOnly) {
  auto* edit = new QLineEdit(Text(text), owner);
  edit->setObjectName(name);
  auto* caption = new QLabel(label, owner);
  caption->setBuddy(edit);
  grid->addWidget(caption, row, 0);
  grid->addWidget(edit, row, 1);
  if (digitsOnly) MakeDigitsOnly(edit);
  return edit;
}

QRadioButton* Radio(QWidget* owner, QButtonGroup* group, QLayout* layout, const char* label,
                    const char* name, int id, int checkedId) {
  auto* radio = new QRadioButton(label, owner);
  radio->setObjectName(name);
  group->addButton(radio, id);
  layout->addWidget(radio);
  if (id == checkedId) radio->setChecked(true);
  return radio;
}

// The entries of a control point combo box, in the order given.
void FillChoices(QComboBox* combo, const std::vector<ControlPointChoice>& choices) {
  for (const ControlPointChoice& choice : choices) combo->addItem(Text(choice.text));
}

QPushButton* Button(QWidget* owner, const char* label, const char* name) {
  auto* button = new QPushButton(label, owner);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

void MakeDigitsOnly(QLineEdit* edit) { edit->installEventFilter(new DigitsOnlyFilter(edit)); }

// ---- Control point ----

ControlPointDialog::ControlPointDialog(EditorScene& scene, ControlPointTemplate& t, bool isNew,
                                       QWidget* parent)
    : QDialog(parent), scene_(scene), t_(t), isNew_(isNew) {
  setObjectName("ControlPointDialog");
  setWindowTitle("Control point");
  if (isNew) {
    if (const ConquestManager* conquest = ConquestOf(scene)) InitNewControlPoint(t, *conquest);
  }
  const ControlPointForm form = ControlPointForm::Of(t);

  auto* fields = new QGridLayout;
  name_ = Field(this, fields, 0, "Name", "name", form.name, false);
  name_->setMinimumWidth(220);
  numbers_[0] =
      Field(this, fields, 1, "Object spawner id", "objectSpawnerId", form.objectSpawnerId, true);
  numbers_[1] =
      Field(this, fields, 2, "Player spawner id", "spawnGroupId", form.spawnGroupId, true);

  auto* times = new QGroupBox("Capture times", this);
  auto* timesGrid = new QGridLayout(times);
  numbers_[2] =
      Field(times, timesGrid, 0, "Capture", "timeToGetControl", form.timeToGetControl, true);
  numbers_[3] =
      Field(times, timesGrid, 1, "Lose", "timeToLoseControl", form.timeToLoseControl, true);

  auto* type = new QGroupBox("Control type", this);
  auto* typeLayout = new QVBoxLayout(type);
  controlType_ = new QButtonGroup(this);
  const int shownType = static_cast<int>(form.controlType);
  Radio(type, controlType_, typeLayout, "Regular", "regular",
        static_cast<int>(ControlType::Regular), shownType);
  Radio(type, controlType_, typeLayout, "Uncapturable", "uncapturable",
        static_cast<int>(ControlType::Uncapturable), shownType);
  Radio(type, controlType_, typeLayout, "Capturable only by Team 1", "onlyTeam1",
        static_cast<int>(ControlType::OnlyTeam1), shownType);
  Radio(type, controlType_, typeLayout, "Capturable only by Team 2", "onlyTeam2",
        static_cast<int>(ControlType::OnlyTeam2), shownType);

  auto* team = new QGroupBox("Initial team", this);
  auto* teamLayout = new QVBoxLayout(team);
  team_ = new QButtonGroup(this);
  const int shownTeam = static_cast<int>(form.team);
  Radio(team, team_, teamLayout, "Neutral", "neutral", static_cast<int>(InitialTeam::Neutral),
        shownTeam);
  Radio(team, team_, teamLayout, "Team 1", "team1", static_cast<int>(InitialTeam::Team1),
        shownTeam);
  Radio(team, team_, teamLayout, "Team 2", "team2", static_cast<int>(InitialTeam::Team2),
        shownTeam);

  auto* groups = new QHBoxLayout;
  groups->addWidget(type);
  groups->addWidget(team);

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(times);
  layout->addLayout(groups);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ControlPointDialog::OnOK() {
  const ConquestManager* conquest = ConquestOf(scene_);
  if (conquest == nullptr) return reject();
  ControlPointForm form;
  form.name = Text(name_->text());
  form.objectSpawnerId = Text(numbers_[0]->text());
  form.spawnGroupId = Text(numbers_[1]->text());
  form.timeToGetControl = Text(numbers_[2]->text());
  form.timeToLoseControl = Text(numbers_[3]->text());
  form.controlType = static_cast<ControlType>(controlType_->checkedId());
  form.team = static_cast<InitialTeam>(team_->checkedId());
  if (sys::Status stored = ApplyControlPoint(form, t_, isNew_, *conquest); !stored) {
    return Refuse("Control point", stored.reason());
  }
  accept();
}

// ---- Soldier spawn ----

SoldierSpawnDialog::SoldierSpawnDialog(EditorScene& scene, SoldierSpawnTemplate& t,
                                       ObjectInstance* instance, QWidget* parent)
    : QDialog(parent), scene_(scene), t_(t), instance_(instance) {
  setObjectName("SoldierSpawnDialog");
  setWindowTitle("Soldier spawn");
  SoldierSpawnForm form;
  if (const ConquestManager* conquest = ConquestOf(scene)) {
    choices_ = ControlPointChoices(*conquest);
    if (instance == nullptr) InitNewSoldierSpawn(t, *conquest);
    form = SoldierSpawnForm::Of(t, instance, choices_, *conquest);
  }

  auto* fields = new QGridLayout;
  name_ = Field(this, fields, 0, "Template name", "name", form.name, false);
  name_->setMinimumWidth(220);
  spawnId_ = Field(this, fields, 1, "SpawnId", "spawnId", form.spawnId, true);
  controlPoint_ = new QComboBox(this);
  controlPoint_->setObjectName("controlPoint");
  controlPoint_->setEditable(true);
  controlPoint_->setInsertPolicy(QComboBox::NoInsert);
  FillChoices(controlPoint_, choices_);
  controlPoint_->setCurrentIndex(form.choice);
  if (form.choice < 0) controlPoint_->setEditText(Text(form.controlPoint));
  auto* comboLabel = new QLabel("Control point", this);
  comboLabel->setBuddy(controlPoint_);
  fields->addWidget(comboLabel, 2, 0);
  fields->addWidget(controlPoint_, 2, 1);
  paratrooper_ = new QCheckBox("Spawn as Paratroper", this);
  paratrooper_->setObjectName("paratrooper");
  paratrooper_->setChecked(form.paratrooper);
  fields->addWidget(paratrooper_, 3, 1);

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SoldierSpawnDialog::OnOK() {
  ConquestManager* conquest = ConquestOf(scene_);
  if (conquest == nullptr) return reject();
  SoldierSpawnForm form;
  form.name = Text(name_->text());
  form.spawnId = Text(spawnId_->text());
  form.paratrooper = paratrooper_->isChecked();
  form.controlPoint = Text(controlPoint_->currentText());
  form.choice = controlPoint_->currentIndex();
  if (sys::Status stored = ApplySoldierSpawn(form, choices_, t_, instance_, *conquest); !stored) {
    return Refuse("Soldier spawn", stored.reason());
  }
  accept();
}

// ---- Object spawner instance ----

ObjectSpawnerInstanceDialog::ObjectSpawnerInstanceDialog(EditorScene& scene,
                                                         ObjectInstance& spawner, bool isNew,
                                                         const std::string& templateName,
                                                         QWidget* parent)
    : QDialog(parent), scene_(scene), spawner_(spawner), isNew_(isNew) {
  setObjectName("ObjectSpawnerInstanceDialog");
  setWindowTitle("Object Spawner Instance");
  ObjectSpawnerForm form;
  form.templateName = templateName;
  if (const ConquestManager* conquest = ConquestOf(scene)) {
    choices_ = ControlPointChoices(*conquest);
    form = ObjectSpawnerForm::Of(spawner, isNew, templateName, choices_, *conquest);
  }

  auto* templateLabel = new QLabel("Object Spawner Template", this);
  template_ = new QLineEdit(Text(form.templateName), this);
  template_->setObjectName("template");
  template_->setMinimumWidth(220);
  templateLabel->setBuddy(template_);
  QPushButton* select = Button(this, "Select...", "select");
  connect(select, &QPushButton::clicked, this, [this] { OnSelect(); });
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(template_, 1);
  templateRow->addWidget(select);

  auto* control = new QGroupBox("Object spawn control", this);
  auto* controlLayout = new QVBoxLayout(control);
  owner_ = new QButtonGroup(this);
  const int shown = static_cast<int>(form.owner);
  Radio(control, owner_, controlLayout, "Control point", "controlPointOwner",
        static_cast<int>(SpawnerOwner::ControlPoint), shown);
  controlPoint_ = new QComboBox(control);
  controlPoint_->setObjectName("controlPoint");
  FillChoices(controlPoint_, choices_);
  controlPoint_->setCurrentIndex(form.choice);
  controlLayout->addWidget(controlPoint_);
  Radio(control, owner_, controlLayout, "Always to Team 1", "team1",
        static_cast<int>(SpawnerOwner::Team1), shown);
  Radio(control, owner_, controlLayout, "Always to Team 2", "team2",
        static_cast<int>(SpawnerOwner::Team2), shown);

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(templateLabel);
  layout->addLayout(templateRow);
  layout->addWidget(control);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ObjectSpawnerInstanceDialog::OnSelect() {
  if (std::optional<std::string> chosen = GetUi().ChooseObjectSpawnerTemplate(scene_)) {
    template_->setText(Text(*chosen));
  }
}

void ObjectSpawnerInstanceDialog::OnOK() {
  ConquestManager* conquest = ConquestOf(scene_);
  if (conquest == nullptr) return reject();
  ObjectSpawnerForm form;
  form.templateName = Text(template_->text());
  form.owner = static_cast<SpawnerOwner>(owner_->checkedId());
  form.choice = controlPoint_->currentIndex();
  if (sys::Status stored = ApplyObjectSpawner(form, choices_, spawner_, isNew_, *conquest);
      !stored) {
    return Refuse("Object Spawner Instance", stored.reason());
  }
  accept();
}

// ---- Object spawner selection ----

ObjectSpawnerSelectionDialog::ObjectSpawnerSelectionDialog(EditorScene& scene, QWidget* parent)
    : QDialog(parent), scene_(scene) {
  setObjectName("ObjectSpawnerSelectionDialog");
  setWindowTitle("Object spawner selection");

  auto* listLabel = new QLabel("Object spawner templates", this);
  list_ = new QListWidget(this);
  list_->setObjectName("templates");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(260, 300);
  listLabel->setBuddy(list_);

  QPushButton* add = Button(this, "Add...", "add");
  QPushButton* edit = Button(this, "Edit...", "edit");
  QPushButton* remove = Button(this, "Delete", "delete");
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(edit, &QPushButton::clicked, this, [this] { OnEdit(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
  auto* side = new QVBoxLayout;
  side->addWidget(add);
  side->addWidget(edit);
  side->addWidget(remove);
  side->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(list_, 1);
  body->addLayout(side);

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(listLabel);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  FillList();
}

void ObjectSpawnerSelectionDialog::FillList() {
  list_->clear();
  if (const ConquestManager* conquest = ConquestOf(scene_)) {
    for (const std::string& name : ObjectSpawnerTemplateNames(*conquest))
      list_->addItem(Text(name));
  }
}

std::string ObjectSpawnerSelectionDialog::Selected() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? std::string() : Text(selected.front()->text());
}

bool ObjectSpawnerSelectionDialog::EditTemplate(ObjectSpawnerTemplate& t, bool isNew,
                                                const std::string& key) {
  const std::uint8_t outer = scene_.modalDialogOpen;
  scene_.BeginModalDialog();
  const bool ok = GetUi().EditObjectSpawnerTemplate(scene_, t, isNew, key);
  scene_.EndModalDialog();
  // This dialog is still up: the view stays drawn behind it.
  scene_.modalDialogOpen = outer;
  return ok;
}

void ObjectSpawnerSelectionDialog::OnAdd() {
  auto t = std::make_unique<ObjectSpawnerTemplate>();
  if (!EditTemplate(*t, true, std::string())) return;
  AddObjectSpawnerTemplate(scene_, std::move(t));
  FillList();
}

void ObjectSpawnerSelectionDialog::OnEdit() {
  const std::string key = Selected();
  const ConquestManager* conquest = ConquestOf(scene_);
  if (key.empty() || conquest == nullptr) return;
  ObjectSpawnerTemplate* t = conquest->FindObjectSpawnerTemplate(key);
  if (t == nullptr || !EditTemplate(*t, false, key)) return;
  RekeyObjectSpawnerTemplate(scene_, key);
  FillList();
  const QList<QListWidgetItem*> found = list_->findItems(Text(t->name), Qt::MatchExactly);
  if (!found.isEmpty()) list_->setCurrentItem(found.front());
}

void ObjectSpawnerSelectionDialog::OnDelete() {
  const std::string key = Selected();
  if (key.empty()) return;
  const MessageAnswer answer =
      GetUi().ShowMessage(Message{.caption = "Warning",
                                  .text = std::string(kDeleteSpawnerTemplateQuestion),
                                  .buttons = MessageButtons::YesNo,
                                  .icon = MessageIcon::Warning,
                                  .ownedByFrame = true});
  if (answer != MessageAnswer::Yes) return;
  DeleteObjectSpawnerTemplate(scene_, key);
  FillList();
}

void ObjectSpawnerSelectionDialog::OnOK() {
  std::string selected = Selected();
  if (selected.empty()) return;
  result = std::move(selected);
  accept();
}

// ---- Object spawner template ----

ObjectSpawnerTemplateDialog::ObjectSpawnerTemplateDialog(EditorScene& scene,
                                                         ObjectSpawnerTemplate& t, bool isNew,
                                                         const std::string& key, QWidget* parent)
    : QDialog(parent), scene_(scene), t_(t), isNew_(isNew), key_(key) {
  setObjectName("ObjectSpawnerTemplateDialog");
  setWindowTitle("Object spawner template");
  if (isNew) {
    if (const ConquestManager* conquest = ConquestOf(scene)) {
      InitNewObjectSpawnerTemplate(t, *conquest);
    }
  }
  const ObjectSpawnerTemplateForm form = ObjectSpawnerTemplateForm::Of(t);

  auto* nameRow = new QGridLayout;
  name_ = Field(this, nameRow, 0, "Name", "name", form.name, false);
  name_->setMinimumWidth(220);

  auto* objects = new QGroupBox("Object Templates", this);
  auto* objectsGrid = new QGridLayout(objects);
  teams_[0] = Field(objects, objectsGrid, 0, "Team 1", "team1Template", form.team1Template, false);
  teams_[1] = Field(objects, objectsGrid, 1, "Team 2", "team2Template", form.team2Template, false);
  for (int team = 0; team < 2; ++team) {
    QPushButton* select = Button(objects, "Select...", team == 0 ? "selectTeam1" : "selectTeam2");
    connect(select, &QPushButton::clicked, this, [this, team] { OnSelect(team); });
    objectsGrid->addWidget(select, team, 2);
  }

  auto* delays = new QGroupBox("Spawn delays", this);
  auto* delaysGrid = new QGridLayout(delays);
  numbers_[0] = Field(delays, delaysGrid, 0, "Min", "minSpawnDelay", form.minSpawnDelay, true);
  numbers_[1] = Field(delays, delaysGrid, 1, "Max", "maxSpawnDelay", form.maxSpawnDelay, true);
  numbers_[2] =
      Field(delays, delaysGrid, 2, "At start", "spawnDelayAtStart", form.spawnDelayAtStart, true);

  auto* ownership = new QGroupBox("Ownership", this);
  auto* ownershipGrid = new QGridLayout(ownership);
  numbers_[3] =
      Field(ownership, ownershipGrid, 0, "Time to live", "timeToLive", form.timeToLive, true);
  numbers_[4] = Field(ownership, ownershipGrid, 1, "Distance", "distance", form.distance, true);
  numbers_[5] =
      Field(ownership, ownershipGrid, 2, "Damage", "damageWhenLost", form.damageWhenLost, true);
  teamOnVehicle_ = new QCheckBox("Can only be controled by owner team", ownership);
  teamOnVehicle_->setObjectName("teamOnVehicle");
  teamOnVehicle_->setChecked(form.teamOnVehicle);
  ownershipGrid->addWidget(teamOnVehicle_, 3, 0, 1, 2);

  auto* groups = new QHBoxLayout;
  groups->addWidget(delays);
  groups->addWidget(ownership);

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addWidget(objects);
  layout->addLayout(groups);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ObjectSpawnerTemplateDialog::OnSelect(int team) {
  if (scene_.objectManager == nullptr) return;
  // The spawned objects are vehicles and the like: player-controlled templates, all of them.
  AddObjectOptions options;
  options.showPlayerControlled = true;
  options.showStatic = false;
  options.onlyFromList = false;
  options.settings = nullptr;
  if (std::optional<std::string> chosen =
          GetUi().AskObjectTemplate(*scene_.objectManager, options)) {
    teams_[static_cast<std::size_t>(team)]->setText(Text(*chosen));
  }
}

void ObjectSpawnerTemplateDialog::OnOK() {
  const ConquestManager* conquest = ConquestOf(scene_);
  if (conquest == nullptr) return reject();
  ObjectSpawnerTemplateForm form;
  form.name = Text(name_->text());
  form.team1Template = Text(teams_[0]->text());
  form.team2Template = Text(teams_[1]->text());
  form.minSpawnDelay = Text(numbers_[0]->text());
  form.maxSpawnDelay = Text(numbers_[1]->text());
  form.spawnDelayAtStart = Text(numbers_[2]->text());
  form.timeToLive = Text(numbers_[3]->text());
  form.distance = Text(numbers_[4]->text());
  form.damageWhenLost = Text(numbers_[5]->text());
  form.teamOnVehicle = teamOnVehicle_->isChecked();
  if (sys::Status stored = ApplyObjectSpawnerTemplate(form, t_, isNew_, key_, *conquest); !stored) {
    return Refuse("Object spawner template", stored.reason());
  }
  accept();
}
