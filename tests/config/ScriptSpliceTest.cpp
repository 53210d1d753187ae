#include "config/ConfigScript.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "platform/system/Log.h"

namespace {

using config_test::TempDir;

// A splice reads what ConfigScript::Load reads: the same lines in the same order, the same log,
// the same answer, with every kept line split as the interpreters split it.
TEST(ScriptSpliceTest, ReadsAsTheConfigScriptLoads) {
  static constexpr char kBytes[] = "run \0x\r\n\xff\xfe\x01 \0\0\r\n\r\r\r\n";
  using Files = std::vector<std::pair<const char*, std::string>>;
  struct Case {
    const char* what;
    Files files;
    const char* load;
  };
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
      sys::LogCapture log;
      scriptLoaded = script.Load(path);
      scriptLog = log.Text();
    }
    ScriptSplice splice;
    sys::LogCapture log;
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

}  // namespace
