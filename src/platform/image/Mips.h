#pragma once

#include "platform/image/Format.h"

// Box-filtered mip chains, whole or for the rectangle that an edit of level 0 touches.
namespace image {

// Halves a bitmap with the 2 x 2 box filter: each result texel is the mean of the 2 x 2 texels
// it covers, per channel (alpha included), rounded to nearest with halves up. The result is
// max(1, width / 2) x max(1, height / 2); a side of 1 repeats its texel.
Bitmap BoxFilter(const Bitmap& source);

// Rows y0 .. y1 - 1 of BoxFilter(source), written into the same rows of `out`, which must have
// BoxFilter's size: a level can be filtered in bands of rows, each on a thread of its own.
void BoxFilterRows(const Bitmap& source, Bitmap& out, int y0, int y1);

// True for the formats BuildMipChain and RebuildMipsInRect work on: A8R8G8B8, X8R8G8B8, DXT1.
bool BuildsMipChain(Format format);

// Rebuilds every level below `from` from level `from` with the box filter. Works on A8R8G8B8,
// X8R8G8B8 and DXT1 images (others are a programming error). A DXT1 chain decodes level `from`
// once, filters the texels down the chain and encodes every level from the filtered texels, so
// no level inherits the compression error of the levels above it. `threads` splits the encoding;
// the bytes are the same for any count.
void BuildMipChain(Image& image, int from = 0, int threads = 1);

// Sets level 0 of `image` to `top` (encoding it for DXT1) and builds every lower level from the
// box-filtered texels of `top`, as the overload above does from a decoded level. `top` must have
// level 0's size.
void BuildMipChain(Image& image, const Bitmap& top, int threads = 1);

// Levels from this one on are rebuilt whole after an edit (8 x 8 texels and smaller for a
// 1024-texel tile): their rectangles would cover most of them anyway.
inline constexpr int kWholeMipLevelFrom = 7;

// The rectangle of mip level `level` (1 or more) that an edit of `level0` touches: left and top
// are level0's shifted right by `level` and rounded down to a multiple of 4; right and bottom are
// shifted, rounded down to a multiple of 4 and widened by 4, then limited to the level's size.
// The rectangles are block-aligned, so DXT1 levels re-encode whole blocks.
Rect MipRect(Rect level0, int level, int levelWidth, int levelHeight);

// Rebuilds levels 1 .. n - 1 after an edit of `level0` (a rectangle of level 0): level L from
// level L - 1 as it is stored, with the box filter, within MipRect(level0, L) for L below
// kWholeMipLevelFrom and whole from there on. The texels outside those rectangles keep their
// bytes. Works on the formats BuildMipChain takes.
void RebuildMipsInRect(Image& image, Rect level0);

}  // namespace image
