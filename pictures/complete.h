// The complete mode: the whole Julia set of c at the size of a grid's cells,
// with few stray points, by whichever of its two methods suits the view:
// inverse iteration with fine marks (inverse.h) wherever the whole set's
// marks fit, and growth along the set from seeds (grown.h) in a view into so
// small a part of it that they would not. The caller owns the picture; any
// number can be drawn at once.
#pragma once

#include <cstdint>
#include <memory>

#include "julia/set_geometry.h"
#include "pictures/grid.h"
#include "pictures/inverse.h"
#include "pictures/tiled_bits.h"

// Where the growth of the deep views starts: the cells, over the whole set of
// c at a scale coarse enough for its marks to fit, that inverse iteration
// lights. They depend on c alone, so a caller drawing many deep views of one c
// (a zoom) keeps them and hands them to each; they are never changed.
class SetSeeds {
 public:
  SetSeeds(Complex c, int threads);
  Complex C() const { return c_; }
  const PixelGrid& Cells() const { return cells_; }
  const TiledBits& Lit() const { return lit_; }

 private:
  Complex c_;
  PixelGrid cells_;
  TiledBits lit_;
};

// The seeds of the last c asked for, for one caller drawing many deep views
// of one c (it is not to be shared between threads).
class SeedCache {
 public:
  const SetSeeds& For(Complex c, int threads);

 private:
  std::unique_ptr<SetSeeds> seeds_;
};

class CompleteSet {
 public:
  // Draws the set of c over cells (which may be taller than wide, as the CGA
  // screen's are), on up to `threads` threads; the same for any number. A
  // deep view starts from the set's seeds, kept in cache when one is given.
  // depth, when given, takes the inverse-iteration depth of each of its
  // pixels; a grown set leaves it as it was.
  CompleteSet(Complex c, const PixelGrid& cells, int threads = 1, SeedCache* cache = nullptr,
              DepthMap* depth = nullptr);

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
