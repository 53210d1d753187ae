#include "config/ConfigScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

namespace fs = std::filesystem;
using config_test::TempDir;
using Lines = std::vector<std::string>;

TEST(ConfigScriptTest, RunsUnderACommaDecimalLocale) {
  if (!config_test::CommaLocaleActive()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  SUCCEED();
}

TEST(TrimTest, RemovesBlanksAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  key value \t\r\n", "key value"},
      {"\t\r\n ", ""},
      {"", ""},
      {"a", "a"},
      {" a \t b ", "a \t b"},
      {"\va\v", "\va\v"},  // a vertical tab is not one of the script's blanks
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(&Trim(text), &text);
    EXPECT_EQ(text, c.trimmed) << '"' << c.text << '"';
  }
}

TEST(ReplaceAllTest, ReplacesEachOccurrencePresentBeforeTheCallOnce) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    const char* result;
  };
  const Case cases[] = {
      {"$gamePath\\Mods;$gamePath", "$gamePath", "D:\\KX", "D:\\KX\\Mods;D:\\KX"},
      // A replacement that contains what is searched for does not repeat.
      {"$gamePath/x", "$gamePath", "/games/$gamePath", "/games/$gamePath/x"},
      {"aaaa", "aa", "a", "aa"},
      {"aaa", "aa", "X", "Xa"},                       // matches do not overlap
      {"$GamePath", "$gamePath", "D:", "$GamePath"},  // case-sensitive
      {"abc", "", "X", "abc"},                        // an empty find changes nothing
      {"abc", "b", "", "ac"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(&ReplaceAll(text, c.find, c.replacement), &text);
    EXPECT_EQ(text, c.result) << '"' << c.text << "\" " << c.find << " -> " << c.replacement;
  }
  // The arguments may come from the text itself.
  std::string text = "ab";
  ReplaceAll(text, text, text + text);
  EXPECT_EQ(text, "abab");
}

struct SplitCase {
  const char* line;
  const char* separators;
  SplitForm form;
  const char* key;
  const char* value;
};

constexpr SplitForm kSep = SplitForm::kTrimSeparators;
constexpr SplitForm kBlank = SplitForm::kTrimBlanks;

TEST(SplitKeyValueTest, SplitsAtTheFirstSeparatorInBothForms) {
  const SplitCase cases[] = {
      // With the blank set both forms give the first word and the rest.
      {"ObjectTemplate.create  Bundle  tank_a", " \t\n\r", kSep, "ObjectTemplate.create",
       "Bundle  tank_a"},
      {"ObjectTemplate.create  Bundle  tank_a", " \t\n\r", kBlank, "ObjectTemplate.create",
       "Bundle  tank_a"},
      {" \tkey\t value \r", " \t\n\r", kSep, "key", "value"},
      {" \tkey\t value \r", " \t\n\r", kBlank, "key", "value"},
      // With another set they differ.
      {"1.0 / 2.0 / 3.0", "/", kSep, "1.0 ", " 2.0 / 3.0"},
      {"1.0 / 2.0 / 3.0", "/", kBlank, "1.0", "2.0 / 3.0"},
      {"0.5/0.5/0.5", "/", kSep, "0.5", "0.5/0.5"},
      {"0.5/0.5/0.5", "/", kBlank, "0.5", "0.5/0.5"},
      {"//a//b//", "/", kSep, "a", "b"},
      {"//a//b//", "/", kBlank, "", "/a//b//"},
      {"a;b; c", ";", kSep, "a", "b; c"},
      {" 1 / 2 ", " ", kSep, "1", "/ 2"},
      {"\tkey value", " ", kSep, "\tkey", "value"},  // only the given set is trimmed
      {"\tkey value", " ", kBlank, "key", "value"},  // blanks are trimmed whatever the set
      // No separator: the whole (trimmed) line is the key.
      {"keyonly", " \t\n\r", kSep, "keyonly", ""},
      {"  keyonly\r", " \t\n\r", kBlank, "keyonly", ""},
      {"\vkey\v\t \vvalue\v\r", " \t\n\r", kBlank, "\vkey\v", "\vvalue\v"},
      {"\vkey\v\t \vvalue\v\r", " \t\n\r", kSep, "\vkey\v", "\vvalue\v"},
      {" \r\n\t ", " \t\n\r", kBlank, "", ""},
      {"k\r\n\tv", " \t\n\r", kBlank, "k", "v"},
      {"a b", "/", kBlank, "a b", ""},
      {"", " ", kSep, "", ""},
      {"   ", " ", kSep, "", ""},
      {"   ", "/", kBlank, "", ""},
  };
  for (const SplitCase& c : cases) {
    std::string key = "old key";
    std::string value = "old value";
    SplitKeyValue(c.line, key, value, c.separators, c.form);
    const char* form = c.form == kSep ? "separator-trimming" : "blank-trimming";
    EXPECT_EQ(key, c.key) << '"' << c.line << "\" " << form;
    EXPECT_EQ(value, c.value) << '"' << c.line << "\" " << form;
    const KeyValueView view = SplitKeyValueView(c.line, c.separators, c.form);
    EXPECT_EQ(view.key, c.key) << '"' << c.line << "\" " << form;
    EXPECT_EQ(view.value, c.value) << '"' << c.line << "\" " << form;
    // The blank set itself is answered by a table: the same split.
    if (std::string_view(c.separators) == kBlanks) {
      const KeyValueView blanks = SplitKeyValueView(c.line, kBlanks, c.form);
      EXPECT_EQ(blanks.key, c.key) << '"' << c.line << "\" " << form;
      EXPECT_EQ(blanks.value, c.value) << '"' << c.line << "\" " << form;
    }
  }
}

TEST(SplitKeyValueTest, SplittingTheValueAgainWalksAList) {
  std::string key, rest = "0.5/0.25/-1";
  std::vector<std::string> parts;
  while (!rest.empty()) {
    SplitKeyValue(rest, key, rest, "/", kSep);
    parts.push_back(key);
  }
  EXPECT_EQ(parts, (Lines{"0.5", "0.25", "-1"}));

  // The line may also be the key it is split into.
  std::string line = " key  value ", value;
  SplitKeyValue(line, line, value, " ", kBlank);
  EXPECT_EQ(line, "key");
  EXPECT_EQ(value, "value");
}

// Both forms of the line rewrite, given each line bracketed, against the lines ReadLines reads,
// for files of every shape: CR LF, LF and lone CR ends, no final line end, long lines, and a
// target that is missing, a folder, a link to a file or a dangling link. A file that is no script
// (NUL bytes, UTF-16 text) is left as it is, as one that cannot be read.
TEST(RewriteLinesTest, RewritesTheLinesReadLinesReadsWithEveryForm) {
  struct Case {
    const char* name;
    std::string bytes;  // the file's bytes; "<folder>", "<missing>", "<link>", "<dangling>"
  };
  const Case cases[] = {
      {"empty", ""},
      {"crlf", "a b\r\n c \r\n"},
      {"lf", "a\n\nb\n"},
      {"lone cr", "a\rb\r"},
      {"no end", "x\r\nlast"},
      {"nul", std::string("n\0ul\nz", 7)},
      {"utf-16", "\xFF\xFEn\r\n"},
      {"control bytes", "a\x01\x02\r\n"},
      {"long", std::string(3000, 'q') + "\n" + std::string(70000, 'w')},
      {"missing", "<missing>"},
      {"folder", "<folder>"},
      {"link", "<link>"},
      {"dangling", "<dangling>"},
  };
  auto bracket = [](std::string_view line, std::string& text) {
    text += '[';
    text += line;
    text += ']';
  };
  auto appended = [] { return std::vector<std::string>{"added"}; };
  for (int form = 0; form < 4; ++form) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " form " + std::to_string(form));
      TempDir dir;
      const fs::path target = dir.path() / "s.con";
      std::string before = c.bytes;
      if (c.bytes == "<folder>") {
        fs::create_directory(target);
      } else if (c.bytes == "<link>") {
        before = "via\r\nlink";
        dir.Write("real.con", before);
        fs::create_symlink("real.con", target);
      } else if (c.bytes == "<dangling>") {
        fs::create_symlink("gone.con", target);
      } else if (c.bytes != "<missing>") {
        dir.Write("s.con", c.bytes);
      }
      const bool missing = c.bytes == "<missing>";
      const bool unreadable =
          c.bytes == "<folder>" || c.bytes == "<dangling>" || !sys::CheckScriptText(c.bytes);
      std::string expected;
      if (unreadable) {
        expected = c.bytes;  // left as it was
      } else if (!missing) {
        const auto lines = sys::ReadLines(target);
        EXPECT_TRUE(lines);
        if (lines) {
          for (const std::string& line : *lines) expected += '[' + line + "]\r\n";
        }
      }
      if (!unreadable) expected += "added\r\n";

      sys::LogCapture log;
      std::error_code ec;
      sys::FolderCache folders;
      sys::Status status;
      if (form == 0) {
        status = RewriteLines(target, "failed: ", bracket, appended);
      } else if (form == 1) {
        status = RewriteResolvedLines(target, "failed: ", bracket, appended);
      } else if (form == 2) {
        status = RewriteResolvedLines(target, "failed: ", bracket, appended, &folders,
                                      fs::symlink_status(target, ec));
      } else {
        status = RewriteResolvedLines(target, "failed: ", bracket, appended, &folders);
      }
      EXPECT_EQ(static_cast<bool>(status), !unreadable);
      EXPECT_EQ(log.Text().starts_with("failed: "), unreadable) << log.Text();
      if (c.bytes == "<folder>") {
        EXPECT_TRUE(fs::is_directory(target));
      } else if (c.bytes == "<dangling>") {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
      } else {
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)), false);
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
      }
      if (c.bytes == "<link>") {
        // The link is replaced by the file; what it pointed at is left as it was.
        const auto real = sys::ReadFileBytes(dir.path() / "real.con");
        EXPECT_TRUE(real && *real == std::vector<std::uint8_t>(before.begin(), before.end()));
      }
    }
  }
}

class ConfigScriptLoadTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  TempDir dir_;
  sys::LogCapture log_;
};

TEST_F(ConfigScriptLoadTest, SplicesIncludesWhereTheyStandAndKeepsEveryOtherLineTrimmed) {
  // Written on Windows: CR LF, '\' in names, names in another case than on disk.
  dir_.Write("levels/map1/init.con",
             "a\r\nrun sub\\x\r\n run after a blank\r\nrun sub/X\r\nRUN caps\r\n"
             "run\ttab\r\n\r\n  rem comment \r\nb\r\n");
  dir_.Write("levels/map1/Sub/X.con", "x1\r\nrun y\r\nx2");  // no line end after the last
  dir_.Write("levels/map1/Sub/Y.CON", "y1\n");

  ConfigScript script;
  script.lines = {"kept"};  // loading appends
  EXPECT_TRUE(script.Load(dir_.path().string() + "/levels\\map1\\init.con"));
  EXPECT_EQ(script.lines, (Lines{"kept", "a", "x1", "y1", "x2", "run after a blank", "x1", "y1",
                                 "x2", "RUN caps", "run\ttab", "", "rem comment", "b"}));
  EXPECT_NE(log_.Text().find("Running config : " + Path("levels/map1/sub/y.con") + "\n"),
            std::string::npos)
      << log_.Text();
}

TEST_F(ConfigScriptLoadTest, NamesIncludesFromTheIncludingScriptsFolder) {
  struct Case {
    const char* line;
    const char* loads;  // relative to the test folder
    bool exists;
  };
  const Case cases[] = {
      {"run sub/terrain", "levels/map1/sub/terrain.con", true},
      {"run sub\\terrain", "levels/map1/sub/terrain.con", true},
      {"run   sub/terrain  ", "levels/map1/sub/terrain.con", true},
      {"run terrain.con", "levels/map1/terrain.con", true},       // no second ".con"
      {"run terrain.CON", "levels/map1/terrain.CON.con", false},  // the suffix test has case
      {"run ../shared", "levels/map1/../shared.con", true},
      {"run ", "levels/map1/.con", false},  // the folder followed by ".con"
  };
  dir_.Write("levels/map1/sub/terrain.con", "t\r\n");
  dir_.Write("levels/map1/terrain.con", "t\r\n");
  dir_.Write("levels/shared.con", "t\r\n");
  for (const Case& c : cases) {
    dir_.Write("levels/map1/init.con", std::string(c.line) + "\r\nafter\r\n");
    sys::LogCapture log;
    ConfigScript script;
    EXPECT_TRUE(script.Load(Path("levels/map1/init.con"))) << c.line;
    const std::string expected = "Running config : " + Path("levels/map1/init.con") +
                                 "\nRunning config : " + Path(c.loads) + "\n" +
                                 (c.exists ? "" : "Error : config not found.\n");
    EXPECT_EQ(log.Text(), expected) << c.line;
    EXPECT_EQ(script.lines, (c.exists ? Lines{"t", "after"} : Lines{"after"})) << c.line;
  }
}

// Once an include is missing, the others of its folder are looked up in one listing of it;
// each must still be the file that resolving its path finds, or none where resolving finds
// none that opens.
TEST_F(ConfigScriptLoadTest, IncludesAfterAMissingOneAreTheFilesResolvingFinds) {
  dir_.Write("lvl/exact.con", "exact\n");
  dir_.Write("lvl/Upper.CON", "upper\n");
  dir_.Write("lvl/Two.con", "two first in byte order\n");
  dir_.Write("lvl/two.con", "two exact\n");
  dir_.Write("lvl/tWO.con", "two last\n");
  dir_.Write("lvl/THREE.con", "three first in byte order\n");
  dir_.Write("lvl/three.CON", "three later\n");
  dir_.Write("lvl/folder.con/inside", "");
  dir_.Write("lvl/sub/deep.con", "deep\n");
  dir_.Write("lvl/target.con", "linked\n");
  fs::create_symlink("target.con", dir_.path() / "lvl" / "Link.con");
  fs::create_symlink("nowhere.con", dir_.path() / "lvl" / "dangling.con");
  dir_.Write("lvl/DUAL", "a file before the folder in byte order");
  dir_.Write("lvl/dual/x.con", "dual\n");
  fs::create_symlink("sub", dir_.path() / "lvl" / "linked");
  // Missing folders too: one whose parent holds nothing of its name, one differing in case,
  // a file taken for a folder, each asked for twice.
  const char* names[] = {
      "missing",  "exact",       "upper",       "two",    "three",       "FOLDER",       "sub/deep",
      "SUB/Deep", "link",        "dangling",    "gone",   "nosuch/x",    "nosuch/deep",  "Sub/deep",
      "Sub/Deep", "exact.con/x", "exact.con/y", "Dual/x", "LINKED/Deep", "../lvl/exact", "upper"};
  std::string script;
  for (const char* name : names) script += std::string("run ") + name + "\r\n";
  dir_.Write("lvl/init.con", script);

  Lines expected;
  for (const char* name : names) {
    const std::string include = Path("lvl/") + name + ".con";
    if (auto found = sys::ResolveExisting(include)) {
      if (auto read = sys::ReadLines(*found))
        expected.insert(expected.end(), read->begin(), read->end());
    }
  }
  ASSERT_EQ(expected, (Lines{"exact", "upper", "two exact", "three first in byte order", "deep",
                             "deep", "linked", "deep", "deep", "dual", "deep", "exact", "upper"}));
  ConfigScript loaded;
  EXPECT_TRUE(loaded.Load(Path("lvl/init.con")));
  EXPECT_EQ(loaded.lines, expected);
}

TEST_F(ConfigScriptLoadTest, IncludeRuleWithoutAFolderUsesTheNameAlone) {
  dir_.Write("main.con", "run part\n");
  dir_.Write("part.con", "p\n");
  ScopedCurrentPath inDir(dir_.path());
  ConfigScript script;
  const bool loaded = script.Load("main.con");
  EXPECT_TRUE(loaded);
  EXPECT_EQ(script.lines, Lines{"p"});
  EXPECT_NE(log_.Text().find("Running config : part.con\n"), std::string::npos);
}

TEST_F(ConfigScriptLoadTest, MissingOrEmptyScripts) {
  ConfigScript missing;
  missing.lines = {"kept"};
  EXPECT_FALSE(missing.Load(Path("nothing.con")));
  EXPECT_EQ(missing.lines, Lines{"kept"});
  EXPECT_EQ(log_.Text(),
            "Running config : " + Path("nothing.con") + "\nError : config not found.\n");

  dir_.Write("folder.con/file", "");
  ConfigScript folder;
  EXPECT_FALSE(folder.Load(Path("folder.con")));

  dir_.Write("empty.con", "");
  ConfigScript empty;
  EXPECT_TRUE(empty.Load(Path("empty.con")));
  EXPECT_TRUE(empty.lines.empty());
}

TEST_F(ConfigScriptLoadTest, CutsLinesAfter1023CharactersAndReadsOn) {
  const std::string exact(kMaxScriptLine, 'a');
  const std::string longLine = "key " + std::string(2000, 'b');
  dir_.Write("long.con", exact + "\r\n" + longLine + "\r\nnext\r\n");
  ConfigScript script;
  ASSERT_TRUE(script.Load(Path("long.con")));
  EXPECT_EQ(script.lines, (Lines{exact, longLine.substr(0, kMaxScriptLine), "next"}));
}

TEST_F(ConfigScriptLoadTest, IncludeCyclesStopAtTheDepthBound) {
  dir_.Write("self.con", "s\r\nrun self\r\n");
  ConfigScript self;
  EXPECT_TRUE(self.Load(Path("self.con")));
  EXPECT_EQ(self.lines, Lines(kMaxIncludeDepth + 1, "s"));
  EXPECT_NE(log_.Text().find("Error : includes nested too deep, not read : " + Path("self.con")),
            std::string::npos);

  dir_.Write("a.con", "a\r\nrun b\r\n");
  dir_.Write("b.con", "b\r\nrun a\r\nb end\r\n");
  ConfigScript cycle;
  EXPECT_TRUE(cycle.Load(Path("a.con")));
  ASSERT_EQ(cycle.lines.size(), std::size_t{kMaxIncludeDepth + 1 + kMaxIncludeDepth / 2});
  EXPECT_EQ(cycle.lines.front(), "a");
  EXPECT_EQ(cycle.lines.back(), "b end");
}

TEST_F(ConfigScriptLoadTest, OneLoadReadsABoundedNumberOfIncludes) {
  // Twice itself at every depth would be 2^16 reads; the count of includes stops it first.
  dir_.Write("twice.con", "s\r\nrun twice\r\nrun twice\r\n");
  ConfigScript twice;
  EXPECT_TRUE(twice.Load(Path("twice.con")));
  EXPECT_EQ(twice.lines, Lines(kMaxIncludedScripts + 1, "s"));
  EXPECT_NE(log_.Text().find("Error : too many includes, not read : " + Path("twice.con")),
            std::string::npos);
}

TEST_F(ConfigScriptLoadTest, HostileBytesAreOrdinaryText) {
  // An include name with a NUL, bytes outside ASCII, a line of carriage returns (each a line end).
  static constexpr char kBytes[] = "run \0x\r\n\xff\xfe\x01 \0\0\r\n\r\r\r\n";
  dir_.Write("junk.con", std::string_view(kBytes, sizeof kBytes - 1));
  ConfigScript script;
  EXPECT_TRUE(script.Load(Path("junk.con")));
  ASSERT_EQ(script.lines.size(), 4u);
  EXPECT_EQ(script.lines[0], std::string("\xff\xfe\x01 \0\0", 6));
  EXPECT_EQ(script.lines[1], "");
  EXPECT_EQ(script.lines[3], "");
}

// Lines end at CR LF, LF or a lone CR, in the scripts and in what they include.
TEST_F(ConfigScriptLoadTest, LoneCarriageReturnsEndLines) {
  dir_.Write("mac.con", "a 1\rrun inc\r\rb 2\r");
  dir_.Write("inc.con", "i 1\ri 2");
  ConfigScript script;
  EXPECT_TRUE(script.Load(Path("mac.con")));
  EXPECT_EQ(script.lines, (Lines{"a 1", "i 1", "i 2", "", "b 2"}));
}

}  // namespace
