// MPFR numbers for the deep views: one of a fixed precision, owned, and the
// typed decimals read into them and made from them.
//
//   BigReal w(200);                    // 200 bits
//   ToBig(width, w.get());             // the typed width, rounded to them
//   ExactNumber back = FromBig(w.get(), 60);
#pragma once

#include <mpfr.h>

#include "deep/exact_number.h"

// An MPFR number of a fixed precision, owned: made at its precision (zero),
// cleared when it goes.
class BigReal {
 public:
  explicit BigReal(long precision_bits);
  ~BigReal();
  BigReal(const BigReal&) = delete;
  BigReal& operator=(const BigReal&) = delete;

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  long Precision() const { return static_cast<long>(mpfr_get_prec(value_)); }

 private:
  mpfr_t value_;
};

// number rounded to the nearest at big's precision.
void ToBig(const ExactNumber& number, mpfr_ptr big);
// The decimal of big, rounded to `digits` significant digits; 0 for what is
// no finite number.
ExactNumber FromBig(mpfr_srcptr big, int digits);
