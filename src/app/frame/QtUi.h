#pragma once

#include <functional>

#include "app/Ui.h"

class QWidget;

// The editor's questions as Qt message boxes. Messages owned by the frame are modal to the
// window that `frame` returns (when it returns one); the others stand alone.
class QtUi final : public Ui {
 public:
  explicit QtUi(std::function<QWidget*()> frame) : frame_(std::move(frame)) {}
  MessageAnswer ShowMessage(const Message& message) override;

  // The level dialogs, on the window that `frame` returns.
  std::optional<std::string> AskOpenLevel(const EditorConfig& config) override;
  std::optional<NewLevelChoice> AskNewLevel() override;
  std::optional<std::string> AskSaveAsName(const EditorConfig& config,
                                           const std::string& typed = {}) override;
  // Waits for the splash to go (handling events meanwhile), then runs the Directories dialog on
  // `config`.
  void AskForFolders(EditorConfig& config) override;
  // The object dialogs, on the dialog that is up (a Select... button's) or else the frame.
  std::optional<std::string> AskObjectTemplate(const ObjectManager& objects,
                                               const AddObjectOptions& options) override;
  bool EditObjectProperties(EditorScene& scene, ObjectInstance& instance) override;
  bool EditForestPlanter(EditorScene& scene) override;
  // The Conquest dialogs, likewise.
  bool EditControlPoint(EditorScene& scene, ControlPointTemplate& t, bool isNew) override;
  bool EditSoldierSpawn(EditorScene& scene, SoldierSpawnTemplate& t,
                        ObjectInstance* instance) override;
  bool EditObjectSpawner(EditorScene& scene, ObjectInstance& spawner, bool isNew,
                         const std::string& templateName) override;
  std::optional<std::string> ChooseObjectSpawnerTemplate(EditorScene& scene) override;
  bool EditObjectSpawnerTemplate(EditorScene& scene, ObjectSpawnerTemplate& t, bool isNew,
                                 const std::string& key) override;

 private:
  QWidget* Owner() const;

  std::function<QWidget*()> frame_;
};
