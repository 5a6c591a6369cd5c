// The locus's picture follows its orbits side by side in vectors; each lane's
// arithmetic and its tests are those of one orbit followed alone, so the cells
// lit and what was found are the same, on any number of threads. Its step
// budget follows the view, and what it leaves undecided it lights and counts.
#include <gtest/gtest.h>

#include <string>

#include "pictures/locus_map.h"

namespace {

struct Case {
  std::string name;
  View view;  // in the textbook's c
  int width, height;
};

class Locus : public testing::TestWithParam<Case> {};

TEST_P(Locus, SideBySideLightsTheCellsFollowedOneAtATime) {
  const Case& view = GetParam();
  const PixelGrid grid = SquareGrid(view.width, view.height, view.view);
  const LocusSet alone = LocusSet::OneAtATime(grid, true);
  EXPECT_GT(alone.LitCount(), 100);
  for (int threads : {1, 3}) {
    const LocusSet lanes(grid, true, threads);
    long differ = 0;
    std::string first;
    for (int j = 0; j < grid.Height; ++j) {
      for (int i = 0; i < grid.Width; ++i) {
        if (lanes.IsLit(i, j) == alone.IsLit(i, j)) continue;
        if (differ++ == 0) first = std::to_string(i) + ", " + std::to_string(j);
      }
    }
    EXPECT_EQ(differ, 0) << threads << " threads; the first cell that differs: " << first;
    EXPECT_EQ(lanes.LitCount(), alone.LitCount()) << threads << " threads";
    EXPECT_EQ(lanes.Tally().Inside, alone.Tally().Inside) << threads << " threads";
    EXPECT_EQ(lanes.Tally().Undecided, alone.Tally().Undecided) << threads << " threads";
    EXPECT_EQ(lanes.Tally().Steps, alone.Tally().Steps) << threads << " threads";
  }
}

// Views whose orbits end in each of the method's ways: escape near the locus
// and far from it, the closed forms of the cardioid and the period-2 disc, a
// near return refined to a cycle (and one that only passes a repelling
// cycle), the budget; sizes that leave part tiles at the edges.
INSTANTIATE_TEST_SUITE_P(
    Views, Locus,
    testing::Values(
        Case{"Whole", {-0.5, 0, 3.4}, 160, 120},
        Case{"SeahorseValley", {-0.743643887037151, 0.131825904205330, 1e-5}, 130, 97},
        Case{"CopyOfPeriod39", {-0.7436423016578859, 0.13182651981259472, 1e-5}, 100, 75},
        Case{"MisiurewiczI", {0, 1, 1e-3}, 90, 70},
        Case{"ByThePeriodTwoRoot", {-0.75, 0.001, 1e-4}, 80, 60},
        Case{"SpiralsInTheLongDouble", {-0.7746806106269039, -0.1374168856037867, 1e-11}, 64, 48}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Locus, TheBudgetRisesForDeepViewsAndViewsByARoot) {
  const long whole = LocusSet(SquareGrid(160, 120, {-0.5, 0, 3.4}), true, 2).Tally().Steps;
  EXPECT_GE(whole, kFirstLocusSteps);
  // Deep in the seahorse valley the orbits outside take far longer to leave;
  // by the period-2 root they crawl out through the gap.
  for (const View& view :
       {View{-0.743643887037151, 0.131825904205330, 1e-7}, View{-0.75, 0.001, 1e-4}}) {
    const LocusSet deep(SquareGrid(120, 90, view), true, 2);
    EXPECT_GE(deep.Tally().Steps, 16 * whole) << view.CentreRe << " " << view.Width;
    EXPECT_LT(deep.Tally().Undecided, deep.Tally().Cells / 100) << view.Width;
  }
}

TEST(Locus, WhatIsLeftUndecidedIsLitAndCounted) {
  // While the view moves the budget stops short of what this view needs.
  const PixelGrid grid = SquareGrid(120, 90, {-0.743643887037151, 0.131825904205330, 1e-7});
  const LocusSet moving(grid, true, 2, Drawing::kMoving);
  const LocusTally& tally = moving.Tally();
  EXPECT_EQ(tally.Steps, MostLocusSteps(Drawing::kMoving));
  EXPECT_GT(tally.Undecided, tally.Cells / 100);
  EXPECT_EQ(tally.Cells, 120 * 90);
  EXPECT_GE(moving.LitCount(), tally.Inside + tally.Undecided);
  // Drawn in full, most of them are decided; every cell lit then was lit
  // while moving, as inside, on the line or undecided.
  const LocusSet still(grid, true, 2);
  EXPECT_LT(still.Tally().Undecided, tally.Undecided / 10);
  long lost = 0;
  for (int j = 0; j < grid.Height; ++j) {
    for (int i = 0; i < grid.Width; ++i) lost += still.IsLit(i, j) && !moving.IsLit(i, j);
  }
  EXPECT_EQ(lost, 0);
}

TEST(Locus, KnownPointsAreInsideOnTheLineOrOutside) {
  struct Point {
    const char* name;
    Complex c;  // the textbook's
    bool lit;
    long inside;  // of the 3 x 3 cells about it
  };
  // A view 1e-6 wide about each: the cardioid's and the period-2 disc's
  // centres by their closed forms, the period-3 bulb's and the airplane
  // copy's by their cycles; Misiurewicz points and the tip on filaments; and
  // points well outside.
  for (const Point& p :
       {Point{"0", {0, 0}, true, 9}, Point{"-1", {-1, 0}, true, 9},
        Point{"period 3", {-0.12256116687665, 0.74486176661974}, true, 9},
        Point{"airplane", {-1.7548776662466927, 0}, true, 9}, Point{"i", {0, 1}, true, 0},
        Point{"the tip", {-2, 0}, true, 0}, Point{"0.3", {0.3, 0}, false, 0},
        Point{"1 + i", {1, 1}, false, 0}, Point{"-2.1", {-2.1, 0}, false, 0}}) {
    const PixelGrid grid = SquareGrid(3, 3, {p.c.real(), p.c.imag(), 1e-6});
    const LocusSet set(grid, true);
    EXPECT_EQ(set.IsLit(1, 1), p.lit) << p.name;
    EXPECT_EQ(set.Tally().Inside, p.inside) << p.name;
    // The program's own c is the textbook's turned round.
    const LocusSet own(SquareGrid(3, 3, {-p.c.real(), -p.c.imag(), 1e-6}), false);
    EXPECT_EQ(own.IsLit(1, 1), p.lit) << p.name;
    EXPECT_EQ(own.Tally().Inside, p.inside) << p.name;
  }
}

}  // namespace
