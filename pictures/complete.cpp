#include "pictures/complete.h"

#include <algorithm>
#include <cmath>

#include "pictures/grown.h"
#include "pictures/inverse.h"

namespace {

// The grown picture's seeds are cells this many cells wide: a quarter as many
// to find, and still some on every piece of the set that the growth cannot
// reach from the others.
constexpr double kSeedCoarseness = 2;
// Their marks a side over the whole set, inside the most that inverse
// iteration takes.
constexpr double kPreimageMarks = 30000;

// The picture grown along the set from its repelling fixed point and from the
// set's points that inverse iteration finds in the view, at the finest scale
// (a little coarser than the cells) whose marks fit over the whole set.
std::unique_ptr<GrownPicture> GrowAlongTheSet(Complex c, const PixelGrid& fine, int threads) {
  auto grown = std::make_unique<GrownPicture>(c, fine);
  grown->Fill();
  double step = std::max(kSeedCoarseness * std::max(fine.StepX, fine.StepY),
                         2 * FilledSetRadius(c) / kPreimageMarks);
  auto cells = [step](double length) {
    return std::max(1, static_cast<int>(std::ceil(length / step)));
  };
  PixelGrid coarse{cells(fine.Width * fine.StepX),
                   cells(fine.Height * fine.StepY),
                   fine.Left,
                   fine.Top,
                   step,
                   step};
  if (!InversePicture::Fits(c, coarse)) return grown;
  auto preimages = std::make_unique<InversePicture>(c, coarse);
  preimages->Fill(threads);
  preimages->ForEachLit([&](long i, long j) {
    double left = coarse.Left + static_cast<double>(i) * step;
    double top = coarse.Top - static_cast<double>(j) * step;
    grown->SeedUnder(left, left + step, top - step, top);
  });
  return grown;
}

}  // namespace

CompleteSet::CompleteSet(Complex c, const PixelGrid& cells, int threads) {
  if (InversePicture::Fits(c, cells)) {
    // On the heap: its levels take kilobytes.
    auto inverse = std::make_unique<InversePicture>(c, cells);
    inverse->Fill(threads);
    lit_count_ = inverse->LitCount();
    lit_ = inverse->TakeLit();
    return;
  }
  // Grown in cells about as high as wide: each taller cell cut into rows.
  grown_ = true;
  int rows_a_cell = std::max(1, static_cast<int>(std::lround(cells.StepY / cells.StepX)));
  std::unique_ptr<GrownPicture> grown = GrowAlongTheSet(c, cells.Finer(1, rows_a_cell), threads);
  lit_ = TiledBits(cells.Width, cells.Height);
  for (auto [i, j] : grown->LitCells()) lit_count_ += lit_.Set(i, j / rows_a_cell) ? 1 : 0;
}
