// Orbits of z -> z^2 + c for the explorer's orbit display and its "where am
// I": c here is the textbook's (the program's c with its sign turned), and the
// plane of z is the same in both conventions.
//
//   std::vector<Complex> path = OrbitPath(z, c, 200);   // z, f(z), f(f(z)), ...
//   if (std::optional<Cycle> cycle = AttractingCycle(c)) cycle->Period ...
#pragma once

#include <optional>
#include <vector>

#include "julia/set_geometry.h"

// An orbit is followed no farther than this from 0: beyond it, it escapes.
inline constexpr double kOrbitEscapeRadius = 1e3;

// z and its first `steps` images under z^2 + c, ending early at the first
// image beyond kOrbitEscapeRadius (which is kept, so that the path leaves the view).
std::vector<Complex> OrbitPath(Complex z, Complex c, int steps);

// An attracting cycle of z^2 + c: its points in the order the map visits
// them, the first the one nearest where the critical orbit was followed to,
// and its multiplier (of modulus below 1).
struct Cycle {
  int Period = 0;
  std::vector<Complex> Points;
  Complex Multiplier;
};

// c's attracting cycle, found by following 0 for up to most_steps steps and
// refining a near return by Newton's method; none when the orbit escapes, or
// when no cycle of period up to most_period is found within the steps (c
// outside the locus, on its boundary, or too close to it for the budget).
std::optional<Cycle> AttractingCycle(Complex c, long most_steps = 1L << 16, int most_period = 4096);

// The point w of period dividing `period` nearest start by Newton's method on
// f^period(w) = w; none when it does not converge.
std::optional<Complex> PeriodicPoint(Complex start, Complex c, int period);
