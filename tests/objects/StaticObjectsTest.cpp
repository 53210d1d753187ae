// The level's "staticObjects.con": lines to objects, the file written back byte for byte, files
// that cannot be read or written, and the backups of the object files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Log.h"
#include "tests/objects/ObjectsTestSupport.h"
#include "tests/render/GameDataSupport.h"
#include "tests/support/PseudoRandomBytes.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using game_data::LinesStartingWith;

// The values as held in memory: rotation is in radians although the lines give degrees, and the
// colour is packed as alpha, red, green, blue from the top byte down. A colour of 0 belongs to an
// object without a colour line.
struct ObjectExpected {
  const char* templateName;
  math::Vec3 position;
  math::Vec3 rotation;
  math::Vec3 scale;
  std::uint32_t color;
};

struct StaticLinesCase {
  const char* title;
  std::vector<std::string> lines;
  std::vector<ObjectExpected> objects;
};

class StaticObjectLinesTest : public testing::TestWithParam<StaticLinesCase> {};

TEST_P(StaticObjectLinesTest, MakeTheObjects) {
  // Has to exist before the read, since the lines it makes are compared at the end.
  sys::LogCapture log;
  FreshObjects fresh;
  auto lines = LinesOf(GetParam().lines);
  fresh.objects.ReadStaticObjectLines(lines);
  const auto& objects = fresh.objects.staticObjects;
  // Stops the test on a mismatch, because the loop below uses one index for both lists and would
  // run past the end of the shorter one.
  ASSERT_EQ(objects.size(), GetParam().objects.size());
  std::vector<std::string> logged;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const ObjectExpected& want = GetParam().objects[i];
    const ObjectInstance& got = *objects[i];
    EXPECT_EQ(got.templateName, want.templateName);
    // Compared part by part with a tolerance, since turning degrees into radians does not give
    // exact values.
    for (auto [a, b] : {std::pair{got.position, want.position},
                        std::pair{got.rotation, want.rotation}, std::pair{got.scale, want.scale}}) {
      EXPECT_FLOAT_EQ(a.x, b.x) << i;
      EXPECT_FLOAT_EQ(a.y, b.y) << i;
      EXPECT_FLOAT_EQ(a.z, b.z) << i;
    }
    EXPECT_EQ(got.color, want.color) << i;
    // None of the lines in the table set a team or a kind, so these must still be at their
    // defaults.
    EXPECT_EQ(got.team, kUnsetId);
    EXPECT_FALSE(got.isControlPoint || got.isObjectSpawner || got.isSoldierSpawn);
    // Objects are logged in file order under the stored name, which is in small letters:
    // Buildings_House appears as buildings_house.
    logged.push_back(std::string("object<-new ") + want.templateName);
  }
  EXPECT_EQ(LinesStartingWith(log, "object<-new "), logged);
}

// The scale an object has when its lines give none.
constexpr math::Vec3 kOne{1, 1, 1};

// Colour parts are clamped to 0 .. 1, multiplied by 255 and rounded: 0.5 gives 127.5 and so 0x80,
// 0.25 gives 0x40, 0.002 gives 0.51 and so 1, while 0.001 gives 0. Parts missing from a triple
// read as 0, so a rotation of 45 turns about x only. In the comment case the last "beginrem " has
// a blank after it and opens no comment block, so the position that follows still counts; the
// position before the first object is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, StaticObjectLinesTest,
    testing::Values(
        StaticLinesCase{"AllKeys",
                        {"rem", "rem *** house ***", "rem", "Object.create Buildings_House",
                         "Object.absolutePosition 10.5/20/-30", "object.ROTATION 90/0/-45",
                         "Object.geometry.scale 1/2/0.5", "Object.geometry.color 1/0.5/0"},
                        {{"buildings_house",
                          {10.5f, 20, -30},
                          {1.5707964f, 0, -0.7853982f},
                          {1, 2, 0.5f},
                          0xFFFF8000u}}},
        StaticLinesCase{"ColourBytesAreClampedAndRounded",
                        {"Object.create a", "Object.geometry.color 0/0/0", "Object.create b",
                         "Object.geometry.color 2/-1/0.25", "Object.create c",
                         "Object.geometry.color 0.999/0.001/0.002"},
                        {{"a", {}, {}, kOne, 0xFF000000u},
                         {"b", {}, {}, kOne, 0xFFFF0040u},
                         {"c", {}, {}, kOne, 0xFFFF0001u}}},
        StaticLinesCase{
            "CommentsAndLinesBeforeTheFirstObject",
            {"Object.absolutePosition 1/1/1", "beginrem", "Object.create hidden", "endrem",
             "Object.create shown", "beginrem ", "Object.absolutePosition 5/6/7"},
            {{"shown", {5, 6, 7}, {}, kOne, 0}}},
        StaticLinesCase{
            "MalformedNumbersReadAsZero",
            {"Object.create odd", "Object.absolutePosition x/1e2/", "Object.rotation 45"},
            {{"odd", {0, 100, 0}, {0.7853982f, 0, 0}, kOne, 0}}},
        StaticLinesCase{"NumbersBeyondAFloatReadAsZero",
                        {"Object.create far", "Object.absolutePosition 1e39/-1e3890/2",
                         "Object.rotation 90/4e38/0", "Object.geometry.scale 1e39/1/1"},
                        {{"far", {0, 0, 2}, {1.5707964f, 0, 0}, {0, 1, 1}, 0}}}),
    [](const testing::TestParamInfo<StaticLinesCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and wants each one
      // once, so the titles are written as single words.
      return std::string(info.param.title);
    });

class StaticObjectsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The one template known here is house, so tests can set an object with a template beside one
    // whose template is missing.
    auto reader = LinesOf({"ObjectTemplate.create SimpleObject house"});
    fresh.objects.ReadTemplateLines(reader);
  }

  std::string Path(const std::string& name = "staticObjects.con") const {
    return (folder.path() / name).string();
  }

  TempDir folder;
  FreshObjects fresh;
  // Lives for the whole test, so a test that loops over cases also finds the lines of earlier
  // turns and has to compare counts.
  sys::LogCapture log;
};

// The file as the editor writes it, with every optional line: read and written again it comes
// back byte for byte.
const std::vector<std::string> kCanonical = {"rem",
                                             "rem ***  ***",
                                             "rem",
                                             "Object.create house",
                                             "Object.absolutePosition 1234.57/12.5/-0.25",
                                             "Object.Rotation 90/0/-45",
                                             "rem",
                                             "rem ***  ***",
                                             "rem",
                                             "Object.create missing_template",
                                             "Object.absolutePosition 100/0/100000",
                                             "Object.Rotation 0/0/0",
                                             "Object.geometry.scale 1/1/2",
                                             "Object.geometry.color 0/0/0",
                                             "rem",
                                             "rem ***  ***",
                                             "rem",
                                             "Object.create house",
                                             "Object.absolutePosition 0/0/0",
                                             "Object.Rotation 0/0/0",
                                             "Object.geometry.color 1/0.501961/0"};

TEST_F(StaticObjectsFileTest, RoundTripKeepsTheFileByteForByte) {
  // The input differs from kCanonical wherever the writer settles the form: names go to small
  // letters, each object gets its rem block, 1234.5678 is cut to six digits as 1234.57, and 1e5
  // becomes 100000. A scale of 1/1/1 is left out, while a missing position or rotation is written
  // as 0/0/0. The colour 0.5 is stored as 128 of 255 and comes back as 0.501961.
  folder.Write("staticObjects.con",
               CrLf({"rem", "Object.create House", "Object.absolutePosition 1234.5678/12.5/-0.25",
                     "Object.Rotation 90/0/-45", "Object.geometry.scale 1/1/1", "rem",
                     "Object.create Missing_Template", "Object.absolutePosition 100/0/1e5",
                     "Object.geometry.scale 1/1/2", "Object.geometry.color 0/0/0",
                     "Object.create house", "Object.geometry.color 1/0.5/0"}));
  ASSERT_TRUE(fresh.objects.ReadStaticObjects(Path()).ok());
  ASSERT_EQ(fresh.objects.staticObjects.size(), 3u);
  EXPECT_EQ(fresh.objects.LookupByName("missing_template"), nullptr) << "kept all the same";
  EXPECT_TRUE(fresh.objects.LookupByName("house")->committed);

  ASSERT_TRUE(fresh.objects.WriteStaticObjects(Path("out.con")).ok());
  EXPECT_EQ(TempDir::Read(Path("out.con")), CrLf(kCanonical));

  // This manager has no house template, so the second pass also shows that the text does not
  // depend on which templates are known.
  FreshObjects again;
  ASSERT_TRUE(again.objects.ReadStaticObjects(Path("out.con")).ok());
  ASSERT_TRUE(again.objects.WriteStaticObjects(Path("again.con")).ok());
  EXPECT_EQ(TempDir::Read(Path("again.con")), CrLf(kCanonical));
}

TEST_F(StaticObjectsFileTest, NumbersKeepThePointUnderACommaLocale) {
  // Restores the old locale when the test ends, also when it is skipped.
  ScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // C functions that follow the locale would stop reading 1.25 at the point and would print it as
  // 1,25. The values are exact in binary, so the text can be compared as a whole.
  folder.Write("in.con", CrLf({"Object.create house", "Object.absolutePosition 0.5/1.25/-2.75",
                               "Object.rotation 22.5/0/0"}));
  ASSERT_TRUE(fresh.objects.ReadStaticObjects(Path("in.con")).ok());
  EXPECT_FLOAT_EQ(fresh.objects.staticObjects[0]->position.y, 1.25f);
  ASSERT_TRUE(fresh.objects.WriteStaticObjects(Path()).ok());
  EXPECT_EQ(TempDir::Read(Path()),
            CrLf({"rem", "rem ***  ***", "rem", "Object.create house",
                  "Object.absolutePosition 0.5/1.25/-2.75", "Object.Rotation 22.5/0/0"}));
}

TEST_F(StaticObjectsFileTest, MissingFileAddsNothing) {
  // A level without the file counts as an empty level, not as a failed read, and so the write that
  // follows is allowed.
  EXPECT_TRUE(fresh.objects.ReadStaticObjects(Path()).ok());
  EXPECT_TRUE(fresh.objects.staticObjects.empty());
  EXPECT_TRUE(fresh.objects.WriteStaticObjects(Path()).ok());
  EXPECT_EQ(TempDir::Read(Path()), "") << "no objects: an empty file";
}

TEST_F(StaticObjectsFileTest, FileThatCannotBeReadIsNotOverwritten) {
  // A link to nothing is there but cannot be opened.
  fs::create_symlink(folder.path() / "gone.con", folder.path() / "staticObjects.con");
  // Asked for in capitals while the link is in mixed case: the name is matched without regard to
  // case, so the entry is found and failing to open it is an error instead of a missing file.
  const sys::Status read = fresh.objects.ReadStaticObjects(Path("STATICOBJECTS.CON"));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(LinesStartingWith(log, "Error : static objects not read : ").size(), 1u);

  // With an object in the list there is something to save, so the refusal can only come from the
  // failed read.
  fresh.objects.staticObjects.push_back(std::make_unique<ObjectInstance>());
  // The path is spelled differently from the one given to the read, and the refusal must hold all
  // the same.
  const sys::Status written = fresh.objects.WriteStaticObjects(Path());
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.reason().find("could not be read"), std::string::npos) << written.reason();
  EXPECT_TRUE(fs::is_symlink(folder.path() / "staticObjects.con"));
  // Saved elsewhere, the level would take the file along; a link to nothing cannot be taken.
  EXPECT_FALSE(fresh.objects.WriteStaticObjects(Path("elsewhere.con")).ok());
  EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.con"));

  // The next level's read starts afresh.
  EXPECT_TRUE(fresh.objects.ReadStaticObjects(Path("none.con")).ok());
  // The very path refused above can be written now: the refusal belongs to the last read and not
  // to the path.
  EXPECT_TRUE(fresh.objects.WriteStaticObjects(Path()).ok());
}

// An objects file whose bytes are no script is refused with a reason naming it, adds nothing,
// and is then never written over; text without a single object is an empty level's file.
TEST_F(StaticObjectsFileTest, BytesThatAreNoScriptAreRefusedAndNeverWrittenOver) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // a part of the refusal; nothing for a file that is read
    std::size_t objects = 0;
  };
  // FF FE is the little-endian byte order mark. The loop then adds a zero byte after each ASCII
  // character, which is how UTF-16 stores it.
  std::string utf16 = "\xFF\xFE";
  for (const char c : CrLf({"Object.create house", "Object.absolutePosition 1/2/3"})) {
    utf16 += c;
    utf16 += '\0';
  }
  // Without its mark the UTF-16 text is recognised by its zero bytes, so the reason changes from
  // UTF-16 to NUL. The control byte case has a good object line ahead of the bad byte and still
  // expects no objects: a file is taken whole or not at all. A UTF-8 mark is skipped, so the
  // object right behind it is read.
  const Case cases[] = {
      {"UTF-16", utf16, "UTF-16"},
      {"UTF-16 without its byte order mark", utf16.substr(2), "NUL"},
      {"random bytes", PseudoRandomBytes(99, 400), ""},
      {"a control byte among the lines", "Object.create house\r\n\x10\r\n", "0x10"},
      {"empty", "", nullptr},
      {"comments only", CrLf({"rem", "beginrem", "Object.create hidden", "endrem"}), nullptr},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBFObject.create house\r\n", nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("staticObjects.con", c.bytes);
    // A manager of its own for each case, so neither objects nor a refused read carry over from
    // the turn before.
    FreshObjects objects;
    const sys::Status read = objects.objects.ReadStaticObjects(Path());
    EXPECT_EQ(read.ok(), c.reason == nullptr);
    EXPECT_EQ(objects.objects.staticObjects.size(), c.objects);
    // What follows concerns refused files only.
    if (c.reason == nullptr) continue;
    EXPECT_NE(read.reason().find(Path()), std::string::npos) << read.reason();
    EXPECT_NE(read.reason().find(c.reason), std::string::npos) << read.reason();
    EXPECT_FALSE(LinesStartingWith(log, "Error : static objects not read : ").empty());

    objects.objects.staticObjects.push_back(std::make_unique<ObjectInstance>());
    EXPECT_FALSE(objects.objects.WriteStaticObjects(Path()).ok());
    EXPECT_EQ(TempDir::Read(Path()), c.bytes) << "left as it was";

    // Saved into another folder, the level takes the file along as it is; the copy then
    // stands for it and is never written over either.
    fs::remove_all(folder.path() / "other");
    // Made anew each turn; a copy left by the previous case could otherwise pass for this one's.
    fs::create_directories(folder.path() / "other");
    // The log spans all the cases, so the count is taken first and must have grown by exactly one
    // at the end, although two writes are tried.
    const std::size_t carried =
        LinesStartingWith(log, "Static objects file carried unread : ").size();
    ASSERT_TRUE(objects.objects.WriteStaticObjects(Path("other/staticObjects.con")).ok());
    EXPECT_EQ(TempDir::Read(Path("other/staticObjects.con")), c.bytes);
    // The same call succeeded just above, because it carried the file over. Now the path holds the
    // level's unread file, so it is refused like the original.
    EXPECT_FALSE(objects.objects.WriteStaticObjects(Path("other/staticObjects.con")).ok());
    EXPECT_EQ(TempDir::Read(Path("other/staticObjects.con")), c.bytes);
    EXPECT_EQ(LinesStartingWith(log, "Static objects file carried unread : ").size(), carried + 1);
  }
}

// Lines end at CR LF, LF or a lone CR (old Mac text).
TEST_F(StaticObjectsFileTest, LoneCarriageReturnsEndLines) {
  const std::string crLf = CrLf({"rem", "Object.create house", "Object.absolutePosition 1/2/3",
                                 "Object.create Rock", "Object.geometry.scale 1/1/2"});
  std::string cr = crLf;
  // Taking out every LF leaves lone CRs as the only line ends.
  std::erase(cr, '\n');
  // Uses a lone CR, an LF, an empty line and a last line without any end, and must still give the
  // same two objects.
  std::string mixed = "Object.create house\rObject.absolutePosition 1/2/3\n\r\n";
  mixed += "Object.create Rock\r\nObject.geometry.scale 1/1/2";
  for (const std::string& text : {cr, mixed}) {
    FreshObjects objects;
    auto lines = sys::LineReader::FromString(text);
    objects.objects.ReadStaticObjectLines(lines);
    ASSERT_EQ(objects.objects.staticObjects.size(), 2u) << testing::PrintToString(text);
    EXPECT_EQ(objects.objects.staticObjects[0]->position, (math::Vec3{1, 2, 3}));
    EXPECT_EQ(objects.objects.staticObjects[1]->templateName, "rock");
    EXPECT_EQ(objects.objects.staticObjects[1]->scale, (math::Vec3{1, 1, 2}));

    folder.Write("staticObjects.con", text);
    FreshObjects fromFile;
    ASSERT_TRUE(fromFile.objects.ReadStaticObjects(Path()).ok());
    // Reading from a file must split lines as reading from memory does. The written text is
    // compared because it covers all that would be saved.
    EXPECT_EQ(fromFile.objects.StaticObjectsText(), objects.objects.StaticObjectsText());
  }
}

// Whether the scale line is written is decided on the scale as written: one within rounding of
// 1 is written as 1/1/1, so it is left out, and the file reads back to what it says. No number is
// written as "inf" or "nan".
TEST_F(StaticObjectsFileTest, TheScaleLineIsDecidedOnTheScaleAsWritten) {
  struct Case {
    const char* what;
    math::Vec3 scale;
    const char* line;  // the scale line, or nothing
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Numbers are written with six significant digits: 1.0000001 and 0.9999999 both come out as 1,
  // so the line is dropped, while 1.00001 keeps its last digit and the line stays. An infinity is
  // written as 0, which differs from 1 and so needs the line.
  const Case cases[] = {
      {"1", {1, 1, 1}, nullptr},
      {"within rounding of 1", {1.0000001f, 1, 0.9999999f}, nullptr},
      {"just beyond rounding", {1, 1.00001f, 1}, "Object.geometry.scale 1/1.00001/1"},
      {"-1", {1, -1, 1}, "Object.geometry.scale 1/-1/1"},
      {"not finite", {inf, 1, 1}, "Object.geometry.scale 0/1/1"},
  };
  for (const Case& c : cases) {
    FreshObjects objects;
    auto object = std::make_unique<ObjectInstance>();
    object->templateName = "house";
    object->position = {inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    // One radian is about 57.3 degrees, so this is about 5.7e38, above the largest float of about
    // 3.4e38, and it is written as 0.
    object->rotation = {1e37f, 0, 0};  // beyond a float in degrees
    object->scale = c.scale;
    objects.objects.staticObjects.push_back(std::move(object));
    std::vector<std::string> lines = {"rem",
                                      "rem ***  ***",
                                      "rem",
                                      "Object.create house",
                                      "Object.absolutePosition 0/0/0",
                                      "Object.Rotation 0/0/0"};
    if (c.line != nullptr) lines.push_back(c.line);
    const std::string text = objects.objects.StaticObjectsText();
    EXPECT_EQ(text, CrLf(lines)) << c.what;
    FreshObjects again;
    auto reader = sys::LineReader::FromString(text);
    again.objects.ReadStaticObjectLines(reader);
    // Writing what was read back gives the same text, so the values change at the first save at
    // most and not again at later ones.
    EXPECT_EQ(again.objects.StaticObjectsText(), text) << c.what;
  }
}

TEST_F(StaticObjectsFileTest, FailedWriteSaysWhyAndLeavesTheOldFile) {
  // A plain file under the folder's name makes it impossible to create anything below it, which
  // fails the write on any platform.
  folder.Write("level", "a file where the level's folder should be");
  fresh.objects.staticObjects.push_back(std::make_unique<ObjectInstance>());
  const sys::Status written = fresh.objects.WriteStaticObjects(Path("level/staticObjects.con"));
  EXPECT_FALSE(written.ok());
  EXPECT_FALSE(written.reason().empty());
  EXPECT_EQ(TempDir::Read(folder.path() / "level"), "a file where the level's folder should be");
}

TEST_F(StaticObjectsFileTest, BackupCopiesTheSevenFilesBesideThemselves) {
  folder.Write("level/staticObjects.con", "objects");
  folder.Write("level/Conquest/controlpoints.con", "points");
  folder.Write("level/Conquest/SoldierSpawnTemplates.con", "spawn templates");
  // Differs from the usual ending only in case. On a file system that tells case apart, a plain
  // copy would leave this one stale beside a new one.
  folder.Write("level/Conquest/SoldierSpawnTemplates.con.BACKUP", "old copy");
  fresh.objects.BackupLevelFiles((folder.path() / "level").string() + "/");
  EXPECT_EQ(TempDir::Read(folder.path() / "level/staticObjects.con.backup"), "objects");
  EXPECT_EQ(TempDir::Read(folder.path() / "level/Conquest/controlpoints.con.backup"), "points");
  EXPECT_EQ(TempDir::Read(folder.path() / "level/Conquest/SoldierSpawnTemplates.con.BACKUP"),
            "spawn templates")
      << "an older copy is replaced, under its own spelling";
  // Three sources and three copies make six. A seventh file would mean that the old copy was
  // joined by a second one instead of being replaced.
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "level")) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, 6u) << "missing files make no copies";
}

TEST_F(StaticObjectsFileTest, BackupKeepsTheOldCopyOfAFileThatCannotBeRead) {
  // The length is passed because the text holds zero bytes; without it the string would end at the
  // first of them.
  const std::string utf16("\xFF\xFEr\0e\0m\0", 8);
  folder.Write("level/staticObjects.con", utf16);
  folder.Write("level/staticObjects.con.backup", "the last copy that can be read");
  // Has no earlier copy, so the check below can show that none is made from an unreadable file.
  folder.Write("level/conquest/ObjectSpawns.con", std::string("\0\0\0", 3));
  folder.Write("level/conquest/ControlPoints.con", "points");
  // An unreadable file is passed over and the others are still copied, as ControlPoints.con shows.
  fresh.objects.BackupLevelFiles((folder.path() / "level").string() + "/");
  EXPECT_EQ(TempDir::Read(folder.path() / "level/staticObjects.con.backup"),
            "the last copy that can be read");
  EXPECT_FALSE(fs::exists(folder.path() / "level/conquest/ObjectSpawns.con.backup"));
  EXPECT_EQ(TempDir::Read(folder.path() / "level/conquest/ControlPoints.con.backup"), "points");
  // One line for each of the two unreadable files, whether or not an older copy was there to keep.
  EXPECT_EQ(
      LinesStartingWith(log, "Error : no backup of an object file that cannot be read").size(), 2u);
}

}  // namespace
