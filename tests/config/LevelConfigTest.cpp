#include "config/LevelConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "ConfigTestSupport.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"

namespace {

namespace fs = std::filesystem;
using config_test::Fixture;
using config_test::TempDir;

// Every file under `folder`, by path relative to it.
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

class LevelConfigTest : public testing::Test {
 protected:
  // Loads `script` as a level's "init.con".
  LevelConfig LoadText(const std::string& script) {
    dir_.Write("level/init.con", script);
    LevelConfig config;
    config.Load((dir_.path() / "level" / "init.con").string());
    return config;
  }

  TempDir dir_;
  sys::LogCapture log_;
};

TEST_F(LevelConfigTest, ReadsALevelWithItsIncludes) {
  dir_.CopyFixture("level/Abc");
  LevelConfig config;
  // Written on Windows: the path with '\', names in another case than on disk.
  ASSERT_TRUE(config.Load(dir_.path().string() + "\\level\\Abc\\init.con"));

  EXPECT_EQ(config.mapId, "XL_Map");
  EXPECT_EQ(config.combatMinX, 100);
  EXPECT_EQ(config.combatMinZ, 200);
  EXPECT_EQ(config.combatMaxX, 400);
  EXPECT_EQ(config.combatMaxZ, 600);
  EXPECT_EQ(config.texOffsetX, 2);
  EXPECT_EQ(config.texOffsetY, 3);
  EXPECT_FLOAT_EQ(config.yScale, 0.75f);
  EXPECT_FLOAT_EQ(config.waterLevel, 12.5f);  // the decoration's water level is not the terrain's
  EXPECT_EQ(config.worldSize, 4096);
  EXPECT_FLOAT_EQ(config.fogEnd, 600.0f);  // the fog end after the lod distance wins
  EXPECT_FLOAT_EQ(config.fogStart, 400.0f);
  EXPECT_EQ(config.fogColor, 0xFFFF7F00u);
  EXPECT_FLOAT_EQ(config.sunDirection[0], 0.5f);
  EXPECT_FLOAT_EQ(config.sunDirection[1], 0.6f);
  EXPECT_FLOAT_EQ(config.sunDirection[2], -0.7f);
  EXPECT_EQ(config.skyGeometry, "sky_dome_a");
  EXPECT_FLOAT_EQ(config.skyRotation, 45.5f);

  const std::string& log = log_.Text();
  for (const char* line :
       {"CREATE\n", "Terrain : \n", "offx=2\n", "offy=3\n", "yScale=0.75\n", "waterLevel=12.5\n",
        "sx:0.5 fx:0.5\n", "sy:0.6 fy:0.6\n", "sz:-0.7 fz:-0.7\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }

  // The backup is a copy of the script alone, under the script's own spelling.
  EXPECT_EQ(TempDir::Read(dir_.path() / "level/Abc/init.con.backup"),
            TempDir::Read(Fixture("level/Abc/init.con")));
  EXPECT_FALSE(fs::exists(dir_.path() / "level/Abc/init/terrain.con.backup"));
}

// The script is read once for its backup and its lines: the backup replaces whatever stood
// under its name, and the lines are those the plain script reader gives.
TEST_F(LevelConfigTest, TheBackupCopiesTheScriptOverWhateverWasThereAndTheLinesAreTheReaders) {
  struct Case {
    const char* name;
    const char* script;
    // What stands where the backup goes before the load: nothing, a file of these bytes
    // ("init.con.backup" unless `backupName` says otherwise), or a folder.
    const char* oldBackup;
    const char* backupName = "init.con.backup";
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
    bool folderInTheWay = false;
    bool writeProtected = false;  // the old backup is kept as it is
  };
  const std::string longLine = "rem " + std::string(2000, 'x');
  const std::string longScript = "game.setMapId Long\r\n" + longLine + "\r\nrun inc";
  const Case cases[] = {
      {"none yet", "game.setMapId A\r\nrun missing\r\n", nullptr},
      {"the same", "game.setMapId A\n", "game.setMapId A\n"},
      {"longer", "game.setMapId B\n", "an older and longer copy of the script\n"},
      {"read-only", "game.setMapId C\r\n", "old", "init.con.backup", fs::perms::owner_read, false,
       true},
      {"other case", "game.setMapId D\r\n", "old", "INIT.CON.Backup"},
      {"self include", "  game.setMapId E  \r\nrun init\r\n", nullptr},
      {"long line, no end", longScript.c_str(), nullptr},
      {"empty", "", "old"},
      {"a folder in the way", "game.setMapId F\r\n", nullptr, "init.con.backup",
       fs::perms::owner_all, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path script = dir.Write("level/init.con", c.script);
    dir.Write("level/inc.con", "sky.setRotAngle 5\r\n");
    const fs::path backup = dir.path() / "level" / c.backupName;
    if (c.oldBackup) {
      dir.Write(fs::path("level") / c.backupName, c.oldBackup);
      fs::permissions(backup, c.mode);
    }
    if (c.folderInTheWay) dir.Write("level/init.con.backup/keep", "x");

    ConfigScript plain;
    ASSERT_TRUE(plain.Load(script.string()));
    LevelConfig config;
    sys::LogCapture log;
    ASSERT_TRUE(config.Load(script.string()));
    EXPECT_EQ(config.lines, plain.lines);

    EXPECT_EQ(log.Text().find("Error : no backup of the level config : ") != std::string::npos,
              c.folderInTheWay || c.writeProtected);
    if (c.folderInTheWay) {
      EXPECT_EQ(TempDir::Read(backup / "keep"), "x");
      continue;
    }
    if (c.writeProtected) {
      EXPECT_EQ(TempDir::Read(backup), c.oldBackup);
      EXPECT_EQ(fs::status(backup).permissions(), c.mode);
      continue;
    }
    EXPECT_EQ(TempDir::Read(backup), c.script);
    EXPECT_EQ(fs::status(backup).permissions(),
              c.oldBackup ? c.mode : fs::status(script).permissions());
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::set<std::string>{"level/init.con", "level/inc.con",
                                     (fs::path("level") / c.backupName).string()}));
  }
}

// The script is found as every reader finds a file; only what stands there but is no script
// fails its backup, while a script that is not there at all is only not found.
TEST_F(LevelConfigTest, TheScriptIsFoundAsFilesAreAndOnlyWhatIsNoScriptFailsItsBackup) {
  struct Case {
    const char* name;
    const char* onDisk;  // what the level folder holds, a file unless it ends with '/'
    bool loads;
    const char* backup;       // where the backup goes, nothing for none
    const char* backupError;  // the reason logged, nothing for none
  };
  const Case cases[] = {
      {"as spelled", "init.con", true, "init.con.backup", nullptr},
      {"in another case", "INIT.Con", true, "INIT.Con.backup", nullptr},
      {"a folder", "init.con/", false, nullptr, "init.con\" is a folder"},
      {"a folder in another case", "Init.CON/", false, nullptr, "Init.CON\" is a folder"},
      {"nothing", "other.con", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string onDisk = c.onDisk;
    if (onDisk.ends_with('/')) {
      dir.Write("level/" + onDisk + "keep", "x");
    } else {
      dir.Write("level/" + onDisk, "game.setMapId M\r\n");
    }
    LevelConfig config;
    sys::LogCapture log;
    EXPECT_EQ(config.Load((dir.path() / "level/init.con").string()), c.loads);
    EXPECT_EQ(config.mapId, c.loads ? "M" : "");
    const std::string text = log.Text();
    const std::size_t error = text.find("Error : no backup of the level config : ");
    EXPECT_EQ(error != std::string::npos, c.backupError != nullptr) << text;
    if (c.backupError) {
      EXPECT_NE(text.find(c.backupError, error), std::string::npos) << text;
    }
    std::set<std::string> files = {"level/" + onDisk + (onDisk.ends_with('/') ? "keep" : "")};
    if (c.backup) {
      files.insert(std::string("level/") + c.backup);
      EXPECT_EQ(TempDir::Read(dir.path() / "level" / c.backup), "game.setMapId M\r\n");
    }
    EXPECT_EQ(FilesUnder(dir.path()), files);
  }
}

TEST_F(LevelConfigTest, CombatAreaAndFogColour) {
  struct Case {
    const char* script;
    std::int32_t minX, minZ, maxX, maxZ;
    std::uint32_t fogColor;
  };
  const Case cases[] = {
      {"game.SetActiveCombatArea 100.7 200 300.5 400", 100, 200, 400, 600, 0xFF000000},
      {"GAME.setactivecombatarea\t-10.5  -20.9 50.9 60", -10, -20, 40, 40, 0xFF000000},
      {"game.SetActiveCombatArea 5", 5, 0, 5, 0, 0xFF000000},
      {"game.SetActiveCombatArea 1e30 -1e30 1e30 0", 2147483647, -2147483647 - 1, 2147483647,
       -2147483647 - 1, 0xFF000000},
      {"renderer.fogColorVec 1/0.5/0", 0, 0, 2048, 2048, 0xFFFF7F00},
      {"renderer.fogColorVec 0.2 / 0.4 / 0.6", 0, 0, 2048, 2048, 0xFF336699},
      // Each channel keeps the low 8 bits of its product.
      {"renderer.fogColorVec 2/-0.5/1e30", 0, 0, 2048, 2048, 0xFFFE81FF},
      {"renderer.fogColorVec", 0, 0, 2048, 2048, 0xFF000000},
  };
  for (const Case& c : cases) {
    LevelConfig config = LoadText(std::string(c.script) + "\r\n");
    EXPECT_EQ(config.combatMinX, c.minX) << c.script;
    EXPECT_EQ(config.combatMinZ, c.minZ) << c.script;
    EXPECT_EQ(config.combatMaxX, c.maxX) << c.script;
    EXPECT_EQ(config.combatMaxZ, c.maxZ) << c.script;
    EXPECT_EQ(config.fogColor, c.fogColor) << c.script;
  }
}

TEST_F(LevelConfigTest, FogDistancesAndTheirDefaults) {
  struct Case {
    const char* script;
    float fogStart, fogEnd;
  };
  const Case cases[] = {
      {"renderer.fogEnd 600", 400, 600},
      {"GeometryTemplate.create patchterrain t\nGeometryTemplate.lodDistance 1000", 700, 900},
      {"", 200, 400},
      {"renderer.fogEnd 0", 200, 400},  // an explicit 0 counts as unset
      {"GeometryTemplate.create PatchTerrain t\nGeometryTemplate.lodDistance 1000\n"
       "renderer.fogEnd 800",
       600, 800},
      {"renderer.fogEnd 800\nGeometryTemplate.create PatchTerrain t\n"
       "GeometryTemplate.lodDistance 1000",
       600, 800},
      // The lod distance of a template that is not the terrain is ignored.
      {"GeometryTemplate.create Bundle t\nGeometryTemplate.lodDistance 1000", 200, 400},
      {"renderer.fogLinearStart 100\nrenderer.fogLinearEnd 300", 100, 300},
      {"renderer.fogStart 50.9\nrenderer.FOGEND 700.6", 50, 700},  // whole numbers
      {"renderer.fogStart 0\nrenderer.fogEnd 100", -100, 100},
      {"GeometryTemplate.create PatchTerrain t\nGeometryTemplate.lodDistance -2147483648",
       -2147483748.0f - 200, -2147483748.0f},
  };
  for (const Case& c : cases) {
    LevelConfig config = LoadText(c.script);
    EXPECT_FLOAT_EQ(config.fogStart, c.fogStart) << c.script;
    EXPECT_FLOAT_EQ(config.fogEnd, c.fogEnd) << c.script;
  }
}

TEST_F(LevelConfigTest, TemplateBlocksDecideWhichLinesCount) {
  const std::string script =
      "GeometryTemplate.create Bundle water_decoration\n"
      "GeometryTemplate.waterLevel 99\n"
      "GeometryTemplate.worldSize 99\n"
      "GeometryTemplate.file not_the_sky\n"
      "geometrytemplate.create PATCHTERRAIN terrain\n"
      "GeometryTemplate.WorldSize 1024\n"
      "GEOMETRYTEMPLATE.WATERLEVEL -3.25\n"
      "GeometryTemplate.file not_the_sky_either\n"
      "GeometryTemplate.create PatchTerrain SKYBOX\n"  // a terrain named skybox is the sky
      "GeometryTemplate.yScale 99\n"
      "GeometryTemplate.file Sky_Night\n"
      "GeometryTemplate.create Bundle other\n"
      "GeometryTemplate.file not_the_sky\n"
      "GeometryTemplate.texOffsetX 99\n";
  LevelConfig config = LoadText(script);
  EXPECT_EQ(config.worldSize, 1024);
  EXPECT_FLOAT_EQ(config.waterLevel, -3.25f);
  EXPECT_FLOAT_EQ(config.yScale, 0.6f);
  EXPECT_EQ(config.texOffsetX, 0);
  EXPECT_EQ(config.skyGeometry, "sky_night");
  EXPECT_EQ(config.combatMaxX, 1024);  // the default area follows the world size
}

// A script included several times is read once, but each of its lines counts where it is
// spliced in: under the template block and the fog state that stand there.
TEST_F(LevelConfigTest, AnIncludedLineCountsWhereverItIsSplicedIn) {
  struct Case {
    const char* name;
    const char* script;
    const char* included;  // "inc.con"
    float waterLevel, fogEnd;
    std::int32_t worldSize;
    const char* skyGeometry;
  };
  const char* terrainLines = "GEOMETRYTEMPLATE.waterlevel 7\r\nGeometryTemplate.worldSize 1024\r\n";
  const Case cases[] = {
      {"outside, then inside the terrain",
       "GeometryTemplate.create Bundle deco\nrun inc\n"
       "GeometryTemplate.create PatchTerrain t\nrun inc\n",
       terrainLines, 7, 400, 1024, ""},
      {"inside, then outside the terrain",
       "GeometryTemplate.create PatchTerrain t\nrun inc\nGeometryTemplate.waterLevel 3\n"
       "GeometryTemplate.create Bundle deco\nrun inc\n",
       terrainLines, 3, 400, 1024, ""},
      {"the sky file once in the sky",
       "run inc\nGeometryTemplate.create PatchTerrain SkyBox\nrun inc\n"
       "GeometryTemplate.create Bundle b\nrun inc\n",
       "GeometryTemplate.File Sky_A\r\n", 10, 400, 2048, "sky_a"},
      {"the lod distance only while no fog end is set",
       "GeometryTemplate.create PatchTerrain t\nrenderer.fogEnd 500\nrun inc\n"
       "renderer.fogEnd 0\nrun inc\n",
       "GeometryTemplate.lodDistance 1000\r\n", 10, 900, 2048, ""},
      {"a line that includes itself", "GeometryTemplate.create PatchTerrain t\nrun inc\n",
       "GeometryTemplate.worldSize 512\r\nrun inc\r\n", 10, 400, 512, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("level/inc.con", c.included);
    const fs::path script = dir.Write("level/init.con", c.script);
    ConfigScript plain;
    plain.Load(script.string());
    LevelConfig config;
    ASSERT_TRUE(config.Load(script.string()));
    EXPECT_FLOAT_EQ(config.waterLevel, c.waterLevel);
    EXPECT_FLOAT_EQ(config.fogEnd, c.fogEnd);
    EXPECT_EQ(config.worldSize, c.worldSize);
    EXPECT_EQ(config.skyGeometry, c.skyGeometry);
    EXPECT_EQ(config.lines, plain.lines);
  }
}

TEST_F(LevelConfigTest, FieldsAreDefinedBeforeAnyFileAndKeptWhenUnset) {
  LevelConfig fresh;
  EXPECT_EQ(fresh.worldSize, 2048);
  EXPECT_FLOAT_EQ(fresh.yScale, 0.6f);
  EXPECT_FLOAT_EQ(fresh.waterLevel, 10.0f);
  EXPECT_EQ(fresh.fogColor, 0xFF000000u);

  LevelConfig config = LoadText("game.setMapId  \"XL_\"Map\"\" \r\nSky.setRotAngle 30\r\n");
  EXPECT_EQ(config.mapId, "XL_Map");
  EXPECT_EQ(config.worldSize, 2048);
  EXPECT_EQ(config.combatMaxZ, 2048);
  EXPECT_FLOAT_EQ(config.sunDirection[2], -0.577f);

  // A second load resets what every load resets and keeps the rest.
  config.texOffsetX = 5;
  config.Load((dir_.path() / "level" / "nothing.con").string());
  EXPECT_EQ(config.mapId, "");
  EXPECT_FLOAT_EQ(config.skyRotation, 0.0f);
  EXPECT_EQ(config.texOffsetX, 5);
}

TEST_F(LevelConfigTest, AMissingScriptStillGetsTheDefaults) {
  LevelConfig config;
  config.worldSize = 4096;
  const fs::path path = dir_.path() / "missing" / "init.con";
  EXPECT_FALSE(config.Load(path.string()));
  EXPECT_EQ(config.combatMaxX, 4096);
  EXPECT_FLOAT_EQ(config.fogEnd, 400.0f);
  EXPECT_FLOAT_EQ(config.fogStart, 200.0f);
  EXPECT_FALSE(fs::exists(path.string() + ".backup"));
  EXPECT_EQ(log_.Text(), "Running config : " + path.string() + "\nError : config not found.\n");
}

// A number beyond the range of a float reads as 0, as in the object files, and no file the
// update or the minimal script writes holds "inf" or "nan", whatever the values in memory.
TEST_F(LevelConfigTest, NumbersBeyondAFloatReadAsZeroAndNoneIsWrittenAsInfOrNan) {
  LevelConfig config = LoadText(
      "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
      "GeometryTemplate.waterLevel 1e308\r\nGeometryTemplate.yScale -1e39\r\n"
      "sky.sunLightDirectionVec 1e40/nan/-inf\r\nSky.setRotAngle 3.5e38\r\n");
  EXPECT_EQ(config.waterLevel, 0.0f);
  EXPECT_EQ(config.yScale, 0.0f);
  EXPECT_EQ(config.sunDirection, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(config.skyRotation, 0.0f);
  const fs::path script = dir_.path() / "level" / "init.con";
  ASSERT_TRUE(config.UpdateFile(script.string()));
  EXPECT_EQ(TempDir::Read(script),
            "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
            "GeometryTemplate.waterLevel 0\r\nGeometryTemplate.yScale -1e39\r\n"
            "sky.sunLightDirectionVec 0/0/0\r\nSky.setRotAngle 3.5e38\r\n");

  const float inf = std::numeric_limits<float>::infinity();
  config.waterLevel = -inf;
  config.yScale = inf;
  config.sunDirection = {std::numeric_limits<float>::quiet_NaN(), inf, 0.5f};
  ASSERT_TRUE(config.UpdateFile(script.string()));
  const fs::path minimal = dir_.path() / "minimal.con";
  ASSERT_TRUE(config.WriteMinimal(minimal.string()));
  for (const fs::path& written : {script, minimal}) {
    const std::string text = TempDir::Read(written);
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_NE(text.find("GeometryTemplate.waterLevel 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sky.sunLightDirectionVec 0/0/0.5\r\n"), std::string::npos) << text;
  }
  EXPECT_NE(TempDir::Read(minimal).find("GeometryTemplate.yScale 0\r\n"), std::string::npos);
}

// A script whose bytes are no script (UTF-16 text, random bytes), the level's own or one it
// includes, fails the load with the reason, is not backed up over the last backup, and the
// update leaves it as it is. Text without a single setting is a script.
TEST_F(LevelConfigTest, AScriptThatIsNoScriptIsRefusedNotBackedUpAndNeverRewritten) {
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("GeometryTemplate.waterLevel 5\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  struct Case {
    const char* what;
    std::string script;
    std::string include;  // "inc.con", when the script runs it
    const char* refused;  // the file in the refusal, or nothing
    const char* reason;   // a part of it
  };
  const Case cases[] = {
      {"the level's script in UTF-16", utf16, "", "init.con", "UTF-16"},
      {"an include in UTF-16", "run inc\r\nGeometryTemplate.waterLevel 1\r\n", utf16, "inc.con",
       "UTF-16"},
      {"a control byte", "rem \x02\x03\r\n", "", "init.con", "control byte 0x02"},
      {"NUL bytes without a byte order mark", utf16.substr(2), "", "init.con", "NUL"},
      {"comments only", "rem nothing\r\n\r\n", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path script = dir.Write("level/init.con", c.script);
    if (!c.include.empty()) dir.Write("level/inc.con", c.include);
    dir.Write("level/init.con.backup", "the last copy that can be read");
    sys::LogCapture log;
    LevelConfig config;
    EXPECT_EQ(config.Load(script.string()), c.refused == nullptr);
    if (c.refused == nullptr) {
      EXPECT_TRUE(config.Refusal().empty());
      EXPECT_EQ(TempDir::Read(dir.path() / "level" / "init.con.backup"), c.script);
      continue;
    }
    const std::string refusal = config.Refusal();
    EXPECT_NE(refusal.find(std::string(c.refused) + "\" cannot be read: "), std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    EXPECT_NE(log.Text().find("Error : config not read : "), std::string::npos) << log.Text();
    const bool topRefused = c.include.empty();
    EXPECT_EQ(TempDir::Read(dir.path() / "level" / "init.con.backup"),
              topRefused ? "the last copy that can be read" : c.script);

    config.waterLevel = 3.0f;
    EXPECT_FALSE(config.UpdateFile(script.string()));
    if (topRefused) {
      EXPECT_EQ(TempDir::Read(script), c.script) << "left as it is";
    } else {
      EXPECT_EQ(TempDir::Read(dir.path() / "level" / "inc.con"), c.include) << "left as it is";
      EXPECT_EQ(TempDir::Read(script), "run inc\r\nGeometryTemplate.waterLevel 3\r\n");
    }
  }
}

// A level script that is not there when the level is saved (deleted while the level was open)
// is written whole from the level's values, as a new level's is; one that is there is updated.
TEST_F(LevelConfigTest, UpdateFileWritesAMissingScriptWholeFromTheLevelsValues) {
  LevelConfig config;
  config.texOffsetX = 3;
  config.texOffsetY = 1;
  config.worldSize = 1024;
  config.yScale = 0.75f;
  config.waterLevel = 6.5f;
  config.sunDirection = {0.5f, 0.25f, -1.0f};
  config.mapId = "XL_Map";
  dir_.Write("level/keep", "");
  const fs::path script = dir_.path() / "level" / "init.con";
  ASSERT_TRUE(config.UpdateFile(script.string())) << log_.Text();
  const fs::path minimal = dir_.path() / "minimal.con";
  ASSERT_TRUE(config.WriteMinimal(minimal.string()));
  EXPECT_EQ(TempDir::Read(script), TempDir::Read(minimal));

  LevelConfig read;
  ASSERT_TRUE(read.Load(script.string()));
  EXPECT_EQ(read.texOffsetX, 3);
  EXPECT_EQ(read.texOffsetY, 1);
  EXPECT_EQ(read.worldSize, 1024);
  EXPECT_EQ(read.yScale, 0.75f);
  EXPECT_EQ(read.waterLevel, 6.5f);
  EXPECT_EQ(read.sunDirection, config.sunDirection);
}

// Lines end at CR LF, LF or a lone CR (old Mac text); the update writes them with CR LF, line for
// line.
TEST_F(LevelConfigTest, LoneCarriageReturnsEndLines) {
  LevelConfig config = LoadText(
      "GeometryTemplate.create PatchTerrain terrainGeometry\rGeometryTemplate.texOffsetX 3\r"
      "GeometryTemplate.worldSize 1024\rGeometryTemplate.waterLevel 1\r\rgame.setMapId M");
  EXPECT_EQ(config.texOffsetX, 3);
  EXPECT_EQ(config.worldSize, 1024);
  EXPECT_EQ(config.waterLevel, 1.0f);
  EXPECT_EQ(config.mapId, "M");
  config.waterLevel = 2.0f;
  const fs::path script = dir_.path() / "level" / "init.con";
  ASSERT_TRUE(config.UpdateFile(script.string()));
  EXPECT_EQ(TempDir::Read(script),
            "GeometryTemplate.create PatchTerrain terrainGeometry\r\n"
            "GeometryTemplate.texOffsetX 3\r\nGeometryTemplate.worldSize 1024\r\n"
            "GeometryTemplate.waterLevel 2\r\n\r\ngame.setMapId M\r\n");
}

TEST_F(LevelConfigTest, WriteMinimalForANew512Level) {
  LevelConfig config;  // a new level's values are the defaults
  const fs::path path = dir_.path() / "init.con";
  ASSERT_TRUE(config.WriteMinimal(path.string()));
  EXPECT_EQ(TempDir::Read(path), TempDir::Read(Fixture("level/minimal512.con")));
}

TEST_F(LevelConfigTest, AMinimalScriptLoadsBack) {
  LevelConfig written;
  written.sunDirection = {0.25f, -0.125f, 0.333333f};
  written.waterLevel = 12.75f;
  written.texOffsetX = 2;
  written.texOffsetY = 3;
  written.yScale = 1.5f;
  written.worldSize = 4096;
  written.mapId = "XL_Map";
  const fs::path path = dir_.path() / "init.con";
  ASSERT_TRUE(written.WriteMinimal(path.string()));

  LevelConfig read;
  read.worldSize = 1;
  ASSERT_TRUE(read.Load(path.string()));
  EXPECT_EQ(read.sunDirection, written.sunDirection);
  EXPECT_EQ(read.waterLevel, written.waterLevel);
  EXPECT_EQ(read.texOffsetX, 2);
  EXPECT_EQ(read.texOffsetY, 3);
  EXPECT_EQ(read.yScale, written.yScale);
  EXPECT_EQ(read.worldSize, 4096);
  EXPECT_EQ(read.mapId, "XL_Map");
  EXPECT_FLOAT_EQ(read.fogEnd, 400.0f);
  EXPECT_FLOAT_EQ(read.fogStart, 200.0f);
  EXPECT_EQ(read.combatMinX, 0);
  EXPECT_EQ(read.combatMaxZ, 4096);
}

TEST_F(LevelConfigTest, UpdateFileRewritesOnlyTheWaterAndSunLines) {
  dir_.CopyFixture("level/Abc");
  const fs::path level = dir_.path() / "level" / "Abc";
  const std::set<std::string> before = FilesUnder(level);

  LevelConfig config;
  config.waterLevel = 7.25f;
  config.sunDirection = {0.1f, 0.2f, -0.3f};
  for (int pass = 0; pass < 2; ++pass) {  // the second pass changes nothing
    ASSERT_TRUE(config.UpdateFile((level / "init.con").string())) << log_.Text();
    EXPECT_EQ(FilesUnder(level), before);
    for (const std::string& file : FilesUnder(Fixture("level/updated"))) {
      EXPECT_EQ(TempDir::Read(level / file), TempDir::Read(Fixture("level/updated") / file))
          << file << " after pass " << pass;
    }
  }
}

TEST_F(LevelConfigTest, UpdateFileKeepsLongLinesWholeAndCreatesMissingIncludes) {
  const std::string longLine = "rem " + std::string(3000, 'x');
  dir_.Write("level/init.con", longLine + "\nrun Missing\nGeometryTemplate.waterLevel 1");
  LevelConfig config;
  config.waterLevel = 2.5f;
  ASSERT_TRUE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "init.con"),
            longLine + "\r\nrun Missing\r\nGeometryTemplate.waterLevel 2.5\r\n");
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "Missing.con"), "");
}

TEST_F(LevelConfigTest, UpdateFileFindsTheIncludesItCreatedInAnotherCase) {
  dir_.Write("level/init.con",
             "run New\r\nrun NEW\r\nrun sub/One\r\nrun Sub/one.CON\r\nrun gone/x\r\n"
             "run GONE/x\r\nrun gone/X\r\n");
  dir_.Write("level/SUB/keep.con", "k");
  LevelConfig config;
  // The includes in a folder that is not there cannot be written.
  EXPECT_FALSE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_EQ(FilesUnder(dir_.path() / "level"),
            (std::set<std::string>{"New.con", "SUB/One.con", "SUB/keep.con", "init.con"}));
}

TEST_F(LevelConfigTest, UpdateFileNeverRewritesAFileItIsRewriting) {
  dir_.Write("level/init.con", "run init\r\nrun A.con\r\nGeometryTemplate.waterLevel 1\r\n");
  dir_.Write("level/a.con", "  Run b\r\nGeometryTemplate.waterLevel 1\r\n");
  dir_.Write("level/b.con", "run ../level/INIT\r\nrun a\r\nsky.sunLightDirectionVec 1/1/1\r\n");
  LevelConfig config;
  config.waterLevel = 3.0f;
  config.sunDirection = {0.0f, 1.0f, 0.0f};
  ASSERT_TRUE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "init.con"),
            "run init\r\nrun A.con\r\nGeometryTemplate.waterLevel 3\r\n");
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "a.con"),
            "  Run b\r\nGeometryTemplate.waterLevel 3\r\n");
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "b.con"),
            "run ../level/INIT\r\nrun a\r\nsky.sunLightDirectionVec 0/1/0\r\n");
  EXPECT_NE(log_.Text().find("Error : config includes itself, not rewritten again : "),
            std::string::npos);
}

TEST_F(LevelConfigTest, UpdateFileFindsAScriptAgainThroughALinkedFolderFromARelativePath) {
  dir_.Write("level/init.con", "run linked/init\r\nrun sub/a\r\nGeometryTemplate.waterLevel 1\r\n");
  dir_.Write("level/sub/a.con",
             "run ../linked/sub/a\r\nrun new\r\nGeometryTemplate.waterLevel 1\r\n");
  fs::create_directory_symlink(".", dir_.path() / "level" / "linked");
  const sys::ScopedCurrentPath inside(dir_.path());
  LevelConfig config;
  config.waterLevel = 4.0f;
  ASSERT_TRUE(config.UpdateFile("level/init.con")) << log_.Text();
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "init.con"),
            "run linked/init\r\nrun sub/a\r\nGeometryTemplate.waterLevel 4\r\n");
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "sub" / "a.con"),
            "run ../linked/sub/a\r\nrun new\r\nGeometryTemplate.waterLevel 4\r\n");
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "sub" / "new.con"), "");
  // Both links lead back to a script being rewritten.
  const std::string log = log_.Text();
  const std::string again = "Error : config includes itself, not rewritten again : ";
  const auto first = log.find(again);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(again, first + 1), std::string::npos) << log;
}

// A script named again through "." and "..", from a relative path, is the one being rewritten
// wherever the name climbs out of a folder that is there, is missing or is a file; through a
// linked folder the system climbs out of the folder the link leads to. Each case runs twice:
// alone, and after "run OTHER", found in another case, has listed the level's folder, so that
// the include is judged from that listing, which must still see links for what they are.
TEST_F(LevelConfigTest, UpdateFileKnowsAScriptAgainThroughDotsAndLinks) {
  struct Case {
    const char* run;
    bool itself;
  };
  const Case cases[] = {
      {"sub/../init", true},
      {"gone/../init", true},
      {"sub/./.././init", true},
      {"a.con/../init", true},
      {"sub/deep/../../init", true},
      {"linked/../init", false},
      {"sub/../sub/a", false},
      {"INIT", true},
      {"alias", true},
      {"sub//../init", true},
      {"./init", true},
  };
  dir_.Write("level/a.con", "");
  dir_.Write("level/other.con", "");
  dir_.Write("level/sub/deep/b.con", "");
  fs::create_directory_symlink("sub/deep", dir_.path() / "level" / "linked");
  fs::create_symlink("init.con", dir_.path() / "level" / "alias.con");
  const sys::ScopedCurrentPath inside(dir_.path());
  for (const std::string listing : {"", "run OTHER\r\n"}) {
    for (const Case& c : cases) {
      const sys::LogCapture log;
      const std::string text = listing + "run " + c.run + "\r\nGeometryTemplate.waterLevel 1\r\n";
      dir_.Write("level/init.con", text);
      LevelConfig config;
      config.waterLevel = 7.0f;
      EXPECT_TRUE(config.UpdateFile("level/init.con")) << listing << c.run << log.Text();
      EXPECT_EQ(log.Text().find("Error : config includes itself") != std::string::npos, c.itself)
          << listing << c.run << log.Text();
      EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "init.con"),
                listing + "run " + c.run + "\r\nGeometryTemplate.waterLevel 7\r\n");
    }
  }
  // Through the link, the include was the missing one beside "deep", and was created there;
  // nothing was created under another case's spelling (the link "alias" is no file of its own).
  EXPECT_EQ(FilesUnder(dir_.path() / "level"),
            (std::set<std::string>{"a.con", "init.con", "other.con", "sub/a.con", "sub/deep/b.con",
                                   "sub/init.con"}));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "level" / "alias.con"));
}

TEST_F(LevelConfigTest, UpdateFileFindsAMissingIncludesFolderInAnotherCase) {
  // Each include is looked for as the editor finds files: folders in another case, a folder
  // preferred over a file of the same name, and a new script created where it was found.
  struct Case {
    const char* run;
    const char* file;  // where the include is afterwards; nothing when it cannot be created
  };
  const Case cases[] = {
      {"Sub/new", "sub/new.con"},      {"sub/DEEP/new", "sub/deep/new.con"},
      {"sub/Other", "sub/other.con"},  {"Both/x", "both/x.con"},
      {"./SUB/../sub/y", "sub/y.con"}, {"gone/new", nullptr},
      {"file.con/new", nullptr},
  };
  dir_.Write("level/sub/other.con", "GeometryTemplate.waterLevel 1\r\n");
  dir_.Write("level/sub/deep/b.con", "");
  dir_.Write("level/Both", "");
  dir_.Write("level/both/a.con", "");
  dir_.Write("level/file.con", "");
  const sys::ScopedCurrentPath inside(dir_.path());
  for (const Case& c : cases) {
    const sys::LogCapture log;
    dir_.Write("level/init.con", std::string("run ") + c.run + "\r\n");
    LevelConfig config;
    config.waterLevel = 3.0f;
    EXPECT_EQ(static_cast<bool>(config.UpdateFile("level/init.con")), c.file != nullptr)
        << c.run << log.Text();
    if (c.file != nullptr) {
      EXPECT_TRUE(fs::is_regular_file(dir_.path() / "level" / c.file)) << c.run;
    }
  }
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "sub" / "other.con"),
            "GeometryTemplate.waterLevel 3\r\n");
  EXPECT_EQ(FilesUnder(dir_.path() / "level"),
            (std::set<std::string>{"Both", "both/a.con", "both/x.con", "file.con", "init.con",
                                   "sub/deep/b.con", "sub/deep/new.con", "sub/new.con",
                                   "sub/other.con", "sub/y.con"}));
}

TEST_F(LevelConfigTest, UpdateFileRewritesNoScriptOutsideTheLevelFolder) {
  // "run" lines that climb out of the level's folder reach files that belong to anything.
  const std::string water = "GeometryTemplate.waterLevel 1\r\n";
  dir_.Write("level/init.con",
             "run ../shared\r\nrun sub/../../other/x\r\nrun sub/../inner\r\n" + water);
  dir_.Write("level/inner.con", water);
  dir_.Write("level/sub/other.con", "");
  dir_.Write("shared.con", water);
  dir_.Write("other/x.con", water);
  LevelConfig config;
  config.waterLevel = 5.0f;
  ASSERT_TRUE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_EQ(TempDir::Read(dir_.path() / "shared.con"), water);
  EXPECT_EQ(TempDir::Read(dir_.path() / "other" / "x.con"), water);
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "inner.con"),
            "GeometryTemplate.waterLevel 5\r\n");
  EXPECT_NE(log_.Text().find("Error : include outside the level folder, not rewritten : " +
                             (dir_.path() / "level" / "../shared.con").string()),
            std::string::npos)
      << log_.Text();
  // Nor does it create a missing one there. A name that a NUL byte cuts short (the system would
  // open "../elsewhere" for it) stands in no script the update rewrites: a file with a NUL byte
  // is left as it is.
  dir_.Write("level/init.con", "run ../missing\r\n");
  ASSERT_TRUE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_FALSE(fs::exists(dir_.path() / "missing.con"));
  const std::string cut("run ../elsewhere\0/../level/x\r\n", 30);
  dir_.Write("level/init.con", cut);
  EXPECT_FALSE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere"));
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "init.con"), cut);
}

TEST_F(LevelConfigTest, UpdateFileRewritesAScriptIncludedFromSeveralPlacesOnce) {
  // Each script names the next one twice: rewritten again at every mention, the last one would
  // be rewritten 2^15 times.
  constexpr int kScripts = 16;
  for (int i = 0; i < kScripts; ++i) {
    const std::string next = "run s" + std::to_string(i + 1) + "\r\n";
    dir_.Write(
        "level/s" + std::to_string(i) + ".con",
        (i + 1 < kScripts ? next + next : std::string()) + "GeometryTemplate.waterLevel 1\r\n");
  }
  LevelConfig config;
  config.waterLevel = 6.0f;
  ASSERT_TRUE(config.UpdateFile((dir_.path() / "level" / "s0.con").string()));
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / ("s" + std::to_string(kScripts - 1) + ".con")),
            "GeometryTemplate.waterLevel 6\r\n");
}

TEST_F(LevelConfigTest, UpdateFileLeavesAScriptItCannotReadAlone) {
  dir_.Write("level/init.con", "run sub\r\nGeometryTemplate.waterLevel 1\r\n");
  dir_.Write("level/sub.con/inside", "kept");  // a folder where a script should be
  LevelConfig config;
  config.waterLevel = 4.0f;
  EXPECT_FALSE(config.UpdateFile((dir_.path() / "level" / "init.con").string()));
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "sub.con" / "inside"), "kept");
  // The including script is still brought up to date.
  EXPECT_EQ(TempDir::Read(dir_.path() / "level" / "init.con"),
            "run sub\r\nGeometryTemplate.waterLevel 4\r\n");
}

}  // namespace
