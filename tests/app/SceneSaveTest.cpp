/*
 * Exercises how a scene writes its level to disk, recovers it and reads it back, judging the
 * result by the files left in a temporary folder, the message boxes shown and the scene's flags. A
 * test typically builds a level in memory, queues the answers that the file dialog and the message
 * boxes will give, calls a save or reload method, and then inspects disk, boxes and scene. Answers
 * have to be queued before the call that consumes them. The recorded boxes in ui.shown pile up
 * over a test, so checks either count the running total or clear the list first. Write failures
 * are provoked with real obstacles: a directory standing where a file belongs, a plain file where
 * a folder belongs, or permission bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "config/LevelConfig.h"
#include "objects/ConquestManager.h"
#include "objects/ObjectManager.h"
#include "platform/image/DdsFile.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"
#include "tests/app/RecordingFrame.h"
#include "tests/app/SceneTestSupport.h"
#include "tests/support/StaleTemporary.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

using SceneSaveTest = SceneLevelFixture;

// Produces the text a minimal configuration should have by letting the config write itself to a
// scratch file, reading that back and deleting it. The config is taken by value, so writing it
// cannot alter the scene's own copy. The check is an EXPECT because gtest's ASSERT macros return
// without a value and do not compile in a function that returns a string.
std::string MinimalConfigOf(LevelConfig config, const fs::path& folder) {
  const fs::path path = folder / "expected.con";
  EXPECT_TRUE(config.WriteMinimal(path.string()).ok());
  std::string text = TempDir::Read(path);
  fs::remove(path);
  return text;
}

// ---- Save As ----

TEST_F(SceneSaveTest, PartSaveOfUnnamedLevelCancelledWritesAndStampsNothing) {
  // A level straight from MakeLevel has no name, so saving even one part has to go through the
  // Save As dialog first.
  MakeLevel();
  scene->dirty = 1;
  // An empty optional stands for the user closing the dialog without choosing a name.
  ui.AnswerSaveAs(std::nullopt);
  EXPECT_FALSE(scene->SaveLevelPart(1));
  EXPECT_EQ(ui.dialogs, std::vector<std::string>{"saveAs"});
  EXPECT_TRUE(ui.shown.empty()) << "a cancel is the user's own choice";
  // The parent folder must be missing too: the cancel comes before any directory is created.
  EXPECT_FALSE(fs::exists(folder.path() / "levels"));
  EXPECT_EQ(scene->lastSaveTime, 0u);
  EXPECT_EQ(scene->dirty, 1);
  EXPECT_EQ(scene->isNamed, 0);
  EXPECT_EQ(scene->modalDialogOpen, 0);
}

TEST_F(SceneSaveTest, PartSaveOfUnnamedLevelNamesItThenWritesTheWholeLevel) {
  for (const LevelPart part : {LevelPart::Objects, LevelPart::Heightmap, LevelPart::Minimap}) {
    SCOPED_TRACE(static_cast<int>(part));
    MakeLevel();
    scene->dirty = 1;
    scene->keys[0x18] = 1;  // O, held when the dialog opened
    // Each round uses its own name. With a shared one, the second round would find the first
    // round's folder and be asked whether to save over it, a question for which no answer is
    // queued here.
    const std::string name = "Alpha" + std::to_string(static_cast<int>(part));
    ui.AnswerSaveAs(name);
    ASSERT_TRUE(scene->SaveLevelPart(static_cast<int>(part)));

    // A folder that holds one part could not be opened: the first save writes every part.
    const fs::path level = LevelFolder(name);
    EXPECT_EQ(scene->isNamed, 1);
    EXPECT_EQ(scene->editorConfig.levelName, name);
    EXPECT_EQ(scene->editorConfig.levelPath, level.string() + "/");
    LevelConfig loaded;
    ASSERT_TRUE(loaded.Load((level / "init.con").string()));
    EXPECT_EQ(loaded.worldSize, 256);
    // The height map stores two bytes per sample, 64 x 64 x 2 = 8192 bytes, while the material map
    // stores one byte per cell, 64 x 64 = 4096 bytes.
    EXPECT_EQ(fs::file_size(level / "Heightmap.raw"), 64u * 64u * 2u);
    EXPECT_EQ(fs::file_size(level / "Materialmap.raw"), 64u * 64u);
    EXPECT_TRUE(fs::exists(level / "textures/Tx00x00.dds"));
    EXPECT_TRUE(fs::exists(level / "textures/ingamemap.dds"));
    EXPECT_TRUE(fs::exists(level / "staticObjects.con"));
    EXPECT_TRUE(fs::exists(level / "conquest/ControlPoints.con"));
    // Nothing in this test advances the fixture's clock, so the stamp can be compared with a fixed
    // time.
    EXPECT_EQ(scene->lastSaveTime, 100000u);
    EXPECT_EQ(scene->dirty, 0) << "the whole level was saved";
    EXPECT_EQ(scene->keys[0x18], 0) << "the keys are forgotten around the dialog";
    EXPECT_TRUE(ui.shown.empty());
  }
}

TEST_F(SceneSaveTest, SaveAsRefusesNamesThatAreNotOneFolderName) {
  MakeLevel();
  // These cover an empty name, the two special directory names, and both kinds of path separator.
  // The backslash is refused although it is an ordinary file name character on POSIX systems.
  for (const char* name : {"", "..", ".", "a/b", "a\\b"}) {
    SCOPED_TRACE(name);
    ui.shown.clear();
    ui.AnswerSaveAs(std::string(name));
    // A refused name opens the dialog again, so a second answer is needed to end the loop. The
    // cancel is also why the save returns false.
    ui.AnswerSaveAs(std::nullopt);
    EXPECT_FALSE(scene->SaveLevelPart(1));
    // Only the refusal shows a box; the cancel that follows adds none.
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
    // The list of texts the dialog opened with grows over the rounds, so it is emptied to keep the
    // two-entry comparison valid for the next name.
    ui.saveAsTyped.clear();
    EXPECT_EQ(scene->isNamed, 0);
  }
  EXPECT_FALSE(fs::exists(folder.path() / "levels"));
  // Had "a/b" been taken as a path, a folder "a" could have appeared; this looks for one directly
  // under the temporary folder.
  EXPECT_FALSE(fs::exists(folder.path() / "a"));
}

TEST_F(SceneSaveTest, SaveAsAsksAgainAfterARefusedName) {
  MakeLevel();
  // Joined to the levels folder, this name would climb out of it and land beside it, which is the
  // place the last check looks at.
  ui.AnswerSaveAs(std::string("../Outside"));
  ui.AnswerSaveAs(std::string("Inside"));
  // Part 4 is the material map, so its file shows that the accepted second name was the one used.
  ASSERT_TRUE(scene->SaveLevelPart(4));
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_TRUE(fs::exists(LevelFolder("Inside") / "Materialmap.raw"));
  EXPECT_FALSE(fs::exists(folder.path() / "Outside"));
}

// The folder on disk is "beta" while the user types "Beta". The match ignores case, so the typed
// name counts as the existing level and not as a new one.
TEST_F(SceneSaveTest, SaveAsOverAnotherLevelAsksFirst) {
  MakeLevel();
  folder.Write("levels/beta/init.con", "rem Beta's own configuration\r\n");
  folder.Write("levels/beta/Heightmap.raw", "old");

  // No: the name is asked again, and nothing of Beta changes.
  ui.AnswerSaveAs(std::string("Beta"));
  // The answers are consumed in the order the scene asks: the name, the question about the
  // existing level, then the name again because No returns to the dialog.
  ui.Answer(MessageAnswer::No);
  ui.AnswerSaveAs(std::nullopt);
  EXPECT_FALSE(scene->SaveLevelPart(1));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_NE(ui.shown[0].text.find("already exists"), std::string::npos);
  // Three bytes of old content would not survive a height map write, so an unchanged file proves
  // that No came before any writing.
  EXPECT_EQ(TempDir::Read(LevelFolder("beta") / "Heightmap.raw"), "old");

  // Yes: saved over it, in the folder's own spelling, with the minimal configuration.
  ui.AnswerSaveAs(std::string("Beta"));
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveLevelPart(1));
  EXPECT_EQ(fs::file_size(LevelFolder("beta") / "Heightmap.raw"), 64u * 64u * 2u);
  // The expected text is built from the scene's configuration, so Beta's own "rem" line must be
  // gone. The scratch file is made inside the same folder and removed again.
  EXPECT_EQ(TempDir::Read(LevelFolder("beta") / "init.con"),
            MinimalConfigOf(scene->levelConfig, LevelFolder("beta")));
  // This relies on a file system that tells upper and lower case apart; on one that does not,
  // "Beta" would be found as "beta" and the check would fail.
  EXPECT_FALSE(fs::exists(LevelFolder("Beta")));
}

// Tiles and terrain textures of the replaced level would be picked up when the folder is next
// opened, mixing two levels. The test follows each kind of leftover: written over, moved aside, or
// left in place.
TEST_F(SceneSaveTest, SaveOverAnotherLevelKeepsAsideWhatWouldBeReadBackAsThisLevels) {
  MakeLevel();  // one colour tile, (0, 0)
  scene->dirty = 1;
  folder.Write("levels/beta/init.con", "run init/terrain\r\n");
  folder.Write("levels/beta/init/terrain.con", "GeometryTemplate.worldSize 512\r\n");
  folder.Write("levels/beta/notes.txt", "the designer's notes");
  // The names mix upper and lower case on purpose, since matching has to ignore it. Tile (0, 0)
  // will be overwritten by the save, tiles (1, 0) and (5, 7) lie outside the new level, and the
  // last file only looks like a tile until its ".txt" ending is read.
  folder.Write("levels/beta/Textures/tx00x00.DDS", "beta tile 0 0");
  folder.Write("levels/beta/Textures/Tx01x00.dds", "beta tile 1 0");
  folder.Write("levels/beta/Textures/TX05X07.DDS", "beta tile 5 7");
  folder.Write("levels/beta/Textures/Detail.dds", "beta detail");
  folder.Write("levels/beta/Textures/terraindefault.dds", "beta default tile");
  folder.Write("levels/beta/Textures/Tx01x00.dds.txt", "not a tile");
  // A snapshot of the whole folder is taken before the question, so that any added, removed or
  // altered file shows up after the No.
  const auto before = TempDir::Files(LevelFolder("beta"));

  // No: nothing of Beta moves.
  ui.AnswerSaveAs(std::string("Beta"));
  ui.Answer(MessageAnswer::No);
  ui.AnswerSaveAs(std::nullopt);
  EXPECT_FALSE(scene->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text,
            "A level named \"Beta\" already exists.\nSaving will replace its files.\nIts colour "
            "tiles and terrain textures that this level does not have are moved into its folder "
            "\"Replaced level\".\n\nSave over it?");
  EXPECT_TRUE(TempDir::Files(LevelFolder("beta")) == before) << "a file changed";

  // Yes: the tiles the save does not write and the terrain's textures are kept aside, where
  // nothing reads them; the rest of the designer's files stay.
  ui.AnswerSaveAs(std::string("Beta"));
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveAll(false));
  // Two boxes in total, one question for each attempt, which means the second save reported no
  // error.
  EXPECT_EQ(ui.shown.size(), 2u);
  const fs::path beta = LevelFolder("beta");
  std::vector<std::string> textures;
  for (const auto& entry : fs::directory_iterator(beta / "Textures")) {
    textures.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted. The sort compares bytes,
  // which puts "T" before "i" and "i" before "t"; the expected list follows that order.
  std::sort(textures.begin(), textures.end());
  EXPECT_EQ(textures,
            (std::vector<std::string>{"Tx01x00.dds.txt", "ingamemap.dds", "tx00x00.DDS"}));
  // The tile is rewritten under the spelling already on disk. A second file named "Tx00x00.dds"
  // beside it would have shown up in the list above.
  EXPECT_NE(TempDir::Read(beta / "Textures/tx00x00.DDS"), "beta tile 0 0") << "written over";
  const fs::path aside = beta / "Replaced level/Textures";
  EXPECT_EQ(TempDir::Read(aside / "Tx01x00.dds"), "beta tile 1 0");
  EXPECT_EQ(TempDir::Read(aside / "TX05X07.DDS"), "beta tile 5 7");
  EXPECT_EQ(TempDir::Read(aside / "Detail.dds"), "beta detail");
  EXPECT_EQ(TempDir::Read(aside / "terraindefault.dds"), "beta default tile");
  EXPECT_EQ(TempDir::Read(beta / "notes.txt"), "the designer's notes");
  // Beta's script still says 512 and stays where it was. It has no effect on the new level because
  // the new init.con states 256 itself and does not run it.
  EXPECT_EQ(TempDir::Read(beta / "init/terrain.con"), "GeometryTemplate.worldSize 512\r\n");
  EXPECT_NE(TempDir::Read(beta / "init.con").find("GeometryTemplate.worldSize 256"),
            std::string::npos)
      << "the new level's configuration, which runs none of Beta's scripts";

  // Replaced again by another level: the kept files of the first replacement stay where they are.
  MakeLevel(128);  // 2 x 2 tiles
  // A 2 x 2 level writes tiles with indices 0 and 1, so tile (3, 3) is one it does not have and
  // must be moved aside.
  folder.Write("levels/beta/Textures/Tx03x03.dds", "another stray tile");
  ui.AnswerSaveAs(std::string("beta"));
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveAll(false));
  // "Replaced level" is already taken by the first replacement, so the next free name gets a
  // number. Reusing the folder could overwrite files kept earlier, which the checks below rule
  // out.
  EXPECT_NE(ui.shown.back().text.find("\"Replaced level 2\""), std::string::npos);
  EXPECT_EQ(TempDir::Read(beta / "Replaced level 2/Textures/Tx03x03.dds"), "another stray tile");
  EXPECT_EQ(TempDir::Read(aside / "Tx01x00.dds"), "beta tile 1 0");
  EXPECT_TRUE(fs::exists(beta / "Textures/Tx01x01.dds"));
}

TEST_F(SceneSaveTest, SaveOverALevelWithNothingToKeepAsideAsksTheShortQuestion) {
  MakeLevel();
  // The only file present is a tile this level writes itself, so nothing would be left over. There
  // is also no init.con, which shows that the folder's mere existence is enough for the question.
  folder.Write("levels/Pi/textures/Tx00x00.dds", "pi tile");
  ui.AnswerSaveAs(std::string("Pi"));
  ui.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(scene->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(
      ui.shown[0].text,
      "A level named \"Pi\" already exists.\nSaving will replace its files.\n\nSave over it?");
  EXPECT_FALSE(fs::exists(LevelFolder("Pi") / "Replaced level"));
}

// Save As adopts the new name before writing, and a failed write does not undo that. The report
// therefore has to tell the user where later saves will land.
TEST_F(SceneSaveTest, FailedSaveAsSaysWhichFolderFurtherSavesGoTo) {
  struct Case {
    const char* blocked;  // a folder where the save would write this file
    const char* failing;  // the file the report names
  };
  // The first case breaks the configuration write and the second the write of the requested part,
  // so both stages of a first save are covered.
  for (const Case& c : {Case{"init.con", "init.con"}, Case{"Heightmap.raw", "Heightmap.raw"}}) {
    SCOPED_TRACE(c.blocked);
    MakeLevel();
    RecordingFrame frame;
    scene->frame = &frame;
    const std::string name = std::string("Omicron-") + c.blocked;
    // Creating a directory at the file's own path makes the write fail. It also creates the level
    // folder, which is why the question about an existing level has to be answered with Yes.
    fs::create_directories(LevelFolder(name) / c.blocked);
    ui.shown.clear();
    ui.AnswerSaveAs(name);
    ui.Answer(MessageAnswer::Yes);  // over the folder that is there
    EXPECT_FALSE(scene->SaveLevelPart(1));

    // The first box is that question and the second is the failure report.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].caption, "Error");
    const std::string& text = ui.shown[1].text;
    EXPECT_NE(text.find(c.failing), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nThe level is now \"" + name + "\": further saves go to its folder " +
                        sys::Quoted(LevelFolder(name).string()) + "."),
              std::string::npos)
        << text;
    // The editor stays on the new folder, and its title says so.
    EXPECT_EQ(scene->isNamed, 1);
    EXPECT_EQ(scene->editorConfig.levelName, name);
    // Exactly one title update is expected, carrying the new name although the save itself failed.
    EXPECT_EQ(frame.levelNames, std::vector<std::string>{name});
  }
}

TEST_F(SceneSaveTest, SaveAsUnderTheLevelsOwnNameKeepsItsConfiguration) {
  MakeLevel();
  // This configuration keeps its values in another script. Replacing it with a minimal one would
  // lose the "rem" line and the "run" line, so a byte comparison at the end detects it.
  const std::string own = "rem Gamma's own configuration\r\nrun init/terrain\r\n";
  folder.Write("levels/Gamma/init.con", own);
  folder.Write("levels/Gamma/init/terrain.con", "GeometryTemplate.worldSize 256\r\n");
  scene->SetLevelName("Gamma");
  scene->isNamed = 0;  // as the Save As command leaves it

  // No message box answer is queued, because the name differs from the current one only in case
  // and must be recognised as the same folder.
  ui.AnswerSaveAs(std::string("GAMMA"));
  // The conditional keeps the failure message from calling back() on an empty list, which would be
  // undefined behaviour.
  ASSERT_TRUE(scene->SaveLevelPart(1)) << (ui.shown.empty() ? "" : ui.shown.back().text);
  EXPECT_TRUE(ui.shown.empty()) << "its own folder is not another level";
  EXPECT_EQ(TempDir::Read(LevelFolder("Gamma") / "init.con"), own);
  EXPECT_TRUE(fs::exists(LevelFolder("Gamma") / "Heightmap.raw"));
  EXPECT_EQ(scene->editorConfig.levelName, "Gamma") << "the folder's own spelling";
}

TEST_F(SceneSaveTest, SaveAsUnderANewNameWritesTheObjectsAndCarriesConquestFilesNotRead) {
  MakeLevel();
  folder.Write("levels/Kappa/init.con", "run init/terrain\r\n");
  folder.Write("levels/Kappa/staticObjects.con", "Object.create tree\r\n");
  folder.Write("levels/Kappa/Conquest/ControlPoints.con", "rem points\r\nObject.create flag\r\n");
  // The length is given because a string built from a plain literal would stop at the first NUL.
  // The 15 bytes are ten characters of text, two for the line end, two written NULs and the
  // literal's own terminator, so the file ends in three NUL bytes.
  const std::string unread("rem spawns\r\n\0\0", 15);
  folder.Write("levels/Kappa/Conquest/SoldierSpawns.con", unread);
  scene->SetLevelName("Kappa");
  scene->isNamed = 0;  // as the Save As command leaves it
  // The level's static object and Conquest files, as its load read them.
  ObjectManager& objects = GetObjectManager();
  ConquestManager& conquest = GetConquestManager();
  // Empties both managers when the test leaves this scope. As a destructor it also runs when a
  // failed ASSERT returns early, so the objects added here do not stay behind in managers the test
  // does not own.
  struct Released {
    ObjectManager& objects;
    ConquestManager& conquest;
    ~Released() {
      objects.DeleteAll();
      conquest.ClearConquest();
    }
  } released{objects, conquest};
  // Only the template name is filled in, so the zero position and rotation in the expected file
  // come from the instance's defaults.
  objects.staticObjects.push_back(std::make_unique<ObjectInstance>());
  objects.staticObjects.back()->templateName = "tree";
  // The level path ends in a slash, which is why the folder name can be appended directly.
  conquest.LoadConquest(scene->editorConfig.levelPath + kConquestFolder);

  ui.AnswerSaveAs(std::string("Lambda"));
  ASSERT_TRUE(scene->SaveAll(false));
  const fs::path copy = LevelFolder("Lambda");
  EXPECT_EQ(TempDir::Read(copy / "staticObjects.con"),
            "rem\r\nrem ***  ***\r\nrem\r\nObject.create tree\r\nObject.absolutePosition 0/0/0\r\n"
            "Object.Rotation 0/0/0\r\n");
  // The source file had a "rem points" line that is missing here, so the copy was generated from
  // the loaded objects and not duplicated from the old file.
  EXPECT_EQ(TempDir::Read(copy / "conquest/ControlPoints.con"),
            "rem\r\nrem ***  ***\r\nrem\r\nObject.create flag\r\nObject.absolutePosition 0/0/0\r\n")
      << "written from what was read";
  EXPECT_EQ(TempDir::Read(copy / "conquest/SoldierSpawns.con"), unread) << "carried as it was";
  // Kappa has no such file; the object save creates it all the same.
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
  // Pairs a part number, as SaveLevelPart takes it, with a file that this part is expected to
  // write.
  struct Case {
    int part;
    const char* file;
  };
  for (const Case& c : {Case{1, "Heightmap.raw"}, Case{4, "Materialmap.raw"},
                        Case{2, "textures/Tx00x00.dds"}, Case{5, "textures/ingamemap.dds"}}) {
    SCOPED_TRACE(c.part);
    // Moving the clock before each save gives every round a stamp of its own, so a value left from
    // the previous round cannot pass.
    clock.Advance(10);
    ASSERT_TRUE(scene->SaveLevelPart(c.part));
    EXPECT_TRUE(fs::exists(LevelFolder("Delta") / c.file));
    EXPECT_EQ(scene->lastSaveTime, clock.NowMs());
  }
  EXPECT_FALSE(fs::exists(LevelFolder("Delta") / "init.con")) << "a part save writes no config";

  clock.Advance(10);
  // A number outside the known parts counts as success and still updates the time, so a true
  // return does not by itself prove that a file was written.
  EXPECT_TRUE(scene->SaveLevelPart(9)) << "a value without a part writes nothing";
  EXPECT_EQ(scene->lastSaveTime, clock.NowMs());
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(SceneSaveTest, FullSaveOfNewLevelWritesEveryPartAndClearsTheFlag) {
  MakeLevel();
  scene->dirty = 1;
  // The value is changed in memory only. Finding it in the written file shows that the full save
  // takes its configuration from the scene.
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
  // The obstacle affects one part only, so the test can tell a save that stops at the first
  // failure from one that carries on with the others.
  fs::create_directories(LevelFolder("Zeta") / "Heightmap.raw");  // cannot be replaced by a file
  scene->dirty = 1;

  EXPECT_FALSE(scene->SaveAll(false));
  // The flag must stay set after a partial failure, or the editor would treat the unwritten height
  // map as saved.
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

TEST_F(SceneSaveTest, InGameMapThatCannotBeWrittenIsReportedAndLoggedOnce) {
  MakeLevel();
  scene->SetLevelName("Xi");
  fs::create_directories(LevelFolder("Xi") / "textures/ingamemap.dds");  // not a file to replace
  // The capture has to exist before the save, since it is what collects the lines counted below.
  sys::LogCapture log;
  EXPECT_FALSE(scene->SaveLevelPart(5));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_NE(ui.shown[0].text.find("ingamemap.dds"), std::string::npos) << ui.shown[0].text;
  int logged = 0;
  // Each search starts one character after the last hit, so every occurrence of the name is
  // counted. A second log line for the same failure would raise the count to two.
  for (std::size_t at = log.Text().find("ingamemap.dds"); at != std::string::npos;
       at = log.Text().find("ingamemap.dds", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, 1) << log.Text();
}

TEST_F(SceneSaveTest, InGameMapThatCannotBeMadeIsReportedUnderItsFileName) {
  MakeLevel();
  scene->SetLevelName("Xi");
  // This failure happens before any file is touched, unlike the blocked path in the test above,
  // yet the message must still name the file the user is missing.
  scene->minimap.worldSize = 0;  // no picture can be made of it
  EXPECT_FALSE(scene->SaveLevelPart(5));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(
      ui.shown[0].text.find(sys::Quoted((LevelFolder("Xi") / "textures/ingamemap.dds").string()) +
                            " was not written: the in-game map could not be made"),
      std::string::npos)
      << ui.shown[0].text;
}

// A file the user write-protected is not replaced, however privileged the editor runs: the save
// reports it as any part that failed, and writes the others.
TEST_F(SceneSaveTest, AWriteProtectedFileIsNotReplacedAndTheSaveSaysSo) {
  MakeLevel();
  scene->SetLevelName("Omicron");
  // A first complete save creates the files, so that there is something to protect and an earlier
  // content to compare with.
  ASSERT_TRUE(scene->SaveAll(false));
  const fs::path material = LevelFolder("Omicron") / "Materialmap.raw";
  const fs::path heights = LevelFolder("Omicron") / "Heightmap.raw";
  const std::string painted = TempDir::Read(material);
  ASSERT_EQ(::chmod(material.c_str(), 0444), 0);
  // Both maps are changed so that a write would be visible: the material file must keep its old
  // bytes while the height file must take the new value.
  scene->materialMap.PaintPoint(3, 3, 1);
  scene->heightmap.RaiseLowerPoint(3, 3, 900);
  scene->dirty = 1;

  EXPECT_FALSE(scene->SaveAll(false));
  EXPECT_EQ(scene->dirty, 1);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
  EXPECT_NE(ui.shown[0].text.find("cannot write " + sys::Quoted(material.string()) +
                                  ": the file is write-protected"),
            std::string::npos)
      << ui.shown[0].text;
  EXPECT_EQ(TempDir::Read(material), painted);
  // The mode must still be 0444. A save that lifted the protection, or put a fresh file in its
  // place, could show up here even if the content matched.
  EXPECT_EQ(fs::status(material).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_NE(TempDir::Read(heights), std::string(64 * 64 * 2, '\0')) << "read back below";
  Heightmap saved;
  ASSERT_TRUE(saved.LoadRaw(heights.string()).ok());
  // The sample was 14000 before the edit, and raising it by 900 gives 14900. Reading it through a
  // separate Heightmap proves the value came from the file and not from the scene.
  EXPECT_EQ(saved.Sample(3, 3), 14900) << "the other parts are written";

  ui.shown.clear();
  EXPECT_FALSE(scene->SaveLevelPart(static_cast<int>(LevelPart::MaterialMap)));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].text.find("write-protected"), std::string::npos) << ui.shown[0].text;
  EXPECT_EQ(TempDir::Read(material), painted);
}

// A level folder the user may not write: each failure names its own file, in the box and in the
// log, and no two lines of the log say the same.
TEST_F(SceneSaveTest, AReadOnlyLevelFolderNamesEachFileNotSaved) {
  MakeLevel();
  scene->SetLevelName("Pi");
  ASSERT_TRUE(scene->SaveAll(false));
  // The files the user may write; only the folders are closed to them.
  for (const auto& entry : fs::recursive_directory_iterator(LevelFolder("Pi"))) {
    if (entry.is_regular_file()) {
      // With every file writable, a failure can only come from the folders. Saving needs a
      // temporary file created in the folder, and that takes write permission on the folder
      // itself.
      ASSERT_EQ(::chmod(entry.path().c_str(), 0666), 0);
    }
  }
  // The empty entry stands for the level folder itself, since joining a path with an empty name
  // leaves it pointing to the same directory.
  for (const char* sub : {"", "textures", "conquest"}) {
    ASSERT_EQ(::chmod((LevelFolder("Pi") / sub).c_str(), 0555), 0);
  }
  scene->dirty = 1;
  sys::LogCapture log;
  {
    // Root is not held back by permission bits, so the save runs with privileges dropped. The
    // inner scope ends that state before the checks begin.
    ScopedUnprivileged asUser;
    EXPECT_FALSE(scene->SaveAll(false));
  }
  EXPECT_EQ(scene->dirty, 1);
  // However many files fail, the user gets one box that gathers them.
  ASSERT_EQ(ui.shown.size(), 1u);
  for (const char* file : {"init.con", "Heightmap.raw", "Materialmap.raw"}) {
    EXPECT_NE(
        ui.shown[0].text.find("cannot write " + sys::Quoted((LevelFolder("Pi") / file).string()) +
                              ": cannot create a temporary file in "),
        std::string::npos)
        << file << "\n"
        << ui.shown[0].text;
  }
  std::vector<std::string> errors;
  std::size_t at = 0;
  std::string_view line;
  while (sys::NextLine(log.Text(), at, line)) {
    // The line is a view into the captured text, so a string of its own is stored for sorting.
    if (line.starts_with("Error : level not saved : ")) errors.emplace_back(line);
  }
  EXPECT_GE(errors.size(), 5u) << log.Text();
  for (const char* file : {"staticObjects.con", "ingamemap.dds", "Tx00x00.dds"}) {
    EXPECT_NE(log.Text().find(file), std::string::npos) << file << "\n" << log.Text();
  }
  std::sort(errors.begin(), errors.end());
  // After sorting, equal lines stand next to each other, so adjacent_find reaching the end means
  // that no message was logged twice.
  EXPECT_EQ(std::adjacent_find(errors.begin(), errors.end()), errors.end()) << log.Text();
}

// The box counts what it does not show; it sends the user to the log only when there is one.
TEST_F(SceneSaveTest, WithoutALogTheBoxCountsTheRestWithoutPointingAtIt) {
  MakeLevel(256);  // 4 x 4 colour tiles
  scene->SetLevelName("Rho");
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Every one of the 16 tile files is blocked by a directory of the same name. The column
      // comes first in the file name, then the row.
      fs::create_directories(LevelFolder("Rho") / "textures" /
                             TerrainColorTexture::TileFileName(c, r));
    }
  }
  // The wording depends on whether anything listens to the log, so the test stops here if that
  // precondition does not hold.
  ASSERT_FALSE(GetLog().Listening());
  EXPECT_FALSE(scene->SaveLevelPart(2));
  ASSERT_EQ(ui.shown.size(), 1u);
  // The box lists five failures, leaving 16 - 5 = 11. Checking the very end of the text rules out
  // a trailing mention of the log.
  EXPECT_TRUE(ui.shown[0].text.ends_with("\n\n... and 11 more.")) << ui.shown[0].text;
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
  // The newline is part of the pattern so that only entries at the start of a line are counted,
  // not a tile name repeated inside a message.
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
  // The log is not shortened: 5 listed plus 11 counted in the box make the 16 lines found here.
  EXPECT_EQ(logged, 16) << log.Text();
}

TEST_F(SceneSaveTest, FolderThatCannotBeMadeFailsTheSave) {
  MakeLevel();
  folder.Write("levels/Eta", "a file where the level folder should be");
  scene->SetLevelName("Eta");
  scene->dirty = 1;
  EXPECT_FALSE(scene->SaveAll(false));
  EXPECT_EQ(scene->dirty, 1);
  // No part can be written without the folder, yet the outcome is a single report instead of one
  // for every file.
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].caption, "Error");
}

TEST_F(SceneSaveTest, SetLevelNamePointsEveryFileAtTheNewFolder) {
  MakeLevel();
  scene->SetLevelName("Theta");
  // The level path carries a trailing slash, and the file paths below are formed by appending to
  // it.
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
  // The terrain values sit in a script that init.con runs, so the recovered level loads correctly
  // only if that script is carried along as well.
  folder.Write("levels/Iota/init/terrain.con",
               "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
               "GeometryTemplate.worldSize 256\r\nGeometryTemplate.waterLevel 3\r\n");
  folder.Write("levels/Iota/textures/detail.dds", "detail");
  folder.Write("levels/Iota/Heightmap.raw", "stale");
  scene->SetLevelName("Iota");
  // Memory says 7 while the script on disk says 3. The recovery copy must hold the newer value,
  // which the load below confirms.
  scene->levelConfig.waterLevel = 7.0f;
  scene->dirty = 1;

  // Passing true selects recovery: the target is the level's name with "(Recovery)" appended, and
  // no dialog or box may appear.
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

TEST_F(SceneSaveTest, RecoveryTakesNoBackupsAndNoTemporaryFilesOfTheLevel) {
  MakeLevel();
  folder.Write("levels/Sigma/init.con", "rem Sigma\r\n");
  // These are the two kinds of leftovers a recovery skips: backups, recognised by a name ending in
  // ".backup", and temporary files of interrupted saves, both at the top and in subfolders.
  const std::string left[] = {
      "init.con.backup", "StaticObjects.con.backup", "conquest/ControlPoints.con.backup",
      StaleTemporaryName("Heightmap.raw"), "textures/" + StaleTemporaryName("Tx00x00.dds")};
  for (const std::string& name : left) folder.Write("levels/Sigma/" + name, "left beside");
  // Here ".backup" stands in the middle of the name, so the file belongs to the user and has to be
  // copied.
  folder.Write("levels/Sigma/notes.backup.txt", "the user's own");
  scene->SetLevelName("Sigma");

  ASSERT_TRUE(scene->SaveAll(true)) << ui.shown.at(0).text;
  const fs::path copy = LevelFolder("Sigma(Recovery)");
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(copy / name)) << name;
  EXPECT_EQ(TempDir::Read(copy / "notes.backup.txt"), "the user's own");
  EXPECT_TRUE(fs::exists(LevelFolder("Sigma") / "init.con.backup")) << "the level keeps its own";
}

TEST_F(SceneSaveTest, EverySaveFirstRemovesWhatASaveCutShortLeft) {
  MakeLevel();
  scene->SetLevelName("Tau");
  // A height map save and an object save are tried, and either must clear leftovers in all three
  // folders, including those of files it does not write itself.
  for (int part : {1, 3}) {
    SCOPED_TRACE(part);
    const std::string stale[] = {StaleTemporaryName("Heightmap.raw"),
                                 "textures/" + StaleTemporaryName("Tx00x00.dds"),
                                 "conquest/" + StaleTemporaryName("ControlPoints.con")};
    for (const std::string& name : stale) folder.Write("levels/Tau/" + name, "half a file");
    // A hidden file that does not follow the temporary naming must survive, so the clean-up cannot
    // simply go by the leading dot.
    folder.Write("levels/Tau/.hidden", "not the editor's");
    ASSERT_TRUE(scene->SaveLevelPart(part));
    for (const std::string& name : stale)
      EXPECT_FALSE(fs::exists(LevelFolder("Tau") / name)) << name;
    EXPECT_TRUE(fs::exists(LevelFolder("Tau") / ".hidden"));
  }
  // The full save is checked separately, since it is started through a different method from the
  // part saves above.
  const std::string stale = StaleTemporaryName("Materialmap.raw");
  folder.Write("levels/Tau/" + stale, "half a file");
  ASSERT_TRUE(scene->SaveAll(false));
  EXPECT_FALSE(fs::exists(LevelFolder("Tau") / stale));
}

// A level whose configuration was deleted while it was open gets it back whole from its values
// at the next full save, so that it reopens with its tiles where they were.
TEST_F(SceneSaveTest, FullSaveWritesAConfigurationDeletedWhileTheLevelWasOpenWhole) {
  MakeLevel();
  folder.Write("levels/Kappa/init.con", "GeometryTemplate.create PatchTerrain t\r\n");
  scene->SetLevelName("Kappa");
  // The values are set after naming and before the file is deleted, so memory is the only place
  // they can come from when the configuration is written again.
  scene->levelConfig.texOffsetX = 2;
  scene->levelConfig.texOffsetY = 1;
  scene->levelConfig.worldSize = 256;
  scene->levelConfig.yScale = 0.5f;
  scene->levelConfig.waterLevel = 7.0f;
  fs::remove(LevelFolder("Kappa") / "init.con");

  ASSERT_TRUE(scene->SaveAll(false));
  EXPECT_TRUE(ui.shown.empty());
  // The comparison text is made in the temporary root, outside the level folder, so the scratch
  // file does not touch the folder under test.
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
  // The bytes are a little-endian byte order mark (2) followed by five characters of two bytes
  // each, 12 in all. The explicit length keeps the embedded NULs, which would otherwise cut the
  // string short.
  const std::string utf16("\xFF\xFEr\0e\0m\0\r\0\n\0", 12);
  folder.Write("levels/Lambda/init.con", utf16);
  scene->SetLevelName("Lambda");
  EXPECT_FALSE(scene->SaveAll(false));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_NE(ui.shown[0].text.find("init.con\" was left as it is: it is UTF-16 text"),
            std::string::npos)
      << ui.shown[0].text;
  // The file is compared byte for byte: rewriting it from memory would throw away content the
  // editor could not interpret.
  EXPECT_EQ(TempDir::Read(LevelFolder("Lambda") / "init.con"), utf16);
  EXPECT_TRUE(fs::exists(LevelFolder("Lambda") / "Heightmap.raw"));
}

TEST_F(SceneSaveTest, RecoveryOfUnnamedLevelWritesMinimalConfigurationThatLoads) {
  MakeLevel();
  scene->levelConfig.worldSize = 256;
  scene->levelConfig.texOffsetX = 0;
  ASSERT_TRUE(scene->SaveAll(true));
  // With no name to put in front, the folder is called just "(Recovery)".
  const fs::path copy = LevelFolder("(Recovery)");
  EXPECT_TRUE(ui.dialogs.empty());
  // An unnamed level takes on the recovery name, so it counts as named and saved afterwards.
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
  // The part is matched without regard to case, as "HEIGHT" here and "All" further down show.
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

  // The match is on the whole word: "heightmap" is not "height", so neither it nor an empty value
  // leads to a question.
  scene->ConfirmSave("heightmap");
  scene->ConfirmSave("");
  EXPECT_EQ(ui.shown.size(), 2u) << "other values ask nothing";

  ui.Answer(MessageAnswer::Yes);
  scene->dirty = 1;
  scene->ConfirmSave("All");
  EXPECT_EQ(scene->dirty, 0);
  EXPECT_TRUE(fs::exists(LevelFolder("Kappa") / "init.con"));
}

// The return value tells the calling command whether to continue. Declining the save lets it go
// on, but agreeing to a save that then does not happen stops it.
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
    // No Save As answer is queued for the unnamed levels. In the rows answered with Yes the dialog
    // therefore ends as a cancel, which adds no box of its own, so the count stays at one.
    if (c.answer) ui.Answer(*c.answer);
    EXPECT_EQ(scene->ConfirmSave(c.what), c.goOn) << c.what;
    EXPECT_EQ(ui.shown.size(), c.answer ? 1u : 0u) << c.what;
  }
}

TEST_F(SceneSaveTest, ConfirmReloadReadsTheSavedMapsBack) {
  MakeLevel();
  scene->SetLevelName("Lambda");
  ASSERT_TRUE(scene->SaveAll(false));
  // The saved files hold 14000 and 10 at this point; the edits change them to 14900 and 1 in
  // memory only, so each value shows which side it came from.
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
  // Reading a map back from disk must not turn the level into one that was opened from disk.
  EXPECT_EQ(scene->isNewLevel, 1) << "the level stays a created one";
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("MATERIAL");
  EXPECT_EQ(scene->materialMap.Cell(3, 3), 10);
  EXPECT_EQ(scene->dirty, 1) << "a reload is no save";
  EXPECT_EQ(ui.shown.size(), 3u);

  // ConfirmSave accepts this word, but ConfirmReload does not, so it asks nothing and reloads
  // nothing.
  scene->ConfirmReload("all");
  EXPECT_EQ(ui.shown.size(), 3u) << "only the three parts reload";
}

TEST_F(SceneSaveTest, ConfirmReloadRefusesAFileThatDoesNotFit) {
  MakeLevel();
  scene->SetLevelName("Mu");
  // The file describes 128 x 128 samples, 32768 bytes, where the level's 64 x 64 map needs 8192.
  // It must be refused before the map in memory is resized or overwritten.
  folder.Write("levels/Mu/Heightmap.raw", std::string(128 * 128 * 2, '\0'));
  scene->heightmap.RaiseLowerPoint(3, 3, 900);
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("height");
  EXPECT_EQ(scene->heightmap.Width(), 64);
  EXPECT_EQ(scene->heightmap.Sample(3, 3), 14900);
  // The confirmation comes first and the error second, so the refusal is only found after the user
  // has agreed.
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

// A map file that cannot be read does not take the map being edited away.
TEST_F(SceneSaveTest, ConfirmReloadKeepsTheMapWhenItsFileCannotBeRead) {
  MakeLevel();
  scene->SetLevelName("Upsilon");
  ASSERT_TRUE(scene->SaveAll(false));
  for (const char* what : {"height", "material"}) {
    SCOPED_TRACE(what);
    const bool height = std::string(what) == "height";
    const fs::path file = LevelFolder("Upsilon") / (height ? "Heightmap.raw" : "Materialmap.raw");
    // Only the owner's write bit is left, so opening the file for reading fails for an ordinary
    // user.
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);  // no read permission
    scene->heightmap.RaiseLowerPoint(3, 3, 900);
    scene->materialMap.PaintPoint(3, 3, 1);
    ui.shown.clear();
    ui.Answer(MessageAnswer::Yes);
    {
      ScopedUnprivileged asUser;
      scene->ConfirmReload(what);
    }
    EXPECT_EQ(scene->heightmap.Width(), 64);
    EXPECT_EQ(scene->materialMap.Width(), 64);
    // The height map is raised in both rounds and never reloaded: 14000 + 900 = 14900 after the
    // first, and 14900 + 900 = 15800 after the second. A reload that slipped through would break
    // this sum.
    EXPECT_EQ(scene->heightmap.Sample(3, 3), height ? 14900 : 15800);
    EXPECT_EQ(scene->materialMap.Cell(3, 3), 1);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].caption, "Error");
    EXPECT_NE(ui.shown[1].text.find("was not reloaded: cannot open " + sys::Quoted(file.string())),
              std::string::npos)
        << ui.shown[1].text;
  }
}

TEST_F(SceneSaveTest, ConfirmReloadOfTexturesReadsTheTilesAgain) {
  MakeLevel();
  scene->SetLevelName("Nu");
  ASSERT_TRUE(scene->SaveLevelPart(2));
  // A separate copy of the pixels is needed, because the tile is altered next and replaced by the
  // reload.
  const std::vector<std::uint8_t> saved(scene->colorTexture.Tile(0, 0)->Pixels().levels[0].bytes);
  {
    auto locked = scene->colorTexture.Tile(0, 0)->LockRect(0);
    // Flipping all bits of a byte changes it whatever its value was, so the tile is sure to differ
    // from the saved copy.
    locked->bits[0] ^= 0xFF;
    scene->colorTexture.Tile(0, 0)->UnlockRect(0);
  }
  scene->tileQuads.resize(256);
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("texture");
  ASSERT_NE(scene->colorTexture.Tile(0, 0), nullptr);
  EXPECT_EQ(scene->colorTexture.Tile(0, 0)->Pixels().levels[0].bytes, saved);
  // The quads hold pointers to the tile textures. After a reload they must point to the current
  // tile, or drawing would use a texture that is no longer the level's.
  EXPECT_EQ(scene->tileQuads[0].texture, scene->colorTexture.Tile(0, 0));

  // With its file gone the tile cannot be read again. The same texture object must stay in place,
  // which the pointer comparison below checks.
  fs::remove(LevelFolder("Nu") / "textures/Tx00x00.dds");
  const gfx::Texture* kept = scene->colorTexture.Tile(0, 0);
  ui.Answer(MessageAnswer::Yes);
  scene->ConfirmReload("texture");
  EXPECT_EQ(scene->colorTexture.Tile(0, 0), kept);
  EXPECT_EQ(ui.shown.back().caption, "Error");
  EXPECT_NE(ui.shown.back().text.find("Tx00x00.dds"), std::string::npos);
}

}  // namespace
