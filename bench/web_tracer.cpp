// The tracer in the web page: each c drawn again and again on the page's own
// canvas, through the browser backend with its polling and frames, in rounds
// of half a second; the median calls per second of each appear on the page's
// output.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

#include "bench/tracer_parameters.h"
#include "julia/draw_state.h"
#include "julia/scales.h"
#include "julia/tracer.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace {

constexpr double kSecondsEach = 0.5;
constexpr int kRounds = 5;
constexpr unsigned kSettleMs = 1500;  // the page's own start-up (the picker) out of the way

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
  SeedFromClock();
  InitGraph(1, 4, "");
  SetScales(DisplayAspect(), DisplayMaxY());
  emscripten_sleep(kSettleMs);
  for (const Parameter& c : std::span(kParameters).first(kPageParameterCount)) {
    double speeds[kRounds];
    for (double& speed : speeds) {
      long calls = 0;
      std::chrono::duration<double> spent{0};
      while (spent.count() < kSecondsEach) {
        Draw.ParamRe = c.re;
        Draw.ParamIm = c.im;
        Draw.Aborted = false;
        ClearDisplay();
        long before = KeyWaitingCalls();
        Clock::time_point start = Clock::now();
        TraceJulia(0, 0, 0);
        spent += Clock::now() - start;
        calls += KeyWaitingCalls() - before;
      }
      speed = static_cast<double>(calls) / spent.count();
    }
    std::sort(speeds, speeds + kRounds);
    std::printf("tracer %s %.0f\n", c.name, speeds[kRounds / 2]);
  }
  std::fflush(stdout);
  ExitProgram(0);
}
