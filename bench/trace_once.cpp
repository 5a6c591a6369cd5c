// Draws the Julia set of the c given as two arguments on the in-memory display,
// then prints the process's peak resident memory in KiB (VmHWM).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pictures/tracer_session.h"
#include "platform/random.h"
#include "tests/support/read_c.h"

int main(int argc, char** argv) {
  double re, im;
  if (!ReadC(argc, argv, re, im)) return 2;
  TracerSession session(ClockSeed());
  session.Trace({re, im}, ScalesFor(DisplayAspect(), DisplayMaxY()));
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 1;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) std::printf("%ld\n", std::atol(line + 6));
  }
  std::fclose(status);
}
