// A Siegel disk's set: the critical orbit, which lies on it, followed and lit.
#include "pictures/siegel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr long kFirstSteps = 1L << 20;
// An orbit that never reached the view still nears it while it comes nearer
// by more than this a doubling: by the critical point, whose boundary the
// orbit reaches most slowly, its nearest approach shrinks by some 0.65.
constexpr double kStillNearing = 0.8;

// True when none of the eight cells round (i, j) is lit in own.
bool Alone(const TiledBits& own, long i, long j, const PixelGrid& cells) {
  for (long b = std::max(0L, j - 1); b <= std::min<long>(cells.Height - 1, j + 1); ++b) {
    for (long a = std::max(0L, i - 1); a <= std::min<long>(cells.Width - 1, i + 1); ++a) {
      if ((a != i || b != j) && own.Get(a, b)) return false;
    }
  }
  return true;
}

template <typename Real>
OrbitLights Follow(Complex c, const PixelGrid& cells, TiledBits& lit, long most) {
  TiledBits own(cells.Width, cells.Height);
  const Real cr = c.real(), ci = c.imag();
  const Real left = cells.Left, top = cells.Top;
  const Real right = left + static_cast<Real>(cells.Width) * static_cast<Real>(cells.StepX);
  const Real bottom = top - static_cast<Real>(cells.Height) * static_cast<Real>(cells.StepY);
  const Real across = static_cast<Real>(1) / static_cast<Real>(cells.StepX);
  const Real down = static_cast<Real>(1) / static_cast<Real>(cells.StepY);
  // The view and its reflection through 0 lie where |x| and |y| lie in these.
  auto low = [](Real a, Real b) {
    return a <= 0 && b >= 0 ? Real(0) : std::min(std::fabs(a), std::fabs(b));
  };
  const Real reach_x_low = low(left, right),
             reach_x_high = std::max(std::fabs(left), std::fabs(right));
  const Real reach_y_low = low(bottom, top),
             reach_y_high = std::max(std::fabs(bottom), std::fabs(top));
  Real x = 0, y = 0;
  long step = 0;
  long lit_count = 0;  // the orbit's cells lit
  // In a stretch of the orbit: its points in the view, the cells they lit,
  // and of those the ones with no lit cell beside them, gaps in the boundary
  // as lit so far (a cell it only clips can wait longer); and, while it has
  // lit none, how near it came to the view, squared.
  long hits = 0, fresh = 0, gaps = 0;
  double nearest2 = std::numeric_limits<double>::infinity();
  // The cell a point falls in, lit; false when it falls outside the view.
  auto light = [&](Real px, Real py) {
    if (!(px >= left && px < right && py > bottom && py <= top)) return false;
    auto i = static_cast<long>((px - left) * across);
    auto j = static_cast<long>((top - py) * down);
    if (i < cells.Width && j < cells.Height) {
      ++hits;
      if (own.Set(i, j)) {
        ++fresh;
        if (Alone(own, i, j, cells)) ++gaps;
      }
    }
    return true;
  };
  auto nearer = [&](Real px, Real py) {
    auto gx = static_cast<double>(std::max({left - px, px - right, Real(0)}));
    auto gy = static_cast<double>(std::max({bottom - py, py - top, Real(0)}));
    nearest2 = std::min(nearest2, gx * gx + gy * gy);
  };
  OrbitLights lights;
  double nearest_before2 = std::numeric_limits<double>::infinity();
  for (long end = std::min(kFirstSteps, most);; end = std::min(2 * end, most)) {
    hits = fresh = gaps = 0;
    nearest2 = std::numeric_limits<double>::infinity();
    // Most points fall far from a view into a small part of the set: the
    // view's box is asked of both of them at once, in registers.
    for (long stretch_end = end; step < stretch_end; ++step) {
      Real ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
      if (ax >= reach_x_low && ax <= reach_x_high && ay >= reach_y_low && ay <= reach_y_high) {
        bool in = light(x, y);
        in = light(-x, -y) || in;
        if (!in && lit_count == 0 && fresh == 0) {
          nearer(x, y);
          nearer(-x, -y);
        }
      } else if (lit_count == 0 && fresh == 0) {
        nearer(x, y);
        nearer(-x, -y);
      }
      Real t = x * x - y * y - cr;
      y = 2 * x * y - ci;
      x = t;
    }
    bool settled =
        end > kFirstSteps && gaps == 0 &&
        (lit_count == 0
             ? fresh == 0 && !(nearest2 < kStillNearing * kStillNearing * nearest_before2)
             : hits >= lit_count);
    lit_count += fresh;
    nearest_before2 = std::min(nearest_before2, nearest2);
    lights.Steps = step;
    if (settled) {
      lights.Finished = true;
      break;
    }
    if (end >= most) break;
  }
  own.ForEach([&](long i, long j) { lit.Set(i, j); });
  return lights;
}

}  // namespace

OrbitLights LightTheCriticalOrbit(Complex c, const PixelGrid& cells, TiledBits& lit, long most) {
  return NeedsExtended(cells) ? Follow<long double>(c, cells, lit, most)
                              : Follow<double>(c, cells, lit, most);
}
