// The screen and its off-screen marks.
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace {

TEST(Screen, EveryPositionOfThe16BitPlaneKeepsItsMark) {
  Screen screen;
  const PixelPos positions[] = {{0, 0},         {639, 199},      {640, 0},
                                {-1, 99},       {319, 200},      {-32768, -32768},
                                {32767, 32767}, {32767, -32768}, {700, 99}};
  for (PixelPos p : positions) {
    EXPECT_FALSE(screen.IsLit(p));
    screen.Set(p, true);
    EXPECT_TRUE(screen.IsLit(p)) << p.X << "," << p.Y;
  }
  EXPECT_EQ(screen.CountLit(), 9);
  EXPECT_FALSE(screen.IsLit({701, 99}));
  EXPECT_FALSE(screen.IsLit({1, 0}));
  screen.Set({700, 99}, false);
  EXPECT_FALSE(screen.IsLit({700, 99}));
  screen.Clear();
  EXPECT_EQ(screen.CountLit(), 0);
  for (PixelPos p : positions) EXPECT_FALSE(screen.IsLit(p));
}

TEST(Screen, AnyLitLooksOnlyInsideItsRectangle) {
  Screen screen;
  screen.Set({130, 50}, true);
  EXPECT_TRUE(screen.AnyLit(130, 50, 131, 51));
  EXPECT_TRUE(screen.AnyLit(0, 0, 640, 200));
  EXPECT_TRUE(screen.AnyLit(64, 48, 192, 52));  // spans three words
  EXPECT_FALSE(screen.AnyLit(131, 50, 640, 51));
  EXPECT_FALSE(screen.AnyLit(0, 50, 130, 51));
  EXPECT_FALSE(screen.AnyLit(130, 51, 131, 200));
  screen.Set({-5, 50}, true);  // off the screen: not part of the picture
  EXPECT_FALSE(screen.AnyLit(0, 0, 130, 200));
}

}  // namespace
