// The object tool bar's commands that open a dialog: placing a static object, the forest planter
// and an object's properties. Each runs its dialog inside the scene's modal bracket.

#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "objects/ObjectManager.h"

void CMainFrame::OnCreateStaticObject() {
  if (!scene || scene->objectManager == nullptr) return;
  EditorScene& s = *scene;
  s.pendingControlPoint.reset();
  s.pendingSpawner.reset();
  AddObjectOptions options;
  options.showPlayerControlled = true;
  options.showStatic = true;
  options.onlyFromList = true;
  options.settings = &s.editorConfig;
  s.BeginModalDialog();
  const std::optional<std::string> chosen = GetUi().AskObjectTemplate(*s.objectManager, options);
  s.EndModalDialog();
  if (chosen && !chosen->empty()) {
    s.ArmStaticObject(*chosen);
    s.ignoreNextClick = 1;
  } else {
    s.pendingTemplate.clear();
  }
}

void CMainFrame::OnForestPlanter() {
  if (!scene) return;
  EditorScene& s = *scene;
  s.pendingTemplate.clear();
  s.pendingControlPoint.reset();
  s.pendingSpawner.reset();
  s.pendingSoldierSpawn.reset();
  s.BeginModalDialog();
  const bool ok = GetUi().EditForestPlanter(s);
  s.EndModalDialog();
  s.dialogJustClosed = 1;
  s.pendingForest = ok ? 1 : 0;
}

void CMainFrame::OnObjectProperties() {
  if (!scene || scene->objectManager == nullptr) return;
  EditorScene& s = *scene;
  const std::vector<ObjectInstance*>& selection = s.objectManager->selection;
  if (selection.size() != 1 || selection.front() == nullptr) return;
  ObjectInstance& instance = *selection.front();
  // Control points, object spawners and soldier spawns have dialogs of their own.
  if (instance.isControlPoint || instance.isObjectSpawner || instance.isSoldierSpawn) {
    return OnConquestProperties(instance);
  }
  s.DisarmPlacement();
  s.BeginModalDialog();
  const bool changed = GetUi().EditObjectProperties(s, instance);
  s.EndModalDialog();
  if (changed) s.dirty = 1;
  s.ignoreNextClick = 1;
  s.dialogJustClosed = 1;
}
