// One c of the locus decided by its orbit from 0, followed a stretch at a
// time: outside (escaped, the distance to the locus estimated), inside (an
// attracting cycle found by a near return, its multiplier below 1), or
// undecided within the budget. Real is double or the long double:
//
//   locus::Orbit<double> o;
//   locus::Fate fate = locus::Follow(cr, ci, budget, o);  // or on, from o
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace locus {

// Far enough out that the distance estimate has settled to a few per cent.
inline constexpr double kEscapeSquared = 1e10;
// A near return: the orbit back within this (squared) of the point it kept.
// The point is kept first at kFirstKept steps, then at every power of two,
// so that a cycle of any length comes round within a window once the orbit
// has settled on it; the point kept last was kept at half the next step.
inline constexpr double kReturn2 = 1e-12;
inline constexpr long kFirstKept = 16;
// Newton's method from a near return to the cycle's point: a few steps
// converge from as near as a return comes, where the cycle attracts.
inline constexpr int kNewtonSteps = 32;
// An attracting cycle's multiplier is below 1 by more than this: the
// multiplier worked out in doubles, from a point found to about 1e-10 of
// its own size, is good to well within it.
inline constexpr double kMultiplierMargin = 1e-6;

enum class Kind : uint8_t { kOutside, kInside, kUndecided };

struct Fate {
  Kind What = Kind::kUndecided;
  double Estimate = 0;  // the distance to the locus, within a factor of 2, when outside
};

// An orbit of 0 under z -> z^2 - c, as far as it has been followed: z, its
// derivative by c (in doubles: no more precision is wanted of it), and the
// point kept for the near returns.
template <typename Real>
struct Orbit {
  Real X = 0, Y = 0;
  double Dx = 0, Dy = 0;
  Real Kx = std::numeric_limits<Real>::quiet_NaN(), Ky = std::numeric_limits<Real>::quiet_NaN();
  double Close2 = kReturn2;  // how near the next near return must come
  long N = 0, RenewAt = kFirstKept;
};

// True for a c in the main cardioid or the period-2 disc: the fixed point's
// multiplier 1 - sqrt(1 + 4c), or the 2-cycle's 4 (1 - c), is below 1 across
// (in the textbook's -c: q (q + x) < y^2 / 4 with x = -c - 1/4,
// q = x^2 + y^2; and |1 - c| < 1/4).
template <typename Real>
bool ClosedFormInside(Real cr, Real ci) {
  Real x = -cr - Real(0.25);
  Real q = x * x + ci * ci;
  if (q * (q + x) < Real(0.25) * ci * ci) return true;
  Real y = 1 - cr;
  return y * y + ci * ci < Real(0.0625);
}

// Whether an attracting cycle of period dividing `period` lies by (zx, zy):
// Newton's method on f^period(w) - w from there, and the cycle's multiplier
// (f^period)' at the point it converges to, below 1.
template <typename Real>
bool AttractingCycleNear(Real cr, Real ci, Real zx, Real zy, long period) {
  const Real tolerance = std::is_same_v<Real, double> ? Real(1e-10) : Real(1e-13);
  Real wx = zx, wy = zy;
  bool converged = false;
  for (int step = 0; step < kNewtonSteps && !converged; ++step) {
    Real ux = wx, uy = wy, dx = 1, dy = 0;
    for (long k = 0; k < period; ++k) {
      Real t = 2 * (ux * dx - uy * dy);
      dy = 2 * (ux * dy + uy * dx);
      dx = t;
      Real nx = ux * ux - uy * uy - cr;
      uy = 2 * ux * uy - ci;
      ux = nx;
      if (!(ux * ux + uy * uy < Real(kEscapeSquared))) return false;
    }
    // From a near return the derivative is near the multiplier: a cycle far
    // beyond 1 repels, and the orbit only passes it.
    if (step == 0 && !(dx * dx + dy * dy < 4)) return false;
    // w -= (u - w) / (d - 1)
    Real gx = ux - wx, gy = uy - wy;
    Real ex = dx - 1, ey = dy;
    Real e2 = ex * ex + ey * ey;
    if (!(e2 > 0)) return false;
    Real sx = (gx * ex + gy * ey) / e2, sy = (gy * ex - gx * ey) / e2;
    wx -= sx;
    wy -= sy;
    Real w2 = wx * wx + wy * wy;
    if (!(w2 < 16)) return false;
    converged = sx * sx + sy * sy <= tolerance * tolerance * std::max(Real(1), w2);
  }
  if (!converged) return false;
  Real ux = wx, uy = wy, mx = 1, my = 0;
  for (long k = 0; k < period; ++k) {
    Real t = 2 * (ux * mx - uy * my);
    my = 2 * (ux * my + uy * mx);
    mx = t;
    Real nx = ux * ux - uy * uy - cr;
    uy = 2 * ux * uy - ci;
    ux = nx;
  }
  Real gx = ux - wx, gy = uy - wy;
  if (!(gx * gx + gy * gy <= Real(1e-12) * std::max(Real(1), wx * wx + wy * wy))) return false;
  constexpr Real kBelow = Real(1 - kMultiplierMargin);
  return mx * mx + my * my < kBelow * kBelow;
}

// The fate of an orbit out at |z|^2 = r2 with derivative dx + dy i: G / |grad G|
// for the escape rate G, |z| log |z| / |dz|; a derivative that overflowed
// (or whose square did) means a c extremely close to the locus.
inline Fate Escaped(double r2, double dx, double dy) {
  double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::sqrt(dx * dx + dy * dy);
  return {Kind::kOutside, std::isfinite(estimate) ? estimate : 0};
}

// One step of the orbit: z -> z^2 - c, and its derivative by c.
template <typename Real>
[[gnu::always_inline]] inline void Step(Real cr, Real ci, Orbit<Real>& o) {
  Real x2 = o.X * o.X, y2 = o.Y * o.Y;
  auto u = static_cast<double>(o.X), v = static_cast<double>(o.Y);
  double ndx = 2 * (u * o.Dx - v * o.Dy) - 1;
  o.Dy = 2 * (u * o.Dy + v * o.Dx);
  o.Dx = ndx;
  Real ny = 2 * o.X * o.Y - ci;
  o.X = x2 - y2 - cr;
  o.Y = ny;
  ++o.N;
}

// For an orbit that has met one of the tests that end a stretch of it (out;
// back near the point kept; at the budget): true with its fate when that is
// known, or else false with the orbit set to go on.
template <typename Real>
bool Decide(Real cr, Real ci, long budget, Orbit<Real>& o, Fate& fate) {
  Real x2 = o.X * o.X, y2 = o.Y * o.Y;
  auto r2 = static_cast<double>(x2 + y2);
  if (r2 > kEscapeSquared) {
    fate = Escaped(r2, o.Dx, o.Dy);
    return true;
  }
  Real gx = o.X - o.Kx, gy = o.Y - o.Ky;
  auto g2 = static_cast<double>(gx * gx + gy * gy);
  if (g2 < o.Close2) {
    if (AttractingCycleNear(cr, ci, o.X, o.Y, o.N - o.RenewAt / 2)) {
      fate = {Kind::kInside, 0};
      return true;
    }
    // Not yet near enough, or a repelling cycle passed: a return counts
    // again only from twice as near.
    o.Close2 = g2 / 4;
  }
  if (o.N >= budget) {
    fate = {Kind::kUndecided, 0};
    return true;
  }
  return false;
}

// Keeps the point the orbit is at when its step is the one to keep it at.
template <typename Real>
[[gnu::always_inline]] inline void Keep(Orbit<Real>& o) {
  if (o.N != o.RenewAt) return;
  o.Kx = o.X;
  o.Ky = o.Y;
  o.Close2 = kReturn2;
  o.RenewAt *= 2;
}

// The orbit followed one step at a time until its fate is known within
// budget: at each step the tests that end a stretch of it, the point kept,
// and the step.
template <typename Real>
Fate Follow(Real cr, Real ci, long budget, Orbit<Real>& o) {
  if (o.N == 0 && ClosedFormInside(cr, ci)) return {Kind::kInside, 0};
  for (;;) {
    Real x2 = o.X * o.X, y2 = o.Y * o.Y;
    Real gx = o.X - o.Kx, gy = o.Y - o.Ky;
    if (static_cast<double>(x2 + y2) > kEscapeSquared ||
        static_cast<double>(gx * gx + gy * gy) < o.Close2 || o.N >= budget) {
      Fate fate;
      if (Decide(cr, ci, budget, o, fate)) return fate;
    }
    Keep(o);
    Step(cr, ci, o);
  }
}

}  // namespace locus
