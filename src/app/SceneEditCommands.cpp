// The scene's commands that both the frame's menus and the view's keys call: the mode switch,
// undo and redo of the maps, deleting and cloning the selection, the spawners' team preview, and
// the bracket around modal dialogs.

#include <memory>
#include <vector>

#include "app/EditorScene.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"

void EditorScene::SetMode(int mode) {
  switch (static_cast<EditMode>(mode)) {
    case EditMode::Height:
      editMode = EditMode::Height;
      break;
    case EditMode::Texture:
      // The colour texture's lighting reads the normals.
      heightmap.ComputeNormals();
      editMode = EditMode::Texture;
      break;
    case EditMode::Object:
      showObjects = 1;
      editMode = EditMode::Object;
      break;
    case EditMode::Material:
      // The grid shows the materials; the patches are refilled once, below.
      terrainRenderer.gridOn = true;
      editMode = EditMode::Material;
      break;
    default:
      break;
  }
  // The patches take the colours of the new mode.
  terrainRenderer.editMode = mode;
  terrainRenderer.RebuildPatches(nullptr);
  // Material mode may have turned the grid on: the View menu's check and the grid button show it.
  if (frame != nullptr && mode == static_cast<int>(EditMode::Material)) {
    frame->UpdateGridCheck(terrainRenderer.GetGrid());
  }
}

namespace {

void StepMaps(EditorScene& scene, bool redo) {
  scene.dirty = 1;
  switch (*scene.editModeRef) {
    case EditMode::Material:
      redo ? scene.materialMap.Redo() : scene.materialMap.Undo();
      scene.terrainRenderer.RebuildPatches(nullptr);
      scene.materialMap.UpdateTexture();
      break;
    case EditMode::Height:
      redo ? scene.heightmap.Redo() : scene.heightmap.Undo();
      scene.terrainRenderer.RebuildPatches(nullptr);
      scene.heightmap.UpdateTexture();
      break;
    default:
      break;
  }
}

}  // namespace

void EditorScene::Undo() { StepMaps(*this, false); }

void EditorScene::Redo() { StepMaps(*this, true); }

void EditorScene::DeleteSelection() {
  dirty = 1;
  if (objectManager != nullptr) objectManager->DeleteSelected();
}

void EditorScene::CloneSelection() {
  if (objectManager == nullptr) return;
  ObjectManager& objects = *objectManager;
  // World units to heightmap cells; a level without a world size keeps each clone's height.
  const float k = levelConfig.worldSize > 0 ? static_cast<float>(heightmap.Width()) /
                                                  static_cast<float>(levelConfig.worldSize)
                                            : 0.0f;
  std::vector<ObjectInstance*> clones;
  for (const ObjectInstance* source : objects.selection) {
    // Control points and soldier spawns each own a template of their own: they are not cloned.
    if (source == nullptr || source->isControlPoint || source->isSoldierSpawn) continue;
    dirty = 1;
    auto clone = std::make_unique<ObjectInstance>();
    clone->isControlPoint = source->isControlPoint;
    clone->isObjectSpawner = source->isObjectSpawner;
    clone->isSoldierSpawn = source->isSoldierSpawn;
    clone->rotation = source->rotation;
    clone->scale = source->scale;
    clone->templateName = source->templateName;
    clone->osId = source->osId;
    clone->team = source->team;
    // Five units further along x and z, as high above the ground as its source.
    const math::Vec3 from = source->position;
    const float above = from.y - heightmap.HeightAt(k * from.x, k * from.z);
    clone->position = {from.x + 5.0f, 0.0f, from.z + 5.0f};
    clone->position.y = heightmap.HeightAt(k * clone->position.x, k * clone->position.z) + above;
    clone->UpdateCollision(objects);
    clones.push_back(clone.get());
    InstanceList* spawners = objects.conquestLists[1];
    InstanceList& list =
        clone->isObjectSpawner && spawners != nullptr ? *spawners : objects.staticObjects;
    list.push_back(std::move(clone));
  }
  objects.selection = std::move(clones);
}

void EditorScene::ToggleTeamPreview() {
  ObjectRenderer& renderer = GetObjectRenderer();
  renderer.teamPreview = renderer.teamPreview == 2 ? 1 : 2;
  // Picking follows what is drawn for the side now previewed.
  if (objectManager == nullptr) return;
  if (InstanceList* spawners = objectManager->conquestLists[1]) {
    for (const auto& spawner : *spawners) {
      if (spawner) spawner->UpdateCollision(*objectManager);
    }
  }
}

void EditorScene::BeginModalDialog() {
  modalDialogOpen = 1;
  ClearInput();
}

void EditorScene::EndModalDialog() {
  modalDialogOpen = 0;
  ClearInput();
}

void EditorScene::ClearInput() {
  keys.fill(0);
  keysPrev.fill(0);
  mouseButtons.fill(0);
  mouseButtonsPrev.fill(0);
  mouseDeltaX = mouseDeltaY = mouseWheel = 0;
  if (devices) {
    if (devices->keyboard) devices->keyboard->Clear();
    if (devices->mouse) devices->mouse->Clear();
  }
}
