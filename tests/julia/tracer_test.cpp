// The tracer against the real platform's in-memory display.
#include "julia/tracer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "julia/draw_state.h"
#include "julia/scales.h"
#include "platform/headless.h"
#include "platform/testing.h"
#include "tests/support/test_names.h"

namespace {

class Tracer : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryDisplay();
    for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
    InitGraph(1, 4, "");
    SetScales(DisplayAspect(), DisplayMaxY());
    PressKeyAtPoll(0);
  }
  void TearDown() override { CloseDisplay(); }

  // Traces the Julia set of c from z = 0 on a clear screen.
  void Trace(double cr, double ci) {
    Draw.ParamRe = cr;
    Draw.ParamIm = ci;
    Draw.Aborted = false;
    ClearDisplay();
    TraceJulia(0, 0, 0);
  }
  static bool Lit(int x, int y) {
    return DisplayScreen().IsLit({static_cast<int16_t>(x), static_cast<int16_t>(y)});
  }
};

TEST_F(Tracer, PlaneToPixelCutsTowardsZeroAndRefusesWhatLiesOffThePlane) {
  auto at = [](double u, double v) { return PlaneToPixel(u * Draw.ScaleX, v * Draw.ScaleY); };
  struct Case {
    double u, v;
    int x, y;
  };
  // The centre column and row take everything strictly within one step of 0.
  for (Case c : {Case{0, 0, 319, 99}, Case{0.9, 0.9, 319, 99}, Case{-0.9, -0.9, 319, 99},
                 Case{1.1, 0, 320, 99}, Case{-1.1, 0, 318, 99}, Case{0, 1.1, 319, 98},
                 Case{0, -1.1, 319, 100}, Case{-319.5, 99.5, 0, 0}, Case{320.5, -100.5, 639, 199},
                 Case{32000.5, 0, 32319, 99}}) {
    std::optional<PixelPos> p = at(c.u, c.v);
    ASSERT_TRUE(p) << c.u << "," << c.v;
    EXPECT_EQ(p->X, c.x) << c.u;
    EXPECT_EQ(p->Y, c.y) << c.v;
  }
  for (Case c :
       {Case{32449, 0, 0, 0}, Case{-33088, 0, 0, 0}, Case{0, 32868, 0, 0}, Case{0, -32669, 0, 0},
        Case{1e300, 0, 0, 0}, Case{NAN, 0, 0, 0}, Case{0, -INFINITY, 0, 0}}) {
    EXPECT_FALSE(at(c.u, c.v)) << c.u << "," << c.v;
  }
}

TEST_F(Tracer, FirstPixelIsTheCentre) {
  PressKeyAtPoll(1);
  Trace(0.25, 0.5);
  EXPECT_EQ(DisplayScreen().CountLit(), 1);
  EXPECT_TRUE(Lit(319, 99));
}

TEST_F(Tracer, ZeroIsItsOwnOnlyPreimageWhenCIsZero) {
  Trace(0, 0);
  EXPECT_EQ(DisplayScreen().CountLit(), 1);
  EXPECT_TRUE(Lit(319, 99));
  EXPECT_EQ(KeyWaitingCalls(), 3);  // the centre, then both roots end on it
}

TEST_F(Tracer, PointAtTheDepthLimitIsPlottedAndItsChildrenAreNot) {
  Draw.ParamRe = 0.25;
  Draw.ParamIm = 0.5;
  Draw.Aborted = false;
  ClearDisplay();
  TraceJulia(0.5, 0.5, 1000);
  EXPECT_EQ(DisplayScreen().CountLit(), 1);
  EXPECT_EQ(KeyWaitingCalls(), 3);
  ClearDisplay();
  TraceJulia(0.5, 0.5, 1001);
  EXPECT_EQ(DisplayScreen().CountLit(), 0);
}

TEST_F(Tracer, KeyLetsTheCallThatSawItFinishAndStopsEverythingAfter) {
  PressKeyAtPoll(500);
  Trace(0.25, 0.5);
  EXPECT_TRUE(Draw.Aborted);
  EXPECT_EQ(KeyWaitingCalls(), 500);  // no call after it polls again
  EXPECT_LE(DisplayScreen().CountLit(), LitCountAtKey() + 1);
  EXPECT_GE(LitCountAtKey(), 100);
}

TEST_F(Tracer, RealCTwoLightsOnlyTheCentreRow) {
  Trace(2, 0);
  long lit_on_screen = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!Lit(x, y)) continue;
      ASSERT_EQ(y, 99) << "lit at column " << x;
      ++lit_on_screen;
    }
  }
  EXPECT_GT(lit_on_screen, 300);  // [-2, 2] runs past both edges
}

// Every plotted point's parent also traces its negative, and the mapping cuts
// towards zero on both sides, so the picture is symmetric about the centre.
TEST_F(Tracer, PictureIsSymmetricAboutTheCentreForAnyC) {
  for (auto [cr, ci] : {std::pair{0.25, 0.5}, std::pair{-0.5, 0.0}, std::pair{1.0, 0.0},
                        std::pair{0.123, -0.745}, std::pair{2.5, 0.0}}) {
    Trace(cr, ci);
    SCOPED_TRACE(cr);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (Lit(x, y) && x >= 1 && y >= 1) {
          ASSERT_TRUE(Lit(638 - x, 198 - y)) << x << "," << y;
        }
      }
    }
  }
}

struct HardCase {
  const char* name;
  double cr, ci;
  long lit;  // the number of lit positions, or -1 where only the limits below apply
};

void PrintTo(const HardCase& c, std::ostream* os) {
  *os << c.name << ": c = " << ComplexText(c.cr, c.ci);
}

class HardParameters : public Tracer, public ::testing::WithParamInterface<HardCase> {};

TEST_P(HardParameters, FinishWithBoundedWorkAndDrawOnlyWhatTheyShould) {
  Trace(GetParam().cr, GetParam().ci);
  long lit = DisplayScreen().CountLit();
  EXPECT_TRUE(Lit(319, 99));
  if (GetParam().lit >= 0) {
    EXPECT_EQ(lit, GetParam().lit);
  }
  EXPECT_LE(KeyWaitingCalls(), 1 + 2 * lit);
  EXPECT_LT(DisplayScreen().PageCount(), 2000);  // 8 MiB of marks
}

// Far away, the roots of c lie beyond the 16-bit plane and only the centre is
// lit; tiny, subnormal or zero, they fall back on the centre pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, HardParameters,
    ::testing::Values(HardCase{"huge", 1e300, 0, 1}, HardCase{"huge_negative", -1e300, 0, 1},
                      HardCase{"huge_imaginary", 0, 1e300, 1},
                      HardCase{"largest", 1.7e308, -1.7e308, 1}, HardCase{"tiny", 1e-300, 0, 1},
                      HardCase{"subnormal", 4.9e-324, -4.9e-324, 1},
                      HardCase{"negative_zero", -0.0, -0.0, 1},
                      HardCase{"half_negative", -0.5, 0, -1}, HardCase{"three_negative", -3, 0, -1},
                      HardCase{"tip", 2, 0, -1}, HardCase{"cusp", -0.25, 0, -1},
                      HardCase{"hundred", 100, 0, -1}, HardCase{"ten_thousand", 1e4, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

class TracerOverC : public Tracer,
                    public ::testing::WithParamInterface<std::pair<double, double>> {};

TEST_P(TracerOverC, CallsAreAtMostOnePlusTwiceTheLitPositions) {
  Trace(GetParam().first, GetParam().second);
  long lit = DisplayScreen().CountLit();
  EXPECT_GE(lit, 1);
  EXPECT_LE(KeyWaitingCalls(), 1 + 2 * lit);
  EXPECT_LT(DisplayScreen().PageCount(), 200);  // off-screen marks stay sparse
}

// Inside the locus, on its edge, and ones whose sets leave the screen.
INSTANTIATE_TEST_SUITE_P(Cases, TracerOverC,
                         ::testing::Values(std::pair{0.25, 0.5}, std::pair{1.0, 0.0},
                                           std::pair{0.123, -0.745}, std::pair{-0.25, 0.0},
                                           std::pair{2.5, 0.0}, std::pair{-1.0, 0.1},
                                           std::pair{10.0, 0.0}, std::pair{-3.0, 0.0}),
                         [](const auto& info) {
                           return NameOfComplex(info.param.first, info.param.second);
                         });

}  // namespace
