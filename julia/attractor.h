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
