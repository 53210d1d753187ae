#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "app/EditorTypes.h"

class EditorConfig;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QRadioButton;

// The three small modal dialogs that choose a level. They only collect the choice; the callers
// act on it (New and Open replace the level, Save As names it) and judge what was typed. Each is
// made by its caller on the main window, run with exec() and read afterwards.

// A file or folder name (or a text that names one) as the dialogs, the title and the message
// boxes show it: its bytes read as UTF-8, or as Latin-1 when they are not UTF-8 (a name from a
// Windows archive), so that every byte shows as a letter. The dialogs hand back the bytes of a
// listed name, not this text.
QString NameText(const std::string& name);

// The level folders in `levelsRoot` (found without regard to case; an empty root is the current
// folder, where the levels of an editor without folder settings are saved): the names of its
// sub-folders, sorted without regard to case, as they are at the call. Nothing when the root
// folder does not exist.
std::optional<std::vector<std::string>> ListLevelFolders(const std::string& levelsRoot);

// The entry the Open dialog shows when the levels root is missing.
inline constexpr char kNoLevelFound[] = "(No level found in directory)";

// Lists the level folders of the settings' levels root to pick one. It opens with no entry
// current, also once the list has the focus, so that Return at once is OK with no name; levelName
// is the entry the user made current last (empty when none was), also the placeholder of a
// missing root, and a listed folder's name as it stands on the disk; a double-click is OK.
class OpenLevelDialog final : public QDialog {
 public:
  OpenLevelDialog(const EditorConfig& config, QWidget* parent);

  std::string levelBase;  // always empty
  std::string levelName;

 private:
  QListWidget* list_ = nullptr;
};

// Picks the side of a new level and how much of it the colour texture covers. Medium and Full
// to start; a size leaves checked the texture choice it disables, and OK takes it.
class NewLevelDialog final : public QDialog {
 public:
  explicit NewLevelDialog(QWidget* parent);

  int size = 512;
  NewTextureMode textureMode = NewTextureMode::Full;

 private:
  void OnSize(int side);

  QButtonGroup* sizes_ = nullptr;
  QButtonGroup* textures_ = nullptr;
  QRadioButton* full_ = nullptr;
  QRadioButton* largeIsland_ = nullptr;
  QRadioButton* smallIsland_ = nullptr;
};

// Asks for a level's folder name, typed or chosen among the existing level folders, the name
// field starting with `typed`. The text is taken as it stands (UTF-8); a text that shows a listed
// folder's name gives that folder's name as it stands on the disk.
class SaveAsDialog final : public QDialog {
 public:
  SaveAsDialog(const EditorConfig& config, QWidget* parent, const std::string& typed = {});

  std::string levelBase;  // always empty
  std::string levelName;

 private:
  QComboBox* name_ = nullptr;
};
