#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layers/Layer.h"
#include "platform/system/Result.h"
#include "platform/system/TextFile.h"

// Layer library files: a text file whose lines end with CR LF, line 1 the version tag
// "layer.1.0", then the block of one layer: its keyword, its value lines, then the blocks of its
// children, child1 first, so the tree lies in the file in pre-order.
//
// Numbers are written as a text stream writes them by default (floats with at most six
// significant digits, "0.05", "256"), colours as signed 32-bit decimals (0xFFFFCC00 is -13312),
// noise seeds as unsigned ones. A float value is the line's leading decimal number and an integer
// its leading run of sign and digits, 0 when there is none, so "5.5" reads 5 as an integer.

inline constexpr std::string_view kLayerFileTag = "layer.1.0";

// Lines of a library file are read up to this many characters; the rest of a longer line is
// dropped, so a long name never shifts the values after it.
inline constexpr std::size_t kLayerLineLimit = 1023;

// Trees nested deeper than this are refused.
inline constexpr int kLayerDepthLimit = 256;

// The folder of the layer library: "library" in the current directory (the editor's).
std::filesystem::path LibraryFolder();

// The lines of one library file as the layers' Read takes them: each line whole and cut to
// kLayerLineLimit characters, counted for the reasons of refusals. A value line missing at the
// end of the file reads as empty (0 for numbers); a layer's keyword missing there is refused. The
// first refusal is kept and every later value reads as empty, so a kind's Read can read all its
// values and look at Status() once.
class LayerReader {
 public:
  // Reads from `lines`, which the reader does not own. `terrain` is handed to the height and
  // slope layers read.
  LayerReader(sys::LineReader& lines, const TerrainLink& terrain);

  const TerrainLink& Terrain() const { return terrain_; }

  // The next line, or nothing at the end of the file (or after a refusal).
  std::optional<std::string> NextLine();
  // The number of the line read last (line 1 is the first of the file).
  int LineNumber() const { return lineNumber_; }

  // Value lines, by their text forms.
  std::string Text();
  float Float();  // refused when not finite ("1e999")
  std::int32_t Int();
  std::uint32_t Seed();   // modulo 2^32, so any seed written reads back, also one above 2^31
  std::uint32_t Color();  // the signed form
  bool Flag();            // any integer but 0

  // Reads the block of a child layer that follows (its keyword line, then its own Read).
  sys::Result<std::unique_ptr<Layer>> Child();

  // Refuses the file: "line <n>: <what>" with the line read last, unless a refusal is kept
  // already. Returns the kept refusal.
  sys::Error Refuse(const std::string& what);
  // The kept refusal, or success.
  sys::Status Status() const;

 private:
  friend sys::Result<std::unique_ptr<Layer>> ReadLayer(LayerReader& in);

  sys::LineReader& lines_;
  TerrainLink terrain_;
  int lineNumber_ = 0;
  int depth_ = 0;
  bool atEnd_ = false;
  std::optional<sys::Error> refusal_;
};

// A new layer of the kind that `keyword` names ("color", "noise", "height", "slope", "stripe",
// "adjust", "transform"), with an empty name and no children, or null for any other text: the
// comparison is exact, so "Color" or "color " give none. Image layers ("texture") are not made
// here. Height and slope layers read the terrain of `terrain`. The layer is used only after Read
// or SetNewValues has filled it.
std::unique_ptr<Layer> CreateLayer(std::string_view keyword, const TerrainLink& terrain);

// CreateLayer, then the values of a new layer (SetNewValues); null for a keyword CreateLayer
// does not know.
std::unique_ptr<Layer> MakeNewLayer(std::string_view keyword, const TerrainLink& terrain);

// Reads one layer's block: its keyword line, then the layer's Read. Refused, with the line and
// what was found there, for the end of the file where a keyword belongs, a keyword that is none
// of the kinds, a value that is not finite and a tree nested deeper than kLayerDepthLimit.
sys::Result<std::unique_ptr<Layer>> ReadLayer(LayerReader& in);

// A whole library file: line 1 must be exactly "layer.1.0", then one layer's block. What follows
// the block is not read.
sys::Result<std::unique_ptr<Layer>> ReadLibraryText(std::string text, const TerrainLink& terrain);
sys::Result<std::unique_ptr<Layer>> ReadLibraryFile(const std::filesystem::path& path,
                                                    const TerrainLink& terrain);
