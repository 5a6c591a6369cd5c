#include "julia/bounded.h"

namespace {

constexpr int16_t kIterations = 200;
constexpr double kEscapeBound = 10000;  // |z|^2, so the escape radius is 100

}  // namespace

int16_t EscapeCount(Real48 cr, Real48 ci) {
  double x = 0;
  double y = 0;
  int16_t n = 0;
  for (;;) {
    double xx = static_cast<double>(static_cast<Extended>(x) * x);
    double yy = static_cast<double>(static_cast<Extended>(y) * y);
    // Both components of z stay 48-bit values; the squares and r are full doubles.
    y = (Real48(Extended{2} * x * y) - ci).Value();
    x = (Real48(static_cast<Extended>(xx) - yy) - cr).Value();
    double r = static_cast<double>(static_cast<Extended>(xx) + yy);
    ++n;
    if (n > kIterations) break;
    if (r > kEscapeBound) break;
  }
  return n;
}

bool IsBounded(Real48 cr, Real48 ci) {
  return EscapeCount(cr, ci) > kIterations;
}
