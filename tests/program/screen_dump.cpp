// Draws the Julia set of the c given as two arguments on the in-memory display
// and prints the 640x200 screen as 200 lines of 0 and 1. For the process and
// page tests, which compare it with what the program shows.
//
//   screen_dump [--seed N] RE IM   the picture of c = RE + IM i
//   screen_dump --seed N           the c the program chooses with seed N, as a
//                                  line "RE IM", then the picture of that c
// With a seed the tracer's random choices are those of a run with that seed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/draw_state.h"
#include "julia/parameter_search.h"
#include "platform/random.h"
#include "platform/testing.h"
#include "tests/support/memory_drawing.h"
#include "tests/support/read_c.h"

int main(int argc, char** argv) {
  bool seeded = argc >= 3 && std::strcmp(argv[1], "--seed") == 0;
  if (seeded) {
    OpenMemoryDrawing();
    SeedRandom(std::strtoull(argv[2], nullptr, 10));
    argc -= 2;
    argv += 2;
  }
  double re, im;
  if (seeded && argc == 1) {
    FindParameter();
    re = Draw.ParamRe;
    im = Draw.ParamIm;
    std::printf("%.17g %.17g\n", re, im);
  } else if (!ReadC(argc, argv, re, im)) {
    return 2;
  }
  DrawOnMemory(re, im);
  const Screen& screen = DisplayScreen();
  for (int16_t y = 0; y < Screen::kHeight; ++y) {
    for (int16_t x = 0; x < Screen::kWidth; ++x) std::putchar(screen.IsLit({x, y}) ? '1' : '0');
    std::putchar('\n');
  }
}
