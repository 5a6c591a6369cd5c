#include "deep/big_real.h"

#include <algorithm>
#include <limits>
#include <string>

BigReal::BigReal(long precision_bits) {
  mpfr_init2(value_, static_cast<mpfr_prec_t>(
                         std::clamp<long>(precision_bits, MPFR_PREC_MIN, MPFR_PREC_MAX)));
  mpfr_set_zero(value_, 1);
}

BigReal::~BigReal() {
  mpfr_clear(value_);
}

void ToBig(const ExactNumber& number, mpfr_ptr big) {
  // mpfr reads a leading '+' and a trailing point as a C reader does.
  mpfr_set_str(big, number.Text().c_str(), 10, MPFR_RNDN);
}

ExactNumber FromBig(mpfr_srcptr big, int digits) {
  ExactNumber number;
  if (mpfr_zero_p(big) || !mpfr_number_p(big)) return number;
  mpfr_exp_t exponent = 0;
  char* mantissa =
      mpfr_get_str(nullptr, &exponent, 10, static_cast<std::size_t>(digits), big, MPFR_RNDN);
  std::string text(mantissa);
  mpfr_free_str(mantissa);
  // mpfr gives the digits d1 d2 ... for 0.d1d2... x 10^exponent.
  bool negative = text[0] == '-';
  std::string body = negative ? text.substr(1) : text;
  while (body.size() > 1 && body.back() == '0') body.pop_back();
  std::string out = negative ? "-" : "";
  out += body.substr(0, 1);
  if (body.size() > 1) out += "." + body.substr(1);
  long power = static_cast<long>(exponent) - 1;
  if (power != 0) out += "e" + std::to_string(power);
  ExactNumber::Read(out, number);
  return number;
}

// The typed numbers' values, which need MPFR: the rest of ExactNumber, in
// deep/exact_number.cpp, does not, and builds for the page too.
double ExactNumber::ToDouble() const {
  BigReal big(std::numeric_limits<double>::digits);
  ToBig(*this, big.get());
  return mpfr_get_d(big.get(), MPFR_RNDN);
}

long double ExactNumber::ToLongDouble() const {
  BigReal big(std::numeric_limits<long double>::digits);
  ToBig(*this, big.get());
  return mpfr_get_ld(big.get(), MPFR_RNDN);
}

long ExactNumber::Exponent2() const {
  BigReal big(64);
  ToBig(*this, big.get());
  if (mpfr_zero_p(big.get())) return std::numeric_limits<int>::min() / 2;
  return static_cast<long>(mpfr_get_exp(big.get())) - 1;
}

bool ExactNumber::IsZero() const {
  BigReal big(16);
  ToBig(*this, big.get());
  return mpfr_zero_p(big.get()) != 0;
}
