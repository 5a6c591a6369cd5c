// Where the Julia set of Draw's c lies, for the complete mode's two methods:
// the disc that holds it, and a point of it whatever c is.
#pragma once

#include <cmath>
#include <complex>

#include "control/draw_state.h"

// The filled set lies in the disc of this radius round 0.
inline double SetRadius() {
  return (1 + std::sqrt(1 + 4 * std::hypot(Draw.ParamRe, Draw.ParamIm))) / 2;
}

// The repelling fixed point (1 + sqrt(1 + 4c)) / 2: it and its other
// preimage lie on the set for every c, and so do all their preimages.
inline std::complex<double> RepellingFixedPoint() {
  return (1.0 + std::sqrt(1.0 + 4.0 * std::complex<double>(Draw.ParamRe, Draw.ParamIm))) / 2.0;
}
