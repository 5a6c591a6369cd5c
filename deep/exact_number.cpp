#include "deep/exact_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  if (!std::isfinite(value)) return ExactNumber();
  char buffer[64];
#ifndef __EMSCRIPTEN__
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return ExactNumber();
  return ExactNumber(std::string(buffer, end));
#else
  // The page's C++ library has no to_chars for doubles: the fewest digits
  // that read back the same.
  for (int digits = 1;; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (digits >= 17 || std::strtod(buffer, nullptr) == value) return ExactNumber(buffer);
  }
#endif
}

long ExactNumber::DigitBits() const {
  long digits = 0;
  for (char ch : text_) {
    if (ch == 'e' || ch == 'E') break;
    if (IsDigit(ch)) ++digits;
  }
  return static_cast<long>(std::ceil(static_cast<double>(digits) * 3.3219280948873623)) + 1;
}
