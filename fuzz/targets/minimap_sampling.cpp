// libFuzzer: -max_len=2048
//
// The in-game map's sampling of a level configuration. The first two bytes choose the sides of the
// heightmap and of the material map (a multiple of 64 up to 2048, or none), the rest is the level
// script "init.con". Its world size and combat area are sampled as the in-game map samples them,
// for the work picture (the heightmap) and the final one (the material map): every sample lies
// inside its map, or the picture is refused with a reason, exactly when the sampling would
// divide by zero or has nothing to read.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/LevelConfig.h"
#include "fuzz/support/FuzzSupport.h"
#include "render/MinimapPasses.h"

namespace {

// 0 (no map) or 64 .. 2048.
int Side(std::uint8_t byte) { return (byte % 33) * 64; }

void CheckSampling(const MinimapArea& area, std::int64_t worldSize, int heightSide, int mapSide,
                   int imageSide) {
  const auto sampling = SampleMinimapArea(area, worldSize, heightSide, mapSide, imageSide);
  const std::int64_t blocks = heightSide / 64;
  const bool readable = heightSide > 0 && mapSide > 0 && blocks > 0 && worldSize / blocks > 0 &&
                        std::max(area.x1 - area.x0, area.z1 - area.z0) > 0;
  FUZZ_CHECK(sampling.ok() == readable);
  if (!sampling) {
    FUZZ_CHECK(!sampling.reason().empty());
    return;
  }
  FUZZ_CHECK(sampling->columns.size() == static_cast<std::size_t>(imageSide));
  FUZZ_CHECK(sampling->rows.size() == static_cast<std::size_t>(imageSide));
  for (int v : sampling->columns) FUZZ_CHECK(v >= 0 && v < mapSide);
  for (int v : sampling->rows) FUZZ_CHECK(v >= 0 && v < mapSide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int heightSide = Side(data[0]);
  const int materialSide = Side(data[1]);
  const fuzz::Scratch& scratch = fuzz::Scratch::Get();
  // The load leaves a ".backup" copy, and nothing else but the script, which the next input
  // writes over: removing the copy gives each input the same empty level folder to start from.
  scratch.Remove("level/init.con.backup");
  const auto script = scratch.Write(
      "level/init.con", std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  LevelConfig config;
  config.Load(script.string());

  MinimapSettings settings;
  settings.worldSize = config.worldSize;
  settings.combatX0 = config.combatMinX;
  settings.combatZ0 = config.combatMinZ;
  settings.combatX1 = config.combatMaxX;
  settings.combatZ1 = config.combatMaxZ;
  std::string fallback;
  const MinimapArea area = ResolveMinimapArea(settings, &fallback);
  const bool combatUsable = settings.combatX1 - static_cast<std::int64_t>(settings.combatX0) > 0 &&
                            settings.combatZ1 - static_cast<std::int64_t>(settings.combatZ0) > 0;
  FUZZ_CHECK(fallback.empty() == combatUsable);
  if (!combatUsable) {
    FUZZ_CHECK(area.x0 == 0 && area.z0 == 0 && area.x1 == settings.worldSize &&
               area.z1 == settings.worldSize);
  }
  CheckSampling(area, settings.worldSize, heightSide, heightSide, 1024);
  CheckSampling(area, settings.worldSize, heightSide, materialSide, 512);
  return 0;
}
