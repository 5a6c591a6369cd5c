// The parameter search with a scripted random source.
#include "julia/parameter_search.h"

#include <gtest/gtest.h>

#include <random>

#include "julia/bounded.h"
#include "julia/draw_state.h"
#include "tests/support/fake_platform.h"

namespace {

// As the search rounds them: through a double, then to the test's format.
bool Passes(long double re, long double im) {
  return IsBounded(Real48(static_cast<double>(re)), Real48(static_cast<double>(im)));
}

class ParameterSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakePlatform{};
    Draw = DrawState{};
  }
  // The random source gives `units` in order, and fails the test past their end.
  void Script(std::vector<double> units) {
    script_ = std::move(units);
    fake.random_unit = [this] {
      if (next_ >= script_.size()) {
        ADD_FAILURE() << "more random numbers drawn than scripted";
        return 0.0;
      }
      return script_[next_++];
    };
  }
  std::vector<double> script_;
  std::size_t next_ = 0;
};

TEST_F(ParameterSearch, DrawsRealPartFirstAndRedrawsBothPartsOnEveryRejectedPass) {
  // U = (1/3, 1/2) is c = 0, bounded; U = (0.99, 0.99) is c = 1.97 + 0.98i, not.
  Script({0.99, 0.99, 1.0 / 3, 0.5, 1.0 / 3, 0.5, 0.99, 0.99});
  FindParameter();
  EXPECT_EQ(next_, 8u);  // two passes of two fresh numbers for each sample
  // The answer lies on the segment from 0 to the failing sample, past the
  // seven halvings: the bounded end, with the failing end 1/128 of it away.
  double br = static_cast<double>(3 * 0.99L - 1);
  double bi = static_cast<double>(2 * 0.99L - 1);
  EXPECT_TRUE(Passes(Draw.ParamRe, Draw.ParamIm));
  EXPECT_NEAR(Draw.ParamIm / Draw.ParamRe, bi / br, 1e-12);  // real part drawn first
  EXPECT_FALSE(Passes(Draw.ParamRe + br / 128, Draw.ParamIm + bi / 128));
}

TEST_F(ParameterSearch, AnswerIsTheFirstBoundedSampleWhenEveryMidpointFails) {
  // a = -0.25 (the cusp) and b = -1: every midpoint lies left of the cusp.
  Script({0.25, 0.5, 0.0, 0.5});
  FindParameter();
  EXPECT_EQ(Draw.ParamRe, -0.25);
  EXPECT_EQ(Draw.ParamIm, 0.0);
}

TEST_F(ParameterSearch, OverManySeedsTheAnswerIsInsideTheBoxAndNearTheBoundary) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    fake = FakePlatform{};
    fake.random_unit = [&] { return unit(generator); };
    FindParameter();
    SCOPED_TRACE(seed);
    ASSERT_GE(Draw.ParamRe, -1);
    ASSERT_LT(Draw.ParamRe, 2);
    ASSERT_GE(Draw.ParamIm, -1);
    ASSERT_LT(Draw.ParamIm, 1);
    ASSERT_TRUE(Passes(Draw.ParamRe, Draw.ParamIm));
    // The first segment runs from the first bounded sample to the first failing
    // one after it; the failing end of the last step is 1/128 of it further on.
    const std::vector<double>& u = fake.random_units_given;
    std::size_t i = 0;
    while (!Passes(3 * u[i] - 1.0L, 2 * u[i + 1] - 1.0L)) i += 2;
    long double ar = 3 * u[i] - 1.0L, ai = 2 * u[i + 1] - 1.0L;
    for (i += 2; Passes(3 * u[i] - 1.0L, 2 * u[i + 1] - 1.0L);) i += 2;
    long double br = 3 * u[i] - 1.0L, bi = 2 * u[i + 1] - 1.0L;
    ASSERT_FALSE(Passes(Draw.ParamRe + (br - ar) / 128, Draw.ParamIm + (bi - ai) / 128));
  }
}

}  // namespace
