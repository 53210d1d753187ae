#include "app/Ui.h"

#include <cstdio>

#include "app/EditorScene.h"
#include "config/UserPrompt.h"
#include "objects/ConquestManager.h"

namespace {

class StandardErrorUi final : public Ui {
 public:
  MessageAnswer ShowMessage(const Message& message) override {
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    return CautiousAnswer(message.buttons);
  }
};

Ui* installed = nullptr;

}  // namespace

Ui& GetUi() {
  static StandardErrorUi fallback;
  return installed ? *installed : fallback;
}

Ui* SetUi(Ui* ui) {
  Ui* previous = installed;
  installed = ui;
  return previous;
}

bool IsUiInstalled() { return installed != nullptr; }

MessageAnswer ShowFrameMessage(std::string caption, std::string text, MessageIcon icon,
                               MessageButtons buttons) {
  return GetUi().ShowMessage(Message{.caption = std::move(caption),
                                     .text = std::move(text),
                                     .buttons = buttons,
                                     .icon = icon,
                                     .ownedByFrame = true});
}

std::optional<std::string> Ui::AskOpenLevel(const EditorConfig&) { return std::nullopt; }

std::optional<NewLevelChoice> Ui::AskNewLevel() { return std::nullopt; }

std::optional<std::string> Ui::AskSaveAsName(const EditorConfig&, const std::string&) {
  return std::nullopt;
}

MessageAnswer CautiousAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
      return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
      return MessageAnswer::No;
    case MessageButtons::Ok:
      break;
  }
  return MessageAnswer::Ok;
}

MessageAnswer ScriptedUi::ShowMessage(const Message& message) {
  if (onShow) onShow(message);
  shown.push_back(message);
  if (answers_.empty()) return CautiousAnswer(message.buttons);
  MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

namespace {

template <class T>
std::optional<T> Next(std::deque<std::optional<T>>& answers) {
  if (answers.empty()) return std::nullopt;
  std::optional<T> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> ScriptedUi::AskOpenLevel(const EditorConfig&) {
  dialogs.emplace_back("open");
  return Next(openAnswers_);
}

std::optional<NewLevelChoice> ScriptedUi::AskNewLevel() {
  dialogs.emplace_back("new");
  return Next(newAnswers_);
}

std::optional<std::string> ScriptedUi::AskSaveAsName(const EditorConfig&,
                                                     const std::string& typed) {
  dialogs.emplace_back("saveAs");
  saveAsTyped.push_back(typed);
  return Next(saveAsAnswers_);
}

void Ui::AskForFolders(EditorConfig& config) { GetLoggingPrompt().AskForFolders(config); }

void ScriptedUi::AskForFolders(EditorConfig& config) {
  dialogs.emplace_back("directories");
  if (folderAnswers_.empty()) return;
  std::function<void(EditorConfig&)> change = std::move(folderAnswers_.front());
  folderAnswers_.pop_front();
  if (change) change(config);
}

std::optional<std::string> Ui::AskObjectTemplate(const ObjectManager&, const AddObjectOptions&) {
  return std::nullopt;
}

bool Ui::EditObjectProperties(EditorScene&, ObjectInstance&) { return false; }

bool Ui::EditForestPlanter(EditorScene&) { return false; }

std::optional<std::string> ScriptedUi::AskObjectTemplate(const ObjectManager&,
                                                         const AddObjectOptions& options) {
  dialogs.emplace_back("addObject");
  templateRequests.push_back(options);
  return Next(templateAnswers_);
}

namespace {

template <class Form>
std::function<void(Form&)> NextEdit(std::deque<std::function<void(Form&)>>& answers) {
  if (answers.empty()) return nullptr;
  std::function<void(Form&)> edit = std::move(answers.front());
  answers.pop_front();
  return edit;
}

}  // namespace

bool ScriptedUi::EditObjectProperties(EditorScene& scene, ObjectInstance& instance) {
  dialogs.emplace_back("objectProperties");
  auto edit = NextEdit(propertiesAnswers_);
  if (!edit || scene.objectManager == nullptr) return false;
  ObjectPropertiesForm form = ObjectPropertiesForm::Of(instance);
  edit(form);
  auto applied = ApplyObjectProperties(form, instance, *scene.objectManager);
  if (!applied) {
    ShowMessage(Message{.caption = "Object properties",
                        .text = applied.reason(),
                        .icon = MessageIcon::Warning,
                        .ownedByFrame = true});
    return false;
  }
  return *applied;
}

bool ScriptedUi::EditForestPlanter(EditorScene& scene) {
  dialogs.emplace_back("forestPlanter");
  auto edit = NextEdit(planterAnswers_);
  if (!edit) return false;
  ForestPlanterForm form = ForestPlanterForm::Of(scene);
  edit(form);
  if (sys::Status stored = ApplyForestPlanter(form, scene); !stored) {
    ShowMessage(Message{.caption = "Forest planter",
                        .text = stored.reason(),
                        .icon = MessageIcon::Warning,
                        .ownedByFrame = true});
    return false;
  }
  return true;
}

bool Ui::EditControlPoint(EditorScene&, ControlPointTemplate&, bool) { return false; }

bool Ui::EditSoldierSpawn(EditorScene&, SoldierSpawnTemplate&, ObjectInstance*) { return false; }

bool Ui::EditObjectSpawner(EditorScene&, ObjectInstance&, bool, const std::string&) {
  return false;
}

std::optional<std::string> Ui::ChooseObjectSpawnerTemplate(EditorScene&) { return std::nullopt; }

bool Ui::EditObjectSpawnerTemplate(EditorScene&, ObjectSpawnerTemplate&, bool,
                                   const std::string&) {
  return false;
}

namespace {

// A refusal of a scripted form, shown as its dialog shows it; false, as if cancelled.
bool Refused(ScriptedUi& ui, const char* caption, const sys::Status& status) {
  if (status) return true;
  ui.ShowMessage(Message{.caption = caption,
                         .text = status.reason(),
                         .icon = MessageIcon::Warning,
                         .ownedByFrame = true});
  return false;
}

}  // namespace

bool ScriptedUi::EditControlPoint(EditorScene& scene, ControlPointTemplate& t, bool isNew) {
  dialogs.emplace_back("controlPoint");
  ConquestManager* conquest = ConquestOf(scene);
  auto edit = NextEdit(controlPointAnswers_);
  if (!edit || conquest == nullptr) return false;
  if (isNew) InitNewControlPoint(t, *conquest);
  ControlPointForm form = ControlPointForm::Of(t);
  edit(form);
  return Refused(*this, "Control point", ApplyControlPoint(form, t, isNew, *conquest));
}

bool ScriptedUi::EditSoldierSpawn(EditorScene& scene, SoldierSpawnTemplate& t,
                                  ObjectInstance* instance) {
  dialogs.emplace_back("soldierSpawn");
  ConquestManager* conquest = ConquestOf(scene);
  auto edit = NextEdit(soldierSpawnAnswers_);
  if (!edit || conquest == nullptr) return false;
  if (instance == nullptr) InitNewSoldierSpawn(t, *conquest);
  const std::vector<ControlPointChoice> choices = ControlPointChoices(*conquest);
  SoldierSpawnForm form = SoldierSpawnForm::Of(t, instance, choices, *conquest);
  edit(form);
  return Refused(*this, "Soldier spawn",
                 ApplySoldierSpawn(form, choices, t, instance, *conquest));
}

bool ScriptedUi::EditObjectSpawner(EditorScene& scene, ObjectInstance& spawner, bool isNew,
                                   const std::string& templateName) {
  dialogs.emplace_back("objectSpawner");
  ConquestManager* conquest = ConquestOf(scene);
  auto edit = NextEdit(spawnerAnswers_);
  if (!edit || conquest == nullptr) return false;
  const std::vector<ControlPointChoice> choices = ControlPointChoices(*conquest);
  ObjectSpawnerForm form = ObjectSpawnerForm::Of(spawner, isNew, templateName, choices, *conquest);
  edit(form);
  return Refused(*this, "Object Spawner Instance",
                 ApplyObjectSpawner(form, choices, spawner, isNew, *conquest));
}

std::optional<std::string> ScriptedUi::ChooseObjectSpawnerTemplate(EditorScene&) {
  dialogs.emplace_back("spawnerSelection");
  return Next(selectionAnswers_);
}

bool ScriptedUi::EditObjectSpawnerTemplate(EditorScene& scene, ObjectSpawnerTemplate& t,
                                           bool isNew, const std::string& key) {
  dialogs.emplace_back("spawnerTemplate");
  ConquestManager* conquest = ConquestOf(scene);
  auto edit = NextEdit(spawnerTemplateAnswers_);
  if (!edit || conquest == nullptr) return false;
  if (isNew) InitNewObjectSpawnerTemplate(t, *conquest);
  ObjectSpawnerTemplateForm form = ObjectSpawnerTemplateForm::Of(t);
  edit(form);
  return Refused(*this, "Object spawner template",
                 ApplyObjectSpawnerTemplate(form, t, isNew, key, *conquest));
}
