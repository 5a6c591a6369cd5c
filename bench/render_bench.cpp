// Times the renderer's methods in one process, for bench/run.py:
//   render_bench screen RE IM     the tracer and the complete mode on the CGA screen
//   render_bench size W H RE IM   the complete mode at W x H, the program's view
//   render_bench reference W H RE IM
//                                 the reference: the same test of a pixel made at
//                                 every pixel, the plain distance-estimate way
// Each prints one JSON object: median seconds of a few runs and the lit count.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "julia/scales.h"
#include "pictures/grid.h"
#include "render/render.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kIterations = 2000;  // the complete mode's limit
constexpr double kEscapeSquared = 1e10;

template <typename Run>
double MedianSeconds(int runs, Run run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    Clock::time_point start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

RenderOptions Options(double re, double im) {
  RenderOptions options;
  options.ParamRe = re;
  options.ParamIm = im;
  options.Seed = 1;
  options.Output = "-";
  options.Raw = true;
  return options;
}

long Render(const RenderOptions& options) {
  PngPicture picture;
  RenderReport report;
  std::string error;
  if (!RenderPicture(options, picture, report, error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    std::exit(1);
  }
  return report.LitCount;
}

// 0 escapes far, 1 escapes near, 2 stays.
int Classify(double x, double y, double cr, double ci, double near) {
  double dx = 1, dy = 0;
  // An orbit back on a point it held (kept anew at each power of two) is
  // periodic: it stays. This spares the reference most of the interior's steps.
  double kept_x = x, kept_y = y;
  int renew_at = 1;
  for (int n = 0; n < kIterations; ++n) {
    double gx = x - kept_x, gy = y - kept_y;
    if (n > 0 && gx * gx + gy * gy < 1e-24) return 2;
    if (n == renew_at) {
      kept_x = x;
      kept_y = y;
      renew_at *= 2;
    }
    double x2 = x * x, y2 = y * y, r2 = x2 + y2;
    if (r2 > kEscapeSquared) {
      double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(dx, dy);
      return estimate >= near ? 0 : 1;
    }
    double t = 2 * (x * dx - y * dy);
    dy = 2 * (x * dy + y * dx);
    dx = t;
    y = 2 * x * y - ci;
    x = x2 - y2 - cr;
  }
  return 2;
}

// Every pixel classified, then lit where the complete mode would light it.
long Reference(const PixelGrid& grid, double cr, double ci) {
  std::vector<uint8_t> fate(static_cast<std::size_t>(grid.Width) *
                            static_cast<std::size_t>(grid.Height));
  for (int j = 0; j < grid.Height; ++j) {
    for (int i = 0; i < grid.Width; ++i) {
      fate[static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.Width) +
           static_cast<std::size_t>(i)] =
          static_cast<uint8_t>(Classify(grid.CentreRe(i), grid.CentreIm(j), cr, ci, grid.StepX));
    }
  }
  long lit = 0;
  auto at = [&](int i, int j) {
    return fate[static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.Width) +
                static_cast<std::size_t>(i)];
  };
  for (int j = 0; j < grid.Height; ++j) {
    for (int i = 0; i < grid.Width; ++i) {
      int f = at(i, j);
      bool on = f == 1;
      if (f == 2) {
        on = (i > 0 && at(i - 1, j) != 2) || (i + 1 < grid.Width && at(i + 1, j) != 2) ||
             (j > 0 && at(i, j - 1) != 2) || (j + 1 < grid.Height && at(i, j + 1) != 2);
      }
      lit += on;
    }
  }
  return lit;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "screen" && argc == 4) {
    RenderOptions options = Options(std::atof(argv[2]), std::atof(argv[3]));
    long traced = 0, complete = 0;
    // Taken in turn, so that a change in the machine's load moves both alike.
    std::vector<double> tracer_times, complete_times;
    for (int run = 0; run < 2 * kRuns + 1; ++run) {
      options.ChosenMethod = Method::kTracer;
      tracer_times.push_back(MedianSeconds(1, [&] { traced = Render(options); }));
      options.ChosenMethod = Method::kComplete;
      complete_times.push_back(MedianSeconds(1, [&] { complete = Render(options); }));
    }
    std::sort(tracer_times.begin(), tracer_times.end());
    std::sort(complete_times.begin(), complete_times.end());
    double tracer_s = tracer_times[tracer_times.size() / 2];
    double complete_s = complete_times[complete_times.size() / 2];
    std::printf(
        "{\"tracer_s\": %.6g, \"complete_s\": %.6g, \"tracer_lit\": %ld, "
        "\"complete_lit\": %ld}\n",
        tracer_s, complete_s, traced, complete);
    return 0;
  }
  if ((mode == "size" || mode == "reference") && argc == 6) {
    RenderOptions options = Options(std::atof(argv[4]), std::atof(argv[5]));
    options.Raw = false;
    options.SizeGiven = true;
    options.Width = std::atoi(argv[2]);
    options.Height = std::atoi(argv[3]);
    options.ChosenMethod = Method::kComplete;
    long lit = 0;
    double seconds;
    if (mode == "size") {
      seconds = MedianSeconds(kRuns, [&] { lit = Render(options); });
    } else {
      Scales scales = ScalesFor(DisplayAspect(), DisplayMaxY());
      PixelGrid grid = FittedGrid(options.Width, options.Height, ProgramView(scales), scales);
      seconds = MedianSeconds(1, [&] { lit = Reference(grid, *options.ParamRe, *options.ParamIm); });
    }
    std::printf("{\"seconds\": %.6g, \"lit\": %ld}\n", seconds, lit);
    return 0;
  }
  std::fprintf(stderr, "usage: render_bench screen RE IM | size|reference W H RE IM\n");
  return 2;
}
