#include "app/frame/ObjectDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "app/frame/DialogButtons.h"
#include "app/frame/ToolIcons.h"
#include "objects/ObjectManager.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

void Refuse(const char* caption, const std::string& reason) {
  Message message;
  message.caption = caption;
  message.text = reason;
  message.icon = MessageIcon::Warning;
  message.ownedByFrame = true;
  GetUi().ShowMessage(message);
}

// The chooser that the Select... buttons of the two forms open: static objects, from the
// settings' template list when it has one.
std::optional<std::string> ChooseStaticTemplate(EditorScene& scene) {
  if (scene.objectManager == nullptr) return std::nullopt;
  AddObjectOptions options;
  options.showPlayerControlled = false;
  options.showStatic = true;
  options.onlyFromList = true;
  options.settings = &scene.editorConfig;
  return GetUi().AskObjectTemplate(*scene.objectManager, options);
}

}  // namespace

// ---- Add object ----

AddObjectDialog::AddObjectDialog(const ObjectManager& objects, const AddObjectOptions& options,
                                 QWidget* parent)
    : QDialog(parent), objects_(objects), settings_(options.settings) {
  setObjectName("AddObjectDialog");
  setWindowTitle("Add object");

  auto* searchLabel = new QLabel("Search", this);
  search_ = new QLineEdit(this);
  search_->setObjectName("search");
  searchLabel->setBuddy(search_);

  showPlayerControlled_ = new QCheckBox("Show player controled object", this);
  showPlayerControlled_->setObjectName("showPlayerControlled");
  showPlayerControlled_->setChecked(options.showPlayerControlled);
  showStatic_ = new QCheckBox("Show static objects", this);
  showStatic_->setObjectName("showStatic");
  showStatic_->setChecked(options.showStatic);
  onlyFromList_ = new QCheckBox("Show only templates from list", this);
  onlyFromList_->setObjectName("onlyFromList");
  onlyFromList_->setChecked(options.onlyFromList);
  onlyFromList_->setEnabled(settings_ != nullptr);

  auto* listLabel = new QLabel("Templates", this);
  list_ = new QListWidget(this);
  list_->setObjectName("templates");
  list_->setSortingEnabled(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setIconSize(QSize(16, 16));
  list_->setMinimumSize(320, 360);
  listLabel->setBuddy(list_);

  QHBoxLayout* buttons = OkCancel(this, &ok_);
  ok_->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(searchLabel);
  layout->addWidget(search_);
  layout->addWidget(showPlayerControlled_);
  layout->addWidget(showStatic_);
  layout->addWidget(onlyFromList_);
  layout->addWidget(listLabel);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  // Typing refills the list once the keys stop for a moment; the boxes refill it at once.
  refill_ = new QTimer(this);
  refill_->setObjectName("refillTimer");
  refill_->setSingleShot(true);
  refill_->setInterval(kRefillDelayMs);
  connect(refill_, &QTimer::timeout, this, [this] { FillList(); });
  connect(search_, &QLineEdit::textChanged, this, [this] { refill_->start(); });
  for (QCheckBox* box : {showPlayerControlled_, showStatic_, onlyFromList_}) {
    connect(box, &QCheckBox::clicked, this, [this] { FillList(); });
  }
  connect(list_, &QListWidget::itemSelectionChanged, this,
          [this] { ok_->setEnabled(!list_->selectedItems().isEmpty()); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });

  FillList();
}

void AddObjectDialog::FillList() {
  list_->clear();
  const std::vector<TemplateRow> rows = ListObjectTemplates(
      objects_, search_->text().toStdString(), showPlayerControlled_->isChecked(),
      showStatic_->isChecked(), onlyFromList_->isChecked(), settings_);
  for (const TemplateRow& row : rows) {
    new QListWidgetItem(TemplateKindIcon(static_cast<int>(row.kind)), Text(row.name), list_);
  }
}

void AddObjectDialog::OnOK() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  result = selected.front()->text().toStdString();
  accept();
}

// ---- Object properties ----

ObjectPropertiesDialog::ObjectPropertiesDialog(EditorScene& scene, ObjectInstance& instance,
                                               QWidget* parent)
    : QDialog(parent), scene_(scene), instance_(instance) {
  setObjectName("ObjectPropertiesDialog");
  setWindowTitle("Object properties");
  const ObjectPropertiesForm form = ObjectPropertiesForm::Of(instance);

  auto* templateLabel = new QLabel("Template", this);
  template_ = new QLineEdit(Text(form.templateName), this);
  template_->setObjectName("template");
  template_->setMinimumWidth(260);
  templateLabel->setBuddy(template_);
  auto* select = new QPushButton("Select...", this);
  select->setObjectName("select");
  select->setAutoDefault(false);
  connect(select, &QPushButton::clicked, this, [this] { OnSelect(); });
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(template_, 1);
  templateRow->addWidget(select);

  struct Group {
    const char* title;
    const char* name;
    std::array<const char*, 3> labels;
    const std::array<std::string, 3>* texts;
  };
  const Group groups[3] = {{"Position", "position", {"X", "Y", "Z"}, &form.position},
                           {"Rotation", "rotation", {"Yaw", "Pitch", "Roll"}, &form.rotation},
                           {"Scaling", "scale", {"X", "Y", "Z"}, &form.scale}};
  auto* groupsRow = new QHBoxLayout;
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(groups[g].title, this);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < 3; ++i) {
      auto* label = new QLabel(groups[g].labels[static_cast<std::size_t>(i)], box);
      auto* edit = new QLineEdit(Text((*groups[g].texts)[static_cast<std::size_t>(i)]), box);
      edit->setObjectName(QStringLiteral("%1%2").arg(groups[g].name).arg(i));
      edit->setMinimumWidth(90);
      label->setBuddy(edit);
      grid->addWidget(label, i, 0);
      grid->addWidget(edit, i, 1);
      numbers_[static_cast<std::size_t>(g * 3 + i)] = edit;
    }
    groupsRow->addWidget(box);
  }

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(templateLabel);
  layout->addLayout(templateRow);
  layout->addLayout(groupsRow);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ObjectPropertiesDialog::OnSelect() {
  if (std::optional<std::string> chosen = ChooseStaticTemplate(scene_)) {
    template_->setText(Text(*chosen));
  }
}

void ObjectPropertiesDialog::OnOK() {
  if (scene_.objectManager == nullptr) return;
  ObjectPropertiesForm form;
  form.templateName = template_->text().toStdString();
  for (std::size_t i = 0; i < 3; ++i) {
    form.position[i] = numbers_[i]->text().toStdString();
    form.rotation[i] = numbers_[3 + i]->text().toStdString();
    form.scale[i] = numbers_[6 + i]->text().toStdString();
  }
  sys::Result<bool> applied = ApplyObjectProperties(form, instance_, *scene_.objectManager);
  if (!applied) return Refuse("Object properties", applied.reason());
  changed = *applied;
  accept();
}

// ---- Forest planter ----

ForestPlanterDialog::ForestPlanterDialog(EditorScene& scene, QWidget* parent)
    : QDialog(parent), scene_(scene) {
  setObjectName("ForestPlanterDialog");
  setWindowTitle("Forest planter");
  const ForestPlanterForm form = ForestPlanterForm::Of(scene);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Templates", this), 0, 0);
  grid->addWidget(new QLabel("Weight", this), 0, 1);
  for (int row = 0; row < 5; ++row) {
    const std::size_t i = static_cast<std::size_t>(row);
    auto* name = new QLineEdit(Text(form.templates[i]), this);
    name->setObjectName(QStringLiteral("template%1").arg(row + 1));
    name->setMinimumWidth(220);
    auto* weight = new QLineEdit(Text(form.weights[i]), this);
    weight->setObjectName(QStringLiteral("weight%1").arg(row + 1));
    weight->setMaximumWidth(70);
    auto* select = new QPushButton("Select...", this);
    select->setObjectName(QStringLiteral("select%1").arg(row + 1));
    select->setAutoDefault(false);
    connect(select, &QPushButton::clicked, this, [this, row] { OnSelect(row); });
    grid->addWidget(name, row + 1, 0);
    grid->addWidget(weight, row + 1, 1);
    grid->addWidget(select, row + 1, 2);
    templates_[i] = name;
    weights_[i] = weight;
  }

  auto* settings = new QGridLayout;
  auto field = [&](int row, const char* label, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(Text(text), this);
    edit->setObjectName(name);
    edit->setMaximumWidth(100);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(edit);
    settings->addWidget(caption, row, 0);
    settings->addWidget(edit, row, 1);
    return edit;
  };
  number_ = field(0, "Trees per planting", "number", form.number);
  depth_ = field(1, "Ground depth", "depth", form.depth);
  spread_ = field(2, "Spread range", "spread", form.spread);
  settings->setColumnStretch(2, 1);

  QPushButton* ok = nullptr;
  QHBoxLayout* buttons = OkCancel(this, &ok);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(settings);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ForestPlanterDialog::OnSelect(int row) {
  if (std::optional<std::string> chosen = ChooseStaticTemplate(scene_)) {
    templates_[static_cast<std::size_t>(row)]->setText(Text(*chosen));
  }
}

void ForestPlanterDialog::OnOK() {
  ForestPlanterForm form;
  for (std::size_t i = 0; i < templates_.size(); ++i) {
    form.templates[i] = templates_[i]->text().toStdString();
    form.weights[i] = weights_[i]->text().toStdString();
  }
  form.number = number_->text().toStdString();
  form.depth = depth_->text().toStdString();
  form.spread = spread_->text().toStdString();
  if (sys::Status stored = ApplyForestPlanter(form, scene_); !stored) {
    return Refuse("Forest planter", stored.reason());
  }
  accept();
}
