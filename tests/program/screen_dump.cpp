// Draws the Julia set of c on the in-memory display and prints the 640x200
// screen as 200 lines of 0 and 1, or with --braille COLUMNS ROWS as the
// terminal view's braille cells for a terminal of that size. --seed N seeds
// the generator as the program's clock would. For the process tests, which
// compare it with what the program shows. Without RE IM it draws the c the
// program would choose, which it prints first as a line "RE IM".
//
// Usage: screen_dump [--seed N] [--braille COLUMNS ROWS] [RE IM]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/tracer_session.h"
#include "platform/picture.h"
#include "platform/random.h"
#include "tests/support/read_c.h"

int main(int argc, char** argv) {
  uint64_t seed = ClockSeed();
  int columns = 0;
  int rows = 0;
  std::vector<char*> c = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--braille") == 0 && i + 2 < argc) {
      columns = std::atoi(argv[++i]);
      rows = std::atoi(argv[++i]);
    } else {
      c.push_back(argv[i]);
    }
  }
  TracerSession session(seed);
  double re, im;
  if (c.size() == 1) {
    Complex chosen = session.ChooseParameter();
    re = chosen.real();
    im = chosen.imag();
    std::printf("%.17g %.17g\n", re, im);
  } else if (!ReadC(static_cast<int>(c.size()), c.data(), re, im)) {
    return 2;
  }
  session.Trace({re, im}, ScalesFor(DisplayAspect(), DisplayMaxY()));
  const Screen& screen = session.TracedScreen();
  if (columns > 0) {
    BrailleLayout layout = FitBraille(columns, rows);
    for (const std::string& line : BrailleRows(screen, layout)) {
      std::printf("%s%s\n", std::string(static_cast<std::size_t>(layout.left), ' ').c_str(),
                  line.c_str());
    }
    return 0;
  }
  for (int16_t y = 0; y < Screen::kHeight; ++y) {
    for (int16_t x = 0; x < Screen::kWidth; ++x) std::putchar(screen.IsLit({x, y}) ? '1' : '0');
    std::putchar('\n');
  }
}
