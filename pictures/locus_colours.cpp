// The locus map coloured: the locus's samples in the set's colour, the others
// by their distance (or potential) through the gradient; and the mark of c.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "pictures/colour_modes.h"
#include "pictures/colouring.h"
#include "pictures/escape_orbits.h"
#include "pictures/locus_map.h"
#include "pictures/parallel.h"

namespace {

constexpr int kCrossArm = 6;  // pixels on each side of the mark's centre

}  // namespace

RgbPicture ColourLocus(const PixelGrid& grid, int k, bool textbook, const Colouring& colouring,
                       int threads, LocusTally* tally, Drawing drawing) {
  const PixelGrid fine = grid.Finer(k, k);
  const LocusSet set(fine, textbook, threads, drawing);
  if (tally) *tally = set.Tally();
  RgbPicture picture = Unwritten(grid.Width, grid.Height);
  const double pixel = std::max(grid.StepX, grid.StepY);
  const bool distance = colouring.Mode == ColourMode::kDistance;
  // The program's c from the plane's; an orbit still bounded after the
  // map's budget, and not lit, is as near the locus as can be told.
  const double sign = textbook ? -1 : 1;
  const int steps = static_cast<int>(std::min<long>(set.Tally().Steps, INT_MAX));
  const Colour nearest = colouring.Gradient.At(Position(colouring, 1));
  const Colour* shades = colouring.Gradient.Colours();
  RunTasks(grid.Height, threads, [&](int y) {
    const std::size_t most = static_cast<std::size_t>(grid.Width) * static_cast<std::size_t>(k);
    RowScratch& scratch = ThreadScratch<RowScratch>();
    scratch.Fit(static_cast<std::size_t>(grid.Width), most);
    std::vector<Sum>& sums = scratch.Sums;
    std::fill(sums.begin(), sums.end(), Sum{});
    for (int b = 0; b < k; ++b) {
      const int j = y * k + b;
      std::size_t count = 0;
      for (int x = 0; x < grid.Width; ++x) {
        for (int a = 0; a < k; ++a) {
          // The locus's own line and inside, as the plain picture draws them.
          if (set.IsLit(x * k + a, j)) {
            sums[static_cast<std::size_t>(x)].Add(colouring.Set);
            continue;
          }
          scratch.Columns[count] = x;
          scratch.U[count++] = sign * fine.CentreRe(x * k + a);
        }
      }
      SampleRow row{scratch.U.data(), sign * fine.CentreIm(j), static_cast<int>(count),
                    scratch.Fates};
      row.iterations = steps;
      FollowLocusRow(row, distance);
      Measures(scratch.Fates, count, !distance, pixel, colouring, scratch.Positions.data());
      for (std::size_t s = 0; s < count; ++s) {
        sums[static_cast<std::size_t>(scratch.Columns[s])].Add(
            scratch.Fates.Steps[s] >= 0 ? shades[Palette::Index(scratch.Positions[s])] : nearest);
      }
    }
    for (int x = 0; x < grid.Width; ++x)
      Put(picture, x, y, sums[static_cast<std::size_t>(x)].Mean(k * k));
  });
  picture.LitCount = set.LitCount();
  return picture;
}

void MarkPoint(const PixelGrid& grid, double re, double im, RgbPicture& picture) {
  double fi = std::floor((re - grid.Left) / grid.StepX);
  double fj = std::floor((grid.Top - im) / grid.StepY);
  if (!(std::fabs(fi) < 1e6 && std::fabs(fj) < 1e6)) return;
  int ci = static_cast<int>(fi);
  int cj = static_cast<int>(fj);
  // Thicker on a large picture, so that it stays as easy to find.
  int half = std::min(picture.Width, picture.Height) / 480;
  int arm = kCrossArm + 3 * half;
  auto core = [&](int dx, int dy) {
    return (std::abs(dx) <= half && std::abs(dy) <= arm) ||
           (std::abs(dy) <= half && std::abs(dx) <= arm);
  };
  constexpr Colour kCore{0xff, 0x55, 0x55};
  constexpr Colour kOutline{0, 0, 0};
  for (int dy = -arm - 1; dy <= arm + 1; ++dy) {
    for (int dx = -arm - 1; dx <= arm + 1; ++dx) {
      int i = ci + dx, j = cj + dy;
      if (i < 0 || j < 0 || i >= picture.Width || j >= picture.Height) continue;
      bool near = false;
      for (int b = -1; b <= 1 && !near; ++b)
        for (int a = -1; a <= 1 && !near; ++a) near = core(dx + a, dy + b);
      if (core(dx, dy))
        Put(picture, i, j, kCore);
      else if (near)
        Put(picture, i, j, kOutline);
    }
  }
}
