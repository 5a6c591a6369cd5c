// The 48-bit reals: a double's value rounded to the format, and their arithmetic.
#include "julia/real48.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

constexpr int kSignificandBits = 40;
constexpr int kMinExponent = -127;  // frexp exponent of 2^-128
constexpr int kMaxExponent = 127;   // frexp exponent of the largest value

// The rounding worked out on values alone (every step is exact), whatever the
// type's layout: for zeros, infinities, NaN and what lies outside a double's
// normal range, all rare, so kept out of line.
template <typename T>
[[gnu::noinline, gnu::cold]] double RoundByValue(T hi, T lo) {
  if (hi == 0 || !std::isfinite(hi)) return static_cast<double>(hi);
  int exponent = 0;
  T scaled = std::ldexp(std::frexp(hi, &exponent), kSignificandBits);
  T kept = std::trunc(scaled);
  T dropped = std::fabs(scaled - kept);
  // Away from zero past the half; at exactly the half, the part below hi decides,
  // and a true tie goes away from zero.
  bool away =
      dropped > T{0.5} || (dropped == T{0.5} && !(lo != 0 && std::signbit(lo) != std::signbit(hi)));
  if (away) kept += std::copysign(T{1}, hi);
  T rounded = std::ldexp(kept, exponent - kSignificandBits);
  int rounded_exponent = 0;
  std::frexp(rounded, &rounded_exponent);
  if (rounded_exponent > kMaxExponent) return std::copysign(HUGE_VAL, static_cast<double>(hi));
  if (rounded_exponent < kMinExponent) return std::copysign(0.0, static_cast<double>(hi));
  return static_cast<double>(rounded);
}

// The rounding of a normal double h, whose 53-bit significand holds the
// rounding's every boundary: only where h lies exactly half way between two
// 48-bit values does anything below h count, and opposes(), asked then, says
// whether that part is of the opposite sign (keeping the truncation). False,
// and value untouched, where h is not a normal double.
template <typename Opposes>
bool RoundNormal(double h, const Opposes& opposes, double& value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &h, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || biased == 0x7ff) return false;
  constexpr int kDroppedBits = 53 - kSignificandBits;
  constexpr uint64_t kHalf = uint64_t{1} << (kDroppedBits - 1);
  constexpr uint64_t kDropped = (uint64_t{1} << kDroppedBits) - 1;
  // Half a unit added to the magnitude, then cut off: away from zero from half
  // way up, ties included, with no branch to guess; a carry out of the
  // significand steps the exponent field up by itself.
  if ((bits & kDropped) == kHalf && opposes()) {
    bits &= ~kDropped;
  } else {
    bits = (bits + kHalf) & ~kDropped;
  }
  int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1022;  // frexp's
  bool negative = (bits >> 63) != 0;
  if (exponent > kMaxExponent) {
    value = negative ? -HUGE_VAL : HUGE_VAL;
  } else if (exponent < kMinExponent) {
    value = negative ? -0.0 : 0.0;
  } else {
    std::memcpy(&value, &bits, sizeof value);
  }
  return true;
}

// The rounding of hi + lo, lo() worked out only if it is needed. A long double
// is split into its nearest double h and the exact rest hi - h, so that the
// work is on a double's bits (reading the x87 format's bytes straight after
// storing them stalls the processor): a rest of either sign breaks a tie of h
// as it stands, and only where there is none does lo count.
template <typename T, typename Lo>
double Round(T hi, const Lo& lo) {
  double h = static_cast<double>(hi);
  double value = 0;
  bool rounded = RoundNormal(
      h,
      [&] {
        if constexpr (!std::is_same_v<T, double>) {
          T rest = hi - static_cast<T>(h);
          if (rest != 0) return std::signbit(rest) != std::signbit(hi);
        }
        T low = lo();
        return low != 0 && std::signbit(low) != std::signbit(hi);
      },
      value);
  return rounded ? value : RoundByValue(hi, lo());
}

}  // namespace

double RoundTo48(double hi, double lo) {
  return Round(hi, [lo] { return lo; });
}

double RoundTo48(long double hi, long double lo) {
  return Round(hi, [lo] { return lo; });
}

Real48::Real48(Extended x) : value_(Round(x, [] { return Extended{0}; })) {}

Real48 operator-(Real48 a, Real48 b) {
  Extended x = a.value_;
  Extended y = -static_cast<Extended>(b.value_);
  Extended s = x + y;
  // What the sum lost matters only where s lies exactly half way between two
  // 48-bit values, so the two-sum that finds it exactly, however far apart the
  // exponents are, waits until then.
  return Real48(Round(s,
                      [&] {
                        Extended yy = s - x;
                        return (x - (s - yy)) + (y - yy);
                      }),
                0);
}
