// The cycle that c's critical orbit settles on, attracting or neutral, and its
// trap.
#include "julia/attractor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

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
void FindPetal(Complex z, Complex c, int period, CycleTrap& trap) {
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
  trap.Centre = centre;
  trap.Radius2 = (rho / size) * (rho / size);
  trap.HoleCentre = z;
  double hole = 2 / (kPetalReach * size);
  trap.HoleRadius2 = hole * hole;
}

}  // namespace

bool NeutralCycle(Complex c, Complex& multiplier) {
  constexpr double kNeutral = 1e-12;
  Complex root = std::sqrt(1.0 + 4.0 * c);
  for (Complex m : {1.0 + root, 1.0 - root, 4.0 * (1.0 - c)}) {
    if (std::fabs(std::abs(m) - 1) <= kNeutral) {
      multiplier = m;
      return true;
    }
  }
  return false;
}

// The continued fraction's convergents p/q of the turn come nearest among
// fractions of their size; a turn some 1e-10 from one is a fraction to within
// the multiplier's rounding (the noblest turns, as the golden mean's, lie
// farther than 1 / (3 q^2) from every p/q).
bool TurnsByAFraction(Complex multiplier) {
  constexpr double kLargestQ = 10000;
  constexpr double kNear = 1e-10;
  double turn = std::arg(multiplier) / (2 * std::numbers::pi);
  turn -= std::floor(turn);
  double p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double x = turn;
  while (q1 <= kLargestQ) {
    double a = std::floor(x);
    double p2 = a * p1 + p0, q2 = a * q1 + q0;
    if (q2 > kLargestQ) break;
    if (std::fabs(turn - p2 / q2) < kNear) return true;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    double rest = x - a;
    if (rest < 1e-15) return true;
    x = 1 / rest;
  }
  return false;
}

bool AttractingCycleNear(Complex c, Complex z) {
  constexpr int kLongest = 4096;
  constexpr int kRounds = 12;
  Complex w = z;
  int period = 0;
  double closest = std::numeric_limits<double>::infinity();
  for (int p = 1; p <= kLongest; ++p) {
    w = Step(w, c);
    double gap = std::abs(w - z);
    if (gap < closest) {
      closest = gap;
      period = p;
    }
  }
  if (period == 0 || !(closest < 1e-2)) return false;
  // Near an attracting cycle Newton's method closes in at once; an orbit
  // that only passes near itself (turning round a Siegel disk's edge) is
  // given up as soon as a round leaves it farther from returning.
  double gap = closest;
  for (int round = 0; round < kRounds; ++round) {
    Complex v = z, dv = 1;
    for (int k = 0; k < period; ++k) {
      dv *= 2.0 * v;
      v = Step(v, c);
    }
    double now = std::abs(v - z);
    if (now < 1e-14 * (1 + std::abs(z))) return std::abs(dv) < 1 - 1e-9;
    if (round > 0 && !(now < gap)) return false;
    gap = now;
    if (dv == 1.0) return false;
    Complex next = z - (v - z) / (dv - 1.0);
    if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) return false;
    z = next;
  }
  return false;
}

// An attracting cycle draws in the critical point's orbit, so it is found by
// following 0. Around one of its points, a disc is taken that the cycle's
// return map f^p takes into itself (for a cycle of multiplier 1, a petal).
// An orbit that enters the disc stays bounded, so a centre in the interior is
// known long before the step limit.
CycleTrap FindCycleTrap(Complex c) {
  CycleTrap trap;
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
      if (std::norm(z) > escape2) return trap;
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
  if (period == 0) return trap;
  trap.Period = period;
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
    if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) return trap;
    bool settled = std::abs(next - z) < 1e-15 * (1 + std::abs(z));
    z = next;
    if (settled) break;
  }
  Complex w = z, dw = 1;
  for (int k = 0; k < period; ++k) {
    dw *= 2.0 * w;
    w = Step(w, c);
  }
  if (std::abs(w - z) > 1e-9 * (1 + std::abs(z))) return trap;
  trap.Point = z;
  trap.Multiplier = dw;
  if (std::abs(dw - 1.0) < kParabolic) {
    FindPetal(z, c, period, trap);
    return trap;
  }
  if (!(std::abs(dw) < 1)) return trap;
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
      trap.Centre = centre;
    }
  }
  if (best > 0) trap.Radius2 = best * best;
  return trap;
}
