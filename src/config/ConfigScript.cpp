#include "config/ConfigScript.h"

#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

// `text` without the characters of `set` at its start and its end.
std::string TrimSet(const std::string& text, std::string_view set) {
  const auto first = text.find_first_not_of(set);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string& Trim(std::string& text) {
  text = TrimSet(text, kBlanks);
  return text;
}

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
                         const std::function<std::string(std::string& line)>& rewrite,
                         const std::function<std::vector<std::string>()>& append) {
  std::vector<std::string> lines;
  if (sys::ResolveExisting(path)) {
    // A file that is there but cannot be read is left alone rather than emptied.
    auto read = sys::ReadLines(path);
    if (!read) {
      GetLog().Line(failureLog, read.reason());
      return read.error();
    }
    lines = std::move(*read);
  }
  std::string text;
  for (std::string& line : lines) {
    text += rewrite(line);
    text += sys::kCrLf;
  }
  if (append) {
    for (const std::string& line : append()) {
      text += line;
      text += sys::kCrLf;
    }
  }
  sys::Status written = sys::WriteFileAtomic(path, text);
  if (!written) GetLog().Line(failureLog, written.reason());
  return written;
}

void SplitKeyValue(std::string line, std::string& key, std::string& value,
                   std::string_view separators, SplitForm form) {
  const bool trimSeparators = form == SplitForm::kTrimSeparators;
  line = TrimSet(line, trimSeparators ? separators : kBlanks);
  const auto at = line.find_first_of(separators);
  if (at == std::string::npos) {
    key = line;
    value.clear();
    return;
  }
  key = line.substr(0, at);
  value = line.substr(at + 1);
  if (trimSeparators) {
    value.erase(0, value.find_first_not_of(separators));
  } else {
    Trim(key);
    Trim(value);
  }
}

bool ConfigScript::Load(const std::string& path) { return LoadScript(path, 0); }

bool ConfigScript::LoadScript(const std::string& path, int depth) {
  GetLog().Line("Running config : ", path);
  const std::string slashed = sys::ToSlashes(path);
  auto reader = sys::LineReader::Open(slashed);
  if (!reader) {
    GetLog().Line("Error : config not found.");
    return false;
  }
  // Includes are named from the folder of the script that includes them.
  const std::string folder = FolderOf(slashed);

  std::string line;
  while (reader->ReadLine(line)) {
    if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
    // Only "run " exactly at the start of the raw line includes; " run", "RUN" or "run\t"
    // make an ordinary line that no interpreter knows.
    if (line.starts_with("run ")) {
      std::string key, name;
      SplitKeyValue(line, key, name, kBlanks, SplitForm::kTrimBlanks);
      std::string include = folder + sys::ToSlashes(name);
      if (!include.ends_with(".con")) include += ".con";
      if (depth >= kMaxIncludeDepth) {
        GetLog().Line("Error : includes nested too deep, not read : ", include);
        continue;
      }
      LoadScript(include, depth + 1);
      continue;
    }
    lines.push_back(Trim(line));
  }
  if (reader->Failed()) GetLog().Line("Error : config could not be read to its end : ", path);
  return true;
}
