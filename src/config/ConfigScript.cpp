#include "config/ConfigScript.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/system/Log.h"
#include "platform/system/OpenFile.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

// Whether `c` is one of the bytes of `set`.
bool InSet(std::string_view set, char c) {
  return !set.empty() &&
         std::memchr(set.data(), static_cast<unsigned char>(c), set.size()) != nullptr;
}

// Whether `c` is a blank (" \t\n\r"): a table look-up, one step per byte whatever the set.
constexpr std::array<bool, 256> kIsBlank = [] {
  std::array<bool, 256> table{};
  for (const char c : kBlanks) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
bool IsBlank(char c) { return kIsBlank[static_cast<unsigned char>(c)]; }

// Whether `set` is the blank set itself, which the table answers for.
bool IsBlankSet(std::string_view set) {
  return set.data() == kBlanks.data() && set.size() == kBlanks.size();
}

// `text` without blanks at its start and its end.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

// `text` without blanks at its start.
std::string_view TrimBlanksStart(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return text.substr(first);
}

// Where the first blank of `text` is; npos without one.
std::size_t FindBlank(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (IsBlank(text[at])) return at;
  }
  return std::string_view::npos;
}

// `text` without the bytes of `set` at its start and its end. Views, not copies: every line of
// every script passes through here, and the ends rarely hold more than a byte or two.
std::string_view TrimSet(std::string_view text, std::string_view set) {
  if (IsBlankSet(set)) return TrimBlanks(text);
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && InSet(set, text[first])) ++first;
  while (end > first && InSet(set, text[end - 1])) --end;
  return text.substr(first, end - first);
}

// `text` without the bytes of `set` at its start.
std::string_view TrimSetStart(std::string_view text, std::string_view set) {
  if (IsBlankSet(set)) return TrimBlanksStart(text);
  std::size_t first = 0;
  while (first < text.size() && InSet(set, text[first])) ++first;
  return text.substr(first);
}

// Where the first byte of `text` that is in `set` is; npos without one. One search of the text
// per byte of the (short) set, each stopping at the best place found so far.
std::size_t FindFirstOf(std::string_view text, std::string_view set) {
  if (IsBlankSet(set)) return FindBlank(text);
  std::size_t found = text.size();
  if (found == 0) return std::string_view::npos;
  for (const char c : set) {
    const void* at = std::memchr(text.data(), static_cast<unsigned char>(c), found);
    if (at != nullptr) found = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
  }
  return found == text.size() ? std::string_view::npos : found;
}

}  // namespace

std::string& Trim(std::string& text) {
  const std::string_view kept = TrimSet(text, kBlanks);
  if (kept.size() != text.size()) {
    const std::size_t first = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(first + kept.size());
    text.erase(0, first);
  }
  return text;
}

std::string_view TrimmedView(std::string_view text) { return TrimBlanks(text); }

std::string FolderOf(const std::string& path) {
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string& ReplaceAll(std::string& text, std::string find, std::string replacement) {
  if (find.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(find, at)) != std::string::npos) {
    text.replace(at, find.size(), replacement);
    at += replacement.size();
  }
  return text;
}

sys::Status RewriteLines(const std::filesystem::path& path, std::string_view failureLog,
                         const LineRewrite& rewrite,
                         const std::function<std::vector<std::string>()>& append) {
  // Resolved once for the read and the write: the includes a rewrite reaches create only
  // other files, so the script is found the same way before and after.
  return RewriteResolvedLines(sys::ResolveForWrite(path), failureLog, rewrite, append);
}

namespace {

// The whole text of the file `opened`, as sys::ReadLines reads it, into `bytes`.
sys::Status ReadOpened(sys::Result<sys::detail::OpenedFile> opened,
                       const std::filesystem::path& target, std::string& bytes) {
  if (!opened) return opened.error();
  if (!sys::detail::ReadRest(*opened, bytes)) {
    return sys::Fail("cannot read " + sys::Quoted(target.string()));
  }
  return {};
}

}  // namespace

sys::Status RewriteResolvedLines(const std::filesystem::path& target, std::string_view failureLog,
                                 const LineRewrite& rewrite,
                                 const std::function<std::vector<std::string>()>& append,
                                 sys::FolderCache* folders,
                                 std::optional<std::filesystem::file_status> known) {
  std::error_code ec;
  // What the target is, looked up before the write only where the cache needs it after.
  std::optional<std::filesystem::file_status> before = known;
  if (!before && folders != nullptr) before = std::filesystem::symlink_status(target, ec);
  // A file that is there but cannot be read is left alone rather than emptied. The file is
  // read whole and split as sys::ReadLines splits it; a target that opens as spelled is there,
  // and only one that does not is looked up.
  std::string bytes;
  sys::Status read;
  if (before) {
    if (std::filesystem::exists(*before)) {
      read = ReadOpened(sys::detail::OpenExistingFile(target), target, bytes);
    }
  } else if (auto opened = sys::detail::OpenAsSpelled(target)) {
    read = ReadOpened(std::move(*opened), target, bytes);
  } else if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    read = ReadOpened(sys::detail::OpenExistingFile(target), target, bytes);
  }
  if (read) {
    if (sys::Status usable = sys::CheckScriptText(bytes); !usable) {
      read = sys::Fail(sys::Quoted(target.string()) + " was left as it is: " + usable.reason());
    }
  }
  if (!read) {
    GetLog().Line(failureLog, read.reason());
    return read.error();
  }
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8 + 64);
  std::string_view line;
  for (std::size_t at = 0; sys::NextLine(bytes, at, line);) {
    rewrite(line, text);
    text += sys::kCrLf;
  }
  if (append) {
    for (const std::string& added : append()) {
      text += added;
      text += sys::kCrLf;
    }
  }
  sys::Status written = sys::WriteResolvedFileAtomic(target, text);
  if (!written) GetLog().Line(failureLog, written.reason());
  if (folders != nullptr && written) {
    // A file written over a file changes no folder's entries; a new one adds one, and one
    // written over anything else (a link, say) may change what other paths name. A write that
    // failed left nothing behind.
    if (before->type() == std::filesystem::file_type::not_found) {
      folders->Learn(target.parent_path(), target.filename().native());
    } else if (!std::filesystem::is_regular_file(*before)) {
      folders->Forget();
    }
  }
  return written;
}

KeyValueView SplitKeyValueView(std::string_view line, std::string_view separators, SplitForm form) {
  const bool trimSeparators = form == SplitForm::kTrimSeparators;
  const std::string_view trimmed = TrimSet(line, trimSeparators ? separators : kBlanks);
  const std::size_t at = FindFirstOf(trimmed, separators);
  if (at == std::string_view::npos) return {trimmed, {}};
  const std::string_view keyPart = trimmed.substr(0, at);
  const std::string_view valuePart = trimmed.substr(at + 1);
  if (trimSeparators) return {keyPart, TrimSetStart(valuePart, separators)};
  return {TrimSet(keyPart, kBlanks), TrimSet(valuePart, kBlanks)};
}

void SplitKeyValue(std::string_view line, std::string& key, std::string& value,
                   std::string_view separators, SplitForm form) {
  // Both parts are copied out before either is stored: `line` may be the text of `key` or
  // `value`.
  const KeyValueView split = SplitKeyValueView(line, separators, form);
  std::string keyText(split.key);
  std::string valueText(split.value);
  key = std::move(keyText);
  value = std::move(valueText);
}

bool ConfigScript::Load(const std::string& path) { return LoadText(path, std::nullopt); }

bool ConfigScript::LoadText(const std::string& path, std::optional<std::string> text) {
  ScriptSplice splice;
  const bool found = splice.Read(path, std::move(text));
  lines.reserve(lines.size() + splice.lines.size());
  for (const ScriptSplice::Line* line : splice.lines) lines.emplace_back(line->text);
  return found;
}

bool ScriptSplice::Read(const std::string& path, std::optional<std::string> text) {
  int included = 0;
  if (text) {
    const std::string slashed = sys::ToSlashes(path);
    Script& script = read_[slashed].emplace();
    if (!Usable(path, *text)) text->clear();
    script.text = std::move(*text);
    script.bytes = script.text;
    files_.emplace(OneSlashEach(slashed), &script);
    KeepLines(script, slashed);
  }
  return ReadScript(path, 0, included);
}

std::string ScriptSplice::OneSlashEach(std::string_view slashed) {
  std::string file;
  file.reserve(slashed.size());
  for (const char c : slashed) {
    if (c != '/' || file.empty() || file.back() != '/') file += c;
  }
  return file;
}

std::optional<std::string> ScriptSplice::ReadText(std::string_view slashed, bool& cut) {
  // Opened as spelled first, else found without regard to case, as LineReader::Open finds it;
  // the folders looked through are listed once for the whole load. A script in a folder listed
  // already is found in the listing, without asking the system.
  auto opened = sys::detail::OpenExistingFile(std::filesystem::path(slashed), folders_);
  if (!opened) return std::nullopt;
  std::string text;
  cut = !sys::detail::ReadRest(*opened, text);
  if (cut) {
    // A line cut short by a read error is not a line of the script.
    const std::size_t end = text.find_last_of("\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
  }
  return text;
}

bool ScriptSplice::Usable(std::string_view path, std::string_view text) {
  if (!refuseNonScripts) return true;
  const sys::Status usable = sys::CheckScriptText(text);
  if (usable) return true;
  GetLog().Line("Error : config not read : ", path, " : ", usable.reason());
  refused.push_back(sys::Quoted(path) + " cannot be read: " + usable.reason());
  return false;
}

void ScriptSplice::KeepLines(Script& script, std::string_view slashed) {
  // Each line is looked at once: an include is named, any other line trimmed and split into its
  // key and value.
  // Includes are named from the folder of the script that includes them.
  const std::string_view folder = slashed.substr(0, slashed.rfind('/') + 1);
  const std::string_view text = script.bytes;
  // Made at once and filled in.
  std::size_t next = script.lines.size();
  script.lines.resize(next + sys::CountLines(text));
  std::string_view raw;
  for (std::size_t at = 0; sys::NextLine(text, at, raw);) {
    raw = raw.substr(0, kMaxScriptLine);
    Line& line = script.lines[next++];
    // Only "run " exactly at the start of the raw line includes; " run", "RUN" or "run\t"
    // make an ordinary line that no interpreter knows.
    if (raw.starts_with("run ")) {
      const std::string_view name = SplitKeyValueView(raw, kBlanks, SplitForm::kTrimBlanks).value;
      // Spelled in one string: the folder, the name with '/' for '\\', and ".con".
      std::string& include = script.includes.emplace_back();
      include.reserve(folder.size() + name.size() + 4);
      include += folder;
      include += name;
      std::replace(include.begin() + static_cast<std::ptrdiff_t>(folder.size()), include.end(),
                   '\\', '/');
      if (!include.ends_with(".con")) include += ".con";
      line.text = include;
      line.include = true;
      continue;
    }
    // Split as SplitKeyValueView splits with the blanks: the line is trimmed already, so the
    // key (up to the first blank) has no blank at either end and the value none at its end.
    line.text = TrimBlanks(raw);
    const std::size_t blank = FindBlank(line.text);
    if (blank == std::string_view::npos) {
      line.key = line.text;
    } else {
      line.key = line.text.substr(0, blank);
      line.value = TrimBlanksStart(line.text.substr(blank + 1));
    }
  }
}

bool ScriptSplice::ReadScript(std::string_view path, int depth, int& included) {
  GetLog().Line("Running config : ", path);
  // Includes are named with '/' already; only the first script's path may need turning.
  std::string turned;
  std::string_view slashed = path;
  if (path.find('\\') != std::string_view::npos) slashed = turned = sys::ToSlashes(path);
  // A script included again in the same load is spliced in again from the lines read the first
  // time, rather than read from the disk once per "run" line.
  auto script = read_.find(slashed);
  if (script == read_.end()) {
    script = read_.emplace(std::string(slashed), std::nullopt).first;
    // Spellings that differ only in doubled '/' name one file (an include named with a leading
    // '/' or '\\' adds one at each level): its bytes are read once, its lines kept for each
    // spelling, since includes are named from the spelling's folder.
    auto [file, firstSpelling] = files_.try_emplace(OneSlashEach(slashed), nullptr);
    std::optional<std::string> text;
    bool cut = false;
    if (firstSpelling) {
      text = ReadText(slashed, cut);
      if (text && !Usable(path, *text)) text->clear();
    } else if (file->second != nullptr) {
      cut = file->second->cut;
    }
    if (text || file->second != nullptr) {
      if (cut) GetLog().Line("Error : config could not be read to its end : ", path);
      Script& read = script->second.emplace();
      read.cut = cut;
      if (text) {
        read.text = std::move(*text);
        read.bytes = read.text;
        file->second = &read;
      } else {
        read.bytes = file->second->bytes;
      }
      KeepLines(read, slashed);
    }
  }
  if (!script->second) {
    GetLog().Line("Error : config not found.");
    return false;
  }

  // Room for this script's own lines at once, growing as push_back would.
  const std::size_t needed = lines.size() + script->second->lines.size();
  if (lines.capacity() < needed) lines.reserve(std::max(needed, 2 * lines.capacity()));
  for (Line& line : script->second->lines) {
    if (!line.include) {
      lines.push_back(&line);
      continue;
    }
    const std::string_view include = line.text;
    if (depth >= kMaxIncludeDepth) {
      GetLog().Line("Error : includes nested too deep, not read : ", include);
      continue;
    }
    if (included >= kMaxIncludedScripts) {
      GetLog().Line("Error : too many includes, not read : ", include);
      continue;
    }
    ++included;
    ReadScript(include, depth + 1, included);
  }
  return true;
}
