// c as a value, for the picture methods that take it as an argument: the
// parameter of f(z) = z^2 - c, the textbook's sign convention beside the
// program's, and where the Julia set of any c lies.
#pragma once

#include <cmath>
#include <complex>

using Complex = std::complex<double>;

// c in the program's convention from c typed for the textbook's z^2 + c, and
// back again: the two differ in sign alone, so one flip serves both ways.
inline Complex FlipIfTextbook(Complex c, bool textbook) {
  return textbook ? -c : c;
}

// The farthest from 0 that c may lie for the pictures that follow orbits out
// (the complete method, the colour modes): their escape radii, 1000 and more,
// then lie well beyond the filled set's, about sqrt |c|. Farther off, the set
// is dust within about 1/2 of the two square roots of c, and from |c| of
// 1.34e154 on an orbit's first square overflows the doubles.
inline constexpr double kFarthestC = 1e4;

// The filled Julia set of c lies in the disc of this radius round 0.
inline double FilledSetRadius(Complex c) {
  return (1 + std::sqrt(1 + 4 * std::hypot(c.real(), c.imag()))) / 2;
}

// The repelling fixed point (1 + sqrt(1 + 4c)) / 2: it and its other
// preimage lie on the set for every c, and so do all their preimages.
inline Complex RepellingFixedPoint(Complex c) {
  return (1.0 + std::sqrt(1.0 + 4.0 * c)) / 2.0;
}
