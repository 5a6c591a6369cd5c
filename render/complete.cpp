#include "render/complete.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>

#include "control/draw_state.h"
#include "render/set_bounds.h"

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
// The critical orbit's steps to settle on an attracting cycle, and the longest
// cycle looked for.
constexpr int kFirstSettleSteps = 3125;
constexpr int kSettleSteps = 200000;
constexpr int kLongestCycle = 2000;
// A multiplier this near 1 is taken for 1 (a cycle point found to about 1e-9
// has its multiplier to about as much), and a petal is looked for if the
// cycle is no longer than this (f^p is a polynomial of degree 2^p).
constexpr double kParabolic = 1e-6;
constexpr int kLongestPetalCycle = 8;
// The petal's bound holds out to |u| = this.
constexpr double kPetalReach = 1e6;

using Complex = std::complex<double>;

Complex Step(Complex z, Complex c) {
  return z * z - c;
}

// True when f^period maps the closed disc |z - centre| <= radius into the open
// one, by disc arithmetic with a margin for rounding.
bool MapsIntoItself(Complex centre, Complex c, int period, double radius) {
  Complex a = centre;
  double s = radius;
  for (int k = 0; k < period && s < 4; ++k) {
    s = 2 * std::abs(a) * s + s * s;
    a = Step(a, c);
  }
  return std::abs(a - centre) + s < radius * (1 - 1e-9);
}

// The largest radius, within a few per cent, of a disc around centre that
// f^period maps into itself; 0 if none down to 1e-12.
double TrapRadius(Complex centre, Complex c, int period) {
  double low = 0;
  for (double radius = 1; radius > 1e-12; radius /= 2) {
    if (MapsIntoItself(centre, c, period, radius)) {
      low = radius;
      break;
    }
  }
  if (low == 0) return 0;
  // Between a radius that works and twice it, which did not (or was not tried).
  double high = 2 * low;
  for (int round = 0; round < 6; ++round) {
    double middle = (low + high) / 2;
    (MapsIntoItself(centre, c, period, middle) ? low : high) = middle;
  }
  return low;
}

}  // namespace

// An attracting cycle draws in the critical point's orbit, so it is found by
// following 0. Around one of its points, a disc is taken that the cycle's
// return map f^p takes into itself (for a cycle of multiplier 1, a petal).
// An orbit that enters the disc stays bounded, so a centre in the interior is
// known long before the step limit.
void CompletePicture::FindAttractor() {
  attractor_radius2_ = -1;
  hole_radius2_ = 0;
  Complex c(Draw.ParamRe, Draw.ParamIm);
  // The orbit settles quickly onto a strongly attracting cycle and slowly onto
  // a weak one: look for the cycle after a short while, then after longer ones.
  Complex z = 0;
  Complex start = 0;
  int period = 0;
  int steps = 0;
  // Distances are compared squared: these loops run long for a weak cycle.
  const double escape2 = 4 + 4 * std::abs(c);
  for (int settle = kFirstSettleSteps; settle <= kSettleSteps && period == 0; settle *= 4) {
    for (; steps < settle; ++steps) {
      z = Step(z, c);
      if (std::norm(z) > escape2) return;
    }
    start = z;
    double closest2 = std::numeric_limits<double>::infinity();
    Complex w = z;
    for (int p = 1; p <= kLongestCycle; ++p) {
      w = Step(w, c);
      double gap2 = std::norm(w - start);
      if (gap2 < closest2 * 0.25 && gap2 < 1e-12) {
        period = p;
        break;
      }
      closest2 = std::min(closest2, gap2);
    }
  }
  if (period == 0) return;
  // Newton's method on f^p(z) - z settles the cycle point to full precision.
  z = start;
  for (int round = 0; round < 20; ++round) {
    Complex w = z, dw = 1;
    for (int k = 0; k < period; ++k) {
      dw *= 2.0 * w;
      w = Step(w, c);
    }
    if (dw == 1.0) break;
    Complex next = z - (w - z) / (dw - 1.0);
    if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) return;
    bool settled = std::abs(next - z) < 1e-15 * (1 + std::abs(z));
    z = next;
    if (settled) break;
  }
  Complex w = z, dw = 1;
  for (int k = 0; k < period; ++k) {
    dw *= 2.0 * w;
    w = Step(w, c);
  }
  if (std::abs(w - z) > 1e-9 * (1 + std::abs(z))) return;
  if (std::abs(dw - 1.0) < kParabolic) {
    FindPetal(z, c, period);
    return;
  }
  if (!(std::abs(dw) < 1)) return;
  // The trap is the largest disc around a point of the cycle that f^p maps
  // into itself, as disc arithmetic shows (z^2 - c over |z - a| <= s lies in
  // |z - (a^2 - c)| <= 2 |a| s + s^2): an orbit that enters it stays bounded.
  // The cycle's first points (all of a short one) are tried, the largest kept.
  constexpr int kCentresTried = 64;
  double best = 0;
  Complex centre = z;
  for (int k = 0; k < std::min(period, kCentresTried); ++k, centre = Step(centre, c)) {
    double radius = TrapRadius(centre, c, period);
    if (radius > best) {
      best = radius;
      attractor_re_ = centre.real();
      attractor_im_ = centre.imag();
    }
  }
  if (best > 0) attractor_radius2_ = best * best;
}

// A cycle of multiplier 1 draws orbits in along a petal. Write f^p(z* + w) as
// z* + g0 + g1 w + a w^2 + e(w), and v = a w: f^p takes v to
// v + v^2 + E(v), E gathering what the cycle point's rounding leaves in g0 and
// g1 - 1 and the higher terms. In u = -1/v, u' - u = (1 + delta) / (1 + t)
// with delta = E / v^2 and t = v + E / v, whose real part is positive while
// |delta| + |t| < 1 - |t|: then the half plane Re u > 1 / (2 rho), the disc
// |v + rho| < rho, goes into itself. The rounding terms grow as v shrinks, so
// the bound is checked down to |v| = 1 / kPetalReach, and the orbits that
// enter nearer z* than twice that are left to run: in the petal u grows by
// under 2 a step, so an orbit that enters farther out stays inside it, bounded,
// for many times the step limit.
void CompletePicture::FindPetal(Complex z, Complex c, int period) {
  if (period > kLongestPetalCycle) return;
  // The coefficients of f^p(z + w) in w, exactly as a polynomial.
  std::vector<Complex> poly = {z, 1};
  for (int k = 0; k < period; ++k) {
    std::vector<Complex> square(poly.size() * 2 - 1);
    for (std::size_t i = 0; i < poly.size(); ++i) {
      for (std::size_t j = 0; j < poly.size(); ++j) square[i + j] += poly[i] * poly[j];
    }
    square[0] -= c;
    poly = std::move(square);
  }
  Complex a = poly[2];
  double size = std::abs(a);
  if (size < 1e-6) return;  // more than one petal: not looked for
  double g0 = std::abs(poly[0] - z);
  double g1 = std::abs(poly[1] - 1.0);
  // |E(v)| for |v| = r is at most this.
  auto error = [&](double r) {
    double bound = size * g0 + g1 * r;
    for (std::size_t k = 3; k < poly.size(); ++k) {
      bound += size * std::abs(poly[k]) * std::pow(r / size, static_cast<double>(k));
    }
    return bound;
  };
  auto invariant = [&](double rho) {
    // The worst case of each term over 1 / kPetalReach <= |v| <= 2 rho: the
    // higher terms at the outer edge, the rounding terms at the inner.
    double outer = 2 * rho;
    double inner = 1 / kPetalReach;
    if (inner >= outer) return false;
    double higher = error(outer) - size * g0 - g1 * outer;
    double delta = higher / (outer * outer) + size * g0 / (inner * inner) + g1 / inner;
    double t = outer + higher / outer + size * g0 / inner + g1;
    return t < 1 && delta + t < 0.9 * (1 - t);
  };
  double rho = 0;
  for (double r = 1; r > 1e-6; r /= 2) {
    if (invariant(r)) {
      rho = r;
      break;
    }
  }
  if (rho == 0) return;
  double high = 2 * rho;
  for (int round = 0; round < 6; ++round) {
    double middle = (rho + high) / 2;
    (invariant(middle) ? rho : high) = middle;
  }
  // The disc |v + rho| < rho back in the plane: centre z* - rho / a, radius
  // rho / |a|; the hole of radius 2 / (kPetalReach |a|) around z*.
  Complex centre = z - rho / a;
  attractor_re_ = centre.real();
  attractor_im_ = centre.imag();
  attractor_radius2_ = (rho / size) * (rho / size);
  hole_re_ = z.real();
  hole_im_ = z.imag();
  double hole = 2 / (kPetalReach * size);
  hole_radius2_ = hole * hole;
}

CompletePicture::CompletePicture(const PixelGrid& cells)
    : cells_(cells),
      near_(kNearCells * std::max(cells.StepX, cells.StepY)),
      tiles_across_(static_cast<std::size_t>((cells.Width + kTileSide - 1) >> kTileBits)),
      tiles_(tiles_across_ *
             static_cast<std::size_t>((cells.Height + kTileSide - 1) >> kTileBits)) {}

uint8_t& CompletePicture::StateRef(int i, int j) {
  std::unique_ptr<Tile>& tile = tiles_[TileIndex(i, j)];
  if (!tile) tile = std::make_unique<Tile>(Tile{});
  return (*tile)[Offset(i, j)];
}

uint8_t CompletePicture::Known(int i, int j) const {
  bool inside = i >= 0 && j >= 0 && i < cells_.Width && j < cells_.Height;
  return inside ? State(i, j) & 3 : kUnknown;
}

uint8_t CompletePicture::Sample(int i, int j) {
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

uint8_t CompletePicture::Classify(double x, double y) const {
  const double cr = Draw.ParamRe;
  const double ci = Draw.ParamIm;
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
    double ax = x - attractor_re_;
    double ay = y - attractor_im_;
    if (ax * ax + ay * ay < attractor_radius2_) {
      double hx = x - hole_re_;
      double hy = y - hole_im_;
      if (hx * hx + hy * hy >= hole_radius2_) break;
    }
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

bool CompletePicture::OnTheSet(int i, int j) {
  // Each lit neighbour asks again; the answer cannot change once the cell's
  // centre and its sides are known, so a no is kept.
  if ((State(i, j) & kOff) != 0) return false;
  if (!Decide(i, j)) {
    StateRef(i, j) |= kOff;
    return false;
  }
  return true;
}

bool CompletePicture::Decide(int i, int j) {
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

void CompletePicture::Light(int i, int j) {
  StateRef(i, j) |= kLit;
  lit_.emplace_back(i, j);
  queue_.emplace_back(i, j);
}

void CompletePicture::Grow() {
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

void CompletePicture::SeedAt(double u, double v) {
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

void CompletePicture::SeedUnder(double u0, double u1, double v0, double v1) {
  // The cells whose centres lie in the rectangle; the one under its middle
  // when the rectangle is smaller than a cell.
  auto range = [](double low, double high, double edge, double step, int count, bool down,
                  int& first, int& last) {
    double a = down ? (edge - high) / step : (low - edge) / step;
    double b = down ? (edge - low) / step : (high - edge) / step;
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

void CompletePicture::Fill() {
  FindAttractor();
  double radius = SetRadius();
  radius2_ = radius * radius;
  expansion2_ = 64 * radius2_;
  std::complex<double> beta = RepellingFixedPoint();
  for (std::complex<double> z : {beta, -beta}) SeedAt(z.real(), z.imag());
}
