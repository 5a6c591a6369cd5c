// Draws the Julia set of the c given as two arguments on the in-memory display
// and prints the 640x200 screen as 200 lines of 0 and 1. For the process tests,
// which compare it with what the program shows.
#include <cstdio>

#include "platform/testing.h"
#include "tests/support/memory_drawing.h"
#include "tests/support/read_c.h"

int main(int argc, char** argv) {
  double re, im;
  if (!ReadC(argc, argv, re, im)) return 2;
  DrawOnMemory(re, im);
  const Screen& screen = DisplayScreen();
  for (int16_t y = 0; y < Screen::kHeight; ++y) {
    for (int16_t x = 0; x < Screen::kWidth; ++x) std::putchar(screen.IsLit({x, y}) ? '1' : '0');
    std::putchar('\n');
  }
}
