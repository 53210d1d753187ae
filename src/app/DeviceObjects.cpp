// The scene's device objects around a device reset, and the release of a level before its scene
// is destroyed.

#include "app/EditorScene.h"
#include "objects/ObjectManager.h"
#include "objects/render/ObjectRenderer.h"
#include "platform/system/Log.h"

void EditorScene::InvalidateDeviceObjects() {
  // The map images show default-pool textures, which the reset drops.
  for (ScreenQuad* quad : {&heightmapQuad, &materialQuad, &minimapQuad, &proofQuad}) {
    quad->texture = nullptr;
  }
  // The colour tiles are managed and its scratch is in system memory: nothing to release there.
  heightmap.OnLostDevice();
  terrainRenderer.OnLostDevice();
  materialMap.OnLostDevice();
  GetObjectRenderer().ReleaseDeviceObjects();
  if (font) font->OnLostDevice();
  if (sprite) sprite->OnLostDevice();
}

void EditorScene::RestoreDeviceObjects() {
  heightmap.OnResetDevice();
  materialMap.OnResetDevice();
  terrainRenderer.OnResetDevice();
  GetObjectRenderer().CreateDeviceObjects();
  if (font) font->OnResetDevice();
  if (sprite) sprite->OnResetDevice();
  // The tile images keep their textures: the tiles are managed and survive the reset.
  heightmapQuad.texture = heightmap.DisplayTexture();
  materialQuad.texture = materialMap.DisplayTexture();
}

int EditorScene::Release() {
  GetLog().Line("Releasing main scene...");
  GetLog().Line("Releasing heightmap...");
  heightmap.Release();
  GetLog().Line("Releasing material map...");
  materialMap.Release();
  GetLog().Line("Releasing texture map...");
  colorTexture.ReleaseTiles();
  GetLog().Line("Releasing terrain renderer...");
  terrainRenderer.Release();
  GetLog().Line("Releasing system font...");
  font.reset();
  GetLog().Line("Releasing quad manager...");
  sprite.reset();
  for (ScreenQuad* quad : {&heightmapQuad, &materialQuad, &minimapQuad, &proofQuad}) {
    quad->texture = nullptr;
    quad->sprite = nullptr;
  }
  GetLog().Line("Releasing texture quads...");
  tileQuads.clear();
  tileQuads.shrink_to_fit();
  GetLog().Line("Releasing color sources...");
  colorTexture.SetSource(nullptr);
  colorSource.reset();
  // What was armed for placement goes with the level, and so do the static objects; the Conquest
  // objects stay until the next level.
  DisarmPlacement();
  if (objectManager != nullptr) objectManager->DeleteAll();
  return 0;
}
