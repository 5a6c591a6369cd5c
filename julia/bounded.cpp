// The boundedness test, in the 48-bit reals.
#include "julia/bounded.h"

#include <cmath>
#include <complex>

namespace {

constexpr int16_t kIterations = 200;
constexpr double kEscapeBound = 10000;  // |z|^2, so the escape radius is 100

using Complex = std::complex<double>;

// Where c lies inside the main cardioid or the period-2 disc, the orbit of 0 is
// drawn onto an attracting fixed point or 2-cycle, and once it is near enough,
// the loop below can no longer escape: the test's answer is known before its
// 200 steps are up, and is the same. Why it is the same:
//
// Let f(z) = z^2 - c and F the step the loop takes on 48-bit values. For |z| <= 3
// and |f(z)| <= 3, |F(z) - f(z)| < 1.6e-11: each component is rounded twice to
// 40 bits (2^-40 relative each, to at most 9 and 3; below 2^-128 to 0), and
// before that to a double or to the extended type (2^-53 relative, to at most 9).
// kRoundingBound is sixty times that, which also covers the rounding of the
// doubles that work out the bound below (some 1e-15).
//
// For discs B(p, rho) and B(q, sigma): f(p + u) - q = (f(p) - q) + 2pu + u^2, so
// where |f(p) - q| + 2|p| rho + rho^2 + kRoundingBound <= sigma, F takes all of
// B(p, rho) into B(q, sigma) (and |f| stays within 3 there, as both discs do).
// A fixed point's disc taken into itself, or a 2-cycle's two discs each into
// the other, trap every orbit that enters them: it never leaves, never passes
// |z| = 3, so never meets the escape bound, and the count comes to 201. The
// centres need not be the exact fixed point or cycle: the inequality is checked
// for the centres actually used, in Verified.
constexpr double kRoundingBound = 1e-9;
constexpr double kTrapReach = 3;

struct Trap {
  int discs = 0;
  Complex centre[2];
  double radius[2] = {0, 0};

  // True when z lies in one of the discs, a thousandth of the radius inside:
  // a verified radius is at least kRoundingBound, far above the rounding of
  // the distance worked out here.
  bool Catches(double x, double y) const {
    for (int k = 0; k < discs; ++k) {
      double dx = x - centre[k].real();
      double dy = y - centre[k].imag();
      double r = radius[k] * 0.999;
      if (dx * dx + dy * dy <= r * r) return true;
    }
    return false;
  }
};

// True when F takes each disc of trap into the next, the last into the first.
bool Verified(const Trap& trap, Complex c) {
  for (int k = 0; k < trap.discs; ++k) {
    int next = (k + 1) % trap.discs;
    Complex p = trap.centre[k];
    double rho = trap.radius[k];
    if (!(std::abs(p) + rho <= kTrapReach)) return false;
    double reach = std::abs(p * p - c - trap.centre[next]) + 2 * std::abs(p) * rho + rho * rho +
                   kRoundingBound;
    if (!(reach <= trap.radius[next])) return false;
  }
  return trap.discs > 0;
}

// The discs as shapes (radii up to a common scale), tried at shrinking scales
// until one is verified; none where c lies outside both components.
Trap AttractingTrap(Complex c) {
  Trap trap;
  if (std::norm(c) < 0.5625) {  // the main cardioid lies within |c| < 3/4
    // The fixed point (1 - sqrt(1 + 4c)) / 2 has multiplier 1 - sqrt(1 + 4c).
    Complex alpha = (1.0 - std::sqrt(1.0 + 4.0 * c)) / 2.0;
    double multiplier = 2 * std::abs(alpha);
    if (multiplier < 1) {
      trap.discs = 1;
      trap.centre[0] = alpha;
      trap.radius[0] = 1 - multiplier;
    }
  } else if (std::norm(c - 1.0) < 0.0625) {
    // The 2-cycle q, w: q + w = -1, qw = 1 - c, multiplier 4(1 - c). Radii in
    // the ratio sqrt(2|w|) : sqrt(2|q|) make each disc's image shrink alike.
    Complex root = std::sqrt(4.0 * c - 3.0);
    trap.discs = 2;
    trap.centre[0] = (-1.0 + root) / 2.0;
    trap.centre[1] = (-1.0 - root) / 2.0;
    trap.radius[0] = std::sqrt(2 * std::abs(trap.centre[1]) + 0.01);
    trap.radius[1] = std::sqrt(2 * std::abs(trap.centre[0]) + 0.01);
  }
  if (trap.discs == 0) return trap;
  double shape[2] = {trap.radius[0], trap.radius[1]};
  for (double scale : {0.9, 0.5, 0.25, 0.1, 0.03, 0.01}) {
    for (int k = 0; k < trap.discs; ++k) trap.radius[k] = shape[k] * scale;
    if (Verified(trap, c)) return trap;
  }
  return Trap{};
}

}  // namespace

// Flattened so that the 48-bit rounding is inlined into the loop, where the
// optimiser can see it (a call a step costs a fifth of the time).
[[gnu::flatten]] int16_t EscapeCount(Real48 cr, Real48 ci) {
  Trap trap = AttractingTrap({cr.Value(), ci.Value()});
  double x = 0;
  double y = 0;
  int16_t n = 0;
  for (;;) {
    double xx = static_cast<double>(static_cast<Extended>(x) * x);
    double yy = static_cast<double>(static_cast<Extended>(y) * y);
    // Both components of z stay 48-bit values; the squares and r are full doubles.
    y = (Real48(Extended{2} * x * y) - ci).Value();
    x = (Real48(static_cast<Extended>(xx) - yy) - cr).Value();
    double r = static_cast<double>(static_cast<Extended>(xx) + yy);
    ++n;
    if (n > kIterations) break;
    if (r > kEscapeBound) break;
    if (trap.Catches(x, y)) return kIterations + 1;
  }
  return n;
}

bool IsBounded(Real48 cr, Real48 ci) {
  return EscapeCount(cr, ci) > kIterations;
}
