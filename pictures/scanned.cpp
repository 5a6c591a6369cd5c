#include "pictures/scanned.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "julia/attractor.h"
#include "pictures/parallel.h"

namespace {

// A critical orbit that takes this long to leave marks a c by a parabolic
// parameter, where inverse iteration leaves most of the set unreached;
// farther from the locus it leaves in a few dozen steps.
constexpr int kSlowEscape = 100;
// Far enough out that the distance estimate has settled to a few per cent.
constexpr double kEscapeSquared = 1e10;
// Every point of a dust set's plane escapes, the slowest in a number of
// passes through the gaps: each pass takes about as long as the critical
// orbit's, so the scan allows this many of them.
constexpr int kPasses = 8;
constexpr int kLeastIterations = 2000;
// Nearer still to the locus, the picture's cost (its lit cells times the
// passes' steps) runs to minutes, and the set is followed instead, as if c
// were on the locus: the gaps are then finer than a pixel but their insides
// are left out.
constexpr int kMostSteps = 20000;
// In the locus, a cycle this weakly attracting (or of multiplier 1) draws
// orbits in slowly, and the preimages of the repelling point reach the parts
// of the set about it as slowly: the set is scanned.
constexpr double kWeakCycle = 0.98;
// For a c in the locus: enough for the slowest points near the set to escape;
// and an orbit whose derivative has shrunk below a tenth after kSettledSteps is
// being drawn into a bounded component, also one with no attracting cycle to
// find (the parabolic basins creep to their cycle with a shrinking derivative).
constexpr int kInLocusIterations = 2000;
constexpr int kSettledSteps = 250;
constexpr double kSettledDerivative2 = 0.01;
// The scan's squares at the start: a tile of 64 x 64 cells is one task.
constexpr int kTileSide = 64;

struct Fate {
  bool Escapes = false;
  double Estimate = 0;  // the distance to the set, within a factor of 4, when it escapes
};

// The steps c's critical orbit takes to leave the disc the whole filled set
// lies in, or -1 when it has not after `limit` steps (c may be in the locus).
int CriticalEscapeSteps(Complex c, int limit) {
  double radius2 = FilledSetRadius(c) * FilledSetRadius(c);
  double x = 0;
  double y = 0;
  for (int n = 0; n < limit; ++n) {
    double x2 = x * x;
    double y2 = y * y;
    if (x2 + y2 > radius2) return n;
    y = 2 * x * y - c.imag();
    x = x2 - y2 - c.real();
  }
  return -1;
}

// True when the cycle that c's critical orbit settles on is nearly neutral:
// the fixed points' multipliers 1 +- sqrt(1 + 4c) and the 2-cycle's 4 (1 - c)
// are known outright (the orbit may settle on one too slowly for the cycle to
// be found), the rest as the trap found them. Orbits then pass near the
// critical point, whose derivative is small, and crawl out through narrow
// channels long after: a shrunken derivative does not show an orbit settling.
bool WeaklyAttracting(Complex c, const CycleTrap& trap) {
  auto weak = [](Complex multiplier) {
    return std::abs(multiplier) >= kWeakCycle && std::abs(multiplier) <= 1 + 1e-9;
  };
  Complex root = std::sqrt(1.0 + 4.0 * c);
  return weak(1.0 + root) || weak(1.0 - root) || weak(4.0 * (1.0 - c)) ||
         (trap.Period > 0 && weak(trap.Multiplier));
}

// Real is double, or long double for pixels finer than doubles follow.
template <typename Real>
class Scanner {
 public:
  Scanner(Complex c, const PixelGrid& cells, int iterations, bool settles)
      : cr_(static_cast<Real>(c.real())),
        ci_(static_cast<Real>(c.imag())),
        cells_(cells),
        iterations_(iterations),
        near_(std::max(cells.StepX, cells.StepY)),
        radius2_(FilledSetRadius(c) * FilledSetRadius(c)),
        trap_(settles ? FindCycleTrap(c) : CycleTrap{}),
        settles_(settles && !WeaklyAttracting(c, trap_)) {}

  // How each cell's centre fares, worked out once, over one tile and the
  // ring of cells round it (the sides that a cell on its edge asks about).
  class TileFates {
   public:
    TileFates(int i0, int j0) : i0_(i0 - 1), j0_(j0 - 1), fates_(kSide * kSide) {}
    // Unknown until Put; then 1 for escaping near the set, 2 far from it, 3 bounded.
    uint8_t& At(int i, int j) {
      return fates_[static_cast<std::size_t>((j - j0_) * kSide + (i - i0_))];
    }

   private:
    static constexpr int kSide = kTileSide + 2;
    int i0_, j0_;
    std::vector<uint8_t> fates_;
  };

  // Lights the cells of the square of side cells from (i, j) that the set passes through.
  void Square(int i, int j, int side, TileFates& fates, SharedTiledBits& lit) const {
    if (i >= cells_.Width || j >= cells_.Height) return;
    if (side > 1) {
      // The square's centre, and the farthest of its cells' centres from it.
      Real x = X(i + 0.5 * side);
      Real y = Y(j + 0.5 * side);
      double reach = 0.5 * std::hypot(side * cells_.StepX, side * cells_.StepY);
      // The set lies at least a quarter of the estimate away: then it misses
      // every cell of the square, the near neighbourhood of their centres
      // included.
      double clear = 4 * (reach + near_);
      Fate fate = Follow(x, y, clear);
      if (fate.Escapes && fate.Estimate > clear) return;
      int half = side / 2;
      for (int b = 0; b < 2; ++b) {
        for (int a = 0; a < 2; ++a) Square(i + a * half, j + b * half, half, fates, lit);
      }
      return;
    }
    if (OnTheSet(i, j, fates)) lit.Set(i, j);
  }

 private:
  static constexpr uint8_t kNear = 1, kFar = 2, kBounded = 3;

  uint8_t CellFate(int i, int j, TileFates& fates) const {
    uint8_t& fate = fates.At(i, j);
    if (fate == 0) {
      Fate followed = Follow(X(i + 0.5), Y(j + 0.5), near_);
      fate = !followed.Escapes ? kBounded : followed.Estimate < near_ ? kNear : kFar;
    }
    return fate;
  }

  // A cell is on the set when its centre's estimate puts the set within a
  // cell of it, or when its centre has not escaped beside one that has.
  bool OnTheSet(int i, int j, TileFates& fates) const {
    uint8_t centre = CellFate(i, j, fates);
    if (centre != kBounded) return centre == kNear;
    static constexpr int kSides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& side : kSides) {
      if (CellFate(i + side[0], j + side[1], fates) != kBounded) return true;
    }
    return false;
  }

  // The plane's point at column (or row) offset u of the grid, in Real: the
  // grid's edge and step are doubles, their sum not.
  Real X(double u) const {
    return static_cast<Real>(cells_.Left) + static_cast<Real>(u) * static_cast<Real>(cells_.StepX);
  }
  Real Y(double v) const {
    return static_cast<Real>(cells_.Top) - static_cast<Real>(v) * static_cast<Real>(cells_.StepY);
  }

  // How the orbit of x + y i fares; one found nearer the set than `near`
  // may be given as escaping at distance 0 without following it out. The
  // derivative needs no more than a double's precision.
  Fate Follow(Real x, Real y, double near) const {
    double dx = 1;
    double dy = 0;
    // A derivative this large stretches the disc of radius `near` over the
    // whole filled set and beyond (Koebe's quarter theorem), so the set lies
    // within it: an orbit that crawls through a gap between the set's pieces
    // is stretched so, long before it is out.
    const double stretched2 = 64 * radius2_ / (near * near);
    for (int n = 0; n < iterations_; ++n) {
      Real x2 = x * x;
      Real y2 = y * y;
      auto r2 = static_cast<double>(x2 + y2);
      auto u = static_cast<double>(x);
      auto v = static_cast<double>(y);
      if ((n & 3) == 0) {
        double d2 = dx * dx + dy * dy;
        if (r2 <= radius2_ && d2 > stretched2) return {true, 0};
        if (settles_ && n >= kSettledSteps && d2 < kSettledDerivative2) return {};
      }
      if (trap_.Holds(u, v)) return {};
      if (r2 > kEscapeSquared) {
        // G / |grad G| for the escape rate G: |z| log |z| / |dz|; a derivative
        // that overflowed means a point extremely close to the set.
        double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(dx, dy);
        return {true, std::isfinite(estimate) ? estimate : 0};
      }
      double ndx = 2 * (u * dx - v * dy);
      dy = 2 * (u * dy + v * dx);
      dx = ndx;
      y = 2 * x * y - ci_;
      x = x2 - y2 - cr_;
    }
    return {};
  }

  Real cr_, ci_;
  PixelGrid cells_;
  int iterations_;
  double near_;
  double radius2_;
  CycleTrap trap_;  // orbits that enter it stay bounded
  // c is in the locus, its cycle far from neutral: an orbit whose derivative
  // has shrunk is settling on a bounded component.
  bool settles_;
};

}  // namespace

bool ScannedRatherThanFollowed(Complex c) {
  int steps = CriticalEscapeSteps(c, kMostSteps);
  if (steps >= 0) return steps >= kSlowEscape;
  return WeaklyAttracting(c, FindCycleTrap(c));
}

namespace {

template <typename Real>
TiledBits Scan(Complex c, const PixelGrid& cells, int threads) {
  int steps = CriticalEscapeSteps(c, kMostSteps);
  int iterations = steps < 0 ? kInLocusIterations
                             : kPasses * std::clamp(steps, kLeastIterations / kPasses, kMostSteps);
  Scanner<Real> scanner(c, cells, iterations, steps < 0);
  SharedTiledBits lit(cells.Width, cells.Height);
  int across = (cells.Width + kTileSide - 1) / kTileSide;
  int down = (cells.Height + kTileSide - 1) / kTileSide;
  // Each task's cells are its own tile's, so the threads never share a word.
  RunTasks(across * down, threads, [&](int t) {
    int i = (t % across) * kTileSide, j = (t / across) * kTileSide;
    typename Scanner<Real>::TileFates fates(i, j);
    scanner.Square(i, j, kTileSide, fates, lit);
  });
  return lit.Take();
}

}  // namespace

TiledBits ScanTheSet(Complex c, const PixelGrid& cells, int threads) {
  return NeedsExtended(cells) ? Scan<long double>(c, cells, threads)
                              : Scan<double>(c, cells, threads);
}
