#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/LevelConfig.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "platform/image/DdsFile.h"
#include "platform/system/Log.h"
#include "tests/app/SceneTestSupport.h"

namespace {

namespace fs = std::filesystem;

using SceneSaveTest = SceneLevelFixture;

std::string MinimalConfigOf(LevelConfig config, const fs::path& folder) {
  const fs::path path = folder / "expected.con";
  EXPECT_TRUE(config.WriteMinimal(path.string()).ok());
  std::string text = TempDir::Read(path);
  fs::remove(path);
  return text;
}

// ---- Save As ----

TEST_F(SceneSaveTest, PartSaveOfUnnamedLevelCancelledWritesAndStampsNothing) {
  MakeLevel();
  scene->dirty = 1;
  ui.AnswerSaveAs(std::nullopt);
  EXPECT_FALSE(scene->SaveLevelPart(1));
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"saveAs"});
  EXPECT_TRUE(ui.shown.empty()) << "a cancel is the user's own choice";
  EXPECT_FALSE(fs::exists(folder.path() / "levels"));
  EXPECT_EQ(scene->lastSaveTime, 0u);
  EXPECT_EQ(scene->dirty, 1);
  EXPECT_EQ(scene->isNamed, 0);
  EXPECT_EQ(scene->modalDialogOpen, 0);
}

TEST_F(SceneSaveTest, PartSaveOfUnnamedLevelNamesItThenWritesOnlyThePart) {
  MakeLevel();
  scene->dirty = 1;
  scene->keys[0x18] = 1;  // O, held when the dialog opened
  ui.AnswerSaveAs("Alpha");
  ASSERT_TRUE(scene->SaveLevelPart(1));

  const fs::path level = LevelFolder("Alpha");
  EXPECT_EQ(scene->isNamed, 1);
  EXPECT_EQ(scene->editorConfig.levelName, "Alpha");
  EXPECT_EQ(scene->editorConfig.levelPath, level.string() + "/");
  EXPECT_TRUE(fs::is_directory(level / "textures"));
  EXPECT_EQ(TempDir::Read(level / "init.con"), MinimalConfigOf(scene->levelConfig, level));
  EXPECT_EQ(fs::file_size(level / "Heightmap.raw"), 64u * 64u * 2u);
  EXPECT_FALSE(fs::exists(level / "Materialmap.raw"));
  EXPECT_EQ(scene->lastSaveTime, 100000u);
  EXPECT_EQ(scene->dirty, 1) << "a part save leaves the level unsaved";
  EXPECT_EQ(scene->keys[0x18], 0) << "the keys are forgotten around the dialog";
}

TEST_F(SceneSaveTest, SaveAsRefusesNamesThatAreNotOneFolderName) {
  MakeLevel();
  for (const char* name : {"", "..", ".", "a/b", "a\\b"}) {
    SCOPED_TRACE(name);
    ui.shown.clear();
    ui.AnswerSaveAs(std::string(name));
    ui.AnswerSaveAs(std::nullopt);
    EXPECT_FALSE(scene->SaveLevelPart(1));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].caption, "Save As");
    const std::string& text = ui.shown[0].text;
    EXPECT_NE(text.find("cannot be a level name"), std::string::npos);
    // The reason ends its sentence with one full stop.
    const std::size_t end = text.find("\n\n");
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text[end - 1], '.') << text;
    EXPECT_NE(text[end - 2], '.') << text;
    // The name comes back into the dialog to be corrected.
    EXPECT_EQ(ui.saveAsTyped, (std::vector<std::string>{"", name}));
    ui.saveAsTyped.clear();
    EXPECT_EQ(scene->isNamed, 0);
  }
  EXPECT_FALSE(fs::exists(folder.path() / "levels"));
  EXPECT_FALSE(fs::exists(folder.path() / "a"));
}

TEST_F(SceneSaveTest, SaveAsAsksAgainAfterARefusedName) {
  MakeLevel();
  ui.AnswerSaveAs(std::string("../Outside"));
  ui.AnswerSaveAs(std::string("Inside"));
  ASSERT_TRUE(scene->SaveLevelPart(4));
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_TRUE(fs::exists(LevelFolder("Inside") / "Materialmap.raw"));
  EXPECT_FALSE(fs::exists(folder.path() / "Outside"));
}

TEST_F(SceneSaveTest, SaveAsOverAnotherLevelAsksFirst) {
  MakeLevel();
  folder.Write("levels/beta/init.con", "rem Beta's own configuration\r\n");
  folder.Write("levels/beta/Heightmap.raw", "old");

  // No: the name is asked again, and nothing of Beta changes.
  ui.AnswerSaveAs(std::string("Beta"));
  ui.Answer(MessageAnswer::No);
  ui.AnswerSaveAs(std::nullopt);
  EXPECT_FALSE(scene->SaveLevelPart(1));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_NE(ui.shown[0].text.find("already exists"), std::string::npos);
  EXPECT_EQ(TempDir::Read(LevelFolder("beta") / "Heightmap.raw"), "old");

  // Yes: saved over it, in the folder's own spelling, with the minimal configuration.
  ui.AnswerSaveAs(std::string("Beta"));
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveLevelPart(1));
  EXPECT_EQ(fs::file_size(LevelFolder("beta") / "Heightmap.raw"), 64u * 64u * 2u);
  EXPECT_EQ(TempDir::Read(LevelFolder("beta") / "init.con"),
            MinimalConfigOf(scene->levelConfig, LevelFolder("beta")));
  EXPECT_FALSE(fs::exists(LevelFolder("Beta")));
}

TEST_F(SceneSaveTest, SaveAsUnderTheLevelsOwnNameKeepsItsConfiguration) {
  MakeLevel();
  const std::string own = "rem Gamma's own configuration\r\nrun init/terrain\r\n";
  folder.Write("levels/Gamma/init.con", own);
  scene->SetLevelName("Gamma");
  scene->isNamed = 0;  // as the Save As command leaves it

  ui.AnswerSaveAs(std::string("GAMMA"));
  ASSERT_TRUE(scene->SaveLevelPart(1));
  EXPECT_TRUE(ui.shown.empty()) << "its own folder is not another level";
  EXPECT_EQ(TempDir::Read(LevelFolder("Gamma") / "init.con"), own);
  EXPECT_TRUE(fs::exists(LevelFolder("Gamma") / "Heightmap.raw"));
}

TEST_F(SceneSaveTest, SaveAsUnderANewNameWritesTheObjectsAndCarriesConquestFilesNotRead) {
  MakeLevel();
  folder.Write("levels/Kappa/init.con", "run init/terrain\r\n");
  folder.Write("levels/Kappa/staticObjects.con", "Object.create tree\r\n");
  folder.Write("levels/Kappa/Conquest/ControlPoints.con", "rem points\r\nObject.create flag\r\n");
  const std::string unread("rem spawns\r\n\0\0", 15);
  folder.Write("levels/Kappa/Conquest/SoldierSpawns.con", unread);
  scene->SetLevelName("Kappa");
  scene->isNamed = 0;  // as the Save As command leaves it
  // The level's static object and Conquest files, as its load read them.
  ObjectManager& objects = GetObjectManager();
  ConquestManager& conquest = GetConquestManager();
  struct Released {
    ObjectManager& objects;
    ConquestManager& conquest;
    ~Released() {
      objects.DeleteAll();
      conquest.ClearConquest();
    }
  } released{objects, conquest};
  objects.staticObjects.push_back(std::make_unique<ObjectInstance>());
  objects.staticObjects.back()->templateName = "tree";
  conquest.LoadConquest(scene->editorConfig.levelPath + kConquestFolder);

  ui.AnswerSaveAs(std::string("Lambda"));
  ASSERT_TRUE(scene->SaveAll(false));
  const fs::path copy = LevelFolder("Lambda");
  EXPECT_EQ(TempDir::Read(copy / "staticObjects.con"),
            "rem\r\nrem ***  ***\r\nrem\r\nObject.create tree\r\nObject.absolutePosition 0/0/0\r\n"
            "Object.Rotation 0/0/0\r\n");
  EXPECT_EQ(TempDir::Read(copy / "conquest/ControlPoints.con"),
            "rem\r\nrem ***  ***\r\nrem\r\nObject.create flag\r\nObject.absolutePosition 0/0/0\r\n")
      << "written from what was read";
  EXPECT_EQ(TempDir::Read(copy / "conquest/SoldierSpawns.con"), unread) << "carried as it was";
  EXPECT_TRUE(fs::exists(copy / "conquest/ObjectSpawnTemplates.con"));
  EXPECT_EQ(TempDir::Read(LevelFolder("Kappa") / "staticObjects.con"), "Object.create tree\r\n")
      << "the old level keeps its files";

  // Saved again in its new folder, the file that could not be read is left alone and reported.
  EXPECT_FALSE(scene->SaveLevelPart(3));
  EXPECT_EQ(TempDir::Read(copy / "conquest/SoldierSpawns.con"), unread);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_NE(ui.shown.back().text.find("SoldierSpawns.con"), std::string::npos);
}

// ---- Part and full saves ----

TEST_F(SceneSaveTest, PartSaveOfNamedLevelWritesOnlyItsPartAndStampsTheTime) {
  MakeLevel();
  scene->SetLevelName("Delta");
  struct Case {
    int part;
    const char* file;
  };
  for (const Case& c : {Case{1, "Heightmap.raw"}, Case{4, "Materialmap.raw"},
                        Case{2, "textures/Tx00x00.dds"}, Case{5, "textures/ingamemap.dds"}}) {
    SCOPED_TRACE(c.part);
    clock.Advance(10);
    ASSERT_TRUE(scene->SaveLevelPart(c.part));
    EXPECT_TRUE(fs::exists(LevelFolder("Delta") / c.file));
    EXPECT_EQ(scene->lastSaveTime, clock.NowMs());
  }
  EXPECT_FALSE(fs::exists(LevelFolder("Delta") / "init.con")) << "a part save writes no config";

  clock.Advance(10);
  EXPECT_TRUE(scene->SaveLevelPart(9)) << "a value without a part writes nothing";
  EXPECT_EQ(scene->lastSaveTime, clock.NowMs());
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(SceneSaveTest, FullSaveOfNewLevelWritesEveryPartAndClearsTheFlag) {
  MakeLevel();
  scene->dirty = 1;
  scene->levelConfig.waterLevel = 12.5f;
  ui.AnswerSaveAs(std::string("Epsilon"));
  ASSERT_TRUE(scene->SaveAll(false));

  const fs::path level = LevelFolder("Epsilon");
  EXPECT_EQ(scene->dirty, 0);
  EXPECT_TRUE(fs::is_directory(level / "conquest")) << "made on the first full save";
  EXPECT_TRUE(fs::exists(level / "Heightmap.raw"));
  EXPECT_TRUE(fs::exists(level / "Materialmap.raw"));
  EXPECT_TRUE(fs::exists(level / "textures/Tx00x00.dds"));
  EXPECT_EQ(fs::file_size(level / "textures/ingamemap.dds"), 131200u) << "the in-game map, last";
  // The minimal configuration, brought up to date by the full save.
  LevelConfig loaded;
  ASSERT_TRUE(loaded.Load((level / "init.con").string()));
  EXPECT_FLOAT_EQ(loaded.waterLevel, 12.5f);
  EXPECT_EQ(loaded.worldSize, 256);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SceneSaveTest, FailedWriteIsReportedLeavesTheLevelUnsavedAndWritesTheRest) {
  MakeLevel();
  scene->SetLevelName("Zeta");
  fs::create_directories(LevelFolder("Zeta") / "Heightmap.raw");  // cannot be replaced by a file
  scene->dirty = 1;

  EXPECT_FALSE(scene->SaveAll(false));
  EXPECT_EQ(scene->dirty, 1);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::Error);
  EXPECT_NE(ui.shown[0].text.find("Heightmap.raw"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(LevelFolder("Zeta") / "Heightmap.raw"));
  EXPECT_TRUE(fs::exists(LevelFolder("Zeta") / "Materialmap.raw"));

  ui.shown.clear();
  EXPECT_FALSE(scene->SaveLevelPart(1));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
}

TEST_F(SceneSaveTest, InGameMapThatCannotBeWrittenIsReported) {
  MakeLevel();
  scene->SetLevelName("Xi");
  fs::create_directories(LevelFolder("Xi") / "textures/ingamemap.dds");  // not a file to replace
  EXPECT_FALSE(scene->SaveLevelPart(5));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_NE(ui.shown[0].text.find("ingamemap.dds"), std::string::npos) << ui.shown[0].text;
}

TEST_F(SceneSaveTest, ManyFailedFilesShowTheFirstFewAndCountTheRestWhileTheLogListsAll) {
  MakeLevel(256);  // 4 x 4 colour tiles
  scene->SetLevelName("Iota");
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      fs::create_directories(LevelFolder("Iota") / "textures" /
                             TerrainColorTexture::TileFileName(c, r));
    }
  }
  sys::LogCapture log;
  EXPECT_FALSE(scene->SaveLevelPart(2));
  ASSERT_EQ(ui.shown.size(), 1u);
  const std::string& text = ui.shown[0].text;
  int listed = 0;
  for (std::size_t at = text.find("\ntile Tx"); at != std::string::npos;
       at = text.find("\ntile Tx", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 5) << text;
  EXPECT_NE(text.find("... and 11 more, listed in the log."), std::string::npos) << text;
  int logged = 0;
  for (std::size_t at = log.Text().find("Error : level not saved : tile Tx");
       at != std::string::npos; at = log.Text().find("Error : level not saved : tile Tx", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, 16) << log.Text();
}

TEST_F(SceneSaveTest, FolderThatCannotBeMadeFailsTheSave) {
  MakeLevel();
  folder.Write("levels/Eta", "a file where the level folder should be");
  scene->SetLevelName("Eta");
  scene->dirty = 1;
  EXPECT_FALSE(scene->SaveAll(false));
  EXPECT_EQ(scene->dirty, 1);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
}

TEST_F(SceneSaveTest, SetLevelNamePointsEveryFileAtTheNewFolder) {
  MakeLevel();
  scene->SetLevelName("Theta");
  const std::string folderPath = LevelFolder("Theta").string() + "/";
  EXPECT_EQ(scene->heightmap.Path(), folderPath + "Heightmap.raw");
  EXPECT_EQ(scene->materialMap.Path(), folderPath + "Materialmap.raw");
  EXPECT_EQ(scene->colorTexture.Folder(), folderPath);
  EXPECT_EQ(scene->minimap.FilePath(), folderPath + "textures/ingamemap.dds");
  EXPECT_EQ(scene->editorConfig.levelsRoot, (folder.path() / "levels").string() + "/");
  EXPECT_EQ(scene->isNamed, 1);
  EXPECT_FALSE(fs::exists(LevelFolder("Theta"))) << "naming writes nothing";
}

// ---- Recovery ----

TEST_F(SceneSaveTest, RecoveryOfNamedLevelCarriesItsConfigurationAndOwnFiles) {
  MakeLevel();
  folder.Write("levels/Iota/init.con", "run init/terrain\r\n");
  folder.Write("levels/Iota/init/terrain.con",
               "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
               "GeometryTemplate.worldSize 256\r\nGeometryTemplate.waterLevel 3\r\n");
  folder.Write("levels/Iota/textures/detail.dds", "detail");
  folder.Write("levels/Iota/Heightmap.raw", "stale");
  scene->SetLevelName("Iota");
  scene->levelConfig.waterLevel = 7.0f;
  scene->dirty = 1;

  ASSERT_TRUE(scene->SaveAll(true));
  const fs::path copy = LevelFolder("Iota(Recovery)");
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(TempDir::Read(copy / "textures/detail.dds"), "detail");
  EXPECT_EQ(fs::file_size(copy / "Heightmap.raw"), 64u * 64u * 2u) << "the map in memory";
  EXPECT_TRUE(fs::exists(copy / "textures/Tx00x00.dds"));
  LevelConfig loaded;
  ASSERT_TRUE(loaded.Load((copy / "init.con").string()));
  EXPECT_EQ(loaded.worldSize, 256);
  EXPECT_FLOAT_EQ(loaded.waterLevel, 7.0f);
  EXPECT_EQ(TempDir::Read(LevelFolder("Iota") / "Heightmap.raw"), "stale")
      << "the level itself is not touched";
}

// A level whose configuration was deleted while it was open gets it back whole from its values
// at the next full save, so that it reopens with its tiles where they were.
TEST_F(SceneSaveTest, FullSaveWritesAConfigurationDeletedWhileTheLevelWasOpenWhole) {
  MakeLevel();
  folder.Write("levels/Kappa/init.con", "GeometryTemplate.create PatchTerrain t\r\n");
  scene->SetLevelName("Kappa");
  scene->levelConfig.texOffsetX = 2;
  scene->levelConfig.texOffsetY = 1;
  scene->levelConfig.worldSize = 256;
  scene->levelConfig.yScale = 0.5f;
  scene->levelConfig.waterLevel = 7.0f;
  fs::remove(LevelFolder("Kappa") / "init.con");

  ASSERT_TRUE(scene->SaveAll(false));
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(TempDir::Read(LevelFolder("Kappa") / "init.con"),
            MinimalConfigOf(scene->levelConfig, folder.path()));
  LevelConfig loaded;
  ASSERT_TRUE(loaded.Load((LevelFolder("Kappa") / "init.con").string()));
  EXPECT_EQ(loaded.texOffsetX, 2);
  EXPECT_EQ(loaded.texOffsetY, 1);
  EXPECT_EQ(loaded.worldSize, 256);
  EXPECT_FLOAT_EQ(loaded.yScale, 0.5f);
  EXPECT_FLOAT_EQ(loaded.waterLevel, 7.0f);
}

// A configuration that cannot be read (UTF-16 text) is left as it is by a full save, which says
// so, and writes the rest.
TEST_F(SceneSaveTest, FullSaveLeavesAConfigurationThatCannotBeReadAndSaysWhy) {
  MakeLevel();
  const std::string utf16("\xFF\xFEr\0e\0m\0\r\0\n\0", 12);
  folder.Write("levels/Lambda/init.con", utf16);
  scene->SetLevelName("Lambda");
  EXPECT_FALSE(scene->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].text.find("init.con\" was left as it is: it is UTF-16 text"),
            std::string::npos)
      << ui.shown[0].text;
  EXPECT_EQ(TempDir::Read(LevelFolder("Lambda") / "init.con"), utf16);
  EXPECT_TRUE(fs::exists(LevelFolder("Lambda") / "Heightmap.raw"));
}

TEST_F(SceneSaveTest, RecoveryOfUnnamedLevelWritesMinimalConfigurationThatLoads) {
  MakeLevel();
  scene->levelConfig.worldSize = 256;
  scene->levelConfig.texOffsetX = 0;
  ASSERT_TRUE(scene->SaveAll(true));
  const fs::path copy = LevelFolder("(Recovery)");
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(scene->isNamed, 1);
  EXPECT_EQ(scene->dirty, 0);
  LevelConfig loaded;
  ASSERT_TRUE(loaded.Load((copy / "init.con").string()));
  EXPECT_EQ(loaded.worldSize, 256);
  EXPECT_TRUE(fs::exists(copy / "Heightmap.raw"));
  EXPECT_TRUE(fs::exists(copy / "Materialmap.raw"));
}

// ---- Tools command questions ----

TEST_F(SceneSaveTest, ConfirmSaveAsksForTheNamedPartOnly) {
  MakeLevel();
  scene->SetLevelName("Kappa");
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmSave("HEIGHT");
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Save confirm");
  EXPECT_EQ(ui.shown[0].text,
            "This action requires that the heightmap be saved.\n\nContinue with saving?");
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::Question);
  EXPECT_TRUE(fs::exists(LevelFolder("Kappa") / "Heightmap.raw"));
  EXPECT_FALSE(fs::exists(LevelFolder("Kappa") / "Materialmap.raw"));

  ui.Answer(MessageAnswer::No);
  scene->ConfirmSave("material");
  EXPECT_EQ(ui.shown.size(), 2u);
  EXPECT_FALSE(fs::exists(LevelFolder("Kappa") / "Materialmap.raw"));

  scene->ConfirmSave("heightmap");
  scene->ConfirmSave("");
  EXPECT_EQ(ui.shown.size(), 2u) << "other values ask nothing";

  ui.Answer(MessageAnswer::Yes);
  scene->dirty = 1;
  scene->ConfirmSave("All");
  EXPECT_EQ(scene->dirty, 0);
  EXPECT_TRUE(fs::exists(LevelFolder("Kappa") / "init.con"));
}

TEST_F(SceneSaveTest, ConfirmSaveSaysWhetherTheCommandMayGoOn) {
  struct Case {
    const char* what;
    bool named;
    std::optional<MessageAnswer> answer;  // to "Save confirm"; none: nothing is asked
    bool goOn;
  };
  const Case cases[] = {
      {"none", false, std::nullopt, true},  // no save asked for
      {"height", true, MessageAnswer::Yes, true},
      {"height", false, MessageAnswer::No, true},     // declined: the files stay as they are
      {"texture", false, MessageAnswer::Yes, false},  // Save As cancelled: nothing saved
      {"all", false, MessageAnswer::Yes, false},
  };
  for (const Case& c : cases) {
    MakeLevel();
    if (c.named) scene->SetLevelName("Kappa");
    ui.shown.clear();
    if (c.answer) ui.Answer(*c.answer);
    EXPECT_EQ(scene->ConfirmSave(c.what), c.goOn) << c.what;
    EXPECT_EQ(ui.shown.size(), c.answer ? 1u : 0u) << c.what;
  }
}

TEST_F(SceneSaveTest, ConfirmReloadReadsTheSavedMapsBack) {
  MakeLevel();
  scene->SetLevelName("Lambda");
  ASSERT_TRUE(scene->SaveAll(false));
  scene->heightmap.RaiseLowerPoint(3, 3, 900);
  scene->materialMap.PaintPoint(3, 3, 1);
  scene->dirty = 1;

  ui.Answer(MessageAnswer::No);
  scene->ConfirmReload("height");
  EXPECT_EQ(scene->heightmap.Sample(3, 3), 14900) << "No keeps the map";
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Reload confirm");
  EXPECT_EQ(ui.shown[0].text,
            "This action requires that the heightmap be reloaded.\nUnsaved changes will be "
            "lost.\n\nContinue with reload?");

  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("Height");
  EXPECT_EQ(scene->heightmap.Sample(3, 3), 14000);
  EXPECT_EQ(scene->heightmap.Width(), 64);
  EXPECT_EQ(scene->isNewLevel, 1) << "the level stays a created one";
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("MATERIAL");
  EXPECT_EQ(scene->materialMap.Cell(3, 3), 10);
  EXPECT_EQ(scene->dirty, 1) << "a reload is no save";
  EXPECT_EQ(ui.shown.size(), 3u);

  scene->ConfirmReload("all");
  EXPECT_EQ(ui.shown.size(), 3u) << "only the three parts reload";
}

TEST_F(SceneSaveTest, ConfirmReloadRefusesAFileThatDoesNotFit) {
  MakeLevel();
  scene->SetLevelName("Mu");
  folder.Write("levels/Mu/Heightmap.raw", std::string(128 * 128 * 2, '\0'));
  scene->heightmap.RaiseLowerPoint(3, 3, 900);
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("height");
  EXPECT_EQ(scene->heightmap.Width(), 64);
  EXPECT_EQ(scene->heightmap.Sample(3, 3), 14900);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[1].caption, "Error");

  // A level never saved has nothing to go back to.
  MakeLevel();
  ui.shown.clear();
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("material");
  EXPECT_EQ(scene->materialMap.Width(), 64);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[1].caption, "Error");
}

TEST_F(SceneSaveTest, ConfirmReloadOfTexturesReadsTheTilesAgain) {
  MakeLevel();
  scene->SetLevelName("Nu");
  ASSERT_TRUE(scene->SaveLevelPart(2));
  const std::vector<std::uint8_t> saved(scene->colorTexture.Tile(0, 0)->Pixels().levels[0].bytes);
  {
    auto locked = scene->colorTexture.Tile(0, 0)->LockRect(0);
    locked->bits[0] ^= 0xFF;
    scene->colorTexture.Tile(0, 0)->UnlockRect(0);
  }
  scene->tileQuads.resize(256);
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("texture");
  ASSERT_NE(scene->colorTexture.Tile(0, 0), nullptr);
  EXPECT_EQ(scene->colorTexture.Tile(0, 0)->Pixels().levels[0].bytes, saved);
  EXPECT_EQ(scene->tileQuads[0].texture, scene->colorTexture.Tile(0, 0));

  fs::remove(LevelFolder("Nu") / "textures/Tx00x00.dds");
  const gfx::Texture* kept = scene->colorTexture.Tile(0, 0);
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("texture");
  EXPECT_EQ(scene->colorTexture.Tile(0, 0), kept);
  EXPECT_EQ(ui.shown.back().caption, "Error");
  EXPECT_NE(ui.shown.back().text.find("Tx00x00.dds"), std::string::npos);
}

}  // namespace
