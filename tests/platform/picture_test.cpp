// The picture logic every backend shares, on a few lit pixels with the
// expected result written out.
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The picture at width x height as rows of '#' and '.'.
std::vector<std::string> Shown(const Screen& screen, int width, int height) {
  ScaledPicture picture(width, height);
  std::vector<std::string> rows;
  std::vector<uint8_t> lit(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    picture.Row(screen, y, lit.data());
    std::string row;
    for (uint8_t dot : lit) row += dot ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(Picture, FitsTheLargestCentred4By3Rectangle) {
  struct Case {
    int width, height;
    PictureRect expected;
  };
  for (Case c :
       {Case{640, 480, {0, 0, 640, 480}}, Case{1000, 480, {180, 0, 640, 480}},
        Case{640, 600, {0, 60, 640, 480}}, Case{3, 1, {1, 0, 1, 1}}, Case{0, 0, {0, 0, 0, 0}},
        Case{-5, 10, {0, 5, 0, 0}}, Case{65535, 65535, {0, 8192, 65535, 49151}}}) {
    PictureRect got = FitPicture(c.width, c.height);
    EXPECT_EQ(got.left, c.expected.left) << c.width << "x" << c.height;
    EXPECT_EQ(got.top, c.expected.top) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
  }
}

TEST(Picture, ShrinkingKeepsEveryLitPixel) {
  Screen screen;
  screen.Set({0, 0}, true);
  screen.Set({639, 199}, true);
  screen.Set({300, 120}, true);  // under target column 1 of 4 (160 .. 319), row 1 of 2
  screen.Set({-1, 5}, true);     // off the screen: never shown
  EXPECT_EQ(Shown(screen, 4, 2), (std::vector<std::string>{"#...", ".#.#"}));
  EXPECT_EQ(Shown(screen, 1, 1), (std::vector<std::string>{"#"}));
}

TEST(Picture, GrowingRepeatsPixelsAndSaysWhichRowsRepeat) {
  Screen screen;
  screen.Set({1, 0}, true);
  ScaledPicture picture(1280, 400);
  std::vector<uint8_t> lit(1280);
  picture.Row(screen, 1, lit.data());
  EXPECT_EQ((std::vector<uint8_t>(lit.begin(), lit.begin() + 5)),
            (std::vector<uint8_t>{0, 0, 1, 1, 0}));
  EXPECT_FALSE(picture.RepeatsRowAbove(0));
  EXPECT_TRUE(picture.RepeatsRowAbove(1));
  EXPECT_FALSE(picture.RepeatsRowAbove(2));
  picture.Row(screen, 2, lit.data());
  EXPECT_EQ(lit[2], 0);
}

TEST(Picture, BrailleCellsCarryTheDotsUnderThem) {
  // 8 x 3 cells leave 16 x 8 dots for the picture, of which 4:3 is 10 x 8:
  // dots of 64 x 25 pixels, in 5 x 2 cells starting at column 1.
  BrailleLayout layout = FitBraille(8, 3);
  EXPECT_EQ(layout.dots_wide, 10);
  EXPECT_EQ(layout.dots_high, 8);
  EXPECT_EQ(layout.cells_wide, 5);
  EXPECT_EQ(layout.cells_high, 2);
  EXPECT_EQ(layout.left, 1);
  Screen screen;
  screen.Set({0, 0}, true);      // dot (0, 0): cell 0, bit 0x01
  screen.Set({192, 50}, true);   // dot (3, 2): cell 1, right column, third row, 0x20
  screen.Set({639, 199}, true);  // dot (9, 7): cell 4 of row 1, bottom right, 0x80
  EXPECT_EQ(BrailleRows(screen, layout),
            (std::vector<std::string>{"\u2801\u2820   ", "    \u2880"}));
}

TEST(Picture, BrailleFitsTinyAndHugeTerminals) {
  for (auto [columns, rows] : {std::pair{1, 1}, {0, 0}, {2, 2}, {65535, 65535}}) {
    BrailleLayout layout = FitBraille(columns, rows);
    EXPECT_LE(layout.cells_wide, std::max(columns, 0));
    EXPECT_LE(layout.cells_high, std::max(rows - 1, 0));
    EXPECT_GE(layout.left, 0);
  }
}

TEST(Picture, BrailleStopsGrowingAtOneDotAScreenColumn) {
  for (auto [columns, rows] : {std::pair{320, 121}, {400, 200}, {10000, 3000}, {65535, 65535}}) {
    BrailleLayout layout = FitBraille(columns, rows);
    EXPECT_EQ(layout.dots_wide, 640);
    EXPECT_EQ(layout.dots_high, 480);
    EXPECT_EQ(layout.cells_wide, 320);
    EXPECT_EQ(layout.cells_high, 120);
    EXPECT_EQ(layout.left, (columns - 320) / 2);
  }
  EXPECT_EQ(FitBraille(319, 200).dots_wide, 638);  // below the limit the terminal decides
}

TEST(Picture, PacerWantsAFrameWhenTheScreenChangedAndTheIntervalPassed) {
  using namespace std::chrono_literals;
  FramePacer pacer(30ms);
  FramePacer::Clock::time_point start{};
  EXPECT_TRUE(pacer.Due(0, start + 30ms));  // nothing shown yet
  pacer.Shown(7, start + 30ms);
  EXPECT_FALSE(pacer.Stale(7));
  EXPECT_FALSE(pacer.Due(8, start + 59ms));
  EXPECT_TRUE(pacer.Due(8, start + 60ms));
  EXPECT_FALSE(pacer.Due(7, start + 100ms));
  pacer.Invalidate();
  EXPECT_TRUE(pacer.Stale(7));
  EXPECT_TRUE(pacer.Due(7, start + 100ms));
}

}  // namespace
