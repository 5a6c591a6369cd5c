// Orbits and attracting cycles of z^2 + c, c the textbook's.
#include "pictures/orbit_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PeriodCase {
  std::string name;
  Complex c;
  int period;  // 0: none, the orbit escapes or finds no cycle
};

class Period : public testing::TestWithParam<PeriodCase> {};

TEST_P(Period, IsTheAttractingCyclesOrNone) {
  const PeriodCase& test = GetParam();
  std::optional<Cycle> cycle = AttractingCycle(test.c);
  if (test.period == 0) {
    EXPECT_FALSE(cycle) << "period " << cycle->Period;
    return;
  }
  ASSERT_TRUE(cycle);
  EXPECT_EQ(cycle->Period, test.period);
  ASSERT_EQ(cycle->Points.size(), static_cast<std::size_t>(test.period));
  EXPECT_LT(std::abs(cycle->Multiplier), 1);
  // Each point goes to the next, the last to the first.
  for (int i = 0; i < test.period; ++i) {
    Complex z = cycle->Points[static_cast<std::size_t>(i)];
    Complex next = cycle->Points[static_cast<std::size_t>((i + 1) % test.period)];
    EXPECT_LT(std::abs(z * z + test.c - next), 1e-12) << i;
  }
}

// Inside components of several periods, near a boundary, and outside.
INSTANTIATE_TEST_SUITE_P(
    Components, Period,
    testing::Values(
        PeriodCase{"CardioidCentre", 0, 1}, PeriodCase{"CardioidNearItsCusp", {0.24, 0.01}, 1},
        PeriodCase{"PeriodTwoDisc", -1, 2}, PeriodCase{"PeriodTwoNearItsRoot", {-0.76, 0.001}, 2},
        PeriodCase{"Rabbit", {-0.12256116687665358, 0.74486176661974424}, 3},
        PeriodCase{"Airplane", -1.7548776662466927, 3},
        PeriodCase{"PeriodFourOnTheAxis", -1.3107026413368328, 4},
        PeriodCase{"PeriodFive", {-0.5043, 0.5627}, 5}, PeriodCase{"OutsideOnTheAxis", 0.3, 0},
        PeriodCase{"OutsideFar", {1, 1}, 0}, PeriodCase{"OnTheTip", -2, 0}),
    [](const testing::TestParamInfo<PeriodCase>& info) { return info.param.name; });

TEST(Orbit, OfAPointOfTheBasilicaLandsOnItsCycle) {
  std::vector<Complex> path = OrbitPath({0.3, 0.2}, -1, 200);
  ASSERT_EQ(path.size(), 201u);
  EXPECT_EQ(path[0], Complex(0.3, 0.2));
  EXPECT_EQ(path[1], Complex(0.3, 0.2) * Complex(0.3, 0.2) - 1.0);
  std::optional<Cycle> cycle = AttractingCycle(-1);
  ASSERT_TRUE(cycle);
  for (Complex z : {path[199], path[200]}) {
    double nearest = std::min(std::abs(z - cycle->Points[0]), std::abs(z - cycle->Points[1]));
    EXPECT_LT(nearest, 1e-12);
  }
}

TEST(Orbit, EndsAtItsFirstPointBeyondTheEscapeRadius) {
  std::vector<Complex> path = OrbitPath(2, 0, 100);
  EXPECT_EQ(path, (std::vector<Complex>{2, 4, 16, 256, 65536}));
}

}  // namespace
