// The object tool bar's Conquest commands: creating control points, object spawners and soldier
// spawns, and the properties of a placed one. Each runs its dialogs inside the scene's modal
// bracket; what they make is armed in the scene, which owns it until it is placed or disarmed.

#include "app/ConquestForms.h"
#include "app/Ui.h"
#include "app/frame/CMainFrame.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"

void CMainFrame::OnCreateControlPoint() {
  if (!scene || ConquestOf(*scene) == nullptr) return;
  EditorScene& s = *scene;
  s.pendingTemplate.clear();
  s.pendingSpawner.reset();
  s.pendingSoldierSpawn.reset();
  s.pendingForest = 0;
  auto made = std::make_unique<ControlPointTemplate>();
  s.BeginModalDialog();
  const bool ok = GetUi().EditControlPoint(s, *made, true);
  s.EndModalDialog();
  if (ok) {
    s.ignoreNextClick = 1;
    s.pendingControlPoint = std::move(made);
  } else {
    s.pendingControlPoint.reset();
  }
}

void CMainFrame::OnCreateObjectSpawner() {
  if (!scene || ConquestOf(*scene) == nullptr) return;
  EditorScene& s = *scene;
  s.pendingTemplate.clear();
  s.pendingControlPoint.reset();
  s.pendingSoldierSpawn.reset();
  s.pendingForest = 0;
  s.BeginModalDialog();
  const std::optional<std::string> chosen = GetUi().ChooseObjectSpawnerTemplate(s);
  s.EndModalDialog();
  // Cancel in the selection ends the command.
  if (!chosen) return;
  auto spawner = std::make_unique<ObjectInstance>();
  s.BeginModalDialog();
  const bool ok = GetUi().EditObjectSpawner(s, *spawner, true, *chosen);
  s.EndModalDialog();
  if (ok) {
    s.pendingSpawner = std::move(spawner);
    s.ignoreNextClick = 1;
  }
}

void CMainFrame::OnCreateSoldierSpawn() {
  if (!scene || ConquestOf(*scene) == nullptr) return;
  EditorScene& s = *scene;
  s.pendingTemplate.clear();
  s.pendingControlPoint.reset();
  s.pendingSpawner.reset();
  s.pendingForest = 0;
  auto made = std::make_unique<SoldierSpawnTemplate>();
  s.BeginModalDialog();
  const bool ok = GetUi().EditSoldierSpawn(s, *made, nullptr);
  s.EndModalDialog();
  if (ok) {
    s.pendingSoldierSpawn = std::move(made);
    s.ignoreNextClick = 1;
  }
}

void CMainFrame::OnConquestProperties(ObjectInstance& instance) {
  if (!scene) return;
  EditorScene& s = *scene;
  ConquestManager* conquest = ConquestOf(s);
  if (conquest == nullptr) return;
  s.DisarmPlacement();

  // A control point or soldier spawn is edited through its template, which a file may lack.
  ControlPointTemplate* point = nullptr;
  SoldierSpawnTemplate* spawn = nullptr;
  const char* missing = nullptr;
  if (instance.isControlPoint) {
    point = conquest->FindControlPointTemplate(instance.templateName);
    if (point == nullptr) missing = "control point";
  } else if (instance.isSoldierSpawn) {
    spawn = conquest->FindSoldierSpawnTemplate(instance.templateName);
    if (spawn == nullptr) missing = "soldier spawn";
  }

  bool ok = false;
  if (missing != nullptr) {
    ShowFrameMessage("Object properties",
                     std::string("This ") + missing + " cannot be edited: its template \"" +
                         instance.templateName + "\" is missing.",
                     MessageIcon::Warning);
  } else {
    s.BeginModalDialog();
    if (point != nullptr) {
      ok = GetUi().EditControlPoint(s, *point, false);
    } else if (spawn != nullptr) {
      ok = GetUi().EditSoldierSpawn(s, *spawn, &instance);
    } else {
      ok = GetUi().EditObjectSpawner(s, instance, false, instance.templateName);
    }
    s.EndModalDialog();
  }
  if (ok) s.dirty = 1;
  s.ignoreNextClick = 1;
  s.dialogJustClosed = 1;
}
