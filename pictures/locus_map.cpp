/*
 * Counts, for each pixel, how many of its k x k samples pass a test, scales the count to a grey
 * level, and can draw a cross on the result. LocusGrid and MapLocus must be given the same
 * textbook value, and MarkPoint the grid the levels were made with. MarkPoint flips nothing: its
 * point is in the grid's own coordinates.
 */
#include "pictures/locus_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "julia/bounded.h"
#include "julia/set_geometry.h"
#include "pictures/parallel.h"

namespace {

constexpr int kCrossArm = 6;  // pixels on each side of the centre

}  // namespace

PixelGrid LocusGrid(int width, int height, bool textbook) {
  return FitGrid(width, height, FlipIfTextbook(0.5, textbook).real(), 0, 3.4, 2.4);
}

std::vector<uint8_t> MapLocus(const PixelGrid& grid, int k, bool textbook, int threads) {
  PixelGrid fine = grid.Finer(k, k);
  std::vector<uint8_t> levels(static_cast<std::size_t>(grid.Width) *
                              static_cast<std::size_t>(grid.Height));
  // The test has no side effects and every pixel is its own, so the rows are
  // the tasks; the map is the same however many threads share them.
  RunTasks(grid.Height, threads, [&](int j) {
    for (int i = 0; i < grid.Width; ++i) {
      int passed = 0;
      for (int b = 0; b < k; ++b) {
        for (int a = 0; a < k; ++a) {
          Complex c =
              FlipIfTextbook({fine.CentreRe(i * k + a), fine.CentreIm(j * k + b)}, textbook);
          if (IsBounded(Real48(c.real()), Real48(c.imag()))) ++passed;
        }
      }
      // Adding half of k * k rounds to the nearest level: with k = 2, one pass of four gives (255
      // + 2) / 4 = 64.
      levels[static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.Width) +
             static_cast<std::size_t>(i)] =
          static_cast<uint8_t>((passed * 255 + k * k / 2) / (k * k));
    }
  });
  return levels;
}

void MarkPoint(const PixelGrid& grid, double re, double im, std::vector<uint8_t>& levels) {
  double fi = std::floor((re - grid.Left) / grid.StepX);
  double fj = std::floor((grid.Top - im) / grid.StepY);
  // Written as a negation so that NaN returns too; the limit keeps the casts to int in range.
  if (!(std::fabs(fi) < 1e6 && std::fabs(fj) < 1e6)) return;
  int ci = static_cast<int>(fi);
  int cj = static_cast<int>(fj);
  auto invert = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= grid.Width || j >= grid.Height) return;
    uint8_t& level = levels[static_cast<std::size_t>(j * grid.Width + i)];
    level = static_cast<uint8_t>(255 - level);
  };
  for (int d = -kCrossArm; d <= kCrossArm; ++d) {
    invert(ci + d, cj);
    // The centre is inverted once only, since a second time would restore it.
    if (d != 0) invert(ci, cj + d);
  }
}
