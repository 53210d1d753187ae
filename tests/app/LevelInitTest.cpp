// Level initialisation, device objects and release, headless: the editor's folder is a temporary
// current directory, the device the recording one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "tests/app/LevelTestSupport.h"
#include "tests/platform/image/TestImages.h"
#include "tests/support/StaleTemporary.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr char kBlankAtStartup[] =
    "Could not load level in config.\n\nMorvanta will load a blank level instead.";
constexpr char kBlankAtOpen[] =
    "Could not load the level.\n\nMorvanta will load a blank level instead.";

int FixtureSample(int x, int z) { return 10000 + 10 * x + 20 * z; }

class LevelInitTest : public LevelTest {
 protected:
  // The editor's settings: levels under "Levels/" of the editor's folder; `openLevel` names the
  // level to open at start-up (none when empty).
  void WriteSettings(const std::string& openLevel) {
    std::vector<std::string> lines = {"rem the editor's settings",
                                      "editor.path.level $editorPath/Levels/",
                                      "editor.display.fov 60", "editor.display.gridLinesWidth 4",
                                      "editor.display.defaultFogEnable 1"};
    if (!openLevel.empty()) lines.push_back("editor.openLevel " + openLevel);
    folder.WriteCrLf("init.con", lines);
  }
  // A 256-cell level as a Windows install has it: CR LF scripts, names in other cases than the
  // settings and the editor use, two red and green tiles at blocks (1, 0) and (2, 0).
  void WriteFixtureLevel(int worldSize = 1024, bool heightmap = true) {
    folder.WriteCrLf(
        "levels/fixture/INIT.CON",
        {"rem a level as the game ships it", "sky.sunLightDirectionVec 0.2/0.9/-0.4",
         "renderer.fogColorVec 0.5/0.25/1", "renderer.fogStart 150", "renderer.fogEnd 450",
         "game.SetActiveCombatArea 100 200 600 400", "Sky.setRotAngle 30",
         "GeometryTemplate.create SkyBox skybox", "GeometryTemplate.file SkyDome",
         "GeometryTemplate.create PatchTerrain terrainGeometry", "GeometryTemplate.waterLevel 12.5",
         "GeometryTemplate.texOffsetX 1", "GeometryTemplate.texOffsetY 0",
         "GeometryTemplate.yScale 0.5", "GeometryTemplate.worldSize " + std::to_string(worldSize)});
    if (heightmap) folder.Write("levels/fixture/heightmap.RAW", RawHeights(256, FixtureSample));
    folder.Write("levels/fixture/MATERIALMAP.raw", std::vector<std::uint8_t>(256 * 256, 2));
    folder.Write("levels/fixture/Textures/tx00x00.DDS",
                 image::testing::SolidTileFile(0xFFCC2020u, 64));
    folder.Write("levels/fixture/Textures/TX01X00.dds",
                 image::testing::SolidTileFile(0xFF20CC20u, 64));
  }
  std::unique_ptr<EditorScene> LoadFixture() {
    WriteSettings("Fixture");
    WriteFixtureLevel();
    auto scene = NewScene();
    scene->InitLevel(true);
    return scene;
  }
  static void ExpectQuad(const ScreenQuad& quad, int x, int y, int w, int h) {
    EXPECT_EQ(quad.x, x);
    EXPECT_EQ(quad.y, y);
    EXPECT_EQ(quad.width, w);
    EXPECT_EQ(quad.height, h);
  }
};

// ---- New levels ----

struct NewLevelCase {
  int size;
  NewTextureMode mode;
  int offset;  // first tile, both ways
  int tiles;   // per side
};

class NewLevelTest : public LevelInitTest, public testing::WithParamInterface<NewLevelCase> {};

std::string NewLevelName(const testing::TestParamInfo<NewLevelCase>& info) {
  const char* modes[] = {"Full", "LargeIsland", "SmallIsland"};
  return modes[static_cast<int>(info.param.mode)] + std::to_string(info.param.size);
}

TEST_P(NewLevelTest, ConfigurationTilesImagesCameraAndFlags) {
  const NewLevelCase c = GetParam();
  frame.snap = true;
  auto scene = NewScene();
  scene->isNewLevel = 1;
  scene->newSize = c.size;
  scene->newTextureMode = c.mode;
  EXPECT_EQ(scene->InitLevel(false), 0);
  EXPECT_TRUE(ui.shown.empty());

  const LevelConfig& config = scene->levelConfig;
  EXPECT_EQ(config.texOffsetX, c.offset);
  EXPECT_EQ(config.texOffsetY, c.offset);
  EXPECT_EQ(config.worldSize, c.size * 4);
  EXPECT_FLOAT_EQ(config.waterLevel, 10.0f);
  EXPECT_FLOAT_EQ(config.yScale, 0.6f);
  EXPECT_EQ(config.combatMinX + config.combatMinZ, 0);
  EXPECT_EQ(config.combatMaxX, c.size * 4);
  EXPECT_EQ(config.combatMaxZ, c.size * 4);
  EXPECT_FLOAT_EQ(config.fogStart, 300.0f);
  EXPECT_FLOAT_EQ(config.fogEnd, 500.0f);
  EXPECT_EQ(config.fogColor, 0xFF000000u);
  EXPECT_EQ(scene->fogColor, 0xFF000000u);

  // The maps and the tile grid.
  EXPECT_EQ(scene->heightmap.Width(), c.size);
  EXPECT_EQ(scene->materialMap.Width(), c.size);
  const TerrainColorTexture& texture = scene->colorTexture;
  EXPECT_EQ(texture.TileOffsetX(), c.offset);
  EXPECT_EQ(texture.TileOffsetY(), c.offset);
  EXPECT_EQ(texture.TilesX(), c.tiles);
  EXPECT_EQ(texture.TilesY(), c.tiles);
  EXPECT_NE(texture.Tile(c.tiles - 1, c.tiles - 1), nullptr);
  EXPECT_EQ(texture.Tile(c.tiles, 0), nullptr);

  // The tile images cut the 512-pixel map into the grid, row 0 at the bottom.
  ASSERT_EQ(scene->tileQuads.size(), 256u);
  const int cell = 512 / c.tiles;
  for (int r : {0, c.tiles - 1}) {
    for (int col : {0, c.tiles - 1}) {
      SCOPED_TRACE(testing::Message() << "tile " << col << "," << r);
      const ScreenQuad& quad = scene->tileQuads[static_cast<std::size_t>(r * 16 + col)];
      ExpectQuad(quad, 10 + col * cell, 522 - (r + 1) * cell, cell, cell);
      EXPECT_EQ(quad.texture, texture.Tile(col, r));
      EXPECT_EQ(quad.sprite, scene->sprite.get());
      EXPECT_TRUE(quad.flipVertical);
    }
  }
  if (c.tiles < 16) {
    EXPECT_EQ(scene->tileQuads[static_cast<std::size_t>(c.tiles)].texture, nullptr);
  }

  // The terrain: a new level shows its grid in Height mode, without details.
  const TerrainRenderer& renderer = scene->terrainRenderer;
  EXPECT_EQ(renderer.worldSize, c.size * 4);
  EXPECT_FLOAT_EQ(renderer.heightScale, 0.6f);
  EXPECT_EQ(renderer.columns, c.size);
  EXPECT_EQ(renderer.patchCount, c.size / 64);
  EXPECT_EQ(renderer.gridLineWidth, 8);
  EXPECT_TRUE(renderer.GetGrid());
  EXPECT_FALSE(renderer.detailOn);
  EXPECT_EQ(renderer.editMode, 1);

  // The camera over the middle, 20 above the flat ground.
  EXPECT_FLOAT_EQ(scene->cameraPos.x, c.size * 2.0f);
  EXPECT_FLOAT_EQ(scene->cameraPos.z, c.size * 2.0f);
  EXPECT_NEAR(scene->cameraPos.y, 14000.0f * 0.6f / 256.0f + 20.0f, 1e-4);
  EXPECT_FLOAT_EQ(scene->yaw, kQuarterTurn);
  EXPECT_FLOAT_EQ(scene->pitch, 0.0f);
  EXPECT_FLOAT_EQ(scene->fieldOfView, 90.0f * 0.017453292f);
  EXPECT_EQ(scene->cursorX, 400);
  EXPECT_EQ(scene->cursorY, 300);

  // Flags.
  EXPECT_EQ(scene->editMode, EditMode::Height);
  EXPECT_EQ(scene->showObjects, 1);
  EXPECT_EQ(scene->showMap + scene->mouseLook + scene->toolWindowOpen + scene->minimapPreview +
                scene->modalDialogOpen + scene->roadTool + scene->dirty + scene->loading +
                scene->isNamed + scene->fogEnabled,
            0);
  EXPECT_EQ(scene->isNewLevel, 1);
  EXPECT_EQ(scene->snapToGrid, 1) << "from the frame's button";
  EXPECT_EQ(scene->cursorCellX, -1);
  EXPECT_EQ(scene->cursorCellZ, -1);
  EXPECT_EQ(scene->colorTexture.TextureBrush().size, 15);
  EXPECT_EQ(scene->colorTexture.TextureBrush().kernel.size(), 225u);
  EXPECT_EQ(scene->heightNoise.values.size(), 512u * 512u);
  EXPECT_EQ(frame.checks,
            (std::vector<std::string>{"grid 1", "map 0", "grid 1", "details 0", "objects 1"}));
  EXPECT_TRUE(frame.modes.empty() && frame.commands.empty()) << "only the check marks change";
}

INSTANTIATE_TEST_SUITE_P(SizesAndModes, NewLevelTest,
                         testing::Values(NewLevelCase{256, NewTextureMode::Full, 0, 4},
                                         NewLevelCase{256, NewTextureMode::LargeIsland, 1, 2},
                                         NewLevelCase{256, NewTextureMode::SmallIsland, 1, 1},
                                         NewLevelCase{512, NewTextureMode::Full, 0, 8},
                                         NewLevelCase{512, NewTextureMode::LargeIsland, 2, 4},
                                         NewLevelCase{512, NewTextureMode::SmallIsland, 3, 2},
                                         NewLevelCase{1024, NewTextureMode::Full, 0, 16},
                                         NewLevelCase{1024, NewTextureMode::LargeIsland, 4, 8},
                                         NewLevelCase{1024, NewTextureMode::SmallIsland, 6, 4}),
                         NewLevelName);

TEST_F(LevelInitTest, StartWithoutALevelInTheSettingsCreatesABlank512Level) {
  WriteSettings("");
  auto scene = NewScene();
  scene->InitLevel(true);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(scene->isNewLevel, 1);
  EXPECT_EQ(scene->isNamed, 0);
  EXPECT_EQ(scene->heightmap.Width(), 512);
  EXPECT_EQ(scene->colorTexture.TilesX(), 8);
  EXPECT_EQ(log.Text().find("worldSize="), std::string::npos) << "no level configuration read";
  EXPECT_EQ(*progress, (std::vector<std::string>{"opened",
                                                 "line1 Creating level:",
                                                 "line2 Loading shaders...",
                                                 "progress 5",
                                                 "line2 Loading objects geometry templates...",
                                                 "progress 10",
                                                 "line2 Loading objects templates...",
                                                 "progress 10",
                                                 "line2 Loading static objects instances...",
                                                 "progress 50",
                                                 "line2 Loading conquest objects...",
                                                 "progress 70",
                                                 "line2 Generating collision meshes...",
                                                 "progress 70",
                                                 "line2 Loading sky...",
                                                 "progress 70",
                                                 "line2 Loading heightmap...",
                                                 "progress 75",
                                                 "line2 Loading material...",
                                                 "progress 75",
                                                 "line2 Loading ground textures...",
                                                 "progress 95",
                                                 "line2 Loading terrain...",
                                                 "line2 Loading water...",
                                                 "line2 Generating perlin noises...",
                                                 "line2 Initializing color sources...",
                                                 "line2 Generating brushes...",
                                                 "progress 100",
                                                 "line2 Initialization complete...",
                                                 "closed"}));
}

TEST_F(LevelInitTest, TheLevelsConquestFilesReplaceThoseOfTheLevelBefore) {
  ConquestManager& conquest = GetConquestManager();
  struct Cleared {
    ConquestManager& conquest;
    ~Cleared() { conquest.ClearConquest(); }
  } cleared{conquest};
  conquest.soldierSpawns.push_back(std::make_unique<ObjectInstance>());  // the level before's
  WriteSettings("Fixture");
  WriteFixtureLevel();
  folder.WriteCrLf("levels/fixture/CONQUEST/controlpoints.con",
                   {"Object.create Hill", "Object.absolutePosition 1/2/3"});
  auto scene = NewScene();
  scene->InitLevel(true);
  ASSERT_EQ(conquest.controlPoints.size(), 1u);
  EXPECT_EQ(conquest.controlPoints[0]->templateName, "hill");
  EXPECT_TRUE(conquest.soldierSpawns.empty());
  const std::string& text = log.Text();
  EXPECT_NE(text.find("Loading conquest : " + scene->editorConfig.levelPath +
                      "conquest/ControlPoints.con\n"
                      "spawnmananger<-new hill\n"),
            std::string::npos)
      << text;
}

TEST_F(LevelInitTest, WhatASaveCutShortLeftIsRemovedWhenTheLevelOpens) {
  WriteSettings("Fixture");
  WriteFixtureLevel();
  const std::string stale[] = {
      "levels/fixture/" + StaleTemporaryName("Heightmap.raw"),
      "levels/fixture/Textures/" + StaleTemporaryName("Tx00x00.dds"),
      "levels/fixture/CONQUEST/" + StaleTemporaryName("SoldierSpawns.con")};
  for (const std::string& name : stale) folder.Write(name, "half a file");
  auto scene = NewScene();
  scene->InitLevel(true);
  ASSERT_EQ(scene->isNewLevel, 0);
  for (const std::string& name : stale) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
    EXPECT_NE(log.Text().find("Stale temporary file removed : " + (folder.path() / name).string()),
              std::string::npos)
        << log.Text();
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "levels/fixture/heightmap.RAW"));
}

TEST_F(LevelInitTest, EachInitialisationHandsTheFrameAToolsMenuFreshFromTheSettings) {
  folder.WriteCrLf("init.con", {"editor.menu.addItem Compile", "editor.menu.setCommand c.exe"});
  auto first = NewScene();
  first->InitLevel(true);
  auto second = NewScene();
  second->isNewLevel = 1;
  second->InitLevel(false);
  ASSERT_EQ(frame.toolsMenus.size(), 2u);
  EXPECT_NE(frame.toolsMenus[0], frame.toolsMenus[1]);
  for (const auto& menu : frame.toolsMenus) {
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->entries.size(), 1u);
    ASSERT_NE(menu->FindItem(2001), nullptr);
    EXPECT_EQ(menu->FindItem(2001)->command, "c.exe");
  }
  EXPECT_EQ(second->editorConfig.toolsMenu, frame.toolsMenus[1]);
}

TEST_F(LevelInitTest, PromptAsksForTheFoldersAndTheLevelLoadsFromTheChosenOnes) {
  folder.WriteCrLf("init.con", {"editor.path.base !prompt", "editor.openLevel Fixture"});
  WriteFixtureLevel();
  ui.AnswerFolders([&](EditorConfig& config) {
    EXPECT_EQ(config.basePath, "!prompt");
    config.rawLevelPath = config.levelPath = (folder.path() / "levels").string() + "/";
    config.ExpandPaths();
  });
  auto scene = NewScene();
  scene->InitLevel(true);
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"directories"});
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(scene->isNewLevel, 0);
  EXPECT_EQ(scene->heightmap.Width(), 256);
  EXPECT_TRUE(
      LogHasInOrder({"editor.path.level=" + (folder.path() / "levels").string() + "/Fixture/"}));
}

// ---- A loaded level ----

TEST_F(LevelInitTest, FixtureLevelReachesEveryPartWithItsProgressAndLog) {
  auto scene = LoadFixture();
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(scene->isNewLevel, 0);
  EXPECT_EQ(scene->isNamed, 1);
  EXPECT_EQ(scene->loading, 0);
  const std::string levelPath = (folder.path() / "Levels" / "Fixture").string() + "/";
  EXPECT_EQ(scene->editorConfig.levelPath, levelPath);

  // Configuration: water, fog, sun and combat area.
  const LevelConfig& config = scene->levelConfig;
  EXPECT_FLOAT_EQ(config.waterLevel, 12.5f);
  EXPECT_EQ(config.fogColor, 0xFF7F3FFFu);
  EXPECT_EQ(scene->fogColor, 0xFF7F3FFFu);
  EXPECT_FLOAT_EQ(config.fogStart, 150.0f);
  EXPECT_FLOAT_EQ(config.fogEnd, 450.0f);
  EXPECT_EQ(scene->fogEnabled, 1) << "the settings' default";
  EXPECT_FLOAT_EQ(scene->fieldOfView, 60.0f * 0.017453292f);

  // Maps, tiles and the renderer.
  EXPECT_EQ(scene->heightmap.Width(), 256);
  EXPECT_FLOAT_EQ(scene->heightmap.YScale(), 0.5f);
  EXPECT_FLOAT_EQ(scene->heightmap.WorldSize(), 1024.0f);
  EXPECT_EQ(scene->materialMap.Width(), 256);
  EXPECT_EQ(scene->materialMap.Cell(5, 5), 2);
  const TerrainColorTexture& texture = scene->colorTexture;
  EXPECT_EQ(texture.TileOffsetX(), 1);
  EXPECT_EQ(texture.TileOffsetY(), 0);
  EXPECT_EQ(texture.TilesX(), 2);
  EXPECT_EQ(texture.TilesY(), 1);
  ASSERT_NE(texture.Tile(0, 0), nullptr);
  ASSERT_NE(texture.Tile(1, 0), nullptr);
  const TerrainRenderer& renderer = scene->terrainRenderer;
  EXPECT_EQ(renderer.worldSize, 1024);
  EXPECT_FLOAT_EQ(renderer.heightScale, 0.5f);
  EXPECT_EQ(renderer.rows, 256);
  EXPECT_EQ(renderer.columns, 256);
  EXPECT_EQ(renderer.gridLineWidth, 4);
  EXPECT_EQ(renderer.levelFolder, levelPath);
  EXPECT_EQ(renderer.heightmap, &scene->heightmap);
  EXPECT_EQ(renderer.materialMap, &scene->materialMap);
  EXPECT_EQ(renderer.colorTexture, &scene->colorTexture);
  EXPECT_FALSE(renderer.GetGrid());
  EXPECT_TRUE(renderer.detailOn);
  EXPECT_EQ(renderer.patchBuffers.size(), 16u);
  EXPECT_EQ(frame.checks, (std::vector<std::string>{"map 0", "grid 0", "details 1", "objects 1"}));
  EXPECT_TRUE(frame.modes.empty() && frame.commands.empty()) << "only the check marks change";

  // Images: the maps over the square, the two tiles side by side over its whole height.
  for (const ScreenQuad* quad :
       {&scene->heightmapQuad, &scene->materialQuad, &scene->minimapQuad, &scene->proofQuad}) {
    ExpectQuad(*quad, 10, 10, 512, 512);
    EXPECT_EQ(quad->sprite, scene->sprite.get());
  }
  EXPECT_EQ(scene->heightmapQuad.texture, scene->heightmap.DisplayTexture());
  EXPECT_EQ(scene->materialQuad.texture, scene->materialMap.DisplayTexture());
  EXPECT_TRUE(scene->heightmapQuad.flipVertical);
  EXPECT_FALSE(scene->minimapQuad.flipVertical);
  ExpectQuad(scene->tileQuads[0], 10, 10, 256, 512);
  ExpectQuad(scene->tileQuads[1], 266, 10, 256, 512);
  EXPECT_EQ(scene->tileQuads[1].texture, texture.Tile(1, 0));
  ASSERT_NE(scene->sprite, nullptr);

  // The sky, the water and the in-game map from the configuration; the map's settings are the
  // same for every level.
  EXPECT_EQ(scene->sky.skyGeometry, "skydome");
  EXPECT_FLOAT_EQ(scene->sky.rotationDegrees, 30.0f);
  ASSERT_NE(scene->sky.sunTexture, nullptr);
  EXPECT_EQ(scene->sky.sunTexture->Width(), 32);
  EXPECT_FLOAT_EQ(scene->water.level, 12.5f);
  EXPECT_EQ(scene->water.size, 1024);
  ASSERT_EQ(scene->water.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(scene->water.vertices[1].x, 1024.0f);
  const MinimapGenerator& minimap = scene->minimap;
  EXPECT_FLOAT_EQ(minimap.waterLevel, 12.5f);
  EXPECT_EQ(minimap.worldSize, 1024);
  EXPECT_EQ(
      (std::vector<int>{minimap.combatX0, minimap.combatZ0, minimap.combatX1, minimap.combatZ1}),
      (std::vector<int>{config.combatMinX, config.combatMinZ, config.combatMaxX,
                        config.combatMaxZ}));
  EXPECT_EQ(minimap.folder, levelPath);
  EXPECT_EQ(minimap.heightmap, &scene->heightmap);
  EXPECT_EQ(minimap.materialMap, &scene->materialMap);
  EXPECT_EQ(minimap.terrainRenderer, &scene->terrainRenderer);
  EXPECT_EQ(minimap.sprite, scene->sprite.get());
  EXPECT_EQ(minimap.sunDirection, &scene->levelConfig.sunDirection);
  EXPECT_TRUE(minimap.drawStaticObjects) << "the object renderer draws the static objects";
  ASSERT_TRUE(minimap.hasStaticObjects);
  EXPECT_EQ(minimap.hasStaticObjects(), !GetObjectManager().staticObjects.empty());
  const MinimapSettings defaults;
  EXPECT_EQ(std::tie(minimap.waterColor1, minimap.waterColor2, minimap.outOfBoundColor,
                     minimap.shallowOpacity, minimap.deepOpacity, minimap.outOfBoundMinOpacity,
                     minimap.outOfBoundMaxOpacity, minimap.shallowDepth, minimap.deepDepth),
            std::tie(defaults.waterColor1, defaults.waterColor2, defaults.outOfBoundColor,
                     defaults.shallowOpacity, defaults.deepOpacity, defaults.outOfBoundMinOpacity,
                     defaults.outOfBoundMaxOpacity, defaults.shallowDepth, defaults.deepDepth));
  EXPECT_TRUE(minimap.drawBorders && minimap.drawCoordinates && minimap.drawGridLines &&
              minimap.drawObjects);
  EXPECT_EQ(minimap.noise.values.size(), 512u * 512u);
  EXPECT_EQ(minimap.noise.octaveCount, 8);
  EXPECT_EQ(minimap.noise.interpolation, 1);
  ASSERT_NE(minimap.DisplayTexture(), nullptr);
  EXPECT_EQ(scene->minimapQuad.texture, minimap.DisplayTexture());

  // The camera over the middle of the combat area (100, 200) - (700, 600).
  EXPECT_FLOAT_EQ(scene->cameraPos.x, 400.0f);
  EXPECT_FLOAT_EQ(scene->cameraPos.z, 400.0f);
  EXPECT_FLOAT_EQ(scene->cameraPos.y, FixtureSample(100, 100) * 0.5f / 256.0f + 20.0f);

  // The colour sources: the lit root over "(Default)", with the level's sun, reading the map at
  // the width of the loaded tiles.
  ASSERT_NE(scene->colorSource, nullptr);
  EXPECT_EQ(scene->colorTexture.Source(), scene->colorSource.get());
  EXPECT_EQ(scene->colorSource->terrain.heightmap, &scene->heightmap);
  EXPECT_EQ(scene->colorSource->terrain.tileWidth, 64);
  EXPECT_FLOAT_EQ(scene->colorSource->sunDirection.y, 0.9f);
  ASSERT_NE(scene->colorSource->child1, nullptr);
  EXPECT_EQ(scene->colorSource->child1->GetDisplayName(), "(Default)");

  EXPECT_EQ(*progress, (std::vector<std::string>{"opened",
                                                 "line1 Loading level (Fixture):",
                                                 "progress 0",
                                                 "line2 Loading shaders...",
                                                 "progress 5",
                                                 "line2 Loading objects geometry templates...",
                                                 "progress 10",
                                                 "line2 Loading objects templates...",
                                                 "progress 10",
                                                 "line2 Loading static objects instances...",
                                                 "progress 50",
                                                 "line2 Loading conquest objects...",
                                                 "progress 70",
                                                 "line2 Generating collision meshes...",
                                                 "progress 70",
                                                 "line2 Loading sky...",
                                                 "progress 70",
                                                 "line2 Loading heightmap...",
                                                 "progress 75",
                                                 "line2 Loading material...",
                                                 "progress 75",
                                                 "line2 Loading ground textures...",
                                                 "progress 95",
                                                 "line2 Loading terrain...",
                                                 "line2 Loading water...",
                                                 "line2 Generating perlin noises...",
                                                 "line2 Initializing color sources...",
                                                 "line2 Generating brushes...",
                                                 "progress 100",
                                                 "line2 Initialization complete...",
                                                 "closed"}));
  EXPECT_TRUE(LogHasInOrder({"worldSize=1024",
                             "named=1",
                             "newLevel=0",
                             "editor.path.game=",
                             "editor.path.level=" + levelPath,
                             "editor.path.standardMesh=",
                             "editor.path.textures=",
                             "Loading sky...",
                             "Sky Template:skydome",
                             "Loading heightmap...",
                             "Opening heightmap",
                             "Height map loaded from file : 256",
                             "Initializing resources for heightmap",
                             "Updating texture...",
                             "Loading materialmap...",
                             "Loading textures...",
                             "texWidth=2 texHeight=1 ",
                             "Creating proof quad",
                             "Initializing quad manager",
                             "Initializing minimap generator",
                             "Combat Area",
                             "100",
                             "200",
                             "700",
                             "600",
                             "Loading terrain...",
                             "offset :1 0",
                             "Loading water...",
                             "Loading perlins.",
                             "createnormalshawdow",
                             "createplaincolor",
                             "prooflayer",
                             "colorsource",
                             "Initialization complete."}));
}

// ---- The blank fallback ----

enum class Broken {
  NoConfig,
  WorldSizeZero,
  NoHeightmap,
  EmptyHeightmap,
  Utf16Config,
  Utf16Include
};

struct FallbackCase {
  Broken broken;
  bool atStartup;
  const char* text;
  const char* reason;  // what the box says after the text: the file and what is wrong with it
};

class FallbackTest : public LevelInitTest, public testing::WithParamInterface<FallbackCase> {};

std::string FallbackName(const testing::TestParamInfo<FallbackCase>& info) {
  const char* broken[] = {"NoConfig",       "WorldSizeZero", "NoHeightmap",
                          "EmptyHeightmap", "Utf16Config",   "Utf16Include"};
  return std::string(broken[static_cast<int>(info.param.broken)]) +
         (info.param.atStartup ? "AtStartup" : "AtOpen");
}

TEST_P(FallbackTest, ABlankLevelWithTheMessageInsteadOfALevelThatCannotBeShown) {
  const FallbackCase c = GetParam();
  WriteSettings("Fixture");
  WriteFixtureLevel(c.broken == Broken::WorldSizeZero ? 0 : 1024, c.broken != Broken::NoHeightmap);
  if (c.broken == Broken::NoConfig)
    std::filesystem::remove(folder.path() / "levels/fixture/INIT.CON");
  if (c.broken == Broken::EmptyHeightmap) folder.Write("levels/fixture/heightmap.RAW", "");
  const std::filesystem::path config = folder.path() / "levels/fixture/INIT.CON";
  const std::filesystem::path backup = folder.path() / "levels/fixture/INIT.CON.backup";
  if (c.broken == Broken::Utf16Config) {
    folder.Write("levels/fixture/INIT.CON", Utf16(TempDir::Read(config)));
    folder.Write("levels/fixture/INIT.CON.backup", "the last copy that can be read");
  }
  if (c.broken == Broken::Utf16Include) {
    folder.Write("levels/fixture/terrain.con", Utf16(TempDir::Read(config)));
    folder.Write("levels/fixture/INIT.CON", "run terrain\r\n");
  }
  auto scene = NewScene();
  if (!c.atStartup) {
    scene->levelName = "Fixture";
    scene->isNewLevel = 0;
  }
  // The level is not drawn while the box is up.
  ui.onShow = [&](const Message&) { scene->Render(); };
  scene->InitLevel(c.atStartup);

  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  const std::string text = ui.shown[0].text;
  EXPECT_EQ(text.substr(0, std::strlen(c.text) + 2), std::string(c.text) + "\n\n") << text;
  EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  EXPECT_EQ(text.back(), '.') << text;
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::Ok);
  EXPECT_FALSE(ui.shown[0].ownedByFrame);
  EXPECT_EQ(recording->PresentCount(), 0);
  EXPECT_TRUE(recording->Draws().empty());

  // A blank 512 level that keeps the failed level's name and folder, unnamed for saving.
  EXPECT_EQ(scene->isNewLevel, 1);
  EXPECT_EQ(scene->isNamed, 0);
  EXPECT_EQ(scene->newSize, 512);
  EXPECT_EQ(scene->newTextureMode, NewTextureMode::Full);
  EXPECT_EQ(scene->editorConfig.levelName, "Fixture");
  EXPECT_EQ(scene->heightmap.Width(), 512);
  EXPECT_EQ(scene->colorTexture.TilesX(), 8);
  EXPECT_EQ(scene->levelConfig.worldSize, 2048);
  EXPECT_EQ(scene->terrainRenderer.worldSize, 2048);
  EXPECT_FLOAT_EQ(scene->cameraPos.x, 1024.0f);
  EXPECT_TRUE(std::isfinite(scene->cameraPos.y));
  EXPECT_TRUE(scene->terrainRenderer.GetGrid());
  EXPECT_TRUE(LogHasInOrder({"named=0", "newLevel=1", "Creating heightmap"}));
  if (c.broken == Broken::Utf16Config) {
    EXPECT_EQ(TempDir::Read(backup), "the last copy that can be read") << "not backed up over";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTest,
    testing::Values(
        FallbackCase{Broken::NoConfig, true, kBlankAtStartup, "Fixture/init.con\" does not exist."},
        FallbackCase{Broken::NoConfig, false, kBlankAtOpen, "Fixture/init.con\" does not exist."},
        FallbackCase{Broken::WorldSizeZero, true, kBlankAtStartup,
                     "init.con\" gives the level a world size of 0."},
        FallbackCase{Broken::NoHeightmap, false, kBlankAtOpen, "Heightmap.raw\" does not exist."},
        FallbackCase{Broken::EmptyHeightmap, true, kBlankAtStartup, "Heightmap.raw\" is empty."},
        FallbackCase{Broken::Utf16Config, false, kBlankAtOpen,
                     "Fixture/init.con\" cannot be read: it is UTF-16 text"},
        FallbackCase{Broken::Utf16Include, true, kBlankAtStartup,
                     "Fixture/terrain.con\" cannot be read: it is UTF-16 text"}),
    FallbackName);

// ---- Drawing, resets and release ----

// The terrain's draws among those of a frame.
std::vector<gfx::RecordedDraw> TerrainDraws(const gfx::RecordingBackend& recording) {
  std::vector<gfx::RecordedDraw> draws;
  for (const gfx::RecordedDraw& draw : recording.Draws()) {
    if (draw.state.vertexFormat == kTerrainVertexFormat &&
        draw.primitive == gfx::Primitive::TriangleStrip) {
      draws.push_back(draw);
    }
  }
  return draws;
}

TEST_F(LevelInitTest, ViewDrawsTheTerrainAroundTheCamera) {
  auto scene = LoadFixture();
  // As the loop does: the update places the camera, then the frame is drawn.
  scene->Update(0);
  scene->Render();
  EXPECT_EQ(recording->PresentCount(), 1);
  // The 256-cell level is 4 x 4 patches, all within the camera's 5 x 5.
  const std::vector<gfx::RecordedDraw> terrain = TerrainDraws(*recording);
  ASSERT_EQ(terrain.size(), 16u);
  const gfx::RecordedDraw& draw = terrain[0];
  EXPECT_FALSE(draw.state.render.lighting);
  const math::Vec3 eye = math::TransformCoord(scene->cameraPos, draw.state.view);
  EXPECT_NEAR(eye.x, 0.0f, 1e-3);
  EXPECT_NEAR(eye.y, 0.0f, 1e-3);
  EXPECT_NEAR(eye.z, 0.0f, 1e-3);
  EXPECT_TRUE(GetDevices()->device->Errors().empty());
}

TEST_F(LevelInitTest, ResizeKeepsEveryTileAndMapOnScreen) {
  auto scene = LoadFixture();
  engine.SetScene(scene.get());
  const gfx::Texture* tile = scene->tileQuads[1].texture;
  window.size = {1024, 700};
  engine.OnResize();
  ASSERT_NE(scene->heightmapQuad.texture, nullptr);
  EXPECT_EQ(scene->heightmapQuad.texture, scene->heightmap.DisplayTexture());
  EXPECT_FALSE(scene->heightmapQuad.texture->Dropped());
  EXPECT_EQ(scene->materialQuad.texture, scene->materialMap.DisplayTexture());
  EXPECT_FALSE(scene->materialQuad.texture->Dropped());
  ASSERT_NE(scene->minimapQuad.texture, nullptr);
  EXPECT_EQ(scene->minimapQuad.texture, scene->minimap.DisplayTexture());
  EXPECT_FALSE(scene->minimapQuad.texture->Dropped());
  EXPECT_EQ(scene->tileQuads[1].texture, tile);
  EXPECT_FALSE(tile->Dropped());
  for (const auto& patch : scene->terrainRenderer.patchBuffers) {
    ASSERT_NE(patch, nullptr);
    EXPECT_FALSE(patch->Dropped());
  }
  recording->ClearRecords();
  scene->Update(0);
  scene->Render();
  const std::vector<gfx::RecordedDraw> terrain = TerrainDraws(*recording);
  ASSERT_EQ(terrain.size(), 16u);
  // Patch (1, 0), the second drawn, shows the first tile.
  EXPECT_EQ(terrain[1].textures[0].id, scene->colorTexture.Tile(0, 0)->Id());
  EXPECT_TRUE(GetDevices()->device->Errors().empty());
  engine.SetScene(nullptr);
}

TEST_F(LevelInitTest, ReleaseFreesTheLevelsPartsWithItsLogLines) {
  auto scene = LoadFixture();
  scene->pendingControlPoint = std::make_unique<ControlPointTemplate>();  // armed, not placed
  const std::size_t before = log.Text().size();
  EXPECT_EQ(scene->Release(), 0);
  EXPECT_EQ(log.Text().substr(before),
            "Releasing main scene...\nReleasing sky...\nReleasing heightmap...\n"
            "Releasing material map...\nReleasing texture map...\nReleasing proofing layers...\n"
            "Releasing minimap generator...\nReleasing terrain renderer...\nReleasing water...\n"
            "Releasing system font...\nReleasing quad manager...\nReleasing texture quads...\n"
            "Releasing color sources...\n");
  EXPECT_EQ(scene->sky.sunTexture, nullptr);
  EXPECT_EQ(scene->minimap.WorkTexture(), nullptr);
  EXPECT_EQ(scene->minimap.DisplayTexture(), nullptr);
  EXPECT_EQ(scene->minimap.LabelTexture(), nullptr);
  EXPECT_TRUE(scene->water.vertices.empty());
  EXPECT_EQ(scene->minimapQuad.texture, nullptr);
  EXPECT_EQ(scene->heightmap.Width(), 0);
  EXPECT_EQ(scene->materialMap.Width(), 0);
  EXPECT_EQ(scene->colorTexture.Tile(0, 0), nullptr);
  EXPECT_TRUE(scene->terrainRenderer.patchBuffers.empty());
  EXPECT_TRUE(scene->tileQuads.empty());
  EXPECT_EQ(scene->colorSource, nullptr) << "the colour-source tree goes with the level";
  EXPECT_EQ(scene->colorTexture.Source(), nullptr);
  EXPECT_EQ(scene->sprite, nullptr);
  EXPECT_EQ(scene->font, nullptr);
  EXPECT_EQ(scene->heightmapQuad.texture, nullptr);
  EXPECT_FALSE(scene->PlacementArmed()) << "what was armed goes with the level";
}

TEST_F(LevelInitTest, HeightmapReloadOutsideInitialisationRefillsTheTerrain) {
  auto scene = LoadFixture();
  folder.Write("levels/fixture/heightmap.RAW", RawHeights(256, [](int, int) { return 30000; }));
  scene->LoadHeightmap();
  EXPECT_EQ(scene->heightmapQuad.texture, scene->heightmap.DisplayTexture());
  const TerrainVertex vertex = [&] {
    TerrainVertex v;
    std::memcpy(&v, scene->terrainRenderer.patchBuffers[5]->Bytes().data(), sizeof v);
    return v;
  }();
  EXPECT_FLOAT_EQ(vertex.y, 30000.0f * 0.5f / 256.0f);
  // The colour texture's lighting and slopes read the reloaded map's normals and shade.
  EXPECT_EQ(scene->heightmap.Normals()[77].y, 1.0f);
  EXPECT_EQ(scene->heightmap.Shade()[77], 1.0f);
}

}  // namespace
