#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "platform/system/Clock.h"
#include "tests/support/TempDir.h"
#include "tests/terrain/TerrainTestSupport.h"

// A scene holding a small level made in memory, as a new level is before its first save: the
// levels root is "levels/" in a fresh folder, the level has no name, the maps are `side` cells
// (flat heightmap at 14000, material map "Dry Sand") and the colour texture has one tile per
// block of 64 cells. Messages and dialogs are answered from `ui`; the clock is a fake one.
class SceneLevelFixture : public testing::Test {
 protected:
  void MakeLevel(int side = 64, int materialSide = 0) {
    scene = std::make_unique<EditorScene>();
    scene->editorConfig.rawLevelPath = (folder.path() / "levels").string() + "/";
    scene->editorConfig.levelPath = scene->editorConfig.rawLevelPath;
    scene->editorConfig.ExpandPaths();
    const std::string levelPath = scene->editorConfig.levelPath;
    ASSERT_TRUE(scene->heightmap.CreateFlat(levelPath + "Heightmap.raw", side).ok());
    ASSERT_TRUE(scene->heightmap.CreateResources(device.get()).ok());
    scene->heightmap.SetWorldSize(static_cast<float>(side * 4));
    ASSERT_TRUE(scene->materialMap
                    .CreateFlat(levelPath + "Materialmap.raw", materialSide ? materialSide : side)
                    .ok());
    ASSERT_TRUE(scene->materialMap.CreateResources(device.get()).ok());
    scene->materialMap.UpdateTexture();
    scene->colorTexture.SetFolder(levelPath);
    scene->colorTexture.SetHeightmap(&scene->heightmap);
    ASSERT_TRUE(scene->colorTexture.InitScratch(device.get()).ok());
    ASSERT_TRUE(scene->colorTexture.CreateTiles(0, side / 64).ok());
    scene->levelConfig.worldSize = side * 4;
    MinimapGenerator& minimap = scene->minimap;
    minimap.heightmap = &scene->heightmap;
    minimap.materialMap = &scene->materialMap;
    minimap.terrainRenderer = &scene->terrainRenderer;
    minimap.worldSize = minimap.combatX1 = minimap.combatZ1 = side * 4;
    minimap.folder = levelPath;
    ASSERT_TRUE(minimap.CreateResources(device.get()).ok());
    scene->isNewLevel = 1;
    scene->isNamed = 0;
  }

  // The folder of the level `name` in the levels root.
  std::filesystem::path LevelFolder(const std::string& name) const {
    return folder.path() / "levels" / name;
  }

  TempDir folder;
  std::unique_ptr<gfx::Device> device = MakeTestDevice();
  ScriptedUi ui;
  ScopedUi scopedUi{ui};
  sys::FakeClock clock{100000};
  sys::ScopedClock scopedClock{clock};
  std::unique_ptr<EditorScene> scene;
};
