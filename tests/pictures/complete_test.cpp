// The complete mode's two methods, inverse iteration of the whole set and the
// scan of a view, light the same set: where both can draw a view (a zoom that
// the explorer scans, the renderer follows), within a pixel of each other.
#include "pictures/complete.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The share of a's lit cells within a cell of one of b's.
double NearShare(const CompleteSet& a, const CompleteSet& b, const PixelGrid& grid) {
  long lit = 0, near = 0;
  for (int j = 0; j < grid.Height; ++j) {
    for (int i = 0; i < grid.Width; ++i) {
      if (!a.IsLit(i, j)) continue;
      ++lit;
      bool found = false;
      for (int y = std::max(0, j - 1); y <= std::min(grid.Height - 1, j + 1) && !found; ++y) {
        for (int x = std::max(0, i - 1); x <= std::min(grid.Width - 1, i + 1); ++x) {
          if (b.IsLit(x, y)) found = true;
        }
      }
      near += found ? 1 : 0;
    }
  }
  return lit == 0 ? 0 : static_cast<double>(near) / static_cast<double>(lit);
}

struct Case {
  std::string name;
  Complex c;
  View view;
};

class BothMethods : public testing::TestWithParam<Case> {};

TEST_P(BothMethods, LightTheSameSetWithinAPixel) {
  const Case& view = GetParam();
  // Fine enough that a moving view is scanned, coarse enough that the whole
  // set's marks still fit for the picture.
  const PixelGrid grid = SquareGrid(400, 300, view.view);
  CompleteSet followed(view.c, grid, 2, Drawing::kPicture);
  CompleteSet scanned(view.c, grid, 2, Drawing::kMoving);
  ASSERT_FALSE(followed.Scanned());
  ASSERT_TRUE(scanned.Scanned());
  EXPECT_GT(followed.LitCount(), 300);
  EXPECT_GT(NearShare(scanned, followed, grid), 0.97) << "scanned cells off the followed set";
  EXPECT_GT(NearShare(followed, scanned, grid), 0.97) << "followed cells the scan missed";
}

INSTANTIATE_TEST_SUITE_P(
    Views, BothMethods,
    testing::Values(Case{"RabbitNearItsAlpha", {0.123, -0.745}, {-0.2766, 0.4797, 0.05}},
                    Case{"BasilicaNearItsBeta", {1, 0}, {1.5, 0, 0.08}},
                    Case{"DendriteAtAPreimage", {0, -1}, {1.056629, -1.009743, 0.06}},
                    Case{"RabbitAtAPreimage", {0.123, -0.745}, {1.005995, -0.801695, 0.05}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
