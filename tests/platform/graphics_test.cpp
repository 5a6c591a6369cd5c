// The graphics library's services on the in-memory display.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/headless.h"
#include "platform/testing.h"

namespace {

// Registration goes by the image itself rather than its name, and a negative result means refusal.
// The display test sets up the mode, reads back its dimensions, then checks plotting, clearing and
// closing in that order.
TEST(Graphics, AcceptsItsOwnDriverImagesAndRefusesOthers) {
  for (const DriverImage* image : kDriverImages) EXPECT_GE(RegisterDriver(*image), 0);
  DriverImage copy = *kDriverImages[0];  // the right name, but not the library's image
  EXPECT_LT(RegisterDriver(copy), 0);
  DriverImage unknown{"Tandy", 0};
  EXPECT_LT(RegisterDriver(unknown), 0);
}

TEST(Graphics, CgaModeIs640By200InTwoColoursAt4167To10000) {
  for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
  UseMemoryDisplay();
  InitGraph(1, 4, "/usr/share/cgajulia");
  EXPECT_EQ(DisplayAspect().X, 4167);
  EXPECT_EQ(DisplayAspect().Y, 10000);
  EXPECT_EQ(DisplayMaxX(), 639);
  EXPECT_EQ(DisplayMaxY(), 199);
  EXPECT_EQ(DisplayMaxColour(), 1);
  ClearDisplay();
  // The last position is off the 640 x 200 screen yet must read back like the others, so marks
  // there are kept, not dropped.
  for (PixelPos p : {PixelPos{0, 0}, PixelPos{639, 199}, PixelPos{-700, 5000}}) {
    EXPECT_EQ(ReadPixel(p), 0);
    PlotPixel(p, 1);
    EXPECT_EQ(ReadPixel(p), 1);
    PlotPixel(p, 0);
    EXPECT_EQ(ReadPixel(p), 0);
    // Left lit so that the clear below has marks to remove; otherwise its zero count would prove
    // nothing.
    PlotPixel(p, 1);
  }
  ClearDisplay();
  EXPECT_EQ(DisplayScreen().CountLit(), 0);
  CloseDisplay();
  CloseDisplay();  // closing twice is harmless
}

}  // namespace
