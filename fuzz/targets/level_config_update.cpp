// libFuzzer: -max_len=2048
//
// The in-place update of a level's configuration: the input holds, after lines "----", the
// level script level/init.con, level/sub/a.con and shared.con beside the level's folder, which
// a "run ../shared" reaches. The
// update keeps every file's lines: each is kept as it was or, for the water level and sun keys,
// replaced by the new setting; it writes nothing outside the level's folder, creates only empty
// missing includes, leaves a file that is no script alone, and a second update changes nothing.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "config/LevelConfig.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/system/Ascii.h"
#include "platform/system/Numbers.h"
#include "platform/system/TextFile.h"

namespace {

constexpr const char* kFiles[] = {"level/init.con", "level/sub/a.con", "shared.con"};
constexpr std::string_view kLevelFolder = "level/";

// One line after the update, against the line before it.
void CheckUpdatedLine(std::string_view before, std::string_view after, const LevelConfig& c) {
  if (after == before) return;
  std::string key, value;
  SplitKeyValue(before, key, value, kBlanks, SplitForm::kTrimSeparators);
  if (sys::EqualsNoCase(key, "GeometryTemplate.waterLevel")) {
    FUZZ_CHECK(after == "GeometryTemplate.waterLevel " + sys::FormatNumber(c.waterLevel));
  } else {
    FUZZ_CHECK(sys::EqualsNoCase(key, "sky.sunLightDirectionVec"));
    FUZZ_CHECK(after == "sky.sunLightDirectionVec " + sys::FormatNumber(c.sunDirection[0]) + "/" +
                            sys::FormatNumber(c.sunDirection[1]) + "/" +
                            sys::FormatNumber(c.sunDirection[2]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  // What the last input left is what its last snapshot saw (nothing ran since), so only that is
  // removed; the first input clears whatever is there.
  static fuzz::Scratch::Listing left;
  static bool listed = false;
  if (listed) {
    scratch.Clear(left);
  } else {
    scratch.Clear();
  }
  const auto files =
      fuzz::SplitFiles(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  std::map<std::string, std::string> before;
  for (std::size_t i = 0; i < files.size(); ++i) {
    scratch.Write(kFiles[i], files[i]);
    before[kFiles[i]] = files[i];
  }
  LevelConfig config;
  config.waterLevel = 12.5f;
  config.sunDirection = {0.25f, -0.5f, 1.0f};
  const std::string script = kFiles[0];

  (void)config.UpdateFile(script);
  const auto after = fuzz::Snapshot(".");
  for (const fuzz::FileBytes& file : after) {
    const auto old = before.find(file.path);
    if (!file.path.starts_with(kLevelFolder)) {
      FUZZ_CHECK(old != before.end() && old->second == file.bytes);
      continue;
    }
    if (old == before.end()) {  // a missing include is created empty
      FUZZ_CHECK(file.bytes.empty());
      continue;
    }
    if (!sys::CheckScriptText(old->second)) {  // no script: left alone
      FUZZ_CHECK(file.bytes == old->second);
      continue;
    }
    const auto oldLines = fuzz::TextLineViews(old->second);
    const auto newLines = fuzz::TextLineViews(file.bytes);
    FUZZ_CHECK(oldLines.size() == newLines.size());
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
      CheckUpdatedLine(oldLines[i], newLines[i], config);
    }
  }
  for (const auto& old : before) {
    FUZZ_CHECK(std::find_if(after.begin(), after.end(), [&](const fuzz::FileBytes& f) {
                 return f.path == old.first;
               }) != after.end());
  }

  (void)config.UpdateFile(script);
  listed = true;
  FUZZ_CHECK(fuzz::Snapshot(".", &left) == after);
  return 0;
}
