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
std::unique_ptr<GrownPicture> GrowAlongTheSet(Complex c, const PixelGrid& fine) {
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
  preimages->Fill();
  preimages->ForEachLit([&](long i, long j) {
    double left = coarse.Left + static_cast<double>(i) * step;
    double top = coarse.Top - static_cast<double>(j) * step;
    grown->SeedUnder(left, left + step, top - step, top);
  });
  return grown;
}

}  // namespace

CompleteSet::CompleteSet(Complex c, const PixelGrid& cells) : cells_(cells) {
  if (InversePicture::Fits(c, cells)) {
    inverse_ = std::make_unique<InversePicture>(c, cells);
    inverse_->Fill();
    lit_count_ = inverse_->LitCount();
    return;
  }
  // Grown in cells about as high as wide: each taller cell cut into rows.
  rows_a_cell_ = std::max(1, static_cast<int>(std::lround(cells.StepY / cells.StepX)));
  grown_ = GrowAlongTheSet(c, cells.Finer(1, rows_a_cell_));
  if (rows_a_cell_ == 1) {
    lit_count_ = grown_->LitCount();
    return;
  }
  merged_.assign(static_cast<std::size_t>(cells.Width) * static_cast<std::size_t>(cells.Height),
                 false);
  for (auto [i, j] : grown_->LitCells()) {
    auto at = static_cast<std::size_t>(j / rows_a_cell_) * static_cast<std::size_t>(cells.Width) +
              static_cast<std::size_t>(i);
    lit_count_ += merged_[at] ? 0 : 1;
    merged_[at] = true;
  }
}

CompleteSet::~CompleteSet() = default;
CompleteSet::CompleteSet(CompleteSet&&) noexcept = default;
CompleteSet& CompleteSet::operator=(CompleteSet&&) noexcept = default;

bool CompleteSet::IsLit(int i, int j) const {
  if (inverse_) return inverse_->IsLit(i, j);
  if (rows_a_cell_ == 1) return grown_->IsLit(i, j);
  return merged_[static_cast<std::size_t>(j) * static_cast<std::size_t>(cells_.Width) +
                 static_cast<std::size_t>(i)];
}
