// A picture of any size as a pyramid of 256 x 256 PNG tiles, each level a
// true picture of the view at its own size (the renderer's picture at that
// size, cut up), drawn a block of tiles at a time so that memory does not grow
// with the size. Two layouts:
//   Deep Zoom (OpenSeadragon's): FOLDER/pyramid.dzi, and FOLDER/pyramid_files/L/C_R.png
//     for levels L = 0 (one pixel) .. M (the picture), M = ceil(log2(longer side));
//     level L is the picture at ceil(side / 2^(M - L)); no overlap, the last
//     column and row of tiles as wide and tall as what is left.
//   XYZ (Leaflet's): FOLDER/Z/X/Y.png for zooms Z = 0 .. max(0, M - 8), zoom Z
//     the picture at ceil(side / 2^(M - 8 - Z)) (zoom 0 at most 256 on its longer
//     side), every tile 256 x 256, what lies beyond the picture in the
//     background colour; FOLDER/pyramid.json gives the size and the zooms.
#pragma once

#include <string>
#include <string_view>

#include "render/options.h"
#include "render/render.h"
#include "render/slices.h"

// Pixels a tile a side.
inline constexpr int kTilePixels = 256;
// The largest side of a pyramid's picture: 2^22 pixels.
inline constexpr long kLargestPyramidSide = 4194304;

// The levels of a pyramid of a width x height picture, as its layout numbers them.
class PyramidLevels {
 public:
  PyramidLevels(long width, long height, TileLayout layout);
  int Count() const { return count_; }
  // The picture's size at level l, 0 <= l < Count().
  long Width(int l) const;
  long Height(int l) const;
  // Tiles across and down at level l.
  long Columns(int l) const;
  long Rows(int l) const;
  // Pixels across and down tile (x, y) of level l holds of the picture, and
  // that its file holds (XYZ's are padded to the whole tile).
  int TileWidth(int l, long x) const;
  int TileHeight(int l, long y) const;
  bool Padded() const { return layout_ == TileLayout::kXyz; }
  // Tile (x, y) of level l's file under folder.
  std::string TilePath(const std::string& folder, int l, long x, long y) const;

 private:
  long width_, height_;
  TileLayout layout_;
  int top_;    // the deep-zoom level of the full picture
  int first_;  // the deep-zoom level of this layout's level 0
  int count_;
};

// Z/X/Y as typed; option names it in the message.
bool ReadTileAddress(std::string_view text, const std::string& option, TileAddress& address,
                     std::string& error);

// False, with a message, when options.OneTile is not a tile of their pyramid.
bool CheckTileAddress(const RenderOptions& options, std::string& error);

// Settles c once for every part of the pyramid: when options give none, chooses
// it from the seed (the clock's unless given) as the renderer does, and puts it
// in options; report says what was used.
void SettleParameter(RenderOptions& options, RenderReport& report);

// False, with the reason, when the renderer refuses to draw options' picture
// (as it would a single file of it: a c too far out); a pixel is drawn to see.
bool CheckDrawable(const RenderOptions& options, std::string& error);

// The pyramid's work: a unit a block of up to 16 x 16 tiles of one level, the
// levels from the smallest; or, with options.OneTile, that tile alone. Each
// unit draws only the tiles whose files are missing; joining writes the index
// (pyramid.dzi or pyramid.json). options come from SettleParameter.
SlicedJob PyramidJob(const RenderOptions& options);
