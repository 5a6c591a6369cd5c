// A one-bit picture's rows read through the adapters: the lit pixels visited,
// and the PNG file's bytes, are the picture's own pixels, at widths that end
// within a word and within a byte.
#include "pictures/picture_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pictures/tiled_bits.h"

namespace {

class PictureRows : public testing::TestWithParam<int> {};

TEST_P(PictureRows, GiveThePicturesOwnPixels) {
  const int width = GetParam(), height = 70;
  TiledBits bits(width, height);
  std::mt19937 random(static_cast<unsigned>(width));
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      if (random() % 3 == 0) bits.Set(i, j);
    }
  }
  std::vector<int> visited;
  ForEachLit(bits, width, height, [&](int i, int j) { visited.push_back(j * width + i); });
  std::vector<int> lit;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      if (bits.Get(i, j)) lit.push_back(j * width + i);
    }
  }
  EXPECT_EQ(visited, lit);
  std::vector<uint8_t> packed((static_cast<std::size_t>(width) + 7) / 8);
  std::vector<uint8_t> from_lit(packed.size());
  std::vector<uint8_t> row(static_cast<std::size_t>(width));
  for (int j = 0; j < height; ++j) {
    PackBitsRow(bits, j, width, packed.data());
    for (int i = 0; i < width; ++i) {
      row[static_cast<std::size_t>(i)] = bits.Get(i, j) ? 3 : 0;
      int shown = packed[static_cast<std::size_t>(i / 8)] >> (7 - i % 8) & 1;
      ASSERT_EQ(shown, bits.Get(i, j) ? 1 : 0) << "pixel " << i << ", " << j;
    }
    PackLitRow(row.data(), width, from_lit.data());
    ASSERT_EQ(from_lit, packed) << "row " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PictureRows, testing::Values(1, 63, 64, 130, 203));

}  // namespace
