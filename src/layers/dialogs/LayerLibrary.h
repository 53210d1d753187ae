#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layers/Layer.h"
#include "platform/system/Result.h"

// The layer library as the layer selection dialog sees it: the kinds a new layer can be, the
// layers saved in the library folder, reading one back and deleting one. No Qt here.

// A kind the selection dialog offers for a new layer: its entry in the list and its keyword.
struct LayerKindEntry {
  std::string_view text;
  std::string_view keyword;
};

// The eight kinds in the list's order; an entry's place is also its icon's.
inline constexpr std::array<LayerKindEntry, 8> kLayerKinds = {{
    {"Plain color", "color"},
    {"Texture file", "texture"},
    {"Noise selector", "noise"},
    {"Height selector", "height"},
    {"Slope selector", "slope"},
    {"Stripe selector", "stripe"},
    {"Color adjust", "adjust"},
    {"Geometry transform", "transform"},
}};

// The place of `keyword` in kLayerKinds (exact comparison), or -1 when it names no kind.
int LayerKindIndex(std::string_view keyword);

// One layer saved in the library.
struct LibraryItem {
  std::string name;            // the file's name without its ".txt"
  std::filesystem::path file;  // the item's own file: case twins ("Rock.txt", "rock.txt") differ
  int kind = -1;               // LayerKindIndex of the saved tree's root keyword; -1: none
};

// The items of the library folder `folder`: every regular file whose name ends in ".txt" in any
// case and whose first line is exactly "layer.1.0", sorted by name without regard to case (case
// twins in byte order). Only the first two lines of a file are read, each cut to 1023
// characters; what is not a regular file (a folder, a FIFO, a device) is never opened, so
// listing cannot block. A folder that is missing or cannot be read lists nothing.
std::vector<LibraryItem> ListLibrary(const std::filesystem::path& folder);

// The tree saved in an item's file, read whole (see ReadLibraryText); refused with the file's
// name and the reason when it is missing, not a regular file, unreadable or not a whole tree.
sys::Result<std::unique_ptr<Layer>> ReadLibraryItem(const std::filesystem::path& file,
                                                    const TerrainLink& terrain);

// Deletes an item's file (never a folder). A file that is already gone counts as deleted.
sys::Status DeleteLibraryItem(const std::filesystem::path& file);
