// The rules that the scan follows every orbit by, one at a time: what ends
// an orbit (escape, the cycle's trap, a derivative stretched or shrunk, the
// steps run out) and what its fate proves of its start's distance to the set.
// The scanner and the lane queue share them:
//
//   const OrbitRules rules = RulesFor(c, iterations, in_locus, trap, bounds);
//   Fate fate = Follow<double>(rules, x, y, near);
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "julia/attractor.h"
#include "julia/set_geometry.h"
#include "pictures/distance_bounds.h"

// An orbit whose derivative has shrunk below a tenth after kSettledSteps is
// being drawn into a bounded component, also one with no attracting cycle to
// find (the parabolic basins creep to their cycle with a shrinking derivative).
inline constexpr int kSettledSteps = 250;
inline constexpr double kSettledDerivative2 = 0.01;

struct Fate {
  bool Escapes = false;
  // When it escapes: the distance to the set as the estimate has it, and as
  // a bound that holds for c proves it at least.
  double Estimate = 0;
  double Clear = 0;
  int Steps = 0;  // followed; the rules' Iterations when it ran out of them
};

// fate, followed for `steps`.
inline Fate FateAt(Fate fate, int steps) {
  fate.Steps = steps;
  return fate;
}

// What ends an orbit of the scan: the rules every orbit is followed by.
struct OrbitRules {
  double Cr, Ci;
  int Iterations;
  // c is in the locus, its cycle far from neutral: an orbit whose derivative
  // has shrunk is settling on a bounded component.
  bool Settles;
  double Radius2;
  CycleTrap Trap;  // orbits that enter it stay bounded
  // What the orbits prove of their starts' distance to the set, and from
  // where: beyond |z|^2 = Escape2 an orbit is followed on by Leave.
  const DistanceBounds* Bounds;
  double Escape2;
};

// The rules for c's orbits; in_locus when c's critical orbit stays bounded,
// trap the trap of its cycle.
OrbitRules RulesFor(Complex c, int iterations, bool in_locus, const CycleTrap& trap,
                    const DistanceBounds& bounds);

// True when the cycle that c's critical orbit settles on is nearly neutral:
// the fixed points' multipliers 1 +- sqrt(1 + 4c) and the 2-cycle's 4 (1 - c)
// are known outright (the orbit may settle on one too slowly for the cycle to
// be found), the rest as the trap found them. Orbits then pass near the
// critical point, whose derivative is small, and crawl out through narrow
// channels long after: a shrunken derivative does not show an orbit settling.
bool WeaklyAttracting(Complex c, const CycleTrap& trap);

// The fate of an orbit found at step n beyond |z|^2 = rules.Escape2, with
// derivative dx + dy i: followed on out to kEscapeSquared by the same
// arithmetic and tests (outside the set's disc an orbit only grows, so no
// trap and no stretching can end it there), its estimate G / |grad G| for the
// escape rate G, |z| log |z| / |dz|, taken there, and the bound the farthest
// of those on the way. A derivative that overflowed means a point extremely
// close to the set.
Fate Leave(const OrbitRules& rules, double x, double y, double dx, double dy, int n);

// How the orbit of x + y i fares; one found nearer the set than `near` may be
// given as escaping at distance 0 without following it out. The derivative
// needs no more than a double's precision. kFar for dust far out, whose
// estimate is the least of the upper bounds its orbit's points give, where
// less than the distance estimate's.
template <typename Real, bool kFar = false>
Fate Follow(const OrbitRules& rules, Real x, Real y, double near) {
  const Real cr = static_cast<Real>(rules.Cr), ci = static_cast<Real>(rules.Ci);
  double dx = 1;
  double dy = 0;
  // A derivative this large stretches the disc of radius `near` over the
  // whole filled set and beyond (Koebe's quarter theorem), so the set lies
  // within it: an orbit that crawls through a gap between the set's pieces
  // is stretched so, long before it is out.
  const double stretched2 = 64 * rules.Radius2 / (near * near);
  double upper = std::numeric_limits<double>::infinity();
  for (int n = 0; n < rules.Iterations; ++n) {
    Real x2 = x * x;
    Real y2 = y * y;
    auto r2 = static_cast<double>(x2 + y2);
    auto u = static_cast<double>(x);
    auto v = static_cast<double>(y);
    if ((n & 3) == 0) {
      double d2 = dx * dx + dy * dy;
      if (r2 <= rules.Radius2 && d2 > stretched2) return FateAt({true, 0}, n);
      if (rules.Settles && n >= kSettledSteps && d2 < kSettledDerivative2) return FateAt({}, n);
    }
    if (rules.Trap.Holds(u, v)) return FateAt({}, n);
    if constexpr (kFar) upper = std::min(upper, rules.Bounds->UpperBound(u, v, dx, dy, n));
    if (r2 > rules.Escape2) {
      Fate fate = Leave(rules, u, v, dx, dy, n);
      fate.Estimate = std::min(fate.Estimate, upper);
      return fate;
    }
    double ndx = 2 * (u * dx - v * dy);
    dy = 2 * (u * dy + v * dx);
    dx = ndx;
    y = 2 * x * y - ci;
    x = x2 - y2 - cr;
  }
  return FateAt({}, rules.Iterations);
}
