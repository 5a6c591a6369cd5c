// The locus's landmarks by Newton's method, for the explorer's snapping keys:
// the nucleus of a hyperbolic component (where its cycle passes through 0),
// the point of a component with a given multiplier (its root at 1), and the
// Misiurewicz points (where 0's orbit lands on a repelling cycle). c is the
// textbook's, of z^2 + c.
//
//   if (auto cycle = AttractingCycle(c)) nucleus = Nucleus(c, cycle->Period);
//   std::optional<Complex> root = ComponentPoint(*nucleus, period, 1);
//   std::optional<Misiurewicz> m = MisiurewiczNear(c, radius);
#pragma once

#include <optional>

#include "julia/set_geometry.h"

// The nucleus of period `period` that Newton's method on f^period(0) = 0
// reaches from start; none when it does not converge. From any c of a
// component of that period it reaches the component's own (as the tests
// find for every component they try, to its edge).
std::optional<Complex> Nucleus(Complex start, int period);

// The point of the component of period `period` with nucleus `nucleus` whose
// cycle has the given multiplier (of modulus at most 1): its root at 1.
std::optional<Complex> ComponentPoint(Complex nucleus, int period, Complex multiplier);

// A Misiurewicz point: after Preperiod steps from 0 the orbit is on a cycle
// of Period, and not one step sooner.
struct Misiurewicz {
  Complex C;
  int Preperiod = 0;
  int Period = 0;
};

// The Misiurewicz point within radius of c that takes the fewest steps to
// reach its cycle (preperiod and period together, at most most_steps), the
// nearest of those; none within radius.
std::optional<Misiurewicz> MisiurewiczNear(Complex c, double radius, int most_steps = 24);
