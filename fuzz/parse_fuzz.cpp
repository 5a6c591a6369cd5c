// ParseParameter on any bytes, checked against a deliberately plain recogniser
// of the accepted text and against the C library's own conversion.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "julia/parse_parameter.h"

namespace {

struct Expected {
  bool accepted;
  std::size_t stop;  // 0-based index where reading stops when not accepted
  bool exponent_too_large;
};

bool Digit(std::string_view t, std::size_t i) {
  return i < t.size() && t[i] >= '0' && t[i] <= '9';
}

Expected Recognise(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') i++;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
  if (!Digit(t, i)) return {false, i, false};
  while (Digit(t, i)) i++;
  if (i < t.size() && t[i] == '.') {
    i++;
    if (!Digit(t, i)) return {false, i, false};
    while (Digit(t, i)) i++;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    i++;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
    if (!Digit(t, i)) return {false, i, false};
    long magnitude = 0;
    while (Digit(t, i)) {
      magnitude = magnitude * 10 + (t[i] - '0');
      if (magnitude >= 4999) return {false, i, true};
      i++;
    }
  }
  if (i < t.size()) return {false, i, false};
  return {true, 0, false};
}

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s for \"%.*s\"\n", what,
               static_cast<int>(text.size() > 200 ? 200 : text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  long error = -1;
  double value = ParseParameter(text, error);
  Expected expected = Recognise(text);
  if (error != 0 && value != 0) Fail("a failure that gives a value", text);
  if (error < 0 || error > static_cast<long>(size) + 1) Fail("a position outside the text", text);
  if (!expected.accepted) {
    if (error != static_cast<long>(expected.stop) + 1) Fail("the wrong position", text);
    return 0;
  }
  std::string copy(text);
  double reference = std::strtod(copy.c_str(), nullptr);
  if (std::isinf(reference)) {
    if (error == 0) {
      // Digits read in extended precision and then stored round twice: a text
      // within two steps of the largest double may give it, where a single
      // rounding goes past.
      long double wide = std::strtold(copy.c_str(), nullptr);
      long double step = DBL_MAX - std::nextafter(DBL_MAX, 0.0);
      if (std::fabs(value) != DBL_MAX || std::fabs(wide) - DBL_MAX > 2 * step)
        Fail("a value out of range, not reported", text);
      return 0;
    }
    std::size_t first = copy.find_first_not_of(' ');
    if (error != static_cast<long>(first) + 1) Fail("a value out of range, not reported", text);
    return 0;
  }
  if (error != 0) {
    // Only a value that rounds to just past the largest double may be refused.
    if (std::fabs(reference) < DBL_MAX) Fail("an accepted text refused", text);
    return 0;
  }
  if (!std::isfinite(value)) Fail("a value that is not finite", text);
  double tolerance = 2 * (std::nextafter(std::fabs(reference), HUGE_VAL) - std::fabs(reference));
  if (std::fabs(value - reference) > tolerance) Fail("a value that is off", text);
  return 0;
}
