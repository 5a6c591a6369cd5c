// The peers that bench/run.py times the locus map against, as whole processes
// writing the same one-bit PNG, on every core (OpenMP, rows handed out as
// threads come free), in doubles, eight orbits at a time in vectors (AVX2
// where the processor has it: the file is built for the machine it runs on):
//   locus_peer de WIDTH HEIGHT STEPS OUT.png [RE,IM,WIDTH]
//     escape time and distance estimate: each pixel's c followed from 0 under
//     z -> z^2 + c (the textbook's c, as --textbook --view takes it) for up to
//     STEPS steps, lit where it stays or where its estimate |z| log|z| / |dz|
//     puts the set within a pixel; no shortcut of its own (no cardioid, no
//     periodicity: every bounded orbit takes all STEPS).
//   locus_peer test WIDTH HEIGHT OUT.png [RE,IM,WIDTH]
//     the parameter search's boundedness test in doubles: 200 steps of
//     z -> z^2 - c (the program's c) within |z|^2 <= 10000, and its traps in
//     the main cardioid and the period-2 disc that end the orbits drawn onto
//     their cycle; lit where c passes.
// Without a view, the locus map's own box: -1.2 .. 2.2 by -1.2 .. 1.2 in the
// program's c (-2.2 .. 1.2 in the textbook's), fitted and centred.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/grid.h"
#include "render/png_file.h"
#include "render/whole_file.h"

namespace {

using Lanes = double __attribute__((vector_size(32)));
using Mask = decltype(Lanes{} < Lanes{});
constexpr int kLanes = 4;
constexpr int kGroups = 2;

// The locus map's escape radius (squared), so that the estimates compare.
constexpr double kEscapeSquared = 1e10;
constexpr int kTestSteps = 200;
constexpr double kTestBound = 10000;

bool Any(const Mask& m) {
  return (m[0] | m[1] | m[2] | m[3]) != 0;
}

// The discs the test traps orbits in, for one c: up to two, centre and
// radius, each mapped into the next by z -> z^2 - c (as the test verifies).
struct Trap {
  int discs = 0;
  std::complex<double> centre[2];
  double radius[2] = {0, 0};
};

Trap TrapFor(std::complex<double> c) {
  constexpr double kRounding = 1e-9, kReach = 3;
  Trap trap;
  if (std::norm(c) < 0.5625) {
    std::complex<double> alpha = (1.0 - std::sqrt(1.0 + 4.0 * c)) / 2.0;
    double multiplier = 2 * std::abs(alpha);
    if (multiplier < 1) {
      trap.discs = 1;
      trap.centre[0] = alpha;
      trap.radius[0] = 1 - multiplier;
    }
  } else if (std::norm(c - 1.0) < 0.0625) {
    std::complex<double> root = std::sqrt(4.0 * c - 3.0);
    trap.discs = 2;
    trap.centre[0] = (-1.0 + root) / 2.0;
    trap.centre[1] = (-1.0 - root) / 2.0;
    trap.radius[0] = std::sqrt(2 * std::abs(trap.centre[1]) + 0.01);
    trap.radius[1] = std::sqrt(2 * std::abs(trap.centre[0]) + 0.01);
  }
  if (trap.discs == 0) return trap;
  double shape[2] = {trap.radius[0], trap.radius[1]};
  for (double scale : {0.9, 0.5, 0.25, 0.1, 0.03, 0.01}) {
    bool verified = true;
    for (int k = 0; k < trap.discs; ++k) trap.radius[k] = shape[k] * scale;
    for (int k = 0; k < trap.discs && verified; ++k) {
      int next = (k + 1) % trap.discs;
      std::complex<double> p = trap.centre[k];
      double rho = trap.radius[k];
      verified =
          std::abs(p) + rho <= kReach &&
          std::abs(p * p - c - trap.centre[next]) + 2 * std::abs(p) * rho + rho * rho + kRounding <=
              trap.radius[next];
    }
    if (verified) {
      for (int k = 0; k < trap.discs; ++k) trap.radius[k] *= 0.999;
      return trap;
    }
  }
  return Trap{};
}

// One row of pixels: the lanes take its pixels as they come free.
struct Row {
  const PixelGrid& grid;
  int j;
  double sign;  // c = sign * (the grid's point)
  uint8_t* lit;
  int next = 0;
  int busy = 0;
};

struct Group {
  Lanes cr, ci, x, y, dx, dy;
  Lanes t0x, t0y, t0r2, t1x, t1y, t1r2;  // the test's trap discs
  Mask n;
  int pixel[kLanes];
};

// The escape-time and distance-estimate peer: a row's pixels, lit or not.
void EstimateRow(Row& row, long steps) {
  const double pixel = std::max(row.grid.StepX, row.grid.StepY);
  const double y0 = row.sign * row.grid.CentreIm(row.j);
  Group groups[kGroups];
  auto take = [&](Group& g, int lane) {
    if (g.pixel[lane] >= 0) {
      double r2 = g.x[lane] * g.x[lane] + g.y[lane] * g.y[lane];
      bool on = true;
      if (r2 > kEscapeSquared) {
        double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(g.dx[lane], g.dy[lane]);
        on = !(estimate >= pixel);
      }
      row.lit[g.pixel[lane]] = on;
      --row.busy;
    }
    if (row.next < row.grid.Width) {
      g.pixel[lane] = row.next;
      g.cr[lane] = row.sign * row.grid.CentreRe(row.next++);
      g.ci[lane] = y0;
      g.x[lane] = g.y[lane] = g.dx[lane] = g.dy[lane] = 0;
      g.n[lane] = 0;
      ++row.busy;
    } else {
      g.pixel[lane] = -1;
      g.x[lane] = g.y[lane] = NAN;
      g.n[lane] = INT64_MIN / 2;
    }
  };
  for (Group& g : groups) {
    for (int lane = 0; lane < kLanes; ++lane) {
      g.pixel[lane] = -1;
      take(g, lane);
    }
  }
  while (row.busy > 0) {
    for (Group& g : groups) {
      Mask ended = (g.x * g.x + g.y * g.y > kEscapeSquared) | (g.n >= steps);
      if (Any(ended)) {
        for (int lane = 0; lane < kLanes; ++lane)
          if (ended[lane]) take(g, lane);
        continue;
      }
      Lanes x2 = g.x * g.x, y2 = g.y * g.y;
      Lanes ndx = 2 * (g.x * g.dx - g.y * g.dy) + 1;
      g.dy = 2 * (g.x * g.dy + g.y * g.dx);
      g.dx = ndx;
      g.y = 2 * g.x * g.y + g.ci;
      g.x = x2 - y2 + g.cr;
      g.n += 1;
    }
  }
}

// The search's test over a row: lit where c passes.
void TestRow(Row& row) {
  const double y0 = row.sign * row.grid.CentreIm(row.j);
  Group groups[kGroups];
  auto take = [&](Group& g, int lane, bool passed) {
    if (g.pixel[lane] >= 0) {
      row.lit[g.pixel[lane]] = passed;
      --row.busy;
    }
    if (row.next < row.grid.Width) {
      double cr = row.sign * row.grid.CentreRe(row.next);
      Trap trap = TrapFor({cr, y0});
      g.pixel[lane] = row.next++;
      g.cr[lane] = cr;
      g.ci[lane] = y0;
      g.x[lane] = g.y[lane] = 0;
      g.t0x[lane] = trap.centre[0].real();
      g.t0y[lane] = trap.centre[0].imag();
      g.t0r2[lane] = trap.discs > 0 ? trap.radius[0] * trap.radius[0] : -1;
      g.t1x[lane] = trap.centre[1].real();
      g.t1y[lane] = trap.centre[1].imag();
      g.t1r2[lane] = trap.discs > 1 ? trap.radius[1] * trap.radius[1] : -1;
      g.n[lane] = 0;
      ++row.busy;
    } else {
      g.pixel[lane] = -1;
      g.x[lane] = g.y[lane] = NAN;
      g.t0r2[lane] = g.t1r2[lane] = -1;
      g.n[lane] = INT64_MIN / 2;
    }
  };
  for (Group& g : groups) {
    for (int lane = 0; lane < kLanes; ++lane) {
      g.pixel[lane] = -1;
      take(g, lane, false);
    }
  }
  while (row.busy > 0) {
    for (Group& g : groups) {
      Lanes x2 = g.x * g.x, y2 = g.y * g.y;
      Lanes ax = g.x - g.t0x, ay = g.y - g.t0y, bx = g.x - g.t1x, by = g.y - g.t1y;
      Mask trapped = (ax * ax + ay * ay <= g.t0r2) | (bx * bx + by * by <= g.t1r2);
      Mask escaped = x2 + y2 > kTestBound;
      Mask ended = trapped | escaped | (g.n >= kTestSteps);
      if (Any(ended)) {
        for (int lane = 0; lane < kLanes; ++lane)
          if (ended[lane]) take(g, lane, escaped[lane] == 0);
        continue;
      }
      Lanes ny = 2 * g.x * g.y - g.ci;
      g.x = x2 - y2 - g.cr;
      g.y = ny;
      g.n += 1;
    }
  }
}

[[noreturn]] void PngFailed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "locus_peer: libpng: %s\n", message);
  std::exit(1);
}

// Greyscale, one bit a pixel, at libpng's default filter and zlib level, as the
// renderer writes it.
std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& packed,
                            std::size_t stride) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) PngFailed(png, "out of memory");
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int j = 0; j < height; ++j)
    png_write_row(png, packed.data() + static_cast<std::size_t>(j) * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: locus_peer de WIDTH HEIGHT STEPS OUT.png [RE,IM,WIDTH]\n"
               "       locus_peer test WIDTH HEIGHT OUT.png [RE,IM,WIDTH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const bool estimate = std::strcmp(argv[1], "de") == 0;
  if (!estimate && std::strcmp(argv[1], "test") != 0) return Usage();
  const int fixed = estimate ? 6 : 5;
  if (argc != fixed && argc != fixed + 1) return Usage();
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const long steps = estimate ? std::atol(argv[4]) : kTestSteps;
  const char* out = argv[fixed - 1];
  if (width < 1 || height < 1 || width > 65536 || height > 65536 || steps < 1) return Usage();
  // The grid is in the plane the pictures are drawn in: the textbook's c for
  // the estimate, as the map's --textbook views; the program's for the test.
  PixelGrid grid = FitGrid(width, height, estimate ? -0.5 : 0.5, 0, 3.4, 2.4);
  if (argc == fixed + 1) {
    View view{};
    if (std::sscanf(argv[fixed], "%lf,%lf,%lf", &view.CentreRe, &view.CentreIm, &view.Width) != 3)
      return Usage();
    grid = SquareGrid(width, height, view);
  }
  const auto w = static_cast<std::size_t>(width);
  std::vector<uint8_t> lit(w * static_cast<std::size_t>(height));
#pragma omp parallel for schedule(dynamic)
  for (int j = 0; j < height; ++j) {
    Row row{grid, j, 1, lit.data() + static_cast<std::size_t>(j) * w};
    if (estimate) {
      EstimateRow(row, steps);
    } else {
      TestRow(row);
    }
  }
  const std::size_t stride = (w + 7) / 8;
  std::vector<uint8_t> packed(stride * static_cast<std::size_t>(height));
  for (int j = 0; j < height; ++j) {
    for (std::size_t i = 0; i < w; ++i) {
      if (lit[static_cast<std::size_t>(j) * w + i])
        packed[static_cast<std::size_t>(j) * stride + i / 8] |=
            static_cast<uint8_t>(0x80u >> (i % 8));
    }
  }
  std::string error;
  if (!WriteWholeFile(out, Encode(width, height, packed, stride), error)) {
    std::fprintf(stderr, "locus_peer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
