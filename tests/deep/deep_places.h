// Places for the deep views' tests: values of c, and views centred on points
// of their sets worked out in MPFR, apart from the engine.
#pragma once

#include <mpfr.h>

#include <complex>
#include <random>
#include <string>

#include "deep/big_real.h"
#include "deep/perturbed_julia.h"

namespace deep_places {

struct Place {
  const char* Name;
  const char* Re;  // c in the program's sign, z^2 - c
  const char* Im;
  int Period;  // of c's attracting cycle, whose basin's orbits the oracle ends; 0 for none
};

inline const Place kPlaces[] = {
    {"rabbit", "0.12256116687665361", "-0.74486176661974424", 3},
    {"basilica", "1", "0", 2},
    {"dendrite", "0", "-1", 0},
    {"dust", "0.75", "-0.15", 0},
};

// A complex number in MPFR.
struct Big {
  BigReal Re, Im;
  explicit Big(long bits) : Re(bits), Im(bits) {}
};

// w = sqrt(w), the root whose real part is not negative, negated when `other`.
inline void Root(Big& w, bool other, long bits) {
  BigReal r(bits), t(bits);
  mpfr_hypot(r.get(), w.Re.get(), w.Im.get(), MPFR_RNDN);
  bool below = mpfr_sgn(w.Im.get()) < 0;
  mpfr_sub(t.get(), r.get(), w.Re.get(), MPFR_RNDN);
  mpfr_add(r.get(), r.get(), w.Re.get(), MPFR_RNDN);
  mpfr_div_2ui(r.get(), r.get(), 1, MPFR_RNDN);
  mpfr_div_2ui(t.get(), t.get(), 1, MPFR_RNDN);
  mpfr_sqrt(w.Re.get(), r.get(), MPFR_RNDN);
  mpfr_sqrt(w.Im.get(), t.get(), MPFR_RNDN);
  if (below) mpfr_neg(w.Im.get(), w.Im.get(), MPFR_RNDN);
  if (other) {
    mpfr_neg(w.Re.get(), w.Re.get(), MPFR_RNDN);
    mpfr_neg(w.Im.get(), w.Im.get(), MPFR_RNDN);
  }
}

// A point of the set: a preimage of the repelling fixed point
// (1 + sqrt(1 + 4c)) / 2, `depth` square roots back, the branches by seed.
inline DeepView CentredOnTheSet(const Place& place, const char* width, int depth, unsigned seed) {
  constexpr long kBits = 3600;
  Big c(kBits), w(kBits);
  mpfr_set_str(c.Re.get(), place.Re, 10, MPFR_RNDN);
  mpfr_set_str(c.Im.get(), place.Im, 10, MPFR_RNDN);
  mpfr_mul_ui(w.Re.get(), c.Re.get(), 4, MPFR_RNDN);
  mpfr_add_ui(w.Re.get(), w.Re.get(), 1, MPFR_RNDN);
  mpfr_mul_ui(w.Im.get(), c.Im.get(), 4, MPFR_RNDN);
  Root(w, false, kBits);
  mpfr_add_ui(w.Re.get(), w.Re.get(), 1, MPFR_RNDN);
  mpfr_div_2ui(w.Re.get(), w.Re.get(), 1, MPFR_RNDN);
  mpfr_div_2ui(w.Im.get(), w.Im.get(), 1, MPFR_RNDN);
  std::mt19937 branches(seed);
  for (int k = 0; k < depth; ++k) {
    mpfr_add(w.Re.get(), w.Re.get(), c.Re.get(), MPFR_RNDN);
    mpfr_add(w.Im.get(), w.Im.get(), c.Im.get(), MPFR_RNDN);
    Root(w, (branches() & 1) != 0, kBits);
  }
  DeepView view;
  view.CentreRe = FromBig(w.Re.get(), 1060);
  view.CentreIm = FromBig(w.Im.get(), 1060);
  ExactNumber::Read(width, view.Width);
  return view;
}

// The test's own trap: a disc round a point of c's attracting cycle (found by
// Newton's method) that the cycle's return map takes into itself.
struct Trap {
  std::complex<long double> Point;
  long double Radius2 = -1;
};

inline Trap FindTrap(const Place& place) {
  Trap trap;
  if (place.Period == 0) return trap;
  std::complex<long double> c(std::stold(place.Re), std::stold(place.Im)), z = 0;
  for (int k = 0; k < 100; ++k) {
    std::complex<long double> w = z, dw = 1;
    for (int p = 0; p < place.Period; ++p) {
      dw = 2.0L * w * dw;
      w = w * w - c;
    }
    z -= (w - z) / (dw - 1.0L);
  }
  trap.Point = z;
  trap.Radius2 = 1e-6L;
  return trap;
}

}  // namespace deep_places
