// The complete mode's seeds kept from one deep view to the next: they change
// which pictures take how long, never what a picture is.
#include "pictures/complete.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint64_t> Words(const CompleteSet& set, const PixelGrid& grid) {
  std::vector<uint64_t> words;
  for (int j = 0; j < grid.Height; ++j) {
    for (int w = 0; w * 64 < grid.Width; ++w) words.push_back(set.RowWord(j, w));
  }
  return words;
}

TEST(SeedCache, KeptSeedsDrawWhatFreshOnesDraw) {
  const Complex rabbit{0.123, -0.745}, basilica{1, 0};
  Complex beta = RepellingFixedPoint(rabbit);
  // A zoom into the rabbit's repelling fixed point, then a view of another c.
  struct Case {
    Complex c;
    PixelGrid grid;
  };
  const Case cases[] = {
      {rabbit, SquareGrid(200, 150, {beta.real(), beta.imag(), 1e-3})},
      {rabbit, SquareGrid(200, 150, {beta.real(), beta.imag(), 1e-7})},
      {basilica, SquareGrid(200, 150, {1.618033988749895, 0, 1e-4})},
  };
  SeedCache kept;
  for (const Case& view : cases) {
    SeedCache fresh;
    CompleteSet with_kept(view.c, view.grid, 2, &kept);
    CompleteSet with_fresh(view.c, view.grid, 1, &fresh);
    EXPECT_TRUE(with_kept.Grown());
    EXPECT_GT(with_kept.LitCount(), 50);
    EXPECT_EQ(Words(with_kept, view.grid), Words(with_fresh, view.grid));
  }
  EXPECT_EQ(kept.For(basilica, 1).C(), basilica);
}

}  // namespace
