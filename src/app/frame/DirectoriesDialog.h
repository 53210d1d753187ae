#pragma once

#include <array>
#include <functional>
#include <string>

#include <QDialog>

class EditorConfig;
class QLineEdit;

// The modal "Directories" dialog: the six folder settings of the editor's settings file (base,
// levels, objects, meshes, textures, tools) as written there, with their path variables, each
// with a "Browse..." button. OK stores the six settings in the EditorConfig, expands them and
// rewrites the settings file; Cancel changes nothing (Browse only ever fills the edits). The game
// folder is not edited here. Made by its caller on the settings to edit, run with exec().
class DirectoriesDialog final : public QDialog {
 public:
  // The six folders, in the dialog's order.
  enum class Folder { Base, Levels, Objects, Meshes, Textures, Tools };
  static constexpr int kFolders = 6;

  // The title of the folder chooser, the same for every Browse button.
  static constexpr char kBrowseTitle[] =
      "Please select directory where your unpacked levels directories are located. For "
      "instance: c:\\kordal\\levels\\";

  // Shows the folder chooser with `title` and returns the chosen folder; empty when cancelled.
  using FolderChooser = std::function<std::string(const QString& title)>;

  // `config` is edited by OK and must outlive the dialog.
  DirectoriesDialog(EditorConfig& config, QWidget* parent);

  // The folder chooser: the system's folder dialog, unless a caller puts its own here.
  FolderChooser chooser;

  // Asks the chooser for a folder: the folder as chosen (its case kept, no trailing '/' unless it
  // is the root), or "!cancel" when nothing was chosen.
  std::string BrowseFolder();

  // A Browse button: the chosen folder goes into the folder's edit, abbreviated with the path
  // variables that this folder's setting expands (their values taken from the edits as they
  // stand); the levels folder ends with '/'. A cancelled chooser changes nothing.
  void Browse(Folder folder);

  // OK: each edit becomes its raw setting (a levels folder without a closing '/' gets one), the
  // folders are expanded and written where they stand, in the settings file or a script it runs
  // (EditorConfig::SavePaths: a folder that reads as before keeps its line as written, a key
  // none of them has is added to the settings file). A folder with a
  // line break, or one whose settings line would be longer than a script line, is refused with a
  // message and the dialog stays open; a file that cannot be written is reported, the settings
  // in memory still take the new folders.
  void OnOK();

  QLineEdit* Edit(Folder folder) const { return edits_[static_cast<int>(folder)]; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The chosen `path` with the values of the variables `folder` expands replaced by the
  // variables' names.
  std::string Abbreviate(Folder folder, std::string path) const;

  EditorConfig& config_;
  std::array<QLineEdit*, kFolders> edits_{};
};
