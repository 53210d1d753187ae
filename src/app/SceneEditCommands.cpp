// The scene's commands that both the frame's menus and the view's keys call: the mode switch,
// undo and redo of the maps, deleting the selection, and the bracket around modal dialogs.

#include "app/EditorScene.h"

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

void EditorScene::DeleteSelection() { dirty = 1; }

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
