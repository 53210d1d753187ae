/*
 * Holds ScriptSplice to outside references: the lines, log and answer of ConfigScript::Load, the
 * lines of sys::ReadLines, and a log built by hand for nested includes. Each test writes scripts
 * into a fresh TempDir, reads them while a LogCapture is open and compares what came out. The
 * first two tests take their expectations from other functions, so a change to those moves the
 * expectation too.
 */
#include "config/ConfigScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "platform/system/Log.h"
#include "platform/system/TextFile.h"

namespace {

using config_test::TempDir;

// A splice reads what ConfigScript::Load reads: the same lines in the same order, the same log,
// the same answer, with every kept line split as the interpreters split it.
TEST(ScriptSpliceTest, ReadsAsTheConfigScriptLoads) {
  // The zero bytes belong to the script, so the copy below takes sizeof kBytes - 1 bytes; built
  // from a bare pointer, the string would end after "run ".
  static constexpr char kBytes[] = "run \0x\r\n\xff\xfe\x01 \0\0\r\n\r\r\r\n";
  using Files = std::vector<std::pair<const char*, std::string>>;
  struct Case {
    const char* what;
    Files files;
    const char* load;
  };
  // t.con runs itself twice, so its reads would double at each level (1, 2, 4, 8), and a limit on
  // depth alone would still let the total grow as a power of two.
  const Case cases[] = {
      {"includes in another case, with '\\', blanks and without a line end",
       {{"init.con",
         "a\r\nrun sub\\x\r\n run after a blank\r\nrun sub/X\r\nRUN caps\r\n"
         "run\ttab\r\n\r\n  rem  comment \r\nkey\t value  b \r\n"},
        {"Sub/X.con", "x1\r\nrun y\r\nx2"},
        {"Sub/Y.CON", "y1\n"}},
       "init.con"},
      {"missing includes and names",
       {{"init.con", "run nothing\r\nrun \r\nrun terrain.CON\r\nrun ../up\r\nend\r\n"}},
       "init.con"},
      {"a missing script", {}, "init.con"},
      {"a script that includes itself", {{"self.con", "s 1\r\nrun self\r\n"}}, "self.con"},
      {"two scripts in a cycle",
       {{"a.con", "a\r\nrun b\r\n"}, {"b.con", "b\r\nrun a\r\nb end"}},
       "a.con"},
      {"more includes than one load reads", {{"t.con", "s\r\nrun t\r\nrun t\r\nx\r\n"}}, "t.con"},
      {"long lines and hostile bytes",
       {{"junk.con", std::string(kMaxScriptLine, 'a') + "\r\nkey " + std::string(2000, 'b') +
                         "\r\n" + std::string(kBytes, sizeof kBytes - 1)}},
       "junk.con"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    const std::string path = (dir.path() / c.load).string();

    ConfigScript script;
    std::string scriptLog;
    bool scriptLoaded;
    {
      // The block closes this capture before the next one opens, so each text holds the log of one
      // reader.
      sys::LogCapture log;
      scriptLoaded = script.Load(path);
      scriptLog = log.Text();
    }
    ScriptSplice splice;
    sys::LogCapture log;
    // Either answer will do as long as both readers give it, and a mismatch does not end the case,
    // so a missing script has its log and lines compared as well.
    EXPECT_EQ(splice.Read(path), scriptLoaded) << c.what;
    EXPECT_EQ(log.Text(), scriptLog) << c.what;
    std::vector<std::string> lines;
    for (const ScriptSplice::Line* line : splice.lines) {
      lines.emplace_back(line->Text());
      const KeyValueView split = SplitKeyValueView(line->text, kBlanks, SplitForm::kTrimBlanks);
      EXPECT_EQ(line->Key(), split.key) << c.what << ": " << line->text;
      EXPECT_EQ(line->Value(), split.value) << c.what << ": " << line->text;
    }
    EXPECT_EQ(lines, script.lines) << c.what;
  }
}

// A script's lines are the line reader's, each cut at the longest line kept, trimmed and split
// into its key and value; a line starting "run " is an include.
TEST(ScriptSpliceTest, KeepsTheLinesTheLineReaderGives) {
  static constexpr char kNul[] = "a\0b \0\r\n\0";
  // Cutting at kMaxScriptLine keeps "key " and kMaxScriptLine - 4 of the v's; the last four and "
  // tail" are lost.
  const std::string longLine = "key " + std::string(kMaxScriptLine, 'v') + " tail";
  // The padded line is kMaxScriptLine + 1 long: the cut drops its v, and trimming then leaves "k"
  // with no value. Trimming first would keep "k v", so the order of the two steps shows here.
  const std::string texts[] = {
      "",
      "\n",
      "\r\n\r\n",
      "\r",
      "one",
      "one\r",
      "one\r\r\ntwo\n",
      "a\rb\r\n  key\t value  b \r\n\tx\n",
      " \t \r\n\r\rkey\n",
      std::string(kNul, sizeof kNul - 1),
      longLine + "\r\n" + std::string(kMaxScriptLine - 2, ' ') + "k v\r\n",
      "run \r\nrun x\r\nx run y\nrun\ty\n",
  };
  for (const std::string& text : texts) {
    TempDir dir;
    const std::filesystem::path path = dir.Write("s.con", text);
    auto expected = sys::ReadLines(path);
    ASSERT_TRUE(expected);
    for (const bool given : {false, true}) {
      ScriptSplice splice;
      sys::LogCapture log;
      ASSERT_TRUE(given ? splice.Read(path.string(), text) : splice.Read(path.string()));
      std::vector<std::string> lines;
      for (const ScriptSplice::Line* line : splice.lines) {
        lines.emplace_back(line->Text());
        const KeyValueView split = SplitKeyValueView(line->Text(), kBlanks, SplitForm::kTrimBlanks);
        EXPECT_EQ(line->Key(), split.key);
        EXPECT_EQ(line->Value(), split.value);
      }
      std::vector<std::string> kept;
      // The cut changes expected in place; the second round finds the lines already within the
      // limit. The prefix is tested before trimming, and as no other script lies in the folder, an
      // include adds no lines.
      for (std::string& line : *expected) {
        if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
        if (!line.starts_with("run ")) kept.push_back(Trim(line));
      }
      EXPECT_EQ(lines, kept) << testing::PrintToString(text) << (given ? " given" : " read");
    }
  }
}

// An include named with a leading '/' or '\\' names the same file under a longer spelling at each
// level; each spelling is still logged and spliced in as it is named, and a missing one is
// missing under every spelling.
TEST(ScriptSpliceTest, SpellingsWithDoubledSlashesSpliceTheSameScript) {
  struct Case {
    const char* text;
    const char* missing;  // the name of an include that is not there, or nothing
  };
  const Case cases[] = {
      {"a\r\nrun /s\r\n", nullptr},
      {"a\r\nrun \\s\r\n", nullptr},
      {"a\r\nrun //none\r\nrun /s\r\n", "//none"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("s.con", c.text);
    std::string expectedLog;
    std::vector<std::string> expectedLines;
    // Joined as text so that the last separator is '/' on every platform, which the rfind below
    // needs. For a folder D the spellings run D/s.con, D//s.con, D///s.con, so no two levels share
    // one.
    std::string spelled = dir.path().string() + "/s.con";
    for (int depth = 0;; ++depth) {
      expectedLog += "Running config : " + spelled + "\n";
      expectedLines.push_back("a");
      const std::string folder = spelled.substr(0, spelled.rfind('/') + 1);
      spelled = folder + "/s.con";
      // The script at the limit is still read, which makes kMaxIncludeDepth + 1 lines "a" in all,
      // but its includes are refused. A missing one gets the depth message there instead of
      // "config not found".
      if (depth == kMaxIncludeDepth) {
        if (c.missing) {
          expectedLog +=
              "Error : includes nested too deep, not read : " + folder + c.missing + ".con\n";
        }
        expectedLog += "Error : includes nested too deep, not read : " + spelled + "\n";
        break;
      }
      // The missing include stands before /s in the script, so its two log lines come before those
      // of the next level.
      if (c.missing) {
        expectedLog +=
            "Running config : " + folder + c.missing + ".con\nError : config not found.\n";
      }
    }
    ScriptSplice splice;
    sys::LogCapture log;
    ASSERT_TRUE(splice.Read(dir.path().string() + "/s.con"));
    std::vector<std::string> lines;
    for (const ScriptSplice::Line* line : splice.lines) lines.emplace_back(line->Text());
    EXPECT_EQ(lines, expectedLines) << c.text;
    EXPECT_EQ(log.Text(), expectedLog) << c.text;
  }
}

}  // namespace
