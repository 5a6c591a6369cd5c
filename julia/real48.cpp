#include "julia/real48.h"

#include <cmath>

namespace {

constexpr int kSignificandBits = 40;
constexpr int kMinExponent = -127;  // frexp exponent of 2^-128
constexpr int kMaxExponent = 127;   // frexp exponent of the largest value

}  // namespace

Real48::Real48(Extended x) : Real48(x, Extended{0}) {}

Real48::Real48(Extended hi, Extended lo) {
  if (hi == 0 || !std::isfinite(hi)) {
    value_ = static_cast<double>(hi);
    return;
  }
  int exponent = 0;
  Extended scaled = std::ldexp(std::frexp(hi, &exponent), kSignificandBits);
  Extended kept = std::trunc(scaled);
  Extended dropped = std::fabs(scaled - kept);
  // Away from zero past the half; at exactly the half, the part below hi decides,
  // and a true tie goes away from zero.
  bool away = dropped > Extended{0.5} ||
              (dropped == Extended{0.5} && !(lo != 0 && std::signbit(lo) != std::signbit(hi)));
  if (away) kept += std::copysign(Extended{1}, hi);
  Extended rounded = std::ldexp(kept, exponent - kSignificandBits);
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
  Extended x = a.value_;
  Extended y = -static_cast<Extended>(b.value_);
  Extended s = x + y;
  Extended yy = s - x;
  Extended e = (x - (s - yy)) + (y - yy);
  return Real48(s, e);
}
