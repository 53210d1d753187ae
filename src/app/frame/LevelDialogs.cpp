#include "app/frame/LevelDialogs.h"

#include <algorithm>
#include <filesystem>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "config/EditorConfig.h"
#include "platform/system/Ascii.h"
#include "platform/system/Path.h"

namespace {

namespace fs = std::filesystem;

// The bytes of a listed folder's name ride with its entry, so that a name that is not UTF-8
// comes back as it stands on the disk rather than as the text shown.
constexpr int kNameBytesRole = Qt::UserRole;

QVariant NameBytes(const std::string& name) { return QByteArray::fromStdString(name); }

// Cancel and OK side by side at the bottom, OK the default.
QHBoxLayout* OkCancelRow(QDialog* dialog, const std::function<void()>& onOk) {
  auto* cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("cancel");
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("ok");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(ok);
  return row;
}

}  // namespace

QString NameText(const std::string& name) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<std::vector<std::string>> ListLevelFolders(const std::string& levelsRoot) {
  auto root = sys::ResolveExisting(levelsRoot.empty() ? std::string(".") : levelsRoot);
  std::error_code ec;
  if (!root || !fs::is_directory(*root, ec)) return std::nullopt;
  std::vector<std::string> names;
  for (auto it = fs::directory_iterator(*root, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    names.push_back(it->path().filename().string());
  }
  // Sorted as a person reads a list of names: letters without regard to case.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = sys::ToLowerAscii(a);
    const std::string lb = sys::ToLowerAscii(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

// ---- Open level ----

OpenLevelDialog::OpenLevelDialog(const EditorConfig& config, QWidget* parent) : QDialog(parent) {
  setObjectName("OpenLevelDialog");
  setWindowTitle("Dialog");

  auto* label = new QLabel("Level", this);
  list_ = new QListWidget(this);
  list_->setObjectName("levelList");
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(240, 340);

  const auto folders = ListLevelFolders(config.levelsRoot);
  if (!folders) {
    list_->addItem(kNoLevelFound);
  } else {
    for (const std::string& name : *folders) {
      auto* item = new QListWidgetItem(NameText(name), list_);
      item->setData(kNameBytesRole, NameBytes(name));
    }
  }

  // A list that gets the focus with no current entry makes its first one current, unless a
  // current entry was set, even none: so none is set, and the name follows only the user's
  // choice.
  list_->setCurrentIndex(QModelIndex());
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    const QListWidgetItem* item = list_->item(row);
    const QVariant bytes = item->data(kNameBytesRole);
    levelName = bytes.isValid() ? bytes.toByteArray().toStdString() : item->text().toStdString();
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(list_, 1);
  layout->addLayout(OkCancelRow(this, [this] { accept(); }));
}

// ---- New level ----

NewLevelDialog::NewLevelDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("NewLevelDialog");
  setWindowTitle("New level");

  auto radio = [this](const char* name, const char* text) {
    auto* button = new QRadioButton(text, this);
    button->setObjectName(name);
    return button;
  };
  auto* small = radio("size256", "Small (256 x 256)");
  auto* medium = radio("size512", "Medium (512 x 512)");
  auto* large = radio("size1024", "Large (1024 x 1024)");
  full_ = radio("textureFull", "Full");
  largeIsland_ = radio("textureLargeIsland", "Large island");
  smallIsland_ = radio("textureSmallIsland", "Small island");

  sizes_ = new QButtonGroup(this);
  sizes_->addButton(small, 256);
  sizes_->addButton(medium, 512);
  sizes_->addButton(large, 1024);
  textures_ = new QButtonGroup(this);
  textures_->addButton(full_, static_cast<int>(NewTextureMode::Full));
  textures_->addButton(largeIsland_, static_cast<int>(NewTextureMode::LargeIsland));
  textures_->addButton(smallIsland_, static_cast<int>(NewTextureMode::SmallIsland));
  medium->setChecked(true);
  full_->setChecked(true);
  connect(sizes_, &QButtonGroup::idClicked, this, [this](int side) { OnSize(side); });

  auto group = [this](const char* title, std::initializer_list<QRadioButton*> buttons) {
    auto* box = new QGroupBox(title, this);
    auto* column = new QVBoxLayout(box);
    for (QRadioButton* button : buttons) column->addWidget(button);
    return box;
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group("Map size", {small, medium, large}));
  layout->addWidget(group("Texture size", {full_, largeIsland_, smallIsland_}));
  layout->addLayout(OkCancelRow(this, [this] {
    if (sizes_->checkedId() > 0) size = sizes_->checkedId();
    if (textures_->checkedId() >= 0)
      textureMode = static_cast<NewTextureMode>(textures_->checkedId());
    accept();
  }));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void NewLevelDialog::OnSize(int side) {
  // The colour texture's tiles must fit the map: a small map has no small island, a large one
  // no full texture. Which choice is checked does not change.
  full_->setEnabled(side != 1024);
  largeIsland_->setEnabled(true);
  smallIsland_->setEnabled(side != 256);
}

// ---- Save As ----

SaveAsDialog::SaveAsDialog(const EditorConfig& config, QWidget* parent, const std::string& typed)
    : QDialog(parent) {
  setObjectName("SaveAsDialog");
  setWindowTitle("Save As");

  auto* label = new QLabel("Level name", this);
  name_ = new QComboBox(this);
  name_->setObjectName("levelName");
  name_->setEditable(true);
  name_->setInsertPolicy(QComboBox::NoInsert);
  name_->setMinimumWidth(200);
  if (const auto folders = ListLevelFolders(config.levelsRoot)) {
    for (const std::string& folder : *folders) name_->addItem(NameText(folder), NameBytes(folder));
  }
  name_->setCurrentIndex(-1);
  name_->setEditText(NameText(typed));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(name_);
  layout->addLayout(OkCancelRow(this, [this] {
    // The entry chosen, else the first that shows the text (two names may show alike).
    const QString text = name_->currentText();
    int listed = name_->currentIndex();
    if (listed < 0 || name_->itemText(listed) != text) {
      listed = name_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    levelName = listed >= 0 ? name_->itemData(listed, kNameBytesRole).toByteArray().toStdString()
                            : text.toStdString();
    accept();
  }));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
