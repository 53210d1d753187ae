/*
 * Lets the user edit six folder settings as raw text that may still hold path variables. One table
 * ties each row's widgets to its settings key and to a raw and an expanded string in the
 * EditorConfig, so the same loops serve building, abbreviating and saving. A Browse button runs
 * the chooser, shortens the result with variables and changes only that row's edit. The shared
 * config is written when OK is pressed and every row has passed its checks; the variables are then
 * expanded and the settings saved.
 */
#include "app/frame/DirectoriesDialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Ui.h"
#include "config/EditorConfig.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"

namespace {

using Folder = DirectoriesDialog::Folder;

// What each row of the dialog shows and which setting it edits.
struct FolderRow {
  const char* name;  // object names: <name>Label, <name>Directory, <name>Browse
  const char* label;
  const char* key;  // its line in the settings file
  // Pointers to members, so a loop reaches a row's setting in any EditorConfig: the live one in
  // OnOK, a scratch copy in Abbreviate.
  std::string EditorConfig::*raw;
  std::string EditorConfig::*expanded;
};

// The rows must stay in the order of Folder, because a row's index is cast to Folder and also
// indexes the edits.
const FolderRow kRows[DirectoriesDialog::kFolders] = {
    {"base", "Base directory", "editor.path.base", &EditorConfig::rawBasePath,
     &EditorConfig::basePath},
    {"levels", "Levels directory", "editor.path.level", &EditorConfig::rawLevelPath,
     &EditorConfig::levelPath},
    {"objects", "Objects directory", "editor.path.object", &EditorConfig::rawObjectPath,
     &EditorConfig::objectPath},
    {"meshes", "Meshes directory", "editor.path.standardMesh", &EditorConfig::rawStandardMeshPath,
     &EditorConfig::standardMeshPath},
    {"textures", "Textures directory", "editor.path.texture", &EditorConfig::rawTexturePath,
     &EditorConfig::texturePath},
    {"tools", "Tools directory", "editor.path.tool", &EditorConfig::rawToolPath,
     &EditorConfig::toolPath},
};

constexpr char kLegend[] =
    "$basePath = Base directory set above\n$gamePath = Current game directory\n"
    "$editorPath = Morvanta directory\n$toolPath = Various tools directory";

// Only shows the message; the caller must return afterwards to keep the dialog open.
void Refuse(const std::string& text) {
  Message message;
  message.caption = "Directories";
  message.text = text;
  message.icon = MessageIcon::Warning;
  GetUi().ShowMessage(message);
}

}  // namespace

DirectoriesDialog::DirectoriesDialog(EditorConfig& config, QWidget* parent)
    : QDialog(parent), config_(config) {
  setObjectName("DirectoriesDialog");
  setWindowTitle("Directories");
  // A cancelled system dialog gives an empty string, which BrowseFolder turns into "!cancel".
  chooser = [](const QString& title) {
    return QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly)
        .toStdString();
  };

  auto* grid = new QGridLayout;
  for (int i = 0; i < kFolders; ++i) {
    const FolderRow& row = kRows[i];
    auto* label = new QLabel(row.label, this);
    label->setObjectName(QStringLiteral("%1Label").arg(row.name));
    auto* edit = new QLineEdit(QString::fromStdString(config_.*row.raw), this);
    edit->setObjectName(QStringLiteral("%1Directory").arg(row.name));
    edit->setMinimumWidth(360);
    label->setBuddy(edit);
    auto* browse = new QPushButton("Browse...", this);
    browse->setObjectName(QStringLiteral("%1Browse").arg(row.name));
    // Without this, Enter on a focused Browse button would click it instead of OK.
    browse->setAutoDefault(false);
    // Captured by value, so each button keeps its own folder after the loop has moved on.
    const Folder folder = static_cast<Folder>(i);
    connect(browse, &QPushButton::clicked, this, [this, folder] { Browse(folder); });
    // Each folder takes two grid rows: textures, with index 4, has its label in row 8 and its edit
    // and button in row 9.
    grid->addWidget(label, i * 2, 0, 1, 2);
    grid->addWidget(edit, i * 2 + 1, 0);
    grid->addWidget(browse, i * 2 + 1, 1);
    edits_[static_cast<std::size_t>(i)] = edit;
  }

  auto* legend = new QLabel(kLegend, this);
  legend->setObjectName("legend");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("cancel");
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("ok");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(legend, 1);
  bottom->addWidget(cancel, 0, Qt::AlignBottom);
  bottom->addWidget(ok, 0, Qt::AlignBottom);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(bottom);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DirectoriesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Brought to the front when it opens, also when the main frame is not shown yet.
  raise();
  activateWindow();
}

std::string DirectoriesDialog::BrowseFolder() {
  // Calling an empty std::function would throw, so an unset chooser counts as a cancel.
  std::string chosen = chooser ? chooser(QString::fromUtf8(kBrowseTitle)) : std::string();
  if (chosen.empty()) return "!cancel";
  while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
  return chosen;
}

// Works on a copy of the settings, so browsing leaves the live ones alone. If the base folder
// expands to "/data", a chosen "/data/levels/" becomes "$basePath/levels/".
std::string DirectoriesDialog::Abbreviate(Folder folder, std::string path) const {
  // The variables' values as the edits would give them now: a base folder changed in this
  // dialog is already the one its "$basePath" stands for.
  EditorConfig values = config_;
  // ExpandPaths is given the unexpanded text in the expanded fields, as in OnOK.
  for (int i = 0; i < kFolders; ++i) {
    values.*kRows[i].expanded =
        sys::ToSlashes(edits_[static_cast<std::size_t>(i)]->text().toStdString());
  }
  values.ExpandPaths();

  // Only the variables that the folder's own setting expands, so the result reads back as the
  // folder chosen.
  if (folder != Folder::Base) ReplaceAll(path, values.basePath, "$basePath");
  // The order decides ties: a part already replaced by "$basePath" is no longer there for these
  // values to match.
  ReplaceAll(path, values.editorPath, "$editorPath");
  ReplaceAll(path, values.gamePath, "$gamePath");
  if (folder == Folder::Levels) ReplaceAll(path, values.toolPath, "$toolPath");
  return path;
}

void DirectoriesDialog::Browse(Folder folder) {
  std::string chosen = BrowseFolder();
  if (chosen == "!cancel") return;
  // The level name is appended to the levels folder as it stands.
  if (folder == Folder::Levels && !chosen.ends_with('/')) chosen += '/';
  Edit(folder)->setText(QString::fromStdString(Abbreviate(folder, chosen)));
}

// Checks all rows into a local array before storing the first, so a refusal at a late row leaves
// the config untouched.
void DirectoriesDialog::OnOK() {
  std::array<std::string, kFolders> values;
  for (int i = 0; i < kFolders; ++i) {
    const FolderRow& row = kRows[i];
    std::string& value = values[static_cast<std::size_t>(i)];
    value = sys::ToSlashes(edits_[static_cast<std::size_t>(i)]->text().toStdString());
    // Each setting is one line of the file, so a break inside a value would split it.
    if (value.find_first_of("\r\n") != std::string::npos) {
      Refuse(std::string("The ") + row.label + " cannot hold a line break.");
      return;
    }
    // An empty levels folder stays empty; a slash added to it would turn it into the root. The
    // slash goes on before the length check, so it is counted.
    if (static_cast<Folder>(i) == Folder::Levels && !value.empty() && !value.ends_with('/')) {
      value += '/';
    }
    // A longer line would be cut when the settings are read again.
    const std::size_t line = std::string(row.key).size() + 1 + value.size();
    // The 1 is for the separator: "editor.path.level" with "$basePath/levels/" gives 17 + 1 + 17 =
    // 35. A line of exactly the maximum length passes.
    if (line > kMaxScriptLine) {
      Refuse(std::string("The ") + row.label +
             " is too long: a line of the settings holds at most " +
             std::to_string(kMaxScriptLine) + " characters, and this one would hold " +
             std::to_string(line) + ".");
      return;
    }
  }

  for (int i = 0; i < kFolders; ++i) {
    config_.*kRows[i].raw = values[static_cast<std::size_t>(i)];
    config_.*kRows[i].expanded = values[static_cast<std::size_t>(i)];
  }
  // Runs after all rows are stored, so that variables in one folder see the new values of the
  // others.
  config_.ExpandPaths();
  const std::string settings = config_.SettingsPath();
  // A failed save does not keep the dialog open: the config has already changed, so the dialog is
  // accepted either way and its result does not tell the caller about the failure.
  if (sys::Status saved = config_.SavePaths(settings, EditorConfig::MissingKeys::Append); !saved) {
    Message message;
    message.caption = "Error";
    message.text = "The folders could not be written to " + sys::Quoted(settings) +
                   ".\nThey hold until the next level is opened.\n\n" + saved.reason();
    message.icon = MessageIcon::Error;
    GetUi().ShowMessage(message);
  }
  accept();
}
