// The tracer on the in-memory display for any c made of two doubles: it must
// finish, make at most 1 + 2 x lit calls, and leave the sanitizers quiet.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "control/draw_state.h"
#include "control/main_sequence.h"
#include "julia/tracer.h"
#include "platform/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool open = [] {
    UseMemoryDisplay();
    for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
    InitGraph(1, 4, "");
    SetScales(DisplayAspect(), DisplayMaxY());
    return true;
  }();
  (void)open;
  if (size != 2 * sizeof(double)) return -1;
  std::memcpy(&Draw.ParamRe, data, sizeof(double));
  std::memcpy(&Draw.ParamIm, data + sizeof(double), sizeof(double));
  Draw.Aborted = false;
  ClearDisplay();
  long before = KeyWaitingCalls();
  TraceJulia(0, 0, 0);
  long calls = KeyWaitingCalls() - before;
  long lit = DisplayScreen().CountLit();
  if (lit < 1 || calls > 1 + 2 * lit) std::abort();
  return 0;
}
