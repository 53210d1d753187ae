#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A script's lines with its "run" includes spliced in, read exactly as ConfigScript::Load reads
// them (the same lines in the same order, the same log lines, the same bounds on includes), but
// kept once per script: a script spliced in again (a settings script that includes itself is
// spliced in up to kMaxIncludedScripts + 1 times in one load) adds a pointer per line, not a copy.
// Each kept line is also split into its key and value (SplitKeyValueView with the blanks,
// kTrimBlanks) once.
class ScriptSplice {
 public:
  struct Line {
    std::string_view Text() const { return text; }
    std::string_view Key() const { return {text.data() + keyAt, keyLength}; }
    std::string_view Value() const { return {text.data() + valueAt, valueLength}; }

    std::string text;  // the trimmed line; for an include, the included script's path
    bool include = false;
    std::size_t keyAt = 0, keyLength = 0, valueAt = 0, valueLength = 0;
    // Free for the reader of the lines: what it made of this line, so that the same line
    // spliced in again is not looked at again. -1 until the reader sets it.
    int meaning = -1;
  };

  // Reads the script at `path` with its includes and appends its lines to `lines`, as
  // ConfigScript::Load appends them to its own. Returns false, logging
  // "Error : config not found.", when `path` cannot be opened.
  bool Read(const std::string& path);

  // The lines in file order after include expansion; they live as long as this object.
  std::vector<Line*> lines;

 private:
  bool ReadScript(const std::string& path, int depth, int& included);

  // The lines of every script read so far (nothing for those that could not be opened), by
  // path.
  std::map<std::string, std::optional<std::vector<Line>>> read_;
};
