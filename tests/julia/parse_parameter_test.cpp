// Reading numbers from the command line, and writing c back as digits.
#include "julia/parse_parameter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/test_names.h"

namespace {

struct ParseCase {
  std::string text;
  double value;
  long parse_error;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.text.substr(0, 40) << '"';
}

class ParseParameterTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseParameterTable, GivesTheValueOrThePositionWhereReadingStopped) {
  long parse_error = -99;
  double value = ParseParameter(GetParam().text, parse_error);
  EXPECT_EQ(parse_error, GetParam().parse_error);
  EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseParameterTable,
    ::testing::Values(
        ParseCase{"0.25", 0.25, 0}, ParseCase{"0.5", 0.5, 0}, ParseCase{"-1.5e-1", -0.15, 0},
        ParseCase{"+2E3", 2000, 0}, ParseCase{"   7", 7, 0}, ParseCase{"0.1", 0.1, 0},
        ParseCase{"1e-400", 0, 0}, ParseCase{"4.9e-324", 4.9e-324, 0},
        ParseCase{"1.7976931348623157e308", DBL_MAX, 0},
        ParseCase{"123456789012345678901234567890", 123456789012345678901234567890.0, 0},
        ParseCase{"0.000000000000000000000000000000123456789012345678901", 1.2345678901234568e-31,
                  0},
        // No digit where one is required, or characters left over.
        ParseCase{"abc", 0, 1}, ParseCase{"1x", 0, 2}, ParseCase{"1.", 0, 3}, ParseCase{".5", 0, 1},
        ParseCase{"1e", 0, 3}, ParseCase{"-", 0, 2}, ParseCase{"1e+", 0, 4},
        ParseCase{"1.e5", 0, 3}, ParseCase{"", 0, 1}, ParseCase{"  ", 0, 3}, ParseCase{"1 ", 0, 2},
        ParseCase{" -x", 0, 3}, ParseCase{"--1", 0, 2},
        // The exponent stops being read at the digit that takes it to 4999.
        ParseCase{"1e4999", 0, 6}, ParseCase{"1e-50000", 0, 7},
        // Beyond a double's range: the position of the number's first character.
        ParseCase{"1.8e308", 0, 1}, ParseCase{"  -1e4998", 0, 3},
        // Positions beyond 16 bits, and digits beyond a double's range.
        ParseCase{std::string(40000, '0') + "x", 0, 40001},
        ParseCase{std::string(40000, '0'), 0, 0}, ParseCase{std::string(400, '9'), 0, 1},
        ParseCase{"0." + std::string(100000, '0') + "1", 0, 0},
        ParseCase{std::string(1 << 20, ' ') + "-", 0, (1 << 20) + 2},
        ParseCase{"1." + std::string(1 << 20, '5'), 1.5555555555555556, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return NameOfText(info.param.text); });

TEST(FormatParameter, DigitsReadBackAsTheSameDouble) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> box(-1.0, 2.0);
  std::vector<double> values = {0.25, -0.5, 1e300, -1e-300, 4.9e-324, DBL_MAX, -0.0, 2.0 / 3};
  for (int i = 0; i < 3000; ++i) values.push_back(box(generator));
  for (int i = 0; i < 3000; ++i) {
    uint64_t bits = generator();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) values.push_back(x);
  }
  for (double x : values) {
    char text[40];
    FormatParameter(x, text, sizeof text);
    long parse_error = -1;
    double back = ParseParameter(text, parse_error);
    ASSERT_EQ(parse_error, 0) << text;
    ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text << " read back as " << back;
  }
}

}  // namespace
