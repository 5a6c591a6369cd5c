// The steps a pixel that the renderer's deep scan follows, for the bench's
// rows beside the perturbation peer's.
//
// Usage: deep_steps RE IM WIDTH HEIGHT CENTRE_RE CENTRE_IM VIEW_WIDTH
// Prints {"lit": N, "steps_a_pixel": S, "steps": BUDGET}.
#include <cstdio>
#include <cstdlib>

#include "deep/deep_scan.h"
#include "pictures/parallel.h"

int main(int argc, char** argv) {
  ExactNumber re, im;
  DeepView view;
  if (argc != 8 || !ExactNumber::Read(argv[1], re) || !ExactNumber::Read(argv[2], im) ||
      !ExactNumber::Read(argv[5], view.CentreRe) || !ExactNumber::Read(argv[6], view.CentreIm) ||
      !ExactNumber::Read(argv[7], view.Width)) {
    std::fprintf(stderr, "usage: deep_steps RE IM WIDTH HEIGHT CENTRE_RE CENTRE_IM VIEW_WIDTH\n");
    return 2;
  }
  int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  PerturbedJulia julia(re, im, view, width);
  DeepScanReport report;
  ScanDeep(julia, width, height, AvailableThreads(), &report);
  std::printf("{\"lit\": %ld, \"steps_a_pixel\": %.1f, \"steps\": %d}\n", report.Lit,
              report.Steps / (static_cast<double>(width) * height), julia.MostSteps());
  return 0;
}
