// The reference the locus pictures are measured against: a supersampled
// classifier of the pixels of a view of the Mandelbrot set, written apart from
// the renderer. Each sample c is followed under z -> z^2 + c from 0: it is
// outside when its orbit escapes (with its distance estimate), inside when an
// attracting cycle is found for it (the main cardioid and the period-2 disc
// by their closed forms, any other by its orbit settling onto a cycle, to
// the rounding of its steps, whose multiplier is below 1), and undecided when
// neither happens within the steps allowed.
//
// Usage: locus_oracle WIDTH HEIGHT LEFT TOP STEP_X STEP_Y SIGN SAMPLES ITERATIONS
// The pixel grid is in the plane of c for z^2 + c when SIGN is 1, or of its
// negative (the program's z^2 - c) when SIGN is -1. Writes a PGM (P5) image on
// standard output, a byte a pixel, the sum of:
//   1  the set passes through the pixel: one of its SAMPLES x SAMPLES samples
//      is inside, or escapes with a distance estimate below the pixel's size,
//      or the samples both escape and do not;
//   2  the pixel's centre is inside;
//   4  every sample is undecided.
// Views with pixels under ten thousand units in a double's last place are
// followed in the long double (x86's 64-bit mantissa).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

struct Job {
  int width, height;
  double left, top, sx, sy;
  double sign;
  int samples;
  long iterations;
};

constexpr double kEscapeSquared = 1e16;

enum Kind { kOutside, kInside, kUndecided };

struct Fate {
  Kind kind = kUndecided;
  double distance = 0;  // the estimate, when outside
};

// True when c lies in the main cardioid or the period-2 disc, where the fixed
// point's multiplier 1 - sqrt(1 - 4c) or the 2-cycle's 4 (c + 1) is below 1.
template <typename Real>
bool ClosedFormInside(Real cr, Real ci) {
  Real x = cr - Real(0.25);
  Real q = x * x + ci * ci;
  if (q * (q + x) < Real(0.25) * ci * ci) return true;
  Real y = cr + 1;
  return y * y + ci * ci < Real(1) / 16;
}

// Whether the orbit at z, back within `close` of where it was `p` steps
// before, has settled on an attracting cycle: the next p steps bring it back
// as near again, and the derivative of those p steps (the cycle's multiplier,
// to the orbit's nearness) is below 1.
template <typename Real>
bool SettledOnAttractingCycle(Real cr, Real ci, Real zx, Real zy, long p, Real close) {
  Real x = zx, y = zy, mx = 1, my = 0;
  for (long k = 0; k < p; ++k) {
    Real t = 2 * (x * mx - y * my);
    my = 2 * (x * my + y * mx);
    mx = t;
    Real nx = x * x - y * y + cr;
    y = 2 * x * y + ci;
    x = nx;
  }
  Real gx = x - zx, gy = y - zy;
  if (!(gx * gx + gy * gy < close * close)) return false;
  return mx * mx + my * my < Real(1) - Real(1e-9);
}

// The fate of c: escapes (the distance estimate |z| log |z| / |dz/dc|), is
// drawn to an attracting cycle, or neither within the job's steps. An orbit
// back within a hair's breadth of the point kept (renewed at every power of
// two, so that a cycle of any length comes round within a window) is tried
// once a window.
template <typename Real>
Fate Follow(const Job& job, Real cr, Real ci) {
  if (ClosedFormInside(cr, ci)) return {kInside, 0};
  Real x = 0, y = 0;
  double dx = 0, dy = 0;
  Real kx = 0, ky = 0;
  long kept_at = 0, renew_at = 1;
  bool tried = false;
  // Orbits settle on a cycle to about the rounding of their steps.
  const Real close = std::is_same_v<Real, double> ? Real(1e-11) : Real(1e-14);
  for (long n = 0; n < job.iterations; ++n) {
    Real x2 = x * x, y2 = y * y;
    auto r2 = static_cast<double>(x2 + y2);
    if (r2 > kEscapeSquared) {
      double d = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(dx, dy);
      return {kOutside, std::isfinite(d) ? d : 0};
    }
    if (n > 0 && !tried) {
      Real gx = x - kx, gy = y - ky;
      Real scale = std::max(Real(1), std::abs(x) + std::abs(y));
      if (gx * gx + gy * gy < close * close * scale * scale) {
        if (SettledOnAttractingCycle(cr, ci, x, y, n - kept_at, 2 * close * scale))
          return {kInside, 0};
        tried = true;
      }
    }
    if (n == renew_at) {
      kx = x, ky = y;
      kept_at = n;
      renew_at *= 2;
      tried = false;
    }
    auto u = static_cast<double>(x), v = static_cast<double>(y);
    double t = 2 * (u * dx - v * dy) + 1;
    dy = 2 * (u * dy + v * dx);
    dx = t;
    Real nx = x2 - y2 + cr;
    y = 2 * x * y + ci;
    x = nx;
  }
  return {kUndecided, 0};
}

// A pixel whose centre and every centre within this many pixels of it are
// inside lies inside: the outside of the set is all one piece, so an outside
// point in the pixel would have to reach infinity through a gap between those
// centres, narrower than a pixel and longer than this.
constexpr int kInsideReach = 4;

template <typename Real>
void Classify(const Job& job, std::vector<unsigned char>& out) {
  const std::size_t w = static_cast<std::size_t>(job.width);
  const std::size_t pixels = w * static_cast<std::size_t>(job.height);
  std::vector<Fate> centres(pixels);
  auto at = [&](double u, double v, Real& cr, Real& ci) {
    cr = Real(job.sign) * (Real(job.left) + Real(u) * Real(job.sx));
    ci = Real(job.sign) * (Real(job.top) - Real(v) * Real(job.sy));
  };
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  auto share = [&](auto row) {
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) {
      threads.emplace_back([&, t] {
        for (int j = static_cast<int>(t); j < job.height; j += static_cast<int>(workers)) row(j);
      });
    }
    for (std::thread& thread : threads) thread.join();
  };
  share([&](int j) {
    for (int i = 0; i < job.width; ++i) {
      Real cr, ci;
      at(i + 0.5, j + 0.5, cr, ci);
      centres[static_cast<std::size_t>(j) * w + static_cast<std::size_t>(i)] = Follow(job, cr, ci);
    }
  });
  const double size = std::min(job.sx, job.sy);
  const double half_diagonal = std::hypot(job.sx, job.sy) / 2;
  const int s = job.samples;
  share([&](int j) {
    for (int i = 0; i < job.width; ++i) {
      std::size_t p = static_cast<std::size_t>(j) * w + static_cast<std::size_t>(i);
      const Fate& centre = centres[p];
      unsigned char code = centre.kind == kInside ? 2 : 0;
      // The estimate is at least half the true distance and at most twice it,
      // so a centre this far out has every sample of its pixel escaping
      // beyond the pixel's size.
      if (centre.kind == kOutside && centre.distance >= 4 * size + 2 * half_diagonal) {
        out[p] = code;
        continue;
      }
      if (centre.kind == kInside) {
        bool inside = true;
        for (int v = std::max(0, j - kInsideReach);
             v <= std::min(job.height - 1, j + kInsideReach) && inside; ++v) {
          for (int u = std::max(0, i - kInsideReach);
               u <= std::min(job.width - 1, i + kInsideReach) && inside; ++u) {
            inside = centres[static_cast<std::size_t>(v) * w + static_cast<std::size_t>(u)].kind ==
                     kInside;
          }
        }
        if (inside) {
          out[p] = code | 1;
          continue;
        }
      }
      bool on = false, escaped = false, stayed = false, undecided_all = true;
      for (int b = 0; b < s && !on; ++b) {
        for (int a = 0; a < s && !on; ++a) {
          Fate f;
          if (s % 2 == 1 && 2 * a + 1 == s && 2 * b + 1 == s) {
            f = centre;
          } else {
            Real cr, ci;
            at(i + (a + 0.5) / s, j + (b + 0.5) / s, cr, ci);
            f = Follow(job, cr, ci);
          }
          undecided_all = undecided_all && f.kind == kUndecided;
          if (f.kind == kInside || (f.kind == kOutside && f.distance < size)) on = true;
          (f.kind == kOutside ? escaped : stayed) = true;
          if (escaped && stayed) on = true;
        }
      }
      if (on) code |= 1;
      if (!on && undecided_all) code |= 4;
      out[p] = code;
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr,
                 "usage: locus_oracle WIDTH HEIGHT LEFT TOP STEP_X STEP_Y SIGN SAMPLES "
                 "ITERATIONS\n");
    return 2;
  }
  Job job{std::atoi(argv[1]), std::atoi(argv[2]), std::atof(argv[3]),
          std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]),
          std::atof(argv[7]), std::atoi(argv[8]), std::atol(argv[9])};
  if (job.width < 1 || job.height < 1 || job.samples < 1 || job.iterations < 1 ||
      (job.sign != 1 && job.sign != -1)) {
    std::fprintf(stderr, "locus_oracle: bad arguments\n");
    return 2;
  }
  std::vector<unsigned char> out(static_cast<std::size_t>(job.width) *
                                 static_cast<std::size_t>(job.height));
  double scale = std::max({1.0, std::fabs(job.left), std::fabs(job.top)});
  bool fine = std::min(job.sx, job.sy) < 1e4 * DBL_EPSILON * scale;
  if (fine) {
    Classify<long double>(job, out);
  } else {
    Classify<double>(job, out);
  }
  std::printf("P5\n%d %d\n7\n", job.width, job.height);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
