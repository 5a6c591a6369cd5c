// What the extended type changes: built once with the x87's long double and
// once with double in its place, each prints the same measurements so the two
// outputs can be compared line by line.
//
//   precision_probe verdicts N   the escape count of the boundedness test for an
//                                N x (2N/3) grid over the search's box, one line a row
//   precision_probe pictures S   for a list of c and S seeds each: the drawn
//                                screen as 200 lines of hex; then the choice of c
//                                of 100 S seeds, and the scales
//   precision_probe parses N     N made-up numbers of up to 25 digits, each as
//                                read by the program, to the last bit
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "julia/bounded.h"
#include "julia/draw_state.h"
#include "julia/parse_parameter.h"
#include "pictures/tracer_session.h"

namespace {

void Verdicts(int columns) {
  int rows = columns * 2 / 3;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      double re = -1 + 3.0 * (x + 0.5) / columns;
      double im = 1 - 2.0 * (y + 0.5) / rows;
      std::printf("%d ", EscapeCount(Real48(re), Real48(im)));
    }
    std::printf("\n");
  }
}

struct Case {
  double re, im;
};

const Case kCases[] = {{0.25, 0.5}, {1, 0},      {0.123, -0.745}, {0.4, 0.6},   {0.7454, 0.113},
                       {-0.25, 0},  {0.75, 0.1}, {1.3, 0.05},     {0.1, 0.651}, {-0.3, 0.5}};

void PrintScreen(const Screen& screen) {
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int w = 0; w < Screen::kWords; ++w) {
      std::printf("%016llx", static_cast<unsigned long long>(screen.RowWord(y, w)));
    }
    std::printf("\n");
  }
}

void Pictures(int seeds) {
  Scales scales = ScalesFor(DisplayAspect(), DisplayMaxY());
  for (const Case& c : kCases) {
    for (int seed = 1; seed <= seeds; ++seed) {
      TracerSession session(static_cast<uint64_t>(seed));
      std::printf("picture %.17g %.17g seed %d\n", c.re, c.im, seed);
      session.Trace({c.re, c.im}, scales);
      PrintScreen(session.TracedScreen());
    }
  }
  std::printf("scales %a %a\n", scales.X, scales.Y);
  for (int seed = 1; seed <= 100 * seeds; ++seed) {
    Complex chosen = TracerSession(static_cast<uint64_t>(seed)).ChooseParameter();
    std::printf("chosen seed %d %.17g %.17g\n", seed, chosen.real(), chosen.imag());
  }
}

void Parses(int count) {
  uint64_t state = 88172645463325252u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < count; ++i) {
    char text[64];
    int length = 0;
    int digits = 1 + static_cast<int>(next() % 25);
    int point = static_cast<int>(next() % static_cast<uint64_t>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text[length++] = '.';
      text[length++] = static_cast<char>('0' + next() % 10);
    }
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "e%d",
                            static_cast<int>(next() % 61) - 30);
    long error = 0;
    double value = ParseParameter(text, error);
    std::printf("%s %a %ld\n", text, value, error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "verdicts") == 0) {
    Verdicts(std::atoi(argv[2]));
  } else if (argc == 3 && std::strcmp(argv[1], "pictures") == 0) {
    Pictures(std::atoi(argv[2]));
  } else if (argc == 3 && std::strcmp(argv[1], "parses") == 0) {
    Parses(std::atoi(argv[2]));
  } else {
    std::fprintf(stderr, "usage: precision_probe verdicts N | pictures SEEDS | parses N\n");
    return 2;
  }
}
