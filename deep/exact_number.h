// Numbers of any precision: a decimal kept exactly as it was typed (any number
// of digits, an exponent such as 1.5e-300 too), read into MPFR at whatever
// precision a picture needs, and printed back digit for digit.
//
//   ExactNumber width;
//   if (!ExactNumber::Read("1.5e-300", width)) ...;
//   BigReal w(200);  width.ToBig(w);  // 200 bits
//   width.Text();                     // "1.5e-300", as typed
#pragma once

#include <mpfr.h>

#include <string>
#include <string_view>

// An MPFR number of a fixed precision, owned: made at its precision, cleared
// when it goes.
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

class ExactNumber {
 public:
  // Zero.
  ExactNumber();
  // Reads a decimal: an optional sign, digits with at most one point among
  // them (at least one digit), and an optional exponent, e or E, a sign and up
  // to 9 digits; nothing else, no space. False, leaving number as it was,
  // for anything else.
  static bool Read(std::string_view text, ExactNumber& number);
  // The shortest decimal that reads back as exactly this double.
  static ExactNumber FromDouble(double value);
  // The decimal of big, rounded to `digits` significant digits.
  static ExactNumber FromBig(mpfr_srcptr big, int digits);

  // As typed, every digit.
  const std::string& Text() const { return text_; }
  // Rounded to the nearest at big's precision.
  void ToBig(mpfr_ptr big) const;
  double ToDouble() const;
  long double ToLongDouble() const;
  // The binary bits the number's significant digits hold, about 3.32 a digit:
  // the least precision that keeps every digit.
  long DigitBits() const;
  // floor(log2 |x|) roughly (within one), and a large negative for zero:
  // where the number's leading bit lies, for precisions counted from there.
  long Exponent2() const;
  bool IsZero() const;
  // -x, its digits as they were.
  ExactNumber Negated() const;

  bool operator==(const ExactNumber& other) const = default;

 private:
  explicit ExactNumber(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// A view of the plane in numbers as typed: its centre and its width across.
struct DeepView {
  ExactNumber CentreRe;
  ExactNumber CentreIm;
  ExactNumber Width;
};
