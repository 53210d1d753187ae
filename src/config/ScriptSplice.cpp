#include "config/ScriptSplice.h"

#include "config/ConfigScript.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/TextFile.h"

namespace {

// The lines of the script at `slashed`, each cut at kMaxScriptLine characters; nothing when it
// cannot be opened. A read that stops before the end is logged with `path`.
std::optional<std::vector<std::string>> ReadScriptLines(const std::string& slashed,
                                                        const std::string& path) {
  auto reader = sys::LineReader::Open(slashed);
  if (!reader) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (reader->ReadLine(line)) {
    if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
    lines.push_back(std::move(line));
  }
  if (reader->Failed()) GetLog().Line("Error : config could not be read to its end : ", path);
  return lines;
}

// Where `part` starts within `whole`, which holds it.
std::size_t OffsetIn(std::string_view whole, std::string_view part) {
  return part.empty() ? 0 : static_cast<std::size_t>(part.data() - whole.data());
}

}  // namespace

bool ScriptSplice::Read(const std::string& path) {
  int included = 0;
  return ReadScript(path, 0, included);
}

bool ScriptSplice::ReadScript(const std::string& path, int depth, int& included) {
  GetLog().Line("Running config : ", path);
  const std::string slashed = sys::ToSlashes(path);
  auto [script, first] = read_.try_emplace(slashed);
  if (first) {
    if (auto raw = ReadScriptLines(slashed, path)) {
      // Includes are named from the folder of the script that includes them.
      const std::string folder = FolderOf(slashed);
      std::vector<Line>& kept = script->second.emplace();
      kept.reserve(raw->size());
      for (std::string& text : *raw) {
        Line& line = kept.emplace_back();
        // Only "run " exactly at the start of the raw line includes; " run", "RUN" or "run\t"
        // make an ordinary line.
        if (text.starts_with("run ")) {
          const std::string_view name =
              SplitKeyValueView(text, kBlanks, SplitForm::kTrimBlanks).value;
          line.text = folder + sys::ToSlashes(name);
          if (!line.text.ends_with(".con")) line.text += ".con";
          line.include = true;
          continue;
        }
        line.text = std::move(Trim(text));
        const KeyValueView split = SplitKeyValueView(line.text, kBlanks, SplitForm::kTrimBlanks);
        line.keyAt = OffsetIn(line.text, split.key);
        line.keyLength = split.key.size();
        line.valueAt = OffsetIn(line.text, split.value);
        line.valueLength = split.value.size();
      }
    }
  }
  if (!script->second) {
    GetLog().Line("Error : config not found.");
    return false;
  }

  for (Line& line : *script->second) {
    if (!line.include) {
      lines.push_back(&line);
      continue;
    }
    if (depth >= kMaxIncludeDepth) {
      GetLog().Line("Error : includes nested too deep, not read : ", line.text);
      continue;
    }
    if (included >= kMaxIncludedScripts) {
      GetLog().Line("Error : too many includes, not read : ", line.text);
      continue;
    }
    ++included;
    ReadScript(line.text, depth + 1, included);
  }
  return true;
}
