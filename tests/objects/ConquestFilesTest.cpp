// The six Conquest files: a level's files read and written back byte for byte, the rules of each
// reader and writer, and what loading and saving do with folders and files they cannot read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "objects/ConquestManager.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/render/GameDataSupport.h"
#include "tests/support/PseudoRandomBytes.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using game_data::LinesStartingWith;

// "level" below this folder holds the input files and "saved" the text expected after loading and
// saving them.
const fs::path kFixture = fs::path(MORVANTA_FIXTURES) / "conquest";

std::string ReadAll(const fs::path& path) { return TempDir::Read(path); }

// The manager is built on the object manager inside fresh, so fresh has to be declared first and
// is destroyed last.
class ConquestFilesTest : public testing::Test {
 protected:
  FreshObjects fresh;
  ConquestManager conquest{fresh.objects};
  TempDir folder;
};

// ---- A level's files ----

TEST_F(ConquestFilesTest, FixtureLevelLoadsAndSavesToTheKeptFilesThenSavesAgainUnchanged) {
  // The capture has to exist before the load, because the log lines are a part of what is checked.
  sys::LogCapture log;
  // The folder is spelled "Conquest" on disk.
  conquest.LoadConquest((kFixture / "level").string() + "/" + kConquestFolder);

  std::vector<std::string> tried;
  for (const char* name : kConquestFileNames) {
    // The log names the folder as "conquest", in lower case, although the directory on disk is
    // spelled differently.
    tried.push_back("Loading conquest : " + (kFixture / "level").string() + "/conquest/" + name);
  }
  // Comparing whole vectors checks the number of lines and their order as well as their text.
  EXPECT_EQ(LinesStartingWith(log, "Loading conquest : "), tried) << "in the files' order";
  EXPECT_EQ(LinesStartingWith(log, "controlpointtemplate<-"),
            (std::vector<std::string>{"controlpointtemplate<-hilltemplate",
                                      "controlpointtemplate<-village"}));
  EXPECT_EQ(LinesStartingWith(log, "objectspawnertemplate<-"),
            (std::vector<std::string>{"objectspawnertemplate<-tankspawner",
                                      "objectspawnertemplate<-jeepspawner"}));
  EXPECT_EQ(LinesStartingWith(log, "soldierspawntemplate<-"),
            (std::vector<std::string>{"soldierspawntemplate<-hillspawn1",
                                      "soldierspawntemplate<-villagespawn"}))
      << "the byte order mark is not part of the first line";
  EXPECT_EQ(LinesStartingWith(log, "spawnmananger<-new ").size(), 7u);

  // What the dialogs and the markers read.
  const ControlPointTemplate* hill = conquest.FindControlPointTemplate("hilltemplate");
  ASSERT_NE(hill, nullptr);
  EXPECT_EQ(hill->controlPointName, "Hill Top");
  // The fields are checked directly because the text written back could be right even if a value
  // had only been carried along as an unparsed line.
  EXPECT_FLOAT_EQ(hill->radius, 22.5f);
  EXPECT_EQ(hill->onlyTakeableByTeam, 2);
  EXPECT_EQ(hill->team1Geometry, "flagge_m1");
  const ControlPointTemplate* village = conquest.FindControlPointTemplate("village");
  ASSERT_NE(village, nullptr);
  EXPECT_FALSE(village->canChangeTeam);
  EXPECT_EQ(village->team, 2);
  const ObjectSpawnerTemplate* tanks = conquest.FindObjectSpawnerTemplate("tankspawner");
  ASSERT_NE(tanks, nullptr);
  // Both delays are 30. Equal delays are what the writer puts out as a single SpawnDelay line.
  EXPECT_EQ(tanks->minSpawnDelay, 30);
  EXPECT_EQ(tanks->maxSpawnDelay, 30);
  EXPECT_TRUE(tanks->teamOnVehicle);
  ASSERT_EQ(conquest.controlPoints.size(), 3u);
  EXPECT_TRUE(conquest.controlPoints[0]->isControlPoint);
  // Rotations are held in radians and written in degrees, so a quarter turn is 1.5707964 here. The
  // tolerance allows for the conversion.
  EXPECT_NEAR(conquest.controlPoints[0]->rotation.x, 1.5707964f, 1e-6f);
  EXPECT_EQ(conquest.controlPoints[1]->color, 0xFFFF0000u) << "read, though never written";
  // An instance whose template is unknown is not dropped, as saving would then remove it from the
  // level.
  EXPECT_EQ(conquest.controlPoints[2]->templateName, "missingtemplate") << "kept";
  ASSERT_EQ(conquest.objectSpawners.size(), 2u);
  EXPECT_EQ(conquest.objectSpawners[0]->osId, 7);
  // A team that was not given is kept as kUnsetId, so that it stays distinct from a team that was.
  EXPECT_EQ(conquest.objectSpawners[0]->team, kUnsetId);
  EXPECT_TRUE(conquest.soldierSpawns[1]->isSoldierSpawn);

  const fs::path first = folder.path() / "first" / "conquest";
  // Neither "first" nor the folder below it exists yet; saving creates both.
  ASSERT_TRUE(conquest.SaveConquest(first.string()).ok());
  for (const char* name : kConquestFileNames) {
    // The comparison is with the kept output, not with the input, because the writer puts known
    // lines into its own order and fills in defaults.
    EXPECT_EQ(ReadAll(first / name), ReadAll(kFixture / "saved" / name)) << name;
  }

  // A second object manager, so that nothing registered by the first load can help the second.
  FreshObjects freshAgain;
  ConquestManager again(freshAgain.objects);
  again.LoadConquest(first.string());
  const fs::path second = folder.path() / "second" / "conquest";
  ASSERT_TRUE(again.SaveConquest(second.string()).ok());
  for (const char* name : kConquestFileNames) {
    // What has been written once must come out unchanged the next time. Otherwise a level would
    // drift with every save.
    EXPECT_EQ(ReadAll(second / name), ReadAll(first / name)) << name;
  }
}

TEST_F(ConquestFilesTest, NewTemplatesAreWrittenWithTheirFixedLinesAndKeepTheirFormAfterALoad) {
  auto point = std::make_unique<ControlPointTemplate>();
  point->name = "NewTemplate";
  point->controlPointName = "New";
  point->objectSpawnerId = point->spawnGroupId = 1;
  point->geometry = "flagbase_m1";
  point->team1Geometry = "flagge_m1";
  point->team2Geometry = "flagus_m1";
  // This flag selects the fixed lines that follow the known fields of a new template. The extra
  // line set below must then be absent from the text.
  point->isNew = true;
  point->extraLines = {"never written for a new one"};
  // The key and the name are in mixed case and are written that way. Only reading turns names into
  // lower case.
  conquest.controlPointTemplates["NewTemplate"] = std::move(point);
  auto instance = std::make_unique<ObjectInstance>();
  instance->templateName = "NewTemplate";
  instance->isControlPoint = true;
  instance->position = {1.5f, 2, 3};
  // Half a radian is 0.5 * 180 / pi = 28.6479 degrees, which is the number expected in the
  // rotation line below.
  instance->rotation = {0, 0.5f, 0};
  // One component other than 1 is enough for the scale line to be written, and then with all
  // three.
  instance->scale = {1, 1, 2};
  instance->osId = 3;
  conquest.controlPoints.push_back(std::move(instance));

  const std::string templates = CrLf({
      "NetworkableInfo.createNewInfo ControlPointInfo",
      "NetworkableInfo.setPredictionMode PMNone",
      "NetworkableInfo.setBasePriority c_NIGhostAlways",
      "",
      "ObjectTemplate.create ControlPoint NewTemplate",
      "ObjectTemplate.networkableInfo ControlPointInfo",
      "ObjectTemplate.setControlPointName New",
      "ObjectTemplate.radius 20",
      "ObjectTemplate.team 0",
      "ObjectTemplate.spawnGroupId 1",
      "ObjectTemplate.objectSpawnerId 1",
      "ObjectTemplate.timeToGetControl 10",
      "ObjectTemplate.timeToLoseControl 10",
      "ObjectTemplate.geometry flagbase_m1",
      "ObjectTemplate.hasCollisionPhysics 1",
      "ObjectTemplate.areaValue 20",
      "ObjectTemplate.disableIfEnemyInsideRadius 0",
      "ObjectTemplate.disableWhenLosingControl 0",
      "ObjectTemplate.loseControlWhenEnemyClose 1",
      "ObjectTemplate.loseControlWhenNotClose 0",
      "ObjectTemplate.addTemplate AnimatedFlag",
      "ObjectTemplate.setPosition 0/8.2/0",
      "ObjectTemplate.setTeamGeometry 1 flagge_m1",
      "ObjectTemplate.setTeamGeometry 2 flagus_m1",
      "",
  });
  // The template text is compared first, because the same string serves as the input of the second
  // half.
  EXPECT_EQ(conquest.ConquestText(ConquestFile::ControlPointTemplates), templates);
  EXPECT_EQ(conquest.ConquestText(ConquestFile::ControlPoints),
            CrLf({"rem", "rem ***  ***", "rem", "Object.create NewTemplate",
                  "Object.absolutePosition 1.5/2/3", "Object.rotation 0/28.6479/0",
                  "Object.geometry.scale 1/1/2", "Object.setOSId 3"}));

  // Read back, the fixed lines are extra lines of a template from the file, written in place.
  ConquestManager again(fresh.objects);
  ASSERT_TRUE(again.ReadConquestText(ConquestFile::ControlPointTemplates, templates).ok());
  // The first place where "NewTemplate" occurs is the create line, and 11 is its length. The
  // control point name "New" keeps its capital, so only template names are lower-cased.
  const std::string lowered = [&] {
    std::string text = templates;
    text.replace(text.find("NewTemplate"), 11, "newtemplate");
    return text;
  }();
  // The loaded template is no longer new, so these lines come from what was read and must still
  // stand in the same places.
  EXPECT_EQ(again.ConquestText(ConquestFile::ControlPointTemplates), lowered);
}

TEST_F(ConquestFilesTest, NothingToSaveGivesTheHeaderAndFiveEmptyFiles) {
  const fs::path target = folder.path() / "conquest";
  ASSERT_TRUE(conquest.SaveConquest(target.string()).ok()) << "the folder is created";
  // The header belongs to the file, not to a template, so it is written even when there are no
  // blocks. The empty string at the end is the blank line that closes it.
  EXPECT_EQ(ReadAll(target / "ControlPointTemplates.con"),
            CrLf({"NetworkableInfo.createNewInfo ControlPointInfo",
                  "NetworkableInfo.setPredictionMode PMNone",
                  "NetworkableInfo.setBasePriority c_NIGhostAlways", ""}));
  // Starts at 1 because index 0 is the control point template file, the one with the header.
  for (int k = 1; k < kConquestFileCount; ++k) {
    EXPECT_EQ(ReadAll(target / kConquestFileNames[k]), "") << kConquestFileNames[k];
  }
}

// ---- The rules of each reader and writer ----

struct FileCase {
  // Describes the rule under test and is printed when the case fails.
  const char* what;
  // Chooses the reader and the writer. The same lines mean different things in different files.
  ConquestFile file;
  std::vector<std::string> lines;     // the file, CR LF
  std::vector<std::string> expected;  // what is written back, CR LF
};

// Also the start of PointBlock, where its four entries take the indexes 0 to 3.
const std::vector<std::string> kHeader = {"NetworkableInfo.createNewInfo ControlPointInfo",
                                          "NetworkableInfo.setPredictionMode PMNone",
                                          "NetworkableInfo.setBasePriority c_NIGhostAlways", ""};

// A control point block of the given name whose fields the file left to their defaults but for
// `team` and `radius`, followed by `extra` lines.
std::vector<std::string> PointBlock(const std::string& name, const std::string& team = "0",
                                    const std::string& radius = "20",
                                    std::vector<std::string> extra = {}) {
  // The create line gets index 4, followed by networkableInfo 5, radius 6, team 7, spawnGroupId 8
  // and objectSpawnerId 9. One case below changes a line by its index and depends on this order.
  std::vector<std::string> lines = kHeader;
  // A loop over a braced list needs elements of one type, which is why the plain literals are
  // wrapped in std::string.
  for (const std::string& line : {"ObjectTemplate.create ControlPoint " + name,
                                  std::string("ObjectTemplate.networkableInfo ControlPointInfo"),
                                  "ObjectTemplate.radius " + radius, "ObjectTemplate.team " + team,
                                  std::string("ObjectTemplate.spawnGroupId 0"),
                                  std::string("ObjectTemplate.objectSpawnerId 0"),
                                  std::string("ObjectTemplate.timeToGetControl 10"),
                                  std::string("ObjectTemplate.timeToLoseControl 10")}) {
    lines.push_back(line);
  }
  // Extra lines come after all known fields, wherever they stood in the block that was read.
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back("");
  return lines;
}

// An instance starts with a comment of three lines and, unlike a template block, has no blank line
// at its end.
std::vector<std::string> InstanceLines(const std::string& name, std::vector<std::string> more) {
  std::vector<std::string> lines = {"rem", "rem ***  ***", "rem", "Object.create " + name};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Joins the fixture with the table, so each case gets its own manager and starts without objects.
class FileRulesTest : public ConquestFilesTest, public testing::WithParamInterface<FileCase> {};

TEST_P(FileRulesTest, ReadsAndWritesBack) {
  const FileCase& c = GetParam();
  sys::LogCapture log;
  // Even the odd inputs of the table are accepted as text. The difference shows only in what is
  // written back.
  ASSERT_TRUE(conquest.ReadConquestText(c.file, CrLf(c.lines)).ok()) << c.what;
  EXPECT_EQ(conquest.ConquestText(c.file), CrLf(c.expected)) << c.what;
}

// Input and output differ on purpose. In the first case MinSpawnDelay 5 is overwritten when
// SpawnDelay 30 sets both delays, and equal delays are written as one line. Missing fields appear
// with their defaults, and unknown lines are kept after the known ones. A float beyond about
// 3.4e38, such as 1e39, reads as 0, while an integer of 40 digits stops at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileRulesTest,
    testing::Values(
        FileCase{"one SpawnDelay is both delays and is written as one",
                 ConquestFile::ObjectSpawnerTemplates,
                 {"ObjectTemplate.create ObjectSpawner s", "ObjectTemplate.MinSpawnDelay 5",
                  "ObjectTemplate.SpawnDelay 30"},
                 {"ObjectTemplate.create ObjectSpawner s", "ObjectTemplate.SpawnDelay 30",
                  "ObjectTemplate.SpawnDelayAtStart 0", "ObjectTemplate.TimeToLive 45",
                  "ObjectTemplate.Distance 40", "ObjectTemplate.DamageWhenLost 10", ""}},
        FileCase{"unableToChangeTeam 0 leaves the point capturable, and nothing is written",
                 ConquestFile::ControlPointTemplates,
                 {"ObjectTemplate.create ControlPoint p", "ObjectTemplate.unableToChangeTeam 0"},
                 PointBlock("p")},
        FileCase{"networkableInfo is not written twice; lines before the first block go",
                 ConquestFile::ControlPointTemplates,
                 {"rem before", "ObjectTemplate.team 2", "ObjectTemplate.create ControlPoint p",
                  "ObjectTemplate.networkableInfo Other"},
                 PointBlock("p")},
        FileCase{"an instance with defaults and an OS id: five lines and the id",
                 ConquestFile::ObjectSpawners,
                 {"Object.create s", "Object.rotation 0/0/0", "Object.geometry.scale 1/1/1",
                  "Object.setOSId 3"},
                 InstanceLines("s", {"Object.absolutePosition 0/0/0", "Object.setOSId 3"})},
        FileCase{"numbers single precision cannot hold read as 0; a short triple is filled",
                 ConquestFile::SoldierSpawns,
                 {"Object.create s", "Object.absolutePosition 1e39/-1e999/", "Object.rotation 90",
                  "Object.geometry.scale 2"},
                 InstanceLines("s", {"Object.absolutePosition 0/0/0", "Object.rotation 90/0/0",
                                     "Object.geometry.scale 2/0/0"})},
        FileCase{"integers: 40 digits saturate, \"1/2\" is 1, a bare key 0, 1e999 is no float",
                 ConquestFile::ControlPointTemplates,
                 {"ObjectTemplate.create ControlPoint p",
                  "ObjectTemplate.team 1234567890123456789012345678901234567890",
                  "ObjectTemplate.radius 1e999", "ObjectTemplate.spawnGroupId 1/2",
                  "ObjectTemplate.objectSpawnerId", "ObjectTemplate.setControlPointName",
                  "ObjectTemplate.geometry"},
                 [] {
                   // The huge team saturates at the largest 32-bit integer and the radius of 1e999
                   // becomes 0. The keys without a value leave no trace beyond the defaults.
                   auto lines = PointBlock("p", "2147483647", "0");
                   // Index 8 is the spawnGroupId line: four header lines and the four lines before
                   // it in the block. "1/2" is read up to the slash.
                   lines[8] = "ObjectTemplate.spawnGroupId 1";
                   return lines;
                 }()},
        FileCase{
            "a bare team word line and team 3 are kept as read",
            ConquestFile::ControlPointTemplates,
            {"ObjectTemplate.create ControlPoint p", "ObjectTemplate.setTeamGeometry",
             "ObjectTemplate.setTeamGeometry 3 x", "ObjectTemplate.setTeamGeometry 1"},
            PointBlock("p", "0", "20",
                       {"ObjectTemplate.setTeamGeometry", "ObjectTemplate.setTeamGeometry 3 x"})},
        FileCase{"an unclosed comment is kept and closed, so the next block is not swallowed",
                 ConquestFile::ControlPointTemplates,
                 {"ObjectTemplate.create ControlPoint p", "beginrem", "ObjectTemplate.team 2", ""},
                 PointBlock("p", "0", "20", {"beginrem", "ObjectTemplate.team 2", "", "endrem"})},
        FileCase{"an orphan endrem is an extra line; run lines are not followed",
                 ConquestFile::ControlPointTemplates,
                 {"ObjectTemplate.create ControlPoint p", "endrem", "run other.con"},
                 PointBlock("p", "0", "20", {"endrem", "run other.con"})},
        FileCase{"a later block of the same name replaces the first in its place",
                 ConquestFile::SoldierSpawnTemplates,
                 {"ObjectTemplate.create SpawnPoint A", "ObjectTemplate.setSpawnId 1",
                  "ObjectTemplate.create SpawnPoint B", "ObjectTemplate.create SpawnPoint a",
                  "ObjectTemplate.setSpawnId 2"},
                 {"ObjectTemplate.create SpawnPoint a", "ObjectTemplate.setSpawnId 2",
                  "ObjectTemplate.setGroup 0", "", "ObjectTemplate.create SpawnPoint b",
                  "ObjectTemplate.setSpawnId 0", "ObjectTemplate.setGroup 0", ""}},
        FileCase{"a long extra line stays whole; paratrooper \"no\" is true",
                 ConquestFile::SoldierSpawnTemplates,
                 {"ObjectTemplate.create SpawnPoint s", "rem " + std::string(5000, 'x'),
                  "ObjectTemplate.setSpawnAsParaTroper no"},
                 {"ObjectTemplate.create SpawnPoint s", "ObjectTemplate.setSpawnId 0",
                  "ObjectTemplate.setGroup 0", "ObjectTemplate.setSpawnAsParaTroper 1",
                  "rem " + std::string(5000, 'x'), ""}},
        FileCase{
            "a team word other than 1 or 2 is kept; a team template name is lower-cased",
            ConquestFile::ObjectSpawnerTemplates,
            {"ObjectTemplate.create ObjectSpawner s", "ObjectTemplate.setObjectTemplate 0 X",
             "ObjectTemplate.setObjectTemplate 2 Jeep", "ObjectTemplate.teamOnVehicle 0"},
            {"ObjectTemplate.create ObjectSpawner s", "ObjectTemplate.setObjectTemplate 2 jeep",
             "ObjectTemplate.SpawnDelay 25", "ObjectTemplate.SpawnDelayAtStart 0",
             "ObjectTemplate.TimeToLive 45", "ObjectTemplate.Distance 40",
             "ObjectTemplate.DamageWhenLost 10", "ObjectTemplate.setObjectTemplate 0 X", ""}}));

TEST_F(ConquestFilesTest, AnUnclosedCommentAndAFileOfNulBytesAreLogged) {
  sys::LogCapture log;
  // The open comment runs to the end of the file, so object b is a part of it. That is logged as
  // an error, yet the text still counts as read.
  EXPECT_TRUE(conquest
                  .ReadConquestText(ConquestFile::ControlPoints,
                                    CrLf({"Object.create a", "beginrem", "Object.create b"}))
                  .ok());
  EXPECT_EQ(conquest.controlPoints.size(), 1u);
  EXPECT_EQ(LinesStartingWith(log, "Error : a \"beginrem\"").size(), 1u);

  // The length is given because the literal contains NUL bytes; without it the string would end
  // after the "O". There is no byte order mark here, so the NUL bytes are what gives the text
  // away.
  const std::string utf16("O\0b\0j\0", 6);
  const sys::Status refused = conquest.ReadConquestText(ConquestFile::SoldierSpawns, utf16);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.reason().find("NUL"), std::string::npos);
  // The refusal comes before any object is added.
  EXPECT_TRUE(conquest.soldierSpawns.empty());
}

// Bytes that are no script are refused, each with its reason, and add nothing; text without a
// single object is text.
TEST_F(ConquestFilesTest, BytesThatAreNoScriptAreRefusedAndTextWithoutObjectsIsRead) {
  struct Case {
    const char* what;
    // A std::string and not a pointer, as several cases contain NUL bytes and need their full
    // length.
    std::string bytes;
    const char* reason;  // a part of the refusal; nothing for bytes that are read
  };
  // The two lists of bytes mark the boundary. Tab, form feed, vertical tab, a final Ctrl+Z and
  // letters above 0x7F belong to text; a NUL, the byte 0x02 or the byte order mark of UTF-16 does
  // not.
  const Case cases[] = {
      {"UTF-16 little-endian", std::string("\xFF\xFEO\0b\0", 6), "UTF-16"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0O\0b", 6), "UTF-16"},
      {"NUL bytes", std::string("Object.create a\r\n\0", 18), "NUL"},
      {"a control byte", "Object.create a\r\nObject.setTeam \x02\r\n", "0x02"},
      {"empty", "", nullptr},
      {"comments only", "rem nothing here\r\nbeginrem\r\nendrem\r\n", nullptr},
      {"tabs, form feeds and a final Ctrl+Z", "\tObject.create a\f\v\r\n\x1A", nullptr},
      {"Latin-1 letters", "Object.create ch\xE2teau\r\n", nullptr},
  };
  sys::LogCapture log;
  for (const Case& c : cases) {
    // A new manager for each case, so that an object read in one cannot hide in the count of
    // another.
    ConquestManager read(fresh.objects);
    const sys::Status status = read.ReadConquestText(ConquestFile::SoldierSpawns, c.bytes);
    // A case without a reason is one that must be read.
    EXPECT_EQ(status.ok(), c.reason == nullptr) << c.what;
    if (c.reason != nullptr) {
      EXPECT_NE(status.reason().find(c.reason), std::string::npos) << status.reason();
      EXPECT_TRUE(read.soldierSpawns.empty()) << c.what;
    }
  }
}

// A file whose lines end in a lone CR (old Mac text) reads as the same file with CR LF.
TEST_F(ConquestFilesTest, LoneCarriageReturnsEndLinesInEveryFile) {
  // The fixture files are converted here instead of being kept twice, so both variants always have
  // the same content.
  sys::LogCapture log;
  for (const char* name : kConquestFileNames) {
    const std::string crLf = ReadAll(kFixture / "level" / "Conquest" / name);
    std::string cr;
    for (std::size_t at = 0; at < crLf.size(); ++at) {
      // For "a\r\nb" the index moves from the CR to the LF, and the next line appends a CR in its
      // place, giving "a\rb". A lone LF would become a CR as well. At the last character compare()
      // just sees a shorter piece and does not match.
      if (crLf.compare(at, 2, "\r\n") == 0) ++at;  // the CR stays, the LF goes
      cr += crLf[at] == '\n' ? '\r' : crLf[at];
    }
    // Makes sure the conversion left no LF, since one remaining line end could hide a reader that
    // ignores CR.
    ASSERT_EQ(cr.find('\n'), std::string::npos) << name;
    // Each text is given to every reader, not only to its own, so the line splitting is tested in
    // all of them.
    for (int k = 0; k < kConquestFileCount; ++k) {
      const auto file = static_cast<ConquestFile>(k);
      ConquestManager fromCrLf(fresh.objects);
      ConquestManager fromCr(fresh.objects);
      ASSERT_TRUE(fromCrLf.ReadConquestText(file, crLf).ok());
      ASSERT_TRUE(fromCr.ReadConquestText(file, cr).ok());
      // Compares the written texts, which cover whatever the readers have kept, extra lines
      // included.
      EXPECT_EQ(fromCr.ConquestText(file), fromCrLf.ConquestText(file)) << name << " as " << k;
    }
  }
}

// The scale and rotation lines are left out on the values as written: a scale within rounding of
// 1 is written as 1/1/1, and a rotation no float holds in degrees as 0/0/0. No number is written
// as "inf" or "nan".
TEST_F(ConquestFilesTest, InstancesLeaveOutWhatWouldBeWrittenAsTheDefault) {
  // The texts show six significant digits, and the decision follows from them: 1.0000001 is
  // written as 1 and its line is left out, while 1.00001 needs all six and stays. A rotation of
  // 1e37 radians is about 5.7e38 degrees, beyond the largest float of about 3.4e38, so it counts
  // as 0.
  struct Case {
    const char* what;
    math::Vec3 rotation;
    math::Vec3 scale;
    std::vector<std::string> lines;  // after the position line
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"a scale within rounding of 1", {0, 0, 0}, {1.0000001f, 0.9999999f, 1}, {}},
      {"a scale just beyond it",
       {0, 0, 0},
       {1.00001f, 1, 1},
       {"Object.geometry.scale 1.00001/1/1"}},
      {"a rotation beyond a float in degrees", {1e37f, 0, 0}, {1, 1, 1}, {}},
      {"numbers that are not finite", {nan, 0, 0}, {inf, 1, 1}, {"Object.geometry.scale 0/1/1"}},
      {"a small rotation", {1e-6f, 0, 0}, {1, 1, 1}, {"Object.rotation 5.72958e-05/0/0"}},
  };
  for (const Case& c : cases) {
    ConquestManager written(fresh.objects);
    auto instance = std::make_unique<ObjectInstance>();
    instance->templateName = "s";
    // None of these is a finite number, so each is written as 0. The position line itself is never
    // left out, unlike rotation and scale.
    instance->position = {inf, -inf, nan};
    instance->rotation = c.rotation;
    instance->scale = c.scale;
    written.soldierSpawns.push_back(std::move(instance));
    // The position line comes first in every case, and the case adds only what should follow it.
    std::vector<std::string> lines = {"Object.absolutePosition 0/0/0"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const std::string text = written.ConquestText(ConquestFile::SoldierSpawns);
    EXPECT_EQ(text, CrLf(InstanceLines("s", lines))) << c.what;
    // Read and written again, the text stays.
    ConquestManager again(fresh.objects);
    ASSERT_TRUE(again.ReadConquestText(ConquestFile::SoldierSpawns, text).ok());
    EXPECT_EQ(again.ConquestText(ConquestFile::SoldierSpawns), text) << c.what;
  }
}

// ---- Hostile files ----

// Reads `text` as each of the six files; what is written back reads again to the same text, and a
// refused text adds nothing.
void ExpectStableAsEveryFile(ObjectManager& objects, std::string_view text,
                             const std::string& what) {
  // The verdict depends on the bytes alone, so it is taken once and must hold for all readers.
  const bool refused = !sys::CheckScriptText(text);
  for (int k = 0; k < kConquestFileCount; ++k) {
    const auto file = static_cast<ConquestFile>(k);
    ConquestManager read(objects);
    // A failed ASSERT ends this function, not the test, so the caller still goes on to its next
    // text.
    ASSERT_EQ(read.ReadConquestText(file, text).ok(), !refused) << what << " as " << k;
    const std::string once = read.ConquestText(file);
    if (refused) {
      ConquestManager empty(objects);
      // Compared with a fresh manager and not with an empty string, because the control point
      // template file has its header even without templates.
      EXPECT_EQ(once, empty.ConquestText(file)) << what << " as " << k;
    }
    // The second reading starts from the written text, so it must succeed even where the original
    // was refused.
    ConquestManager again(objects);
    ASSERT_TRUE(again.ReadConquestText(file, once).ok());
    // The first writing may change the text, but the second must not. This catches a line that is
    // dropped, doubled or moved on each save.
    ASSERT_EQ(again.ConquestText(file), once) << what << " as " << k;
  }
}

TEST_F(ConquestFilesTest, EveryPrefixOfTheFixtureFilesReadsAsEachFileAndWritesBackStable) {
  sys::LogCapture log;
  for (const char* name : kConquestFileNames) {
    const std::string text = ReadAll(kFixture / "level" / "Conquest" / name);
    // Runs from the empty text up to and including the whole file, so cuts fall inside keys,
    // numbers, comments and between CR and LF.
    for (std::size_t size = 0; size <= text.size(); ++size) {
      // The cut is made on a view and copies nothing. With a text for every length, copies would
      // grow with the square of the file size.
      ExpectStableAsEveryFile(fresh.objects, std::string_view(text).substr(0, size),
                              std::string(name) + " cut at " + std::to_string(size));
    }
  }
}

TEST_F(ConquestFilesTest, HostileFilesReadWithoutFault) {
  sys::LogCapture log;
  std::string manyBlocks;
  // All blocks have one name, so each replaces the one before it. This covers the cost of looking
  // up the name 100,000 times as well as the result.
  for (int k = 0; k < 100000; ++k) manyBlocks += "ObjectTemplate.create SpawnPoint same\r\n";
  // 1 << 20 is 1,048,576 characters of name, far beyond any line buffer of a fixed size.
  const std::string megabyteLine = "Object.create " + std::string(1 << 20, 'x') + "\r\n";
  // The strings with NUL bytes are given with their length. The first has 36 characters up to the
  // "a", then the NUL and CR LF, which makes 39.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"NUL bytes", std::string("ObjectTemplate.create ControlPoint a\0\r\n", 39)},
      {"a line of a megabyte", megabyteLine},
      {"a key and a megabyte of value",
       "ObjectTemplate.create ObjectSpawner a\r\nObjectTemplate.setObjectTemplate 1 " +
           std::string(1 << 20, 'y')},
      {"huge and odd numbers",
       CrLf({"ObjectTemplate.create ControlPoint a", "ObjectTemplate.radius 1e999",
             "ObjectTemplate.team -99999999999999999999999999999999999999999",
             "ObjectTemplate.spawnGroupId 1/2", "Object.create b",
             "Object.absolutePosition 1e999/nan/-inf", "Object.rotation 1e38/-1e38/3e38",
             "Object.geometry.scale 1/2", "Object.setOSId 4294967295"})},
      {"bare keys", CrLf({"ObjectTemplate.create", "ObjectTemplate.create ControlPoint",
                          "ObjectTemplate.create SpawnPoint x", "ObjectTemplate.setGroup",
                          "ObjectTemplate.setSpawnId", "Object.create", "Object.absolutePosition",
                          "Object.setTeam", "ObjectTemplate.setTeamGeometry",
                          "ObjectTemplate.setObjectTemplate"})},
      {"an unclosed comment", CrLf({"ObjectTemplate.create ObjectSpawner a", "beginrem",
                                    "rem inside", "ObjectTemplate.create ObjectSpawner b"})},
      {"100,000 blocks of one name", manyBlocks},
      {"line ends of every kind", "Object.create a\rObject.create b\n\r\nObject.create c\r\r\n"},
      {"UTF-16 with its byte order mark", std::string("\xFF\xFEO\0b\0j\0\r\0\n\0", 12)},
      {"a byte order mark of UTF-16 alone", "\xFE\xFF"},
      {"a control byte", "Object.create a\x1B[0m\r\n"},
      {"random bytes", PseudoRandomBytes(7, 300)},
  };
  // Some of these texts are refused and others read. The helper decides which by the script check,
  // so the list needs no expected result.
  for (const auto& [what, text] : files) ExpectStableAsEveryFile(fresh.objects, text, what);

  ConquestManager many(fresh.objects);
  ASSERT_TRUE(many.ReadConquestText(ConquestFile::SoldierSpawnTemplates, manyBlocks).ok());
  // One template is left, the last block read. The helper above compares only texts and would not
  // show how many are held.
  EXPECT_EQ(many.soldierSpawnTemplates.size(), 1u);
}

// ---- Folders and files that cannot be read ----

TEST_F(ConquestFilesTest, OneFolderWhateverItsSpellingIsReadAndWrittenInPlace) {
  // A level normally has one such folder, but a file system that distinguishes case can hold
  // several spellings side by side.
  struct Case {
    std::vector<const char*> onDisk;  // spellings of the folder, the first holding a control point
    const char* used;                 // the one loading and saving use
  };
  // The two spellings are created in both orders, so the result cannot depend on which comes first
  // in the directory. If the lower-case one exists it is used; otherwise the only spelling there
  // is.
  for (const Case& c : {Case{{"CONQUEST"}, "CONQUEST"}, Case{{"Conquest", "conquest"}, "conquest"},
                        Case{{"conquest", "Conquest"}, "conquest"}}) {
    TempDir level;
    for (const char* spelling : c.onDisk) {
      // The object's name carries the spelling of its folder, so a loaded object can be traced
      // back to it.
      level.Write(fs::path(spelling) / "ControlPoints.con",
                  CrLf({std::string("Object.create in_") + spelling}));
    }
    FreshObjects objects;
    ConquestManager manager(objects.objects);
    manager.LoadConquest(level.File(kConquestFolder));
    // Exactly one object means that the folders are not merged when there are two.
    ASSERT_EQ(manager.controlPoints.size(), 1u) << c.used;
    // Reading lower-cases names, so "in_CONQUEST" is expected as "in_conquest". With two folders
    // both names become alike, and the file written below shows which folder was used.
    EXPECT_EQ(manager.controlPoints[0]->templateName,
              sys::ToLowerAscii(std::string("in_") + c.used));
    // Makes the text to be saved differ from what is on disk, so that finding it proves the save
    // went into this folder.
    manager.controlPoints[0]->templateName = "edited";
    ASSERT_TRUE(manager.SaveConquest(level.File(kConquestFolder)).ok()) << c.used;
    EXPECT_NE(ReadAll(level.path() / c.used / "ControlPoints.con").find("Object.create edited"),
              std::string::npos)
        << c.used;
    // This file did not exist before. Saving writes the files that were missing into the same
    // folder.
    EXPECT_TRUE(fs::exists(level.path() / c.used / "SoldierSpawns.con")) << c.used;
    std::size_t folders = 0;
    // is_directory() adds 1 or 0, so this counts folders only.
    for (const auto& entry : fs::directory_iterator(level.path())) folders += entry.is_directory();
    EXPECT_EQ(folders, c.onDisk.size()) << "no new spelling";
  }
}

TEST_F(ConquestFilesTest, AnUnreadFileIsLeftAloneAndReportedThenCarriedBySaveAs) {
  // The 15 characters of the line, CR LF and two NUL bytes make 19. The length is given so that
  // the NUL bytes are kept.
  const std::string refused("Object.create a\r\n\0\0", 19);
  const fs::path level = folder.path() / "level" / "conquest";
  folder.Write("level/conquest/ObjectSpawns.con", refused);
  folder.Write("level/conquest/ControlPoints.con", CrLf({"Object.create p"}));
  fs::create_directories(level / "SoldierSpawns.con");  // there, but no file to read

  sys::LogCapture log;
  conquest.LoadConquest(level.string());
  // One error for the file with the NUL bytes and one for the folder in place of a file.
  EXPECT_EQ(LinesStartingWith(log, "Error : conquest file not read : ").size(), 2u);
  EXPECT_TRUE(conquest.objectSpawners.empty());
  ASSERT_EQ(conquest.controlPoints.size(), 1u);
  // Now there is data for a file that was not read. Writing it would replace content the user has
  // never seen loaded, so saving has to leave the file out all the same.
  conquest.objectSpawners.push_back(std::make_unique<ObjectInstance>());  // placed since

  sys::Status saved = conquest.SaveConquest(level.string());
  // The status fails although the other files are written. It has to name each file left out, or
  // the user would take the new spawner as saved.
  EXPECT_FALSE(saved.ok()) << "reported as not saved";
  EXPECT_NE(saved.reason().find("ObjectSpawns.con"), std::string::npos);
  EXPECT_NE(saved.reason().find("SoldierSpawns.con"), std::string::npos);
  EXPECT_EQ(ReadAll(level / "ObjectSpawns.con"), refused) << "left as it was";
  // The folder is neither removed nor replaced by a file.
  EXPECT_TRUE(fs::is_directory(level / "SoldierSpawns.con"));
  EXPECT_EQ(ReadAll(level / "ControlPoints.con"),
            CrLf(InstanceLines("p", {"Object.absolutePosition 0/0/0"})))
      << "the rest are written";

  // Save As: the unread file goes along as it stands; the rest are written from the data.
  const fs::path other = folder.path() / "other" / "conquest";
  saved = conquest.SaveConquest(other.string());
  EXPECT_FALSE(saved.ok()) << "a folder in place of a file cannot go along";
  // This file was carried over, so it is no longer among those reported. The failure is due to the
  // folder alone.
  EXPECT_EQ(saved.reason().find("ObjectSpawns.con"), std::string::npos) << saved.reason();
  EXPECT_EQ(ReadAll(other / "ObjectSpawns.con"), refused);
  EXPECT_NE(ReadAll(other / "ControlPoints.con").find("Object.create p"), std::string::npos);
  // From then on the copy is the unread file: saving there leaves it alone too.
  EXPECT_FALSE(conquest.SaveConquest(other.string()).ok());
  // The mark has moved with the copy, and the spawner added above is still not written over it.
  EXPECT_EQ(ReadAll(other / "ObjectSpawns.con"), refused);

  // A new level reads again.
  conquest.ClearConquest();
  // Replaces the refused bytes by text that can be read, in the folder where the unread copy was.
  folder.Write("other/conquest/ObjectSpawns.con", CrLf({"Object.create s"}));
  conquest.LoadConquest(other.string());
  // Success here shows that clearing has also forgotten which files were unread; otherwise
  // ObjectSpawns.con would still be held back.
  EXPECT_TRUE(conquest.SaveConquest(other.string()).ok());
}

TEST_F(ConquestFilesTest, APipeInPlaceOfAFileIsNotReadAndTheRestLoad) {
  // Nothing ever writes to the pipe: reading it would wait for ever.
  const fs::path level = folder.path() / "level" / "conquest";
  folder.Write("level/conquest/ControlPoints.con", CrLf({"Object.create p"}));
  // The pipe has the name of a file that is expected, so the load meets it like any other and has
  // to look at its type before reading.
  ASSERT_EQ(::mkfifo((level / "SoldierSpawns.con").c_str(), 0600), 0);

  sys::LogCapture log;
  conquest.LoadConquest(level.string());
  const auto errors = LinesStartingWith(log, "Error : conquest file not read : ");
  // The missing files are not reported; the pipe is the only error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("SoldierSpawns.con"), std::string::npos);
  EXPECT_NE(errors[0].find("not a regular file"), std::string::npos) << errors[0];
  ASSERT_EQ(conquest.controlPoints.size(), 1u);
  // Opening the pipe for writing would wait as well, as nobody reads from it. The save must return
  // with a failure instead.
  EXPECT_FALSE(conquest.SaveConquest(level.string()).ok()) << "the pipe is reported, not replaced";
  // The type is asked again after the save, since a file put in its place would pass the check
  // above.
  EXPECT_EQ(fs::status(level / "SoldierSpawns.con").type(), fs::file_type::fifo);
}

TEST_F(ConquestFilesTest, AMissingFolderLoadsNothingAndEveryReaderStillLogsItsTry) {
  sys::LogCapture log;
  conquest.LoadConquest(folder.File("nowhere/conquest"));
  // Each of the six readers logs its path before it finds that there is nothing to read.
  EXPECT_EQ(LinesStartingWith(log, "Loading conquest : ").size(), 6u);
  // A file that does not exist is no error, as a level need not have these files. This is what
  // separates it from a file that exists and cannot be read.
  EXPECT_TRUE(LinesStartingWith(log, "Error").empty());
  EXPECT_TRUE(conquest.controlPoints.empty() && conquest.controlPointTemplates.empty());
}

}  // namespace
