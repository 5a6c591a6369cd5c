#include "pictures/complete.h"

#include <algorithm>
#include <cmath>

#include "pictures/grown.h"
#include "pictures/inverse.h"
#include "pictures/scanned.h"

namespace {

// The grown picture's seeds are cells this many cells wide: a quarter as many
// to find, and still some on every piece of the set that the growth cannot
// reach from the others.
constexpr double kSeedCoarseness = 2;
// Their marks a side over the whole set, inside the most that inverse
// iteration takes.
constexpr double kPreimageMarks = 30000;
// With seeds kept, a view whose whole set would take more marks a side than
// this is grown instead (the view is then a small part of the set).
constexpr double kGrowWithSeedsFrom = 4096;

// A seed cell's side for the set of c: its marks a side over the whole set.
double SeedStep(Complex c) {
  return 2 * FilledSetRadius(c) / kPreimageMarks;
}

// The picture grown along the set from its repelling fixed point and from the
// set's points that inverse iteration finds in the view: at the finest scale
// (a little coarser than the cells) whose marks fit over the whole set, cut to
// the view, or from the seeds of the whole set where the view is finer still.
std::unique_ptr<GrownPicture> GrowAlongTheSet(Complex c, const PixelGrid& fine, int threads,
                                              SeedCache* cache) {
  auto grown = std::make_unique<GrownPicture>(c, fine);
  grown->Fill();
  double step = kSeedCoarseness * std::max(fine.StepX, fine.StepY);
  // With seeds kept from one picture to the next, they serve every depth; a
  // single picture finds its own at the coarsest scale that will do.
  if (cache || step <= SeedStep(c)) {
    std::unique_ptr<SetSeeds> made;
    const SetSeeds* seeds = nullptr;
    if (cache) {
      seeds = &cache->For(c, threads);
    } else {
      made = std::make_unique<SetSeeds>(c, threads);
      seeds = made.get();
    }
    const PixelGrid& cells = seeds->Cells();
    // The seed cells under the view, and one more on each side.
    auto first = [](double edge, double step) {
      return static_cast<long>(std::clamp(std::floor(edge / step), -1.0, 1e9)) - 1;
    };
    long i0 = std::max(0L, first(fine.Left - cells.Left, cells.StepX));
    long j0 = std::max(0L, first(cells.Top - fine.Top, cells.StepY));
    long i1 = std::min<long>(
        cells.Width - 1, first(fine.Left + fine.Width * fine.StepX - cells.Left, cells.StepX) + 2);
    long j1 =
        std::min<long>(cells.Height - 1,
                       first(cells.Top - (fine.Top - fine.Height * fine.StepY), cells.StepY) + 2);
    for (long j = j0; j <= j1; ++j) {
      for (long i = i0; i <= i1; ++i) {
        if (!seeds->Lit().Get(i, j)) continue;
        double left = cells.Left + static_cast<double>(i) * cells.StepX;
        double top = cells.Top - static_cast<double>(j) * cells.StepY;
        grown->SeedUnder(left, left + cells.StepX, top - cells.StepY, top);
      }
    }
    return grown;
  }
  auto count = [step](double length) {
    return std::max(1, static_cast<int>(std::ceil(length / step)));
  };
  PixelGrid coarse{count(fine.Width * fine.StepX),
                   count(fine.Height * fine.StepY),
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

SetSeeds::SetSeeds(Complex c, int threads) : c_(c) {
  double radius = FilledSetRadius(c);
  double step = SeedStep(c);
  int side = static_cast<int>(std::ceil(2 * radius / step)) + 1;
  cells_ = {side, side, -radius, radius, step, step};
  // On the heap: its levels take kilobytes.
  auto preimages = std::make_unique<InversePicture>(c, cells_);
  preimages->Fill(threads);
  lit_ = preimages->TakeLit();
}

const SetSeeds& SeedCache::For(Complex c, int threads) {
  if (!seeds_ || seeds_->C() != c) seeds_ = std::make_unique<SetSeeds>(c, threads);
  return *seeds_;
}

CompleteSet::CompleteSet(Complex c, const PixelGrid& cells, int threads, SeedCache* cache,
                         DepthMap* depth) {
  // Inverse iteration follows the whole set, growth only the view: with seeds
  // kept, a view into a small part of the set grows sooner than it follows.
  if (ScannedRatherThanFollowed(c)) {
    lit_ = ScanTheSet(c, cells, threads);
    lit_count_ = lit_.Count();
    return;
  }
  double marks_a_side = 2 * FilledSetRadius(c) / std::min(cells.StepX, cells.StepY);
  bool follow = InversePicture::Fits(c, cells) && !(cache && marks_a_side > kGrowWithSeedsFrom);
  if (follow) {
    // On the heap: its levels take kilobytes.
    auto inverse = std::make_unique<InversePicture>(c, cells);
    inverse->Fill(threads, depth);
    lit_count_ = inverse->LitCount();
    lit_ = inverse->TakeLit();
    return;
  }
  // Grown in cells about as high as wide: each taller cell cut into rows.
  grown_ = true;
  int rows_a_cell = std::max(1, static_cast<int>(std::lround(cells.StepY / cells.StepX)));
  std::unique_ptr<GrownPicture> grown =
      GrowAlongTheSet(c, cells.Finer(1, rows_a_cell), threads, cache);
  lit_ = TiledBits(cells.Width, cells.Height);
  for (auto [i, j] : grown->LitCells()) lit_count_ += lit_.Set(i, j / rows_a_cell) ? 1 : 0;
}
