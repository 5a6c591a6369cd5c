// c's critical orbit classified: dust or connected, followed or scanned, near
// a neutral cycle or not.
#include "pictures/critical_orbit.h"

#include <cmath>

#include "julia/attractor.h"
#include "julia/set_geometry.h"
#include "pictures/scan_orbits.h"

namespace {

// A critical orbit that takes this long to leave marks a c by a parabolic
// parameter, where inverse iteration leaves most of the set unreached;
// farther from the locus it leaves in a few dozen steps.
constexpr int kSlowEscape = 100;

// An orbit that comes back this near (squared) a point it held is taken as
// periodic: far finer than the steps of the slowest orbit that still leaves,
// some 1e-5 a step by a parabolic parameter at 1e-10 from it.
constexpr double kReturn2 = 1e-26;

// The steps c's critical orbit takes to leave the disc the whole filled set
// lies in, or -1 when it has not after `limit` steps or has come back onto a
// point it held (c is then in the locus; the point kept is renewed at every
// power of two, so that a cycle of any length is caught, most within a few
// hundred steps: only a c on the locus's edge takes the whole limit).
int CriticalEscapeSteps(Complex c, int limit, bool& settled, Complex& last) {
  settled = true;
  last = 0;
  // In the closed main cardioid (a fixed point's multiplier 1 +- sqrt(1 + 4c)
  // at most 1 across) or the closed disc of period 2 (the 2-cycle's 4 (1 - c)):
  // in the locus, the critical orbit no faster told by following it, which by
  // their edges (the cusp, the period-2 root) creeps to its cycle.
  Complex root = std::sqrt(1.0 + 4.0 * c);
  if (std::abs(1.0 - root) <= 1 || std::abs(1.0 + root) <= 1 || std::abs(4.0 * (1.0 - c)) <= 1)
    return -1;
  double radius2 = FilledSetRadius(c) * FilledSetRadius(c);
  double x = 0;
  double y = 0;
  double kept_x = 0, kept_y = 0;
  int renew_at = 1;
  for (int n = 0; n < limit; ++n) {
    double x2 = x * x;
    double y2 = y * y;
    if (x2 + y2 > radius2) {
      settled = false;
      return n;
    }
    y = 2 * x * y - c.imag();
    x = x2 - y2 - c.real();
    double gx = x - kept_x, gy = y - kept_y;
    if (gx * gx + gy * gy < kReturn2) return -1;
    if (n + 1 == renew_at) {
      kept_x = x;
      kept_y = y;
      renew_at *= 2;
    }
  }
  settled = false;
  last = Complex(x, y);
  return -1;
}

}  // namespace

CriticalOrbit FollowCriticalOrbit(Complex c, int most_steps) {
  CriticalOrbit orbit{c, most_steps, -1};
  // Past the explorer's count, a neutral cycle's orbit is not followed.
  Complex multiplier;
  bool finished = most_steps > kMostCriticalSteps;
  orbit.Neutral = finished && NeutralCycle(c, multiplier);
  Complex last;
  int steps =
      CriticalEscapeSteps(c, orbit.Neutral ? kMostCriticalSteps : most_steps, orbit.Settled, last);
  // An attracting cycle too weak for the orbit to come back onto its point.
  if (finished && steps < 0 && !orbit.Neutral && !orbit.Settled) {
    orbit.Settled = AttractingCycleNear(c, last);
  }
  orbit.Steps = steps;
  return orbit;
}

bool ScannedRatherThanFollowed(const CriticalOrbit& orbit) {
  return orbit.Steps >= kSlowEscape;
}

bool NearlyNeutral(const CriticalOrbit& orbit) {
  if (orbit.Steps >= 0) return false;
  // A finished picture's orbit that neither settled nor came near a cycle in
  // its 2^19 steps has none that FindCycleTrap, which looks 200000 in, finds.
  bool undecided = orbit.Most > kMostCriticalSteps && !orbit.Settled && !orbit.Neutral;
  return WeaklyAttracting(orbit.C, undecided ? CycleTrap{} : FindCycleTrap(orbit.C));
}
