// libFuzzer: -max_len=2048
//
// A level's configuration read from the level script init.con with its includes (a.con and
// sub/b.con, after lines "----"), then written as a minimal script, which loads back to the
// values it was written from, as their text reads. A script that is no script fails the load. The
// in-place update is level_config_update.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/LevelConfig.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/system/Numbers.h"
#include "platform/system/TextFile.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"level/init.con", "level/a.con", "level/sub/b.con"};

// What a number reads back as once written.
float AsWritten(float value) { return static_cast<float>(sys::Atof(sys::FormatNumber(value))); }

void CheckMinimalRoundTrip(const LevelConfig& read) {
  const fs::path minimal = fuzz::Scratch::Get().Write("minimal/init.con", "");
  LevelConfig written = read;
  FUZZ_CHECK(written.WriteMinimal(minimal.string()));
  LevelConfig back;
  FUZZ_CHECK(back.Load(minimal.string()));
  for (int i = 0; i < 3; ++i) {
    FUZZ_CHECK(fuzz::SameFloat(back.sunDirection[i], AsWritten(read.sunDirection[i])));
  }
  FUZZ_CHECK(fuzz::SameFloat(back.waterLevel, AsWritten(read.waterLevel)));
  FUZZ_CHECK(fuzz::SameFloat(back.yScale, AsWritten(read.yScale)));
  FUZZ_CHECK(back.texOffsetX == read.texOffsetX && back.texOffsetY == read.texOffsetY);
  FUZZ_CHECK(back.worldSize == read.worldSize);
  // The map id is written in quotes; one so long that the quotes pass the line limit is cut.
  if (read.mapId.size() + 16 <= kMaxScriptLine) FUZZ_CHECK(back.mapId == read.mapId);
  FUZZ_CHECK(back.fogEnd == 400.0f && back.fogStart == 200.0f);
  FUZZ_CHECK(back.combatMinX == 0 && back.combatMinZ == 0);
  FUZZ_CHECK(back.combatMaxX == read.worldSize && back.combatMaxZ == read.worldSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  const auto files =
      fuzz::SplitFiles(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  scratch.WriteFiles(kFiles, files);
  const fs::path script = scratch.Path(kFiles[0]);

  // A script that is no script (sys::CheckScriptText) fails the load, the level's own or an
  // included one; one that is not included plays no part.
  bool allScripts = true;
  for (const std::string_view file : files) allScripts = allScripts && sys::CheckScriptText(file);
  LevelConfig config;
  const bool loaded = config.Load(script.string());
  FUZZ_CHECK(loaded == config.Refusal().empty());
  if (allScripts) FUZZ_CHECK(loaded);
  if (!sys::CheckScriptText(files[0])) FUZZ_CHECK(!loaded);
  FUZZ_CHECK(config.fogEnd != 0.0f);
  // The script's lines have no part in the minimal script, and the round trip copies the rest.
  config.lines.clear();
  CheckMinimalRoundTrip(config);
  return 0;
}
