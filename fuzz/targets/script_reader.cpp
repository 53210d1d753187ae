// libFuzzer: -max_len=2048
//
// The script reader with its "run" includes, and the key/value splitter every script reader
// uses. The input holds up to four scripts separated by lines "----": main.con, a.con,
// sub/b.con and sub/c.con, which include each other by those names ("run a", "run sub/b",
// "run ../a" from sub/ ...), themselves included.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ConfigScript.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

constexpr const char* kFiles[] = {"main.con", "a.con", "sub/b.con", "sub/c.con"};

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// Both forms of the splitter on one line: with the blank set they agree (the first word and
// the rest), and no form leaves a separator where it trims them.
void CheckSplit(const std::string& line) {
  std::string key, value, key2, value2;
  SplitKeyValue(line, key, value, kBlanks, SplitForm::kTrimBlanks);
  SplitKeyValue(line, key2, value2, kBlanks, SplitForm::kTrimSeparators);
  FUZZ_CHECK(key == key2 && value == value2);
  FUZZ_CHECK(key.find_first_of(kBlanks) == std::string::npos);
  FUZZ_CHECK(value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
  FUZZ_CHECK(key.size() + value.size() <= line.size());

  SplitKeyValue(line, key, value, "/", SplitForm::kTrimSeparators);
  FUZZ_CHECK(key.find('/') == std::string::npos);
  FUZZ_CHECK(value.empty() || value.front() != '/');
  SplitKeyValue(line, key, value, "/", SplitForm::kTrimBlanks);
  FUZZ_CHECK(key.find('/') == std::string::npos);
  FUZZ_CHECK(key.empty() || (!IsBlank(key.front()) && !IsBlank(key.back())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto files = fuzz::SplitFiles(input, std::size(kFiles));
  scratch.WriteFiles(kFiles, files);
  bool includes = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const std::string& line : fuzz::TextLines(files[i])) {
      if (line.starts_with("run ")) includes = true;
    }
  }

  ConfigScript script;
  FUZZ_CHECK(script.Load(scratch.Path("main.con").string()));

  for (const std::string& line : script.lines) {
    FUZZ_CHECK(line.size() <= kMaxScriptLine);
    FUZZ_CHECK(line.empty() || (!IsBlank(line.front()) && !IsBlank(line.back())));
  }
  // Includes repeat the files' lines; each line is split once.
  for (const std::string_view file : files) {
    for (const std::string& line : fuzz::TextLines(file)) CheckSplit(line);
  }

  // Without includes the lines are the main script's, each cut to the longest line kept and
  // trimmed.
  if (!includes) {
    const auto expected = fuzz::TextLines(files[0]);
    FUZZ_CHECK(script.lines.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      std::string line = expected[i].substr(0, kMaxScriptLine);
      FUZZ_CHECK(script.lines[i] == Trim(line));
    }
  }
  return 0;
}
