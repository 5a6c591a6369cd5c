// The boundedness test and its 48-bit number format.
#include "julia/bounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tests/support/test_names.h"

namespace {

struct BoundedCase {
  double cr, ci;
  bool bounded;
  int16_t updates;
};

void PrintTo(const BoundedCase& c, std::ostream* os) {
  *os << "c = " << ComplexText(c.cr, c.ci) << ": " << (c.bounded ? "bounded" : "escapes") << ", "
      << c.updates << " updates";
}

class BoundedTable : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedTable, VerdictAndNumberOfUpdates) {
  const BoundedCase& c = GetParam();
  EXPECT_EQ(IsBounded(Real48(c.cr), Real48(c.ci)), c.bounded);
  EXPECT_EQ(EscapeCount(Real48(c.cr), Real48(c.ci)), c.updates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedTable,
    ::testing::Values(BoundedCase{0, 0, true, 201},
                      BoundedCase{2, 0, true, 201},  // 0, -2, 2, 2, ...
                      BoundedCase{2.001, 0, false, 10},
                      BoundedCase{-0.25, 0, true, 201},  // the cusp
                      BoundedCase{-0.26, 0, false, 33}, BoundedCase{0, 1, true, 201},
                      BoundedCase{0, 1.01, false, 12}, BoundedCase{-2, 0, false, 5},
                      BoundedCase{1e300, 0, false, 2}, BoundedCase{0, -1e-300, true, 201},
                      // 0, -100, 9900: |z|^2 is 10000 exactly before the second
                      // update, which is not yet beyond the bound.
                      BoundedCase{100, 0, false, 3},
                      // Just past the cusp the orbit creeps out: beyond the bound
                      // first before the 200th update, then before the 201st, where
                      // the count has run out first and the verdict is bounded.
                      BoundedCase{-0.25025, 0, false, 200}, BoundedCase{-0.250248, 0, true, 201}),
    [](const ::testing::TestParamInfo<BoundedCase>& info) {
      return NameOfComplex(info.param.cr, info.param.ci);
    });

TEST(Real48, RoundsToFortyBitsTiesAwayFromZero) {
  const long double ulp = std::ldexp(1.0L, -39);  // at 1
  EXPECT_EQ(Real48(1 + ulp / 2).Value(), static_cast<double>(1 + ulp));
  EXPECT_EQ(Real48(-(1 + ulp / 2)).Value(), static_cast<double>(-(1 + ulp)));
  EXPECT_EQ(Real48(1 + ulp / 2 - std::ldexp(1.0L, -60)).Value(), 1.0);
  EXPECT_EQ(Real48(1 + 3 * ulp / 2).Value(), static_cast<double>(1 + 2 * ulp));
  EXPECT_EQ(Real48(0.1L).Value(), std::ldexp(std::round(std::ldexp(0.1L, 43)), -43));
}

TEST(Real48, UnderflowGivesZeroAndOverflowInfinity) {
  EXPECT_EQ(Real48(std::ldexp(1.0L, -128)).Value(), std::ldexp(1.0, -128));
  EXPECT_EQ(Real48(std::ldexp(1.0L, -129)).Value(), 0.0);
  EXPECT_TRUE(std::signbit(Real48(-std::ldexp(1.0L, -129)).Value()));
  long double largest = std::ldexp(2 - std::ldexp(1.0L, -39), 126);
  EXPECT_EQ(Real48(largest).Value(), static_cast<double>(largest));
  EXPECT_EQ(Real48(std::ldexp(1.0L, 127)).Value(), HUGE_VAL);
  EXPECT_EQ(Real48(-1e300L).Value(), -HUGE_VAL);
}

TEST(Real48, SubtractionRoundsTheExactDifferenceOnce) {
  const long double half_ulp = std::ldexp(1.0L, -40);  // at 1
  // Exactly half way: away from zero.
  EXPECT_EQ((Real48(1.0L) - Real48(-half_ulp)).Value(), static_cast<double>(1 + 2 * half_ulp));
  // Just below half way by 2^-79, which extended precision alone would lose:
  // rounding its result would see a tie and go the wrong way.
  Real48 b(-(half_ulp - std::ldexp(1.0L, -79)));
  EXPECT_EQ((Real48(1.0L) - b).Value(), 1.0);
  EXPECT_EQ((Real48(std::ldexp(1.0L, 100)) - Real48(1.0L)).Value(), std::ldexp(1.0, 100));
}

// The same test carried out in plain doubles, up to a given number of
// updates: the number it makes.
int UpdatesInDoubles(double cr, double ci, int most) {
  double x = 0, y = 0;
  int n = 0;
  for (;;) {
    double xx = x * x, yy = y * y;
    y = 2 * x * y - ci;
    x = (xx - yy) - cr;
    double r = xx + yy;
    if (++n > most || r > 10000) break;
  }
  return n;
}

// To show that the cases below are decided by the 48-bit rounding alone.
bool BoundedInDoubles(double cr, double ci) {
  return UpdatesInDoubles(cr, ci, 200) > 200;
}

TEST(EscapeCountAtTheLastUpdate, TheRowsBesideTheCuspLeaveTheDiscThere) {
  // With no limit on the count, the two rows of the table beside the cusp leave
  // the disc before the 200th and the 201st update (the orbit is not chaotic
  // there, so doubles agree): the table's 200 and 201 are the bound's verdict
  // and then the count's.
  EXPECT_EQ(UpdatesInDoubles(-0.25025, 0, 100000), 200);
  EXPECT_EQ(UpdatesInDoubles(-0.250248, 0, 100000), 201);
}

TEST(IsBoundedNearTheBoundary, The48BitRoundingDecides) {
  // Points within about 1e-16 of the locus's edge, found by bisection.
  const BoundedCase cases[] = {{0.5112325760146339, -0.51335249575140551, false, 0},
                               {-0.37216863789733179, 0.17184889572797601, false, 0},
                               {1.3872653203429848, -0.011785296026850743, true, 0},
                               {0.012254301337357276, 0.64984924893633611, true, 0}};
  for (const BoundedCase& c : cases) {
    SCOPED_TRACE(c.cr);
    EXPECT_EQ(IsBounded(Real48(c.cr), Real48(c.ci)), c.bounded);
    EXPECT_NE(BoundedInDoubles(c.cr, c.ci), c.bounded);
  }
}

}  // namespace
