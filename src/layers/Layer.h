#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system/Result.h"
#include "terrain/ColorSource.h"

class Heightmap;
class LayerReader;
class LayerEditorWindow;

namespace sys {
class LineWriter;
}

// The terrain as the layers that read it see it: the heightmap (not owned) and the width of a
// colour-texture tile, which covers 64 heightmap cells, so a cell is tileWidth / 64 texels wide
// (16 for the 1024-texel tiles of new levels). The creator of a layer hands it over; the layers
// read the map at every sample, so they follow its edits.
struct TerrainLink {
  const Heightmap* heightmap = nullptr;
  int tileWidth = 1024;
};

// A node of the tree of colour sources that colours the terrain texture: for any texel (x, y) of
// the whole texture it answers a colour 0xAARRGGBB, from its own values or by sampling its
// children and combining their colours.
//
// A layer owns its children; destroying it destroys its subtree with everything the kinds own.
// The kinds that combine two colours use both children, those that change one colour use child1,
// those that make a colour use neither; a child that a kind uses is never null once the layer
// was read or given the values of a new layer, and is never shared.
//
// Sampling is pure and const: it allocates nothing and changes nothing, so the painter samples on
// several threads at once. Everything else runs on the main thread.
class Layer : public ColorSource {
 public:
  Layer() = default;
  ~Layer() override = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // ---- The operations of every kind ----

  // Writes the layer's block of a library file: its keyword line, its value lines, then the blocks
  // of the children it uses, child1 first. The root writes nothing.
  virtual void Write(sys::LineWriter& out) const = 0;
  // Reads the value lines and the child blocks that follow the keyword line, which the caller has
  // read; the inverse of Write. A refusal says why (see LayerReader); the layer may then hold
  // some values and children of the file, and is to be dropped. The root reads nothing.
  virtual sys::Status Read(LayerReader& in) = 0;
  // Sample (from ColorSource): the colour of texel (x, y) of the whole colour texture.
  // out[i] = Sample(x[i], y[i]) for i in 0 .. count - 1, bit for bit; kinds override it to share
  // the work of scattered texels (what a turned or scaled transform asks of its child).
  virtual void SamplePoints(const int* x, const int* y, int count, std::uint32_t* out) const;

  // The name when it is not empty, otherwise the kind's display name. The base alone answers
  // "(No name)" whatever its name.
  virtual std::string GetDisplayName() const;
  // Opens the layer's editor: the modeless editor window of its kind, which calls the parent's
  // ShowEditor when it closes (when a parent is given). The plain colour uses the modal colour
  // chooser instead and calls the parent's ShowEditor as soon as it returns.
  virtual void Edit(Layer* parent);
  // Shows the layer's editor window again, refreshed from the layer, after it had hidden itself
  // for a child's editor or the layer selection dialog. Only called while the window exists;
  // kinds without an editor window do nothing.
  virtual void ShowEditor();

  // The keyword of the kind in library files ("color", "noise" ...); empty for the root.
  virtual std::string_view Keyword() const = 0;

  // Gives a layer that CreateLayer made the values of a new layer, children included (a noise
  // grid generated, a matrix built): what the layer selection dialog puts into a slot.
  virtual void SetNewValues() {}

  // Prepares the children's sampling (see ColorSource); kinds with tables of their own prepare
  // those too.
  void PrepareSampling() override;

  // Writes the layer and its subtree to the library file named after the layer, "<name>.txt" in
  // the folder "library" of the current directory (made when missing), replacing a file of that
  // name without asking. An unnamed layer asks "Layer has no name.\n\nName it 'NoName'?"; a name
  // holding any of ! $ \ / : * ? < > | asks whether to replace them by underscores; both
  // renamings change the layer's own name, and any answer but Yes saves nothing. A name too long
  // for a file name, and a folder or file that cannot be written, are reported in an "Error" box;
  // an old file is then left whole. Questions and boxes go through GetLayerUi().
  sys::Status SaveToLibrary();

  std::string name;               // the user's name; empty for a new layer
  std::unique_ptr<Layer> child1;  // owned
  std::unique_ptr<Layer> child2;  // owned
  // The open editor window of the kinds that have one; not owned, set and cleared by the window.
  LayerEditorWindow* editor = nullptr;
};
