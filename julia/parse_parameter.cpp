// c's digits read in extended precision, and written back as the shortest that
// read back the same.
#include "julia/parse_parameter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr long kExponentLimit = 4999;
// 19 decimal digits always fit a 64-bit integer, so they convert exactly to
// extended precision; digits beyond them are far below a double's precision.
constexpr int kKeptDigits = 19;
// Decimal magnitudes beyond these lie outside a double whatever the digits.
constexpr long kLargestMagnitude = 309;
constexpr long kSmallestMagnitude = -400;

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The significant digits read so far, as an integer times a power of ten.
struct Digits {
  uint64_t value = 0;
  int kept = 0;
  long shift = 0;  // the power of ten to apply to value

  void Add(char ch, bool after_point) {
    int digit = ch - '0';
    if (kept < kKeptDigits) {
      value = value * 10 + static_cast<uint64_t>(digit);
      if (value != 0) ++kept;
      if (after_point) --shift;
    } else if (!after_point) {
      ++shift;
    }
  }
};

long double PowerOfTen(long exponent) {
  long double result = 1;
  long double square = 10;
  for (long e = exponent; e > 0; e /= 2) {
    if (e % 2) result *= square;
    square *= square;
  }
  return result;
}

// digits x 10^exponent as a double; infinity when it lies beyond the range.
double Scale(const Digits& digits, long exponent) {
  if (digits.value == 0) return 0;
  long magnitude = digits.kept - 1 + digits.shift + exponent;
  if (magnitude > kLargestMagnitude) return HUGE_VAL;
  if (magnitude < kSmallestMagnitude) return 0;
  long power = digits.shift + exponent;
  long double value = static_cast<long double>(digits.value);
  value = power < 0 ? value / PowerOfTen(-power) : value * PowerOfTen(power);
  return static_cast<double>(value);
}

}  // namespace

double ParseParameter(std::string_view text, long& parse_error) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto fail = [&](std::size_t at) {
    parse_error = static_cast<long>(at) + 1;
    return 0.0;
  };
  auto digit_at = [&](std::size_t at) { return at < n && IsDigit(text[at]); };

  while (i < n && text[i] == ' ') ++i;
  const std::size_t start = i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  Digits digits;
  if (!digit_at(i)) return fail(i);
  while (digit_at(i)) digits.Add(text[i++], false);
  if (i < n && text[i] == '.') {
    ++i;
    if (!digit_at(i)) return fail(i);
    while (digit_at(i)) digits.Add(text[i++], true);
  }

  long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (!digit_at(i)) return fail(i);
    while (digit_at(i)) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent >= kExponentLimit) return fail(i);
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i < n) return fail(i);

  double value = Scale(digits, exponent);
  if (std::isinf(value)) return fail(start);
  parse_error = 0;
  return negative ? -value : value;
}

namespace {

bool ReadsBack(const char* text, double x) {
  long parse_error = 0;
  double back = ParseParameter(text, parse_error);
  return parse_error == 0 && std::memcmp(&back, &x, sizeof x) == 0;
}

}  // namespace

void FormatParameter(double x, char* text, std::size_t size) {
#ifdef __cpp_lib_to_chars
  auto [end, error] = std::to_chars(text, text + size - 1, x);
  *end = '\0';
  if (error == std::errc{} && ReadsBack(text, x)) return;
#else
  // A standard library without to_chars for doubles: the fewest digits that
  // read back the same.
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(text, size, "%.*g", digits, x);
    if (ReadsBack(text, x)) return;
  }
#endif
  // Seventeen digits always read back the same through extended precision.
  std::snprintf(text, size, "%.17g", x);
}
