// Nuclei, roots and Misiurewicz points of the locus by Newton's method, c the
// textbook's.
#include "pictures/nucleus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "pictures/orbit_path.h"

namespace {

const Complex kRabbit{-0.12256116687665358, 0.74486176661974424};

TEST(Nucleus, FromAnywhereInThePeriodThreeComponentIsReached) {
  // Points of the component: a grid over its box, each kept when its cycle
  // has period 3, and points by its edge, their multipliers of modulus 0.99.
  std::vector<Complex> starts;
  for (double re = -0.25; re <= 0.0; re += 0.005) {
    for (double im = 0.6; im <= 0.9; im += 0.005) {
      std::optional<Cycle> cycle = AttractingCycle({re, im});
      if (cycle && cycle->Period == 3) starts.emplace_back(re, im);
    }
  }
  for (int k = 0; k < 32; ++k) {
    std::optional<Complex> edge =
        ComponentPoint(kRabbit, 3, std::polar(0.99, 2 * std::numbers::pi * k / 32));
    ASSERT_TRUE(edge) << k;
    starts.push_back(*edge);
  }
  EXPECT_GT(starts.size(), 100u);
  for (Complex start : starts) {
    std::optional<Cycle> cycle = AttractingCycle(start);
    ASSERT_TRUE(cycle) << start;
    ASSERT_EQ(cycle->Period, 3) << start;
    std::optional<Complex> nucleus = Nucleus(start, cycle->Period);
    ASSERT_TRUE(nucleus) << start;
    EXPECT_LT(std::abs(*nucleus - kRabbit), 1e-12) << start << " went to " << *nucleus;
  }
}

struct ComponentCase {
  std::string name;
  Complex nucleus;
  int period;
};

class Components : public testing::TestWithParam<ComponentCase> {};

TEST_P(Components, NucleusIsReachedFromPointsToTheEdge) {
  const ComponentCase& test = GetParam();
  // The table's nucleus to its digits, refined.
  std::optional<Complex> exact = Nucleus(test.nucleus, test.period);
  ASSERT_TRUE(exact);
  ASSERT_LT(std::abs(*exact - test.nucleus), 1e-9);
  for (double modulus : {0.5, 0.9, 0.99, 0.999}) {
    for (int k = 0; k < 64; ++k) {
      std::optional<Complex> start =
          ComponentPoint(*exact, test.period, std::polar(modulus, 2 * std::numbers::pi * k / 64));
      ASSERT_TRUE(start) << modulus << " " << k;
      std::optional<Complex> nucleus = Nucleus(*start, test.period);
      ASSERT_TRUE(nucleus) << *start;
      EXPECT_LT(std::abs(*nucleus - *exact), 1e-12) << *start << " went to " << *nucleus;
    }
  }
}

// Satellites and primitive components (the cardioids) of periods 3 to 5.
INSTANTIATE_TEST_SUITE_P(
    Periods, Components,
    testing::Values(ComponentCase{"Airplane", -1.7548776662466927, 3},
                    ComponentCase{"PeriodFourOnTheAxis", -1.3107026413368328, 4},
                    ComponentCase{"PeriodFourCardioid", -1.9407998065294848, 4},
                    ComponentCase{"PeriodFourSatellite", {0.28227139076691, 0.53006061757852}, 4},
                    ComponentCase{"PeriodFive", {-0.50434017544, 0.56276576145}, 5}),
    [](const testing::TestParamInfo<ComponentCase>& info) { return info.param.name; });

struct RootCase {
  std::string name;
  Complex nucleus;
  int period;
  Complex multiplier;
  Complex point;
};

class Component : public testing::TestWithParam<RootCase> {};

TEST_P(Component, PointOfAMultiplierIsKnownInClosedForm) {
  const RootCase& test = GetParam();
  std::optional<Complex> point = ComponentPoint(test.nucleus, test.period, test.multiplier);
  ASSERT_TRUE(point);
  EXPECT_LT(std::abs(*point - test.point), 1e-9) << *point;
}

// The cardioid's points are c = m/2 - m^2/4, the disc's -1 + m/4.
INSTANTIATE_TEST_SUITE_P(
    ClosedForms, Component,
    testing::Values(RootCase{"CardioidsRoot", 0, 1, 1, 0.25},
                    RootCase{"CardioidsHalf", 0, 1, -1, -0.75},
                    RootCase{"CardioidsThird", 0, 1, std::polar(1.0, 2 * std::numbers::pi / 3),
                             std::polar(1.0, 2 * std::numbers::pi / 3) / 2.0 -
                                 std::polar(1.0, 4 * std::numbers::pi / 3) / 4.0},
                    RootCase{"DiscsRoot", -1, 2, 1, -0.75},
                    RootCase{"DiscsEdge", -1, 2, {0, 1}, {-1, 0.25}}),
    [](const testing::TestParamInfo<RootCase>& info) { return info.param.name; });

struct MisiurewiczCase {
  std::string name;
  Complex start;
  Complex point;
  int preperiod, period;
};

class Snap : public testing::TestWithParam<MisiurewiczCase> {};

TEST_P(Snap, LandsOnTheNearbyMisiurewiczPoint) {
  const MisiurewiczCase& test = GetParam();
  std::optional<Misiurewicz> found = MisiurewiczNear(test.start, 0.1);
  ASSERT_TRUE(found);
  EXPECT_LT(std::abs(found->C - test.point), 1e-12) << found->C;
  EXPECT_EQ(found->Preperiod, test.preperiod);
  EXPECT_EQ(found->Period, test.period);
}

INSTANTIATE_TEST_SUITE_P(
    Points, Snap,
    testing::Values(MisiurewiczCase{"IFromBelowLeft", {-0.03, 0.97}, {0, 1}, 2, 2},
                    MisiurewiczCase{"IFromAbove", {0.01, 1.04}, {0, 1}, 2, 2},
                    MisiurewiczCase{"MinusI", {0.02, -0.98}, {0, -1}, 2, 2},
                    MisiurewiczCase{"TheTip", {-1.97, 0.01}, -2, 2, 1}),
    [](const testing::TestParamInfo<MisiurewiczCase>& info) { return info.param.name; });

TEST(Snap, FindsNoneWhereNoneIsNear) {
  EXPECT_FALSE(MisiurewiczNear(0, 0.01));
}

}  // namespace
