// libFuzzer: -max_len=1024
//
// A layer library file, read as the layer selection dialog reads one: refused with the line and
// what was found there, or a whole tree in which every child a kind uses is there. An accepted
// tree samples the same along a row as texel by texel, and written back as a library file it
// reads again to the same text. Every noise, height, slope and stripe layer makes a 512 x 512
// grid, whose values are computed only where sampled; inputs stay short enough to hold a few dozen
// layers at most.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "layers/LayerFile.h"
#include "layers/LayerKinds.h"
#include "platform/system/TextFile.h"
#include "terrain/Heightmap.h"

namespace {

// Every child that a kind uses is there, down the whole tree.
bool Complete(const Layer& layer) {
  const std::string_view keyword = layer.Keyword();
  const int uses = keyword == "color" || keyword == "texture"      ? 0
                   : keyword == "adjust" || keyword == "transform" ? 1
                                                                   : 2;
  if (uses >= 1 && (!layer.child1 || !Complete(*layer.child1))) return false;
  if (uses >= 2 && (!layer.child2 || !Complete(*layer.child2))) return false;
  return true;
}

std::string Written(const Layer& layer) {
  std::ostringstream out;
  sys::LineWriter writer(out);
  writer.Line(kLayerFileTag);
  layer.Write(writer);
  return out.str();
}

// A small rolling map with its normals and shade, for the height and slope layers.
const TerrainLink& Terrain() {
  static Heightmap map;
  static const TerrainLink terrain = [] {
    FUZZ_CHECK(map.CreateFlat("Heightmap.raw", 64).ok());
    for (int i = 0; i < 8; ++i) map.RaiseLowerBell(7 * i, 11 * i % 64, 9, 3000 - 700 * i);
    map.ComputeNormals();
    return TerrainLink{&map, 1024};
  }();
  return terrain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto read = ReadLibraryText(text, Terrain());
  if (!read) {
    FUZZ_CHECK(read.reason().rfind("line ", 0) == 0);
    return 0;
  }
  Layer& layer = **read;
  FUZZ_CHECK(Complete(layer));

  layer.PrepareSampling();
  std::uint32_t row[48];
  for (const auto& [x, y] : {std::pair{-3, -1}, std::pair{500, 0}, std::pair{1020, 700}}) {
    layer.SampleRow(x, y, 48, row);
    for (int i = 0; i < 48; ++i) FUZZ_CHECK(row[i] == layer.Sample(x + i, y));
  }

  const std::string written = Written(layer);
  auto back = ReadLibraryText(written, Terrain());
  FUZZ_CHECK(back.ok());
  FUZZ_CHECK(Written(**back) == written);
  return 0;
}
