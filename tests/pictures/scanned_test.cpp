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

}  // namespace
