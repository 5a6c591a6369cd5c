#include "pictures/grown.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>

#include "julia/set_geometry.h"

namespace {

// Enough for the slowest points near the set of a c close to the locus's edge
// to escape; a centre still bounded after this many steps counts as staying.
constexpr int kIterations = 2000;
// Near the set the derivative grows at every step on the whole; an orbit whose
// derivative has shrunk below a tenth after this many steps is being drawn into
// a bounded component, also one with no attracting cycle to find (the
// parabolic basins creep to their cycle with a shrinking derivative).
constexpr int kSettledSteps = 250;
constexpr double kSettledDerivative2 = 0.01;
// Far enough out that the distance estimate has settled to a few per cent.
constexpr double kEscapeSquared = 1e10;
// The estimate is within a factor of two of the true distance either way; a
// cell is lit when it puts the set within this many cell widths of the centre.
constexpr double kNearCells = 1.0;
// At most this many cells a side are tried under one seeding rectangle.
constexpr int kSeedTries = 16;

}  // namespace

GrownPicture::GrownPicture(Complex c, const PixelGrid& cells)
    : c_(c),
      cells_(cells),
      near_(kNearCells * std::max(cells.StepX, cells.StepY)),
      tiles_across_(static_cast<std::size_t>((cells.Width + kTileSide - 1) >> kTileBits)),
      tiles_(tiles_across_ *
             static_cast<std::size_t>((cells.Height + kTileSide - 1) >> kTileBits)) {}

uint8_t& GrownPicture::StateRef(int i, int j) {
  std::unique_ptr<Tile>& tile = tiles_[TileIndex(i, j)];
  if (!tile) tile = std::make_unique<Tile>(Tile{});
  return (*tile)[Offset(i, j)];
}

uint8_t GrownPicture::Known(int i, int j) const {
  bool inside = i >= 0 && j >= 0 && i < cells_.Width && j < cells_.Height;
  return inside ? State(i, j) & 3 : kUnknown;
}

uint8_t GrownPicture::Sample(int i, int j) {
  bool inside = i >= 0 && j >= 0 && i < cells_.Width && j < cells_.Height;
  // A cell off the picture (a neighbour of one on its edge) is worked out each time.
  if (!inside) return Classify(cells_.CentreRe(i), cells_.CentreIm(j));
  uint8_t& state = StateRef(i, j);
  if ((state & 3) != kUnknown) return state & 3;
  ++sample_count_;
  uint8_t fate = Classify(cells_.CentreRe(i), cells_.CentreIm(j));
  state = static_cast<uint8_t>(state | fate);
  return fate;
}

uint8_t GrownPicture::Classify(double x, double y) const {
  const double cr = c_.real();
  const double ci = c_.imag();
  double dx = 1;  // the derivative of the orbit's point by the starting point
  double dy = 0;
  uint8_t fate = kStays;
  const double near2 = near_ * near_;
  for (int n = 0; n < kIterations; ++n) {
    double x2 = x * x;
    double y2 = y * y;
    double r2 = x2 + y2;
    if (r2 > kEscapeSquared) {
      // G / |grad G| for the escape rate G: |z| log |z| / |dz|.
      double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::sqrt(dx * dx + dy * dy);
      // A derivative that overflowed, or whose square did, means a point
      // extremely close to the set (and one squared to 0, one far from it).
      fate = estimate >= near_ ? kFar : kNear;
      break;
    }
    // An orbit meets the attracting cycle's disc once a period, so it is
    // looked for at every step.
    if (trap_.Holds(x, y)) break;
    // The tests on the derivative are made every fourth step: a few steps more
    // cost less than the tests at every one.
    if ((n & 3) == 0) {
      // A derivative this large stretches the cell's disc over the whole filled
      // set and beyond (Koebe's quarter theorem), so the set passes through it.
      double d2 = dx * dx + dy * dy;
      if (r2 <= radius2_ && d2 * near2 > expansion2_) {
        fate = kNear;
        break;
      }
      if (n >= kSettledSteps && d2 < kSettledDerivative2) break;
    }
    double ndx = 2 * (x * dx - y * dy);
    dy = 2 * (x * dy + y * dx);
    dx = ndx;
    y = 2 * x * y - ci;
    x = x2 - y2 - cr;
  }
  return fate;
}

bool GrownPicture::OnTheSet(int i, int j) {
  // Each lit neighbour asks again; the answer cannot change once the cell's
  // centre and its sides are known, so a no is kept.
  if ((State(i, j) & kOff) != 0) return false;
  if (!Decide(i, j)) {
    StateRef(i, j) |= kOff;
    return false;
  }
  return true;
}

bool GrownPicture::Decide(int i, int j) {
  uint8_t fate = Sample(i, j);
  if (fate == kNear) return true;
  if (fate != kStays) return false;
  // A centre that stays beside one that escapes: the boundary runs between them.
  // The sides already worked out are asked first, since one that escapes
  // settles it without classifying the others.
  static constexpr int kSides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  bool unknown = false;
  for (const auto& side : kSides) {
    uint8_t known = Known(i + side[0], j + side[1]);
    if (known == kUnknown)
      unknown = true;
    else if (known != kStays)
      return true;
  }
  if (!unknown) return false;
  for (const auto& side : kSides) {
    if (Known(i + side[0], j + side[1]) == kUnknown && Sample(i + side[0], j + side[1]) != kStays) {
      return true;
    }
  }
  return false;
}

void GrownPicture::Light(int i, int j) {
  StateRef(i, j) |= kLit;
  lit_.emplace_back(i, j);
  queue_.emplace_back(i, j);
}

void GrownPicture::Grow() {
  while (!queue_.empty()) {
    auto [i, j] = queue_.back();
    queue_.pop_back();
    for (int b = std::max(j - 1, 0); b <= std::min(j + 1, cells_.Height - 1); ++b) {
      for (int a = std::max(i - 1, 0); a <= std::min(i + 1, cells_.Width - 1); ++a) {
        if (!IsLit(a, b) && OnTheSet(a, b)) Light(a, b);
      }
    }
  }
}

void GrownPicture::SeedAt(double u, double v) {
  double fi = std::floor((u - cells_.Left) / cells_.StepX);
  double fj = std::floor((cells_.Top - v) / cells_.StepY);
  if (!(fi >= 0 && fj >= 0 && fi < cells_.Width && fj < cells_.Height)) return;
  int i = static_cast<int>(fi);
  int j = static_cast<int>(fj);
  // The point may lie just off its cell's share of the set; try its neighbours too.
  for (int b = std::max(j - 1, 0); b <= std::min(j + 1, cells_.Height - 1); ++b) {
    for (int a = std::max(i - 1, 0); a <= std::min(i + 1, cells_.Width - 1); ++a) {
      if (!IsLit(a, b) && OnTheSet(a, b)) {
        Light(a, b);
        Grow();
      }
    }
  }
}

void GrownPicture::SeedUnder(double u0, double u1, double v0, double v1) {
  // The cells whose centres lie in the rectangle; the one under its middle
  // when the rectangle is smaller than a cell.
  auto range = [](double low, double high, double edge, double step, int count, bool down,
                  int& first, int& last) {
    double a = down ? (edge - high) / step : (low - edge) / step;
    double b = down ? (edge - low) / step : (high - edge) / step;
    // Far off the picture is as good as just off it, and fits an int.
    a = std::clamp(a, -2.0, count + 2.0);
    b = std::clamp(b, -2.0, count + 2.0);
    first = static_cast<int>(std::ceil(a - 0.5));
    last = static_cast<int>(std::floor(b - 0.5));
    if (first > last) first = last = static_cast<int>(std::floor((a + b) / 2));
    first = std::max(first, 0);
    last = std::min(last, count - 1);
  };
  int i0, i1, j0, j1;
  range(u0, u1, cells_.Left, cells_.StepX, cells_.Width, false, i0, i1);
  range(v0, v1, cells_.Top, cells_.StepY, cells_.Height, true, j0, j1);
  if (i0 > i1 || j0 > j1) return;
  int step_i = std::max(1, (i1 - i0 + kSeedTries) / kSeedTries);
  int step_j = std::max(1, (j1 - j0 + kSeedTries) / kSeedTries);
  // Cells the growth has reached already need no seed.
  for (int j = j0; j <= j1; j += step_j) {
    for (int i = i0; i <= i1; i += step_i) {
      if (IsLit(i, j)) return;
    }
  }
  for (int j = j0; j <= j1; j += step_j) {
    for (int i = i0; i <= i1; i += step_i) {
      if (OnTheSet(i, j)) {
        Light(i, j);
        Grow();
        return;
      }
    }
  }
}

void GrownPicture::Fill() {
  trap_ = FindCycleTrap(c_);
  double radius = FilledSetRadius(c_);
  radius2_ = radius * radius;
  expansion2_ = 64 * radius2_;
  Complex beta = RepellingFixedPoint(c_);
  for (std::complex<double> z : {beta, -beta}) SeedAt(z.real(), z.imag());
}
