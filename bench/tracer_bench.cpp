// The tracer on the in-memory display beside a minimal reference: the same
// traversal and arithmetic over an inline one-bit array of the whole 16-bit
// plane, with no platform calls. Both report calls per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "bench/tracer_parameters.h"
#include "julia/draw_state.h"
#include "julia/scales.h"
#include "julia/tracer.h"
#include "platform/random.h"
#include "platform/headless.h"
#include "platform/testing.h"

namespace {

// The program's own tracer, timed alone: the display opened and the scales set
// as the program sets them.
void BM_Tracer(benchmark::State& state, Parameter c) {
  OpenMemoryDisplay();
  SetScales(DisplayAspect(), DisplayMaxY());
  long calls = 0;
  for (auto _ : state) {
    // Only the traversal is timed, in both; clearing is a different job.
    state.PauseTiming();
    Draw.ParamRe = c.re;
    Draw.ParamIm = c.im;
    Draw.Aborted = false;
    ClearDisplay();
    state.ResumeTiming();
    long before = KeyWaitingCalls();
    TraceJulia(0, 0, 0);
    calls += KeyWaitingCalls() - before;
  }
  state.SetItemsProcessed(calls);
}

// --- The reference ------------------------------------------------------------

struct Reference {
  // One bit for each position of the 16-bit plane: 512 MiB of address space,
  // of which only the pages touched are ever backed by memory.
  uint64_t* bits;
  std::vector<uint64_t> touched;  // the words to clear before the next run
  double cr, ci, scale_x, scale_y;
  Xoshiro256 rng;  // the program's own generator, inline here
  long calls;

  __attribute__((noinline)) void Trace(double u, double v, int depth) {
    ++calls;
    if (depth > 1000) return;
    long double qx = u / static_cast<long double>(scale_x);
    long double qy = v / static_cast<long double>(scale_y);
    if (!(std::fabs(qx) < 65536 && std::fabs(qy) < 65536)) return;
    int32_t x = static_cast<int32_t>(qx) + 319;
    int32_t y = 99 - static_cast<int32_t>(qy);
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return;
    // Tiles of 64x64 bits, so the screen's part of the plane is a few dense runs.
    uint64_t ux = static_cast<uint64_t>(x + 32768), uy = static_cast<uint64_t>(y + 32768);
    uint64_t index = ((uy >> 6) * 1024 + (ux >> 6)) * 4096 + (uy & 63) * 64 + (ux & 63);
    uint64_t mask = uint64_t{1} << (index % 64);
    if (bits[index / 64] & mask) return;
    if (bits[index / 64] == 0) touched.push_back(index / 64);
    bits[index / 64] |= mask;
    long double wr = static_cast<long double>(u) + cr;
    long double wi = static_cast<long double>(v) + ci;
    long double m = std::sqrt(wr * wr + wi * wi);
    long double r = std::sqrt((m + wr) / 2);
    bool flip = (rng.Next() & 1) == 0;
    if (flip) r = -r;
    long double s;
    if (r != 0) {
      s = wi / (2 * r);
    } else {
      s = std::sqrt(-wr);
      if (flip) s = -s;
    }
    double rd = static_cast<double>(r), sd = static_cast<double>(s);
    Trace(rd, sd, depth + 1);
    Trace(-rd, -sd, depth + 1);
  }
};

void BM_Reference(benchmark::State& state, Parameter c) {
  Scales scales = ScalesFor(DisplayAspect(), DisplayMaxY());
  const std::size_t words = (std::size_t{1} << 32) / 64;
  Reference reference{static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t))),
                      {},
                      c.re,
                      c.im,
                      scales.X,
                      scales.Y,
                      Xoshiro256(1),
                      0};
  for (auto _ : state) {
    state.PauseTiming();
    for (uint64_t word : reference.touched) reference.bits[word] = 0;
    reference.touched.clear();
    state.ResumeTiming();
    reference.Trace(0, 0, 0);
  }
  std::free(reference.bits);
  state.SetItemsProcessed(reference.calls);
}

int Register() {
  for (const Parameter& c : kParameters) {
    benchmark::RegisterBenchmark((std::string("Tracer/") + c.name).c_str(), BM_Tracer, c);
    benchmark::RegisterBenchmark((std::string("Reference/") + c.name).c_str(), BM_Reference, c);
  }
  return 0;
}
const int registered = Register();

}  // namespace

BENCHMARK_MAIN();
