// What c's critical orbit settles on, for the pictures that must tell the
// inside of the filled set from its boundary quickly: an attracting cycle
// (or one of multiplier 1) found by following 0, and a trap round it, a disc
// that only bounded orbits enter. FindCycleTrap(c) gives it; nothing is kept.
#pragma once

#include "julia/set_geometry.h"

struct CycleTrap {
  int Period = 0;      // of the cycle 0's orbit settles on; 0 when none was found
  Complex Point;       // one point of it, to full precision
  Complex Multiplier;  // (f^Period)' at that point
  // The disc |z - Centre|^2 < Radius2 that only bounded orbits enter; none
  // when Radius2 < 0.
  Complex Centre;
  double Radius2 = -1;
  // For a cycle of multiplier 1: orbits that enter the disc nearer its point
  // than this (|z - HoleCentre|^2 < HoleRadius2) are left to run; 0 for none.
  Complex HoleCentre;
  double HoleRadius2 = 0;

  // True when an orbit at (x, y) is known to stay bounded.
  bool Holds(double x, double y) const {
    double ax = x - Centre.real();
    double ay = y - Centre.imag();
    if (!(ax * ax + ay * ay < Radius2)) return false;
    double hx = x - HoleCentre.real();
    double hy = y - HoleCentre.imag();
    return hx * hx + hy * hy >= HoleRadius2;
  }
};

// The trap of c's attracting cycle, or of its cycle of multiplier 1 (a petal,
// for cycles up to 8 long with one petal); Radius2 < 0 when c has neither or
// none was found.
CycleTrap FindCycleTrap(Complex c);

// True when a fixed point (multiplier 1 +- sqrt(1 + 4c)) or the 2-cycle
// (4 (1 - c)) is neutral to within the rounding of its multiplier, which it
// gives: c lies on the edge of the main cardioid or the period-2 disc, and its
// critical orbit, which in exact arithmetic stays, would take far longer than
// any budget to leave if rounding had put c just outside.
bool NeutralCycle(Complex c, Complex& multiplier);

// True when a neutral multiplier turns by a fraction p/q, q up to 10000, to
// within rounding: the cycle is parabolic, and draws the critical orbit in.
bool TurnsByAFraction(Complex multiplier);

// True when an attracting cycle lies by z, a point of c's critical orbit long
// after its start, however slowly the orbit settles on it: the cycle's period
// from the orbit's closest return to z within 4096 steps, its point from
// Newton's method, and its multiplier under 1. An attracting cycle draws in
// the critical orbit, so c then lies in the locus.
bool AttractingCycleNear(Complex c, Complex z);
