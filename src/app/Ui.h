#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ConquestForms.h"
#include "app/EditorTypes.h"
#include "app/ObjectForms.h"

class EditorConfig;
class EditorScene;
class ObjectInstance;
class ObjectManager;

// The editor's questions to the user, behind one seam: the main frame installs the real message
// boxes, tests install scripted answers. Scene logic asks through GetUi() and never opens a
// window itself. Main thread only.

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
  std::string caption;
  std::string text;  // '\n' breaks lines
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  // Modal to the main frame; otherwise a box of its own with no owner.
  bool ownedByFrame = false;
};

// ---- The level dialogs ----

// What the New level dialog chose: the map side (256, 512 or 1024) and how much of it the
// colour texture covers.
struct NewLevelChoice {
  int size = 512;
  NewTextureMode textureMode = NewTextureMode::Full;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows the message and waits for the answer.
  virtual MessageAnswer ShowMessage(const Message& message) = 0;

  // The level dialogs, modal; nothing when cancelled. The callers set the scene's
  // modalDialogOpen around them and judge the answer (an answer may be empty or name no level).
  // Without dialogs each answers as cancelled.
  // Open level: the chosen folder among the levels root of `config`.
  virtual std::optional<std::string> AskOpenLevel(const EditorConfig& config);
  // New level: the size and the colour texture's extent.
  virtual std::optional<NewLevelChoice> AskNewLevel();
  // Save As: the level name typed or chosen, the folders of the levels root of `config` offered;
  // the name field starts with `typed` (the name the user is asked to correct).
  virtual std::optional<std::string> AskSaveAsName(const EditorConfig& config,
                                                   const std::string& typed = {});

  // The settings name no base folder ("!prompt"): once the splash has gone (and 100 ms more), the
  // Directories dialog on `config`, whose OK stores, expands and saves the folders. Without
  // dialogs the request is logged and nothing changes.
  virtual void AskForFolders(EditorConfig& config);

  // The object dialogs, modal; the callers set the scene's modalDialogOpen around them (a dialog
  // opened from another runs inside its caller's). Without dialogs each answers as cancelled.
  // "Add object": the name of the template chosen among those of `objects`.
  virtual std::optional<std::string> AskObjectTemplate(const ObjectManager& objects,
                                                       const AddObjectOptions& options);
  // "Object properties" on `instance` (a static object) of `scene`: whether OK changed it.
  virtual bool EditObjectProperties(EditorScene& scene, ObjectInstance& instance);
  // "Forest planter" on the scene's planter settings: whether OK stored them.
  virtual bool EditForestPlanter(EditorScene& scene);

  // The Conquest dialogs, modal, on the Conquest data of the scene's object manager; the callers
  // set the scene's modalDialogOpen around them. Each answers whether it closed with OK (without
  // dialogs: as cancelled). A new object's template comes empty and the dialog fills it.
  // "Control point" on `t`, new (outside the map) or existing.
  virtual bool EditControlPoint(EditorScene& scene, ControlPointTemplate& t, bool isNew);
  // "Soldier spawn" on `t`: a placed spawn's template (with the spawn), or a new one's (`instance`
  // null).
  virtual bool EditSoldierSpawn(EditorScene& scene, SoldierSpawnTemplate& t,
                                ObjectInstance* instance);
  // "Object Spawner Instance" on `spawner`, placed, or new with the template name chosen.
  virtual bool EditObjectSpawner(EditorScene& scene, ObjectInstance& spawner, bool isNew,
                                 const std::string& templateName);
  // "Object spawner selection": the name of the template chosen; nothing after Cancel. Its
  // Add..., Edit... and Delete change the templates at once.
  virtual std::optional<std::string> ChooseObjectSpawnerTemplate(EditorScene& scene);
  // "Object spawner template" on `t`, new (outside the map) or in the map under `key`.
  virtual bool EditObjectSpawnerTemplate(EditorScene& scene, ObjectSpawnerTemplate& t, bool isNew,
                                         const std::string& key);
};

// The installed UI. With none installed, messages go to the standard error stream and get the
// answer that changes least (Cancel where offered, else No, else Ok).
Ui& GetUi();
// Installs `ui` (null: none) and returns the one it replaced. The caller keeps it alive.
Ui* SetUi(Ui* ui);
// Whether a UI is installed (rather than the standard error stream's stand-in).
bool IsUiInstalled();

// Shows a message modal to the main frame through the installed UI and returns the answer.
MessageAnswer ShowFrameMessage(std::string caption, std::string text, MessageIcon icon,
                               MessageButtons buttons = MessageButtons::Ok);

// The answer that changes least for these buttons.
MessageAnswer CautiousAnswer(MessageButtons buttons);

// Answers from a script, for tests: each message takes the next scripted answer, or the cautious
// one when the script has run out. Every message shown is kept, and `onShow` (when set) sees it
// first, so a test in a child process can note it where the parent reads it.
// The level dialogs likewise take the next scripted answer of their own kind (nothing: as if
// cancelled), and each dialog shown is noted in `dialogs` ("open", "new", "saveAs",
// "directories").
class ScriptedUi : public Ui {
 public:
  void Answer(MessageAnswer answer) { answers_.push_back(answer); }
  MessageAnswer ShowMessage(const Message& message) override;

  void AnswerOpenLevel(std::optional<std::string> name) { openAnswers_.push_back(name); }
  void AnswerNewLevel(std::optional<NewLevelChoice> choice) { newAnswers_.push_back(choice); }
  void AnswerSaveAs(std::optional<std::string> name) { saveAsAnswers_.push_back(name); }
  std::optional<std::string> AskOpenLevel(const EditorConfig& config) override;
  std::optional<NewLevelChoice> AskNewLevel() override;
  std::optional<std::string> AskSaveAsName(const EditorConfig& config,
                                           const std::string& typed = {}) override;
  // The Directories dialog of "!prompt" ("directories"): the next scripted change, made to the
  // settings as the dialog's OK would; none: as if cancelled.
  void AnswerFolders(std::function<void(EditorConfig&)> change) {
    folderAnswers_.push_back(std::move(change));
  }
  void AskForFolders(EditorConfig& config) override;
  // The object dialogs ("addObject", "objectProperties", "forestPlanter"): the next scripted
  // answer of their kind; none: as if cancelled. A form answer edits the texts the dialog would
  // show, then OK stores them as the dialog does; a refusal is shown as the dialog shows it, and
  // counts as cancelled.
  void AnswerObjectTemplate(std::optional<std::string> name) {
    templateAnswers_.push_back(std::move(name));
  }
  void AnswerObjectProperties(std::function<void(ObjectPropertiesForm&)> edit) {
    propertiesAnswers_.push_back(std::move(edit));
  }
  void AnswerForestPlanter(std::function<void(ForestPlanterForm&)> edit) {
    planterAnswers_.push_back(std::move(edit));
  }
  std::optional<std::string> AskObjectTemplate(const ObjectManager& objects,
                                               const AddObjectOptions& options) override;
  bool EditObjectProperties(EditorScene& scene, ObjectInstance& instance) override;
  bool EditForestPlanter(EditorScene& scene) override;
  // The Conquest dialogs ("controlPoint", "soldierSpawn", "objectSpawner", "spawnerSelection",
  // "spawnerTemplate"), answered the same way: an edit of the form the dialog would show, then OK
  // as the dialog stores it (a refusal is shown and counts as cancelled); none: cancelled. The
  // selection takes the next scripted name (none: cancelled).
  void AnswerControlPoint(std::function<void(ControlPointForm&)> edit) {
    controlPointAnswers_.push_back(std::move(edit));
  }
  void AnswerSoldierSpawn(std::function<void(SoldierSpawnForm&)> edit) {
    soldierSpawnAnswers_.push_back(std::move(edit));
  }
  void AnswerObjectSpawner(std::function<void(ObjectSpawnerForm&)> edit) {
    spawnerAnswers_.push_back(std::move(edit));
  }
  void AnswerSpawnerSelection(std::optional<std::string> name) {
    selectionAnswers_.push_back(std::move(name));
  }
  void AnswerObjectSpawnerTemplate(std::function<void(ObjectSpawnerTemplateForm&)> edit) {
    spawnerTemplateAnswers_.push_back(std::move(edit));
  }
  bool EditControlPoint(EditorScene& scene, ControlPointTemplate& t, bool isNew) override;
  bool EditSoldierSpawn(EditorScene& scene, SoldierSpawnTemplate& t,
                        ObjectInstance* instance) override;
  bool EditObjectSpawner(EditorScene& scene, ObjectInstance& spawner, bool isNew,
                         const std::string& templateName) override;
  std::optional<std::string> ChooseObjectSpawnerTemplate(EditorScene& scene) override;
  bool EditObjectSpawnerTemplate(EditorScene& scene, ObjectSpawnerTemplate& t, bool isNew,
                                 const std::string& key) override;
  // The options each "Add object" was asked with.
  std::vector<AddObjectOptions> templateRequests;

  std::vector<Message> shown;
  std::vector<std::string> dialogs;
  // What each Save As dialog's name field started with.
  std::vector<std::string> saveAsTyped;
  std::function<void(const Message&)> onShow;

 private:
  std::deque<MessageAnswer> answers_;
  std::deque<std::optional<std::string>> openAnswers_;
  std::deque<std::optional<NewLevelChoice>> newAnswers_;
  std::deque<std::optional<std::string>> saveAsAnswers_;
  std::deque<std::function<void(EditorConfig&)>> folderAnswers_;
  std::deque<std::optional<std::string>> templateAnswers_;
  std::deque<std::function<void(ObjectPropertiesForm&)>> propertiesAnswers_;
  std::deque<std::function<void(ForestPlanterForm&)>> planterAnswers_;
  std::deque<std::function<void(ControlPointForm&)>> controlPointAnswers_;
  std::deque<std::function<void(SoldierSpawnForm&)>> soldierSpawnAnswers_;
  std::deque<std::function<void(ObjectSpawnerForm&)>> spawnerAnswers_;
  std::deque<std::optional<std::string>> selectionAnswers_;
  std::deque<std::function<void(ObjectSpawnerTemplateForm&)>> spawnerTemplateAnswers_;
};

// Installs a UI for the lifetime of a scope.
class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui) : previous_(SetUi(&ui)) {}
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};
