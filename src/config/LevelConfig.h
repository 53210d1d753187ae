#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigScript.h"
#include "platform/system/Result.h"

// The few settings the editor takes from a level's configuration script "init.con" (terrain
// geometry, water level, sun, sky, fog, combat area, map id), the minimal script it writes for
// a level it creates, and the in-place rewrite of the water level and sun direction on every
// full save. Everything else in the script and in the scripts it includes belongs to the game
// and is written back unchanged.
//
// Before any file is read every number holds the value of a new 512 by 512 level, so a field
// that a level's script does not set is still defined (the world size is never 0 unless a
// script says so).
class LevelConfig : public ConfigScript {
 public:
  // Reads the level script at `path` (the level folder followed by "init.con"): first copies
  // it to `path` followed by ".backup" (a failed copy is only logged), then resets the sky
  // rotation, fog distances, combat area and map id, interprets every line and applies the
  // defaults for what the script left unset (combat area 0, 0, worldSize, worldSize; fog end
  // 400, or the terrain's lod distance less 100; fog start fog end less 200). Fields the
  // script does not set otherwise keep their values. Returns false when the script cannot be
  // opened, or when it or a script it includes is no script (sys::CheckScriptText: UTF-16 text,
  // say), which is refused (Refusal says why), read as no lines and not backed up; the defaults
  // are applied either way. Only the lines this load adds are read. Numbers beyond the range of
  // a float read as 0 (sys::AtofFloat).
  bool Load(const std::string& path) override;

  // Why the last Load refused the script or one it includes: the file in quotes and the reason;
  // empty when it refused none.
  const std::string& Refusal() const { return refusal_; }

  // Writes a new minimal script to `path` (the folder must exist) with the sun, the terrain's
  // water level, tile offsets, vertical scale and world size, and the map id; lines end with
  // CR LF. The file is replaced through a temporary file.
  virtual sys::Status WriteMinimal(const std::string& path);

  // Rewrites the script at `path` and, first, every script it includes (a line whose first
  // word is "run" in any case): every "GeometryTemplate.waterLevel" line, whatever template
  // block it stands in, gets waterLevel, every "sky.sunLightDirectionVec" line the sun; every
  // other line is kept byte for byte, each ended with CR LF. A missing include is created
  // empty; a missing `path` is written whole, as WriteMinimal writes it. A script that exists
  // but cannot be read, or whose bytes are no script (sys::CheckScriptText), is left alone. A
  // script already being rewritten higher up the include chain or already rewritten by this update
  // is not rewritten again, nor is one outside the folder of `path` (the level's folder): a "run"
  // line may reach any file through "..". Each file is replaced through a temporary file, so a
  // failed write leaves it whole. Returns the first failure.
  virtual sys::Status UpdateFile(const std::string& path);

  // What RewriteInPlace makes of a script and the scripts it includes.
  struct InPlaceRewrite {
    std::string_view failureLog;  // logged before the reason a script was not rewritten
    std::string_view outsideLog;  // logged before an include outside the folder, left alone
    LineRewrite rewrite;          // the new text of every line that is not a "run" line
    // When given, lines to add at the end of the first script (as RewriteLines adds them).
    std::function<std::vector<std::string>()> append;
    bool makeMissing = true;  // an included script that is not there is made
  };
  // The rewrite of UpdateFile with the lines made as `how` says: the scripts are reached,
  // judged and replaced as UpdateFile says (within the folder of `path`). The editor's settings
  // rewrite their folder keys where they stand with it.
  static sys::Status RewriteInPlace(const std::string& path, const InPlaceRewrite& how);

  std::uint32_t fogColor = 0xFF000000;  // 0xAARRGGBB
  float fogStart = 300.0f;              // world units
  float fogEnd = 500.0f;
  float waterLevel = 10.0f;     // height of the water surface, world units
  std::int32_t texOffsetX = 0;  // position of the colour texture's tile grid, in tiles
  std::int32_t texOffsetY = 0;
  float yScale = 0.6f;            // vertical scale of the heightmap
  std::int32_t worldSize = 2048;  // side of the level, world units
  // The playable area in world units (x and z), as corners.
  std::int32_t combatMinX = 0;
  std::int32_t combatMinZ = 0;
  std::int32_t combatMaxX = 2048;
  std::int32_t combatMaxZ = 2048;
  std::string skyGeometry;   // lower-cased geometry template name of the sky
  float skyRotation = 0.0f;  // as written by "Sky.setRotAngle"
  std::string mapId;
  std::array<float, 3> sunDirection = {0.577f, 0.577f, -0.577f};  // x, y, z as written

 private:
  std::string refusal_;
  struct Update;  // what one update keeps from one script to the next
  static sys::Status UpdateScript(const std::string& path, Update& update);
};
