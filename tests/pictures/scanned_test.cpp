// The scan follows its orbits side by side in vectors; each lane's arithmetic
// and its tests are those of one orbit followed alone, so the cells lit are
// the same, on any number of threads, at every depth and for every kind of c.
#include "pictures/scanned.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string name;
  Complex c;
  View view;
  int width, height;
};

class Scan : public testing::TestWithParam<Case> {};

TEST_P(Scan, SideBySideLightsTheCellsFollowedOneAtATime) {
  const Case& view = GetParam();
  const PixelGrid grid = SquareGrid(view.width, view.height, view.view);
  TiledBits alone = ScanTheSetOneAtATime(view.c, grid);
  EXPECT_GT(alone.Count(), 100);
  for (int threads : {1, 3}) {
    TiledBits lanes = ScanTheSet(view.c, grid, threads);
    long differ = 0;
    std::string first;
    for (int j = 0; j < grid.Height; ++j) {
      for (int i = 0; i < grid.Width; ++i) {
        if (lanes.Get(i, j) == alone.Get(i, j)) continue;
        if (differ++ == 0) first = std::to_string(i) + ", " + std::to_string(j);
      }
    }
    EXPECT_EQ(differ, 0) << threads << " threads; the first cell that differs: " << first
                         << " (lit side by side: " << lanes.Get(0, 0) << ")";
    EXPECT_EQ(lanes.Count(), alone.Count()) << threads << " threads";
  }
}

// Views whose orbits end in each of the scan's ways: an attracting cycle's
// trap (with a hole in it for a cycle of multiplier 1), the settling of an
// orbit that creeps to a parabolic cycle, the stretching of one crawling
// through the gaps of dust, escape near and far; sizes that leave part
// tiles at the edges.
INSTANTIATE_TEST_SUITE_P(
    Views, Scan,
    testing::Values(Case{"RabbitAtItsAlpha",
                         {0.123, -0.745},
                         {-0.27658194945592596, 0.4796660548973278, 1e-4},
                         200,
                         150},
                    Case{"RabbitWhole", {0.123, -0.745}, {0, 0, 3.6}, 160, 120},
                    Case{"BasilicaAtItsAlpha", {1, 0}, {-0.6180339887498949, 0, 1e-6}, 130, 97},
                    Case{"CuspInsideSettles", {-0.2499, 0}, {0.51, 0, 1e-3}, 200, 150},
                    Case{"CuspOutsideIsDust", {-0.2501, 0}, {0, 0, 3.2}, 200, 150},
                    Case{"PeriodFourRootHasAHoledTrap", {1.25, 0.0001}, {0, 0, 3.6}, 200, 150},
                    Case{"SiegelDiskHasNoTrap", {0.390541, 0.586788}, {0, 0, 3.2}, 150, 113},
                    Case{"DendriteDeepInTheLongDouble",
                         {0, -1},
                         {-0.30024259022012045, 0.6248105338438266, 1e-11},
                         100,
                         75}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The Julia set of z^2 - c is its own half turn, z -> -z, and for a real c its
// own mirror image across the real axis too. So is the scan's picture of a
// view centred on 0 (or, for a real c, on the real axis) whose cells' centres
// are negated exactly (a power of two a cell, an even count of rows): every
// cell is lit as its image is, the side above each asked as the image's below.
struct Symmetric {
  std::string name;
  Complex c;
  View view;
  bool mirror;  // across the real axis alone, the columns kept
};

class Symmetry : public testing::TestWithParam<Symmetric> {};

TEST_P(Symmetry, LightsEachCellAsItsImage) {
  const Symmetric& view = GetParam();
  const PixelGrid grid = SquareGrid(256, 192, view.view);
  ASSERT_EQ(grid.Top, -grid.Bottom());
  if (!view.mirror) {
    ASSERT_EQ(grid.Left, -grid.Right());
  }
  TiledBits lit = ScanTheSet(view.c, grid, 3);
  EXPECT_GT(lit.Count(), 100);
  long differ = 0;
  std::string first;
  for (int j = 0; j < grid.Height; ++j) {
    for (int i = 0; i < grid.Width; ++i) {
      int image_i = view.mirror ? i : grid.Width - 1 - i;
      if (lit.Get(i, j) == lit.Get(image_i, grid.Height - 1 - j)) continue;
      if (differ++ == 0) first = std::to_string(i) + ", " + std::to_string(j);
    }
  }
  EXPECT_EQ(differ, 0) << "of " << lit.Count()
                       << " lit; the first cell lit unlike its image: " << first;
}

// Whole sets (connected, dust, a Siegel disk), a dendrite deep at its critical
// point, which lies on the set, and deep views by the real axis's fixed points:
// the basilica's alpha and a cusp's, inside and out.
INSTANTIATE_TEST_SUITE_P(
    Views, Symmetry,
    testing::Values(Symmetric{"RabbitWhole", {0.123, -0.745}, {0, 0, 4}, false},
                    Symmetric{"CuspOutsideIsDust", {-0.2501, 0}, {0, 0, 4}, false},
                    Symmetric{"SiegelDiskWhole", {0.390541, 0.586788}, {0, 0, 4}, false},
                    Symmetric{"DendriteDeepAtItsCriticalPoint", {0, -1}, {0, 0, 0x1p-16}, false},
                    Symmetric{
                        "BasilicaAtItsAlpha", {1, 0}, {-0.6180339887498949, 0, 0x1p-20}, true},
                    Symmetric{"CuspInsideSettles", {-0.2499, 0}, {0.51, 0, 0x1p-10}, true},
                    Symmetric{"CuspOutsideDeep", {-0.2501, 0}, {0.5, 0, 0x1p-10}, true}),
    [](const testing::TestParamInfo<Symmetric>& info) { return info.param.name; });

struct Arithmetic {
  std::string name;
  Complex c;
  View view;
  int width;
  bool doubles;  // where the processor's long double is wider than a double
};

class Deep : public testing::TestWithParam<Arithmetic> {};

TEST_P(Deep, DoublesServeSetsDrawnToAnAttractingCycle) {
  const Arithmetic& view = GetParam();
  const PixelGrid grid = SquareGrid(view.width, view.width * 3 / 4, view.view);
  EXPECT_EQ(ScannedInDoubles(view.c, grid), view.doubles || !NeedsExtended(grid));
}

// The deep views are some 20 units in a double's last place a pixel; the
// cardioid's c = -(m/2 - m^2/4) have an attracting fixed point of multiplier m.
INSTANTIATE_TEST_SUITE_P(
    Views, Deep,
    testing::Values(Arithmetic{"RabbitDeep",
                               {0.123, -0.745},
                               {-0.27658194945592596, 0.4796660548973278, 1e-11},
                               1920,
                               true},
                    Arithmetic{"RabbitShallow",
                               {0.123, -0.745},
                               {-0.27658194945592596, 0.4796660548973278, 1e-4},
                               1920,
                               true},
                    Arithmetic{"BasilicaDeep", {1, 0}, {-0.6180339887498949, 0, 1e-12}, 200, true},
                    Arithmetic{"HalfMultiplierDeep", {-0.1875, 0}, {0.75, 0, 1e-12}, 200, true},
                    Arithmetic{
                        "NearlyParabolicDeep", {-0.249975, 0}, {0.505, 0, 1e-12}, 200, false},
                    Arithmetic{"CuspInsideDeep", {-0.2499, 0}, {0.51, 0, 1e-11}, 200, false},
                    Arithmetic{"DendriteHasNoAttractingCycle",
                               {0, -1},
                               {-0.30024259022012045, 0.6248105338438266, 1e-11},
                               200,
                               false},
                    Arithmetic{"DustHasNone", {-0.2501, 0}, {0.5, 0.01, 1e-11}, 200, false}),
    [](const testing::TestParamInfo<Arithmetic>& info) { return info.param.name; });

}  // namespace
