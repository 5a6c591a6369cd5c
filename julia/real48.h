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
  explicit Real48(double value, int) : value_(value) {}

  double value_;
};

// The nearest 48-bit value to hi + lo, where |lo| is at most half a unit in the
// last place of hi: ties away from zero, and at exactly half way lo decides
// (one of the opposite sign keeps the truncation). Extended is one of the two
// types; both are here so that each can be held against the other.
double RoundTo48(double hi, double lo);
double RoundTo48(long double hi, long double lo);
