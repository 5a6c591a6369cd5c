// The cost of KeyWaiting per call, amortised over the 256,001 calls of the
// largest drawing, with the display named by the first argument: "window" (run
// it under an X server) or "memory".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/testing.h"

namespace {

constexpr int kCalls = 256001;

void BM_KeyWaiting(benchmark::State& state) {
  long waiting = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) waiting += KeyWaiting();
  }
  benchmark::DoNotOptimize(waiting);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_KeyWaiting);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "window") != 0 && std::strcmp(argv[1], "memory") != 0)) {
    std::fprintf(stderr, "usage: %s window|memory [benchmark flags]\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "memory") == 0) UseMemoryDisplay();
  for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
  InitGraph(1, 4, "");
  argv[1] = argv[0];
  --argc;
  ++argv;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseDisplay();
}
