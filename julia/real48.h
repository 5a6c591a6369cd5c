// The 48-bit real format of the boundedness test: sign, 8-bit exponent and a
// 40-bit significand (39 stored fraction bits behind a hidden leading 1).
//
// Range: magnitudes from 2^-128 to just under 2^127. A result that rounds below
// that range becomes 0 of the same sign; one that rounds above it becomes an
// infinity of the same sign, which the escape test then rejects like any other
// runaway orbit. NaN stays NaN.
#pragma once

#include "julia/extended.h"

class Real48 {
 public:
  // The nearest 48-bit value to x, ties away from zero.
  explicit Real48(Extended x);

  double Value() const { return value_; }  // exact: every 48-bit value is a double

  // a - b worked out exactly, then rounded once to the format.
  friend Real48 operator-(Real48 a, Real48 b);

 private:
  // Rounds hi + lo, where |lo| is at most half a unit in the last place of hi.
  Real48(Extended hi, Extended lo);

  double value_;
};
