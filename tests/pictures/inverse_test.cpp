// Inverse iteration lights the same cells, and notes the same depths, on any
// number of threads: where its rounds are shared out, and where a generation
// is too large for one piece and is cut in several.
#include "pictures/inverse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string name;
  Complex c;
  int width, height;
};

struct Filled {
  std::vector<uint64_t> words;  // the lit cells, row by row
  long lit = 0;
  std::vector<uint16_t> depths;  // each 4 x 4 cells' depth
  bool operator==(const Filled&) const = default;
};

Filled Fill(const Case& drawn, int threads) {
  PixelGrid cells = SquareGrid(drawn.width, drawn.height, {0, 0, 3.4});
  DepthMap depth(drawn.width / 4, drawn.height / 4, 4);
  InversePicture picture(drawn.c, cells);
  picture.Fill(threads, &depth);
  Filled filled;
  filled.lit = picture.LitCount();
  TiledBits lit = picture.TakeLit();
  for (long j = 0; j < drawn.height; ++j) {
    for (long w = 0; w * 64 < drawn.width; ++w) filled.words.push_back(lit.RowWord(j, w));
  }
  for (int y = 0; y < depth.Height(); ++y) {
    for (int x = 0; x < depth.Width(); ++x) filled.depths.push_back(depth.At(x, y));
  }
  return filled;
}

class InverseFill : public testing::TestWithParam<Case> {};

TEST_P(InverseFill, IsTheSameOnAnyNumberOfThreads) {
  const Case& drawn = GetParam();
  ASSERT_TRUE(InversePicture::Fits(drawn.c, SquareGrid(drawn.width, drawn.height, {0, 0, 3.4})));
  Filled one = Fill(drawn, 1);
  EXPECT_GT(one.lit, drawn.width);
  for (int threads : {2, 5}) {
    Filled shared = Fill(drawn, threads);
    EXPECT_EQ(shared.lit, one.lit) << threads << " threads";
    EXPECT_TRUE(shared.words == one.words) << threads << " threads: other cells lit";
    EXPECT_TRUE(shared.depths == one.depths) << threads << " threads: other depths";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, InverseFill,
    testing::Values(Case{"Rabbit", {0.123, -0.745}, 1920, 1440},
                    // Its largest generations, some 70000 points, take two pieces.
                    Case{"DendriteInPieces", {0, -1}, 16384, 12288}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
