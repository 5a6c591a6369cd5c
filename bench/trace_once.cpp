// Draws the Julia set of the c given as two arguments on the in-memory display,
// then prints the process's peak resident memory in KiB (VmHWM).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/parse_parameter.h"
#include "tests/support/memory_drawing.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long re_error = 0, im_error = 0;
  double re = ParseParameter(argv[1], re_error);
  double im = ParseParameter(argv[2], im_error);
  if (re_error != 0 || im_error != 0) return 2;
  DrawOnMemory(re, im);
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 1;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) std::printf("%ld\n", std::atol(line + 6));
  }
  std::fclose(status);
}
