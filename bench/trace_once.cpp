// Draws the Julia set of the c given as two arguments on the in-memory display,
// then prints the process's peak resident memory in KiB (VmHWM).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/draw_state.h"
#include "control/main_sequence.h"
#include "control/parse_parameter.h"
#include "julia/tracer.h"
#include "platform/testing.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  long re_error = 0, im_error = 0;
  Draw.ParamRe = ParseParameter(argv[1], re_error);
  Draw.ParamIm = ParseParameter(argv[2], im_error);
  if (re_error != 0 || im_error != 0) return 2;
  UseMemoryDisplay();
  for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
  SeedFromClock();
  InitGraph(1, 4, "");
  SetScales(DisplayAspect(), DisplayMaxY());
  ClearDisplay();
  TraceJulia(0, 0, 0);
  CloseDisplay();
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 1;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) std::printf("%ld\n", std::atol(line + 6));
  }
  std::fclose(status);
}
