// The complete mode: the whole Julia set of c at the size of a grid's cells,
// with few stray points, by whichever of its two methods suits the view:
// inverse iteration with fine marks (inverse.h) wherever the whole set's
// marks fit, and growth along the set from seeds (grown.h) in a view into so
// small a part of it that they would not. The caller owns the picture; any
// number can be drawn at once.
#pragma once

#include <memory>
#include <vector>

#include "julia/set_geometry.h"
#include "pictures/grid.h"

class GrownPicture;
class InversePicture;

class CompleteSet {
 public:
  // Draws the set of c over cells (which may be taller than wide, as the CGA
  // screen's are).
  CompleteSet(Complex c, const PixelGrid& cells);
  ~CompleteSet();
  CompleteSet(CompleteSet&&) noexcept;
  CompleteSet& operator=(CompleteSet&&) noexcept;

  bool IsLit(int i, int j) const;
  long LitCount() const { return lit_count_; }
  // True when the set was grown from seeds rather than followed whole.
  bool Grown() const { return grown_ != nullptr; }

 private:
  PixelGrid cells_;
  std::unique_ptr<InversePicture> inverse_;
  std::unique_ptr<GrownPicture> grown_;
  int rows_a_cell_ = 1;            // the grown picture's rows under each of cells' rows
  std::vector<bool> merged_;       // with rows_a_cell_ > 1: cells' lit cells
  long lit_count_ = 0;
};
