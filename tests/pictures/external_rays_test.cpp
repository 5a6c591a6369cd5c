// External rays of the locus and of Julia sets, c the textbook's.
#include "pictures/external_rays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pictures/nucleus.h"

namespace {

TEST(Angle, IsWrittenAsABinaryFraction) {
  EXPECT_EQ(AngleText(PeriodicAngle(1, 2)), ".(01)");
  EXPECT_EQ(AngleText(PeriodicAngle(0, 1)), ".(0)");
  EXPECT_EQ(AngleText({{0, 1}, {1, 0}}), ".01(10)");
  EXPECT_EQ(AngleText({{1, 0, 1, 1}, {}}, 3), ".101...");
  EXPECT_DOUBLE_EQ(AngleTurns(PeriodicAngle(1, 2)), 1.0 / 3);
  EXPECT_DOUBLE_EQ(AngleTurns(PeriodicAngle(3, 3)), 3.0 / 7);
  EXPECT_EQ(NearestPeriodic({{0, 1, 0, 1, 0, 1, 1}, {}}, 2), PeriodicAngle(1, 2));
}

TEST(Ray, OfAThirdLandsAtTheRootOfThePeriodTwoDisc) {
  // The locus pane's pixel, 3.6 across 360 pixels.
  const double pixel = 0.01;
  std::vector<Complex> ray = ParameterRay(PeriodicAngle(1, 2), {pixel, Complex(-0.75, 0)});
  ASSERT_GT(ray.size(), 2u);
  EXPECT_EQ(ray.back(), Complex(-0.75, 0));
  EXPECT_LT(std::abs(ray[ray.size() - 2] + 0.75), pixel / 2);
  EXPECT_GT(ray.front().imag(), 0);  // a third of a turn is above the axis
  // The ray of 1/7 lands elsewhere: it never comes to -0.75.
  std::vector<Complex> other = ParameterRay(PeriodicAngle(1, 3), {pixel, Complex(-0.75, 0), 400});
  EXPECT_NE(other.back(), Complex(-0.75, 0));
}

TEST(Ray, OfAPointOnItIsTracedOutToItsAngle) {
  std::vector<Complex> ray = ParameterRay(PeriodicAngle(1, 3), {1e-4, std::nullopt});
  std::optional<ExternalAngle> angle = ParameterAngle(ray[ray.size() / 2]);
  ASSERT_TRUE(angle);
  EXPECT_TRUE(AngleText(*angle, 30).starts_with(".001001001001001001001001001"))
      << AngleText(*angle, 30);
  EXPECT_FALSE(ParameterAngle(-1));
}

struct RootCase {
  std::string name;
  Complex nucleus;
  int period;
  std::vector<ExternalAngle> angles;
  Complex root;
};

class Root : public testing::TestWithParam<RootCase> {};

TEST_P(Root, AnglesAreTheRaysThatLandThere) {
  const RootCase& test = GetParam();
  Complex root;
  std::vector<ExternalAngle> angles = RootAngles(test.nucleus, test.period, &root);
  std::vector<std::string> got, expected;
  for (const ExternalAngle& angle : angles) got.push_back(AngleText(angle));
  for (const ExternalAngle& angle : test.angles) expected.push_back(AngleText(angle));
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_LT(std::abs(root - test.root), 1e-9) << root;
}

INSTANTIATE_TEST_SUITE_P(
    Components, Root,
    testing::Values(
        RootCase{"Cardioid", 0, 1, {PeriodicAngle(0, 1)}, 0.25},
        RootCase{"PeriodTwo", -1, 2, {PeriodicAngle(1, 2), PeriodicAngle(2, 2)}, -0.75},
        RootCase{"Rabbit",
                 {-0.12256116687665358, 0.74486176661974424},
                 3,
                 {PeriodicAngle(1, 3), PeriodicAngle(2, 3)},
                 {-0.125, 0.649519052838329}},
        RootCase{
            "Airplane", -1.7548776662466927, 3, {PeriodicAngle(3, 3), PeriodicAngle(4, 3)}, -1.75}),
    [](const testing::TestParamInfo<RootCase>& info) { return info.param.name; });

TEST(DynamicRay, OfAThirdLandsOnTheBasilicasFixedPoint) {
  const Complex alpha = (1 - std::sqrt(5.0)) / 2;
  for (uint64_t j : {1, 2}) {
    std::vector<Complex> ray = DynamicRay(-1, PeriodicAngle(j, 2), {1e-6, std::nullopt});
    EXPECT_LT(std::abs(ray.back() - alpha), 1e-5) << j << ": " << ray.back();
    std::optional<ExternalAngle> angle = DynamicAngle(-1, ray[ray.size() / 3]);
    ASSERT_TRUE(angle);
    EXPECT_TRUE(AngleText(*angle, 20).starts_with(j == 1 ? ".0101010101" : ".1010101010"))
        << AngleText(*angle, 20);
  }
}

}  // namespace
