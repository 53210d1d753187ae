#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/system/FolderCache.h"
#include "platform/system/Result.h"

// The line-based script dialect of the game and of the editor's own settings: one command per
// line, a keyword, blanks, then the arguments; "run <name>" includes another script.

// The blanks of the script dialect.
inline constexpr std::string_view kBlanks = " \t\n\r";

// The longest script line a reader keeps; the rest of a longer line is dropped.
inline constexpr std::size_t kMaxScriptLine = 1023;

// How deep "run" includes may nest. A script that includes itself, directly or through others,
// stops here instead of recursing without end.
inline constexpr int kMaxIncludeDepth = 16;

// How many included scripts one load reads in all. Nesting alone does not bound the work: a
// script that includes itself twice would be read 2^16 times.
inline constexpr int kMaxIncludedScripts = 32;

// Removes blanks (" \t\n\r") from both ends of `text`, in place. Returns `text`.
std::string& Trim(std::string& text);
// `text` without blanks at either end, as Trim leaves it.
std::string_view TrimmedView(std::string_view text);

// The folder part of a path written with '/', up to and including its last '/'; empty without
// one. Scripts name the scripts they include from this folder.
std::string FolderOf(const std::string& path);

// Replaces every occurrence of `find` in `text` by `replacement`, in place, left to right.
// Matches are exact and do not overlap; text a replacement inserted is not searched again,
// so a replacement that contains `find` does not repeat. An empty `find` changes nothing.
// `find` and `replacement` are copies, so either may be taken from `text` itself.
std::string& ReplaceAll(std::string& text, std::string find, std::string replacement);

// Gives a line's new text: appends it to `text` (without a line end). The line is a view of
// the text read, valid during the call.
using LineRewrite = std::function<void(std::string_view line, std::string& text)>;

// Rewrites the script at `path` in place, line for line: rewrite(line, text) is called on each
// line it holds now, in file order and before anything is written, and appends that line's new
// text; every line ends with CR LF. A missing file is written empty; one that exists but cannot
// be read, or whose bytes are no script (sys::CheckScriptText: UTF-16 text, say, which the
// rewrite would garble), is left alone. The new file replaces the old one only once it is whole. A
// failure to read or to write is logged as `failureLog` followed by the reason. `append`, when
// given, is called after the last line was rewritten and gives lines to add at the end.
sys::Status RewriteLines(const std::filesystem::path& path, std::string_view failureLog,
                         const LineRewrite& rewrite,
                         const std::function<std::vector<std::string>()>& append = {});
// As RewriteLines, for a `target` that sys::ResolveForWrite gave: it is not resolved again.
// `folders`, when given, is the cache the target was resolved through: it learns the file the
// write created, and forgets what it holds when the write replaced anything but a file.
// `known`, when given, is what the target is (not following a link), as the caller has just
// looked it up.
sys::Status RewriteResolvedLines(const std::filesystem::path& target, std::string_view failureLog,
                                 const LineRewrite& rewrite,
                                 const std::function<std::vector<std::string>()>& append = {},
                                 sys::FolderCache* folders = nullptr,
                                 std::optional<std::filesystem::file_status> known = {});

// Which ends SplitKeyValue trims.
enum class SplitForm {
  // Trims characters of the separator set: the line at both ends, the value at its start.
  // Used by the readers of the game's scripts and by the level configuration's rewrite.
  kTrimSeparators,
  // Trims blanks, whatever the separator set holds: the line, the key and the value at both
  // ends. Used by the readers of the configuration scripts.
  kTrimBlanks,
};

// Splits `line` at the first character that is in `separators` into the key before it and the
// value after it; without such a character the key is the whole (trimmed) line and the value
// empty. `key` and `value` are always overwritten.
// With the blank set both forms give the first word and the rest of the line; with "/" the
// text "1.0 / 2.0 / 3.0" gives "1.0 " and " 2.0 / 3.0" (kTrimSeparators) or "1.0" and
// "2.0 / 3.0" (kTrimBlanks). Splitting the value again walks a list. `line` may be `key` or
// `value` itself.
void SplitKeyValue(std::string_view line, std::string& key, std::string& value,
                   std::string_view separators, SplitForm form);

// The key and the value of SplitKeyValue as views of `line`, for readers that only look at
// them while the line lives.
struct KeyValueView {
  std::string_view key;
  std::string_view value;
};
KeyValueView SplitKeyValueView(std::string_view line, std::string_view separators, SplitForm form);

// A script's lines with its "run" includes spliced in, as one load reads them. Each script is
// read once per load, whole, and its lines kept as views of that text (trimmed, an ordinary
// line also split into its key and value with the blanks, kTrimBlanks); the splice points at
// the kept lines, so a script spliced in again (a script that includes itself is spliced in up
// to kMaxIncludedScripts + 1 times) adds a pointer per line, not a copy. One object serves one
// load.
class ScriptSplice {
 public:
  struct Line {
    std::string_view Text() const { return text; }
    std::string_view Key() const { return key; }
    std::string_view Value() const { return value; }

    std::string_view text;  // the trimmed line; for an include, the included script's path
    std::string_view key, value;
    bool include = false;
    // Free for the reader of the lines: what it made of this line, so that the same line
    // spliced in again is not looked at again. -1 until the reader sets it.
    int meaning = -1;
  };

  // Reads the script at `path` (found without regard to case, '\' taken as '/') and appends
  // its lines to `lines`. A line whose first four characters are exactly "run " is replaced by
  // the lines of the script it names: the name is taken from the folder of the including
  // script, and ".con" is appended unless it already ends so (case-sensitive). Missing
  // includes are logged and contribute nothing. Lines are cut at kMaxScriptLine characters.
  // Includes nest at most kMaxIncludeDepth deep, and at most kMaxIncludedScripts are read in
  // all; "run" lines beyond either are logged and skipped.
  // `text`, when given, stands for the content of the file at `path` (for a reader that copied
  // the file first); its includes are read from the disk.
  // Returns false, logging "Error : config not found.", when `path` cannot be opened.
  // With refuseNonScripts, a script whose bytes are no script (sys::CheckScriptText) is logged
  // and noted in `refused`, and contributes no lines.
  bool Read(const std::string& path, std::optional<std::string> text = std::nullopt);

  // The lines in file order after include expansion; they live as long as this object.
  std::vector<Line*> lines;
  // Whether Read refuses scripts whose bytes are no script, as the readers of the files the
  // editor rewrites do; otherwise any bytes are lines.
  bool refuseNonScripts = false;
  // The scripts Read refused: for each, its path in quotes and why, in the order read.
  std::vector<std::string> refused;

 private:
  // One script as read under one spelling: its bytes, and its lines as views of them.
  struct Script {
    std::string text;        // the bytes, when this spelling read them
    std::string_view bytes;  // its own text, or that of the same file read under another spelling
    bool cut = false;        // the read stopped before the end
    // The paths its "run" lines name; a list, which takes no room for a script without one and
    // does not move what it holds.
    std::list<std::string> includes;
    std::vector<Line> lines;
  };
  // Splits `script`'s bytes into its kept lines; `slashed` is where it was read from.
  static void KeepLines(Script& script, std::string_view slashed);
  // Whether the bytes `text` of the script at `path` may be read, by refuseNonScripts; notes and
  // logs a refusal.
  bool Usable(std::string_view path, std::string_view text);
  // `slashed` with every run of '/' made one: the file the path names, however spelled.
  static std::string OneSlashEach(std::string_view slashed);
  // The bytes of the script at `slashed`, found as LineReader::Open finds it; nothing when there
  // is none. `cut`: the read stopped before the end; the bytes then end with the last line read
  // whole.
  std::optional<std::string> ReadText(std::string_view slashed, bool& cut);
  bool ReadScript(std::string_view path, int depth, int& included);

  // Paths hashed as views, so a path is looked up without a copy.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
      return std::hash<std::string_view>{}(path);
    }
  };
  // Every script read so far (nothing for those that could not be opened), by path. Hashed:
  // a look-up compares one key, not one per level of a tree. Nodes do not move, so the views
  // into their texts stay valid.
  std::unordered_map<std::string, std::optional<Script>, PathHash, std::equal_to<>> read_;
  // The script that read each file's bytes (null for a file that could not be opened), by the
  // file's path with one '/' between its parts.
  std::unordered_map<std::string, const Script*, PathHash, std::equal_to<>> files_;
  // The folders that scripts were looked for in. A load writes nothing, so a folder listed
  // once stays as listed.
  sys::FolderCache folders_;
};

// A script's lines with its "run" includes spliced in (as ScriptSplice reads them), each line
// trimmed. The base of the editor's settings (EditorConfig) and of a level's configuration
// (LevelConfig), which interpret the lines after the base load has collected them.
class ConfigScript {
 public:
  virtual ~ConfigScript() = default;

  // Reads the script at `path` as ScriptSplice::Read does and appends the texts of its lines to
  // `lines`. Returns false, logging "Error : config not found.", when `path` cannot be opened.
  virtual bool Load(const std::string& path);

  // The script's lines in file order after include expansion, each trimmed; empty lines and
  // comments included.
  std::vector<std::string> lines;

 protected:
  // As Load, with the text of the script at `path` already read (for a reader that copied the
  // file first): `text` stands for that file's content, its includes are read from the disk.
  // Without a text, exactly Load.
  bool LoadText(const std::string& path, std::optional<std::string> text);
};
