// The complete mode: the whole Julia set of c at the size of a grid's cells,
// with few stray points, by whichever of its two methods suits the view:
// inverse iteration with fine marks (inverse.h) wherever the whole set's
// marks fit, and growth along the set from seeds (grown.h) in a view into so
// small a part of it that they would not. The caller owns the picture; any
// number can be drawn at once.
#pragma once

#include <cstdint>

#include "julia/set_geometry.h"
#include "pictures/grid.h"
#include "pictures/tiled_bits.h"

class CompleteSet {
 public:
  // Draws the set of c over cells (which may be taller than wide, as the CGA
  // screen's are), on up to `threads` threads; the same for any number.
  CompleteSet(Complex c, const PixelGrid& cells, int threads = 1);

  bool IsLit(int i, int j) const { return lit_.Get(i, j); }
  // Cells 64 w .. 64 w + 63 of row j, lowest bit first, 1 lit.
  uint64_t RowWord(int j, int w) const { return lit_.RowWord(j, w); }
  long LitCount() const { return lit_count_; }
  // True when the set was grown from seeds rather than followed whole.
  bool Grown() const { return grown_; }

 private:
  TiledBits lit_;
  long lit_count_ = 0;
  bool grown_ = false;
};
