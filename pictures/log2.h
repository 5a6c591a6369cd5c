// log2 by the four operations alone, one at a time and four lanes at once to
// the same bits: the same on every build, as the library's need not be, and
// faster. For the colour modes' measures, which must draw the same picture on
// every build (the page's too).
#pragma once

#include <cstdint>
#include <cstring>

#include "pictures/lanes.h"

// log2 x for a finite x > 0, to about 1e-8.
inline double Log2(double x) {
  uint64_t bits;  // the page's library has no std::bit_cast
  std::memcpy(&bits, &x, sizeof bits);
  int exponent = static_cast<int>((bits >> 52) & 2047) - 1023;
  bits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52);
  double m;  // x / 2^exponent, in [1, 2)
  std::memcpy(&m, &bits, sizeof m);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++exponent;
  }
  // ln m = 2 atanh s, |s| < 0.172: five terms of the series leave under 1e-8.
  double s = (m - 1) / (m + 1);
  double s2 = s * s;
  double ln = 2 * s * (1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 / 9))));
  return exponent + ln * 1.4426950408889634;
}

// Each lane x to log2 x, by Log2's own steps and so to the same bits (in
// place: a vector returned by value would be passed differently by each build).
[[gnu::always_inline]] inline void ToLog2(Lanes& x) {
  constexpr LaneCount kFraction = (LaneCount{1} << 52) - 1;
  auto bits = (LaneMask)x;
  LaneMask exponent = ((bits >> 52) & 2047) - 1023;
  auto m = (Lanes)((bits & kFraction) | (LaneCount{1023} << 52));
  LaneMask over = m > 1.4142135623730951;
  m = (Lanes)(((LaneMask)(m * 0.5) & over) | ((LaneMask)m & ~over));
  exponent -= over;  // a lane's mask is -1 where set
  Lanes s = (m - 1) / (m + 1);
  Lanes s2 = s * s;
  Lanes ln = 2 * s * (1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 / 9))));
  // By way of 32-bit lanes, which convert to doubles in one instruction where
  // 64-bit ones take one a lane; the exponent fits, so the doubles are the same.
  x = __builtin_convertvector(__builtin_convertvector(exponent, LaneSteps), Lanes) +
      ln * 1.4426950408889634;
}
