#include "julia/real48.h"

#include <cmath>

namespace {

constexpr int kSignificandBits = 40;
constexpr int kMinExponent = -127;  // frexp exponent of 2^-128
constexpr int kMaxExponent = 127;   // frexp exponent of the largest value

}  // namespace

Real48::Real48(long double x) : Real48(x, 0.0L) {}

Real48::Real48(long double hi, long double lo) {
  if (hi == 0 || !std::isfinite(hi)) {
    value_ = static_cast<double>(hi);
    return;
  }
  int exponent = 0;
  long double scaled = std::ldexp(std::frexp(hi, &exponent), kSignificandBits);
  long double kept = std::trunc(scaled);
  long double dropped = std::fabs(scaled - kept);
  // Away from zero past the half; at exactly the half, the part below hi decides,
  // and a true tie goes away from zero.
  bool away =
      dropped > 0.5L || (dropped == 0.5L && !(lo != 0 && std::signbit(lo) != std::signbit(hi)));
  if (away) kept += std::copysign(1.0L, hi);
  long double rounded = std::ldexp(kept, exponent - kSignificandBits);
  int rounded_exponent = 0;
  std::frexp(rounded, &rounded_exponent);
  if (rounded_exponent > kMaxExponent) {
    value_ = std::copysign(HUGE_VAL, static_cast<double>(hi));
  } else if (rounded_exponent < kMinExponent) {
    value_ = std::copysign(0.0, static_cast<double>(hi));
  } else {
    value_ = static_cast<double>(rounded);
  }
}

Real48 operator-(Real48 a, Real48 b) {
  // Two-sum: s is the difference rounded to extended precision and e what that
  // rounding lost, so s + e is exact however far apart the exponents are.
  long double x = a.value_;
  long double y = -static_cast<long double>(b.value_);
  long double s = x + y;
  long double yy = s - x;
  long double e = (x - (s - yy)) + (y - yy);
  return Real48(s, e);
}
