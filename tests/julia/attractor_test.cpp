// The analysis of c's critical orbit: the cycle it settles on, and a trap that
// only bounded orbits enter, checked against what is known of each c and by
// following orbits that start in the trap.
#include "julia/attractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

struct TrapCase {
  const char* name;
  Complex c;   // in the program's convention, z^2 - c
  int period;  // of the cycle 0's orbit settles on; 0 for none
  bool trap;   // a trap is promised: the cycle attracts, or is a one-petal parabolic one
  bool hole;   // a parabolic cycle's point is kept out of it
};

void PrintTo(const TrapCase& c, std::ostream* out) {
  *out << c.name;
}

const TrapCase kTraps[] = {
    {"Circle", {0, 0}, 1, true, false},           // 0 is a superattracting fixed point
    {"Basilica", {1, 0}, 2, true, false},         // 0 -> -1 -> 0
    {"Rabbit", {0.123, -0.745}, 3, true, false},  // Douady's rabbit
    {"Airplane", {1.7549, 0}, 3, true, false},    // the real period-3 window
    {"Cusp", {-0.25, 0}, 1, true, true},          // the fixed point 1/2, multiplier 1
    {"Segment", {2, 0}, 1, false, false},         // 0 lands on the repelling point 2
    {"Dendrite", {0, 1}, 2, false, false},        // 0 lands on a repelling 2-cycle
    {"Escaping", {2.5, 0}, 0, false, false},      // 0 escapes
    {"Dust", {0.4, 0.6}, 0, false, false},        // outside the locus: 0 escapes
};

class CycleTraps : public ::testing::TestWithParam<TrapCase> {};

Complex Step(Complex z, Complex c) {
  return z * z - c;
}

TEST_P(CycleTraps, FindTheKnownCycleAndATrapThatHolds) {
  const TrapCase& known = GetParam();
  CycleTrap trap = FindCycleTrap(known.c);
  EXPECT_EQ(trap.Period, known.period);
  EXPECT_EQ(trap.Radius2 >= 0, known.trap);
  EXPECT_EQ(trap.HoleRadius2 > 0, known.hole);
  if (trap.Period > 0) {
    // The point returns to itself after a period, and the multiplier is the
    // derivative of that return.
    Complex z = trap.Point, dz = 1;
    for (int k = 0; k < trap.Period; ++k) {
      dz *= 2.0 * z;
      z = Step(z, known.c);
    }
    EXPECT_LT(std::abs(z - trap.Point), 1e-9);
    EXPECT_LT(std::abs(dz - trap.Multiplier), 1e-6);
    if (known.trap) {
      EXPECT_LE(std::abs(trap.Multiplier), 1 + 1e-6);
    }
  }
  if (!known.trap) return;
  double radius = std::sqrt(trap.Radius2);
  EXPECT_GT(radius, 1e-4);  // a trap too small to catch an orbit would be no use
  // Orbits from a grid of points in the trap, outside its hole, stay bounded
  // far beyond any step limit a picture uses.
  const double bound2 = 4 + 4 * std::abs(known.c);
  int started = 0;
  for (int a = -4; a <= 4; ++a) {
    for (int b = -4; b <= 4; ++b) {
      Complex z = trap.Centre + Complex(a, b) * (radius / 4.5);
      if (!trap.Holds(z.real(), z.imag())) continue;
      ++started;
      for (int n = 0; n < 20000; ++n) {
        z = Step(z, known.c);
        ASSERT_LE(std::norm(z), bound2) << "an orbit from the trap escapes at step " << n;
      }
    }
  }
  EXPECT_GT(started, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, CycleTraps, ::testing::ValuesIn(kTraps),
                         [](const ::testing::TestParamInfo<TrapCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CycleTraps, HoldsIsTheDiscLessTheHole) {
  CycleTrap trap;
  trap.Centre = {1, 0};
  trap.Radius2 = 1;
  trap.HoleCentre = {0.5, 0};
  trap.HoleRadius2 = 0.01;
  EXPECT_TRUE(trap.Holds(1.5, 0));
  EXPECT_FALSE(trap.Holds(2.5, 0));       // outside the disc
  EXPECT_FALSE(trap.Holds(0.55, 0));      // in the hole
  EXPECT_TRUE(trap.Holds(0.7, 0));        // beside the hole
  EXPECT_FALSE(CycleTrap{}.Holds(0, 0));  // no trap holds nothing
}

// A fixed point's multiplier m gives c = -(m/2 - m^2/4), a 2-cycle's 1 - m/4.
Complex FixedPointC(Complex m) {
  return -(m / 2.0 - m * m / 4.0);
}
Complex TwoCycleC(Complex m) {
  return 1.0 - m / 4.0;
}
Complex Turn(double turns, double size = 1) {
  return std::polar(size, 2 * std::acos(-1.0) * turns);
}

struct NeutralCase {
  const char* name;
  Complex c;
  bool neutral;   // a fixed point or the 2-cycle turns without growing or shrinking
  bool fraction;  // and by a fraction: the cycle is parabolic
};

void PrintTo(const NeutralCase& c, std::ostream* out) {
  *out << c.name;
}

const double kGolden = (std::sqrt(5.0) - 1) / 2;
const NeutralCase kNeutral[] = {
    {"GoldenMeanSiegelDisk", FixedPointC(Turn(kGolden)), true, false},
    {"SilverMeanSiegelDisk", FixedPointC(Turn(std::sqrt(2.0) - 1)), true, false},
    {"TwoCycleSiegelDisk", TwoCycleC(Turn(kGolden)), true, false},
    {"Cusp", {-0.25, 0}, true, true},
    {"HalfTurnRoot", {0.75, 0}, true, true},
    {"ThreeElevenths", FixedPointC(Turn(3.0 / 11)), true, true},
    {"ATurnOf137OverAThousand", FixedPointC(Turn(137.0 / 1000)), true, true},
    {"JustOutside", FixedPointC(Turn(kGolden, 1 + 1e-9)), false, false},
    {"JustInside", FixedPointC(Turn(kGolden, 1 - 1e-9)), false, false},
    {"Rabbit", {0.123, -0.745}, false, false},
};

class NeutralCycles : public ::testing::TestWithParam<NeutralCase> {};

TEST_P(NeutralCycles, AreKnownAndTheirTurnsTold) {
  const NeutralCase& known = GetParam();
  Complex multiplier;
  ASSERT_EQ(NeutralCycle(known.c, multiplier), known.neutral);
  if (!known.neutral) return;
  EXPECT_NEAR(std::abs(multiplier), 1, 1e-12);
  EXPECT_EQ(TurnsByAFraction(multiplier), known.fraction);
}

INSTANTIATE_TEST_SUITE_P(Cases, NeutralCycles, ::testing::ValuesIn(kNeutral),
                         [](const ::testing::TestParamInfo<NeutralCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
