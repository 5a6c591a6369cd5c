// Nuclei, roots and Misiurewicz points of the locus by Newton's method, c the
// textbook's.
#include "pictures/nucleus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

const Complex kRabbit{-0.12256116687665358, 0.74486176661974424};

TEST(Nucleus, FromAnywhereInItsComponentIsReached) {
  // Points of the period-3 component: a grid over its box, each kept when its
  // cycle has period 3, and points by its edge, their multipliers of modulus 0.99.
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
    std::optional<Complex> nucleus = NucleusOfComponent(start, *cycle);
    ASSERT_TRUE(nucleus) << start;
    EXPECT_LT(std::abs(*nucleus - kRabbit), 1e-12) << start << " went to " << *nucleus;
  }
}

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
