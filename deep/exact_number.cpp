#include "deep/exact_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

BigReal::BigReal(long precision_bits) {
  mpfr_init2(value_, static_cast<mpfr_prec_t>(
                         std::clamp<long>(precision_bits, MPFR_PREC_MIN, MPFR_PREC_MAX)));
  mpfr_set_zero(value_, 1);
}

BigReal::~BigReal() {
  mpfr_clear(value_);
}

ExactNumber::ExactNumber() : text_("0") {}

namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

constexpr std::size_t kMostExponentDigits = 9;

}  // namespace

bool ExactNumber::Read(std::string_view text, ExactNumber& number) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      ++digits;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent_digits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) ++exponent_digits;
    if (exponent_digits == 0 || exponent_digits > kMostExponentDigits) return false;
  }
  if (at != text.size()) return false;
  number = ExactNumber(std::string(text));
  return true;
}

ExactNumber ExactNumber::FromDouble(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc() || !std::isfinite(value)) return ExactNumber();
  return ExactNumber(std::string(buffer, end));
}

ExactNumber ExactNumber::FromBig(mpfr_srcptr big, int digits) {
  if (mpfr_zero_p(big) || !mpfr_number_p(big)) return ExactNumber();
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
  return ExactNumber(out);
}

void ExactNumber::ToBig(mpfr_ptr big) const {
  // mpfr reads a leading '+' and a trailing point as a C reader does.
  mpfr_set_str(big, text_.c_str(), 10, MPFR_RNDN);
}

double ExactNumber::ToDouble() const {
  BigReal big(std::numeric_limits<double>::digits);
  ToBig(big.get());
  return mpfr_get_d(big.get(), MPFR_RNDN);
}

long double ExactNumber::ToLongDouble() const {
  BigReal big(std::numeric_limits<long double>::digits);
  ToBig(big.get());
  return mpfr_get_ld(big.get(), MPFR_RNDN);
}

long ExactNumber::DigitBits() const {
  long digits = 0;
  for (char ch : text_) {
    if (ch == 'e' || ch == 'E') break;
    if (IsDigit(ch)) ++digits;
  }
  return static_cast<long>(std::ceil(static_cast<double>(digits) * 3.3219280948873623)) + 1;
}

long ExactNumber::Exponent2() const {
  BigReal big(64);
  ToBig(big.get());
  if (mpfr_zero_p(big.get())) return std::numeric_limits<int>::min() / 2;
  return static_cast<long>(mpfr_get_exp(big.get())) - 1;
}

bool ExactNumber::IsZero() const {
  BigReal big(16);
  ToBig(big.get());
  return mpfr_zero_p(big.get()) != 0;
}

ExactNumber ExactNumber::Negated() const {
  if (text_[0] == '-') return ExactNumber(text_.substr(1));
  if (text_[0] == '+') return ExactNumber("-" + text_.substr(1));
  return ExactNumber("-" + text_);
}
