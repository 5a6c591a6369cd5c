// The reference the complete mode is measured against: a supersampled
// distance-estimate classifier of the pixels the Julia set of z^2 - c passes
// through, written apart from the renderer. A pixel is on the set when one of
// its n x n samples escapes with a distance estimate below the pixel's size,
// or when it holds both escaping and bounded samples.
//
// Usage: julia_oracle RE IM WIDTH HEIGHT LEFT TOP STEP_X STEP_Y SAMPLES ITERATIONS
// Writes the pixels on the set as a PBM (P4) image on standard output. Deep
// views are followed in the long double.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Job {
  double cr, ci;
  int width, height;
  double left, top, sx, sy;
  int samples;
  int iterations;
};

constexpr double kEscapeSquared = 1e12;

// The distance estimate of z0 (|z| log|z| / |dz|), or -1 when it stays bounded,
// followed in Real.
template <typename Real>
double Estimate(const Job& job, Real x, Real y) {
  const Real cr = job.cr, ci = job.ci;
  double dx = 1, dy = 0;
  // An orbit that comes back onto a point it held before is periodic: it stays
  // bounded. "Onto" is far finer than a pixel, so that an orbit that leaves a
  // repelling point slowly is not taken for one that stays. The point kept is
  // renewed at every power of two, so a cycle of any length is caught.
  const double closest = std::min(1e-12, 1e-4 * std::min(job.sx, job.sy));
  const double closest2 = closest * closest;
  Real kept_x = x, kept_y = y;
  int renew_at = 1;
  for (int n = 0; n < job.iterations; ++n) {
    double r2 = static_cast<double>(x * x + y * y);
    double gx = static_cast<double>(x - kept_x), gy = static_cast<double>(y - kept_y);
    if (n > 0 && gx * gx + gy * gy < closest2) return -1;
    if (n == renew_at) {
      kept_x = x;
      kept_y = y;
      renew_at *= 2;
    }
    if (r2 > kEscapeSquared) {
      double d = std::sqrt(r2) * std::log(r2) / 2 / std::sqrt(dx * dx + dy * dy);
      return std::isnan(d) ? 0 : d;
    }
    double u = static_cast<double>(x), v = static_cast<double>(y);
    double t = 2 * (u * dx - v * dy);
    dy = 2 * (u * dy + v * dx);
    dx = t;
    Real nx = x * x - y * y - cr;
    y = 2 * x * y - ci;
    x = nx;
  }
  return -1;
}

template <typename Real>
bool OnTheSet(const Job& job, int i, int j) {
  double size = std::min(job.sx, job.sy);
  double half_diagonal = std::hypot(job.sx, job.sy) / 2;
  auto at_x = [&](double u) { return Real(job.left) + Real(u) * Real(job.sx); };
  auto at_y = [&](double v) { return Real(job.top) - Real(v) * Real(job.sy); };
  // The estimate is at least half the true distance and at most twice it, so a
  // centre this far out has every sample of its pixel escaping beyond `size`.
  double centre = Estimate<Real>(job, at_x(i + 0.5), at_y(j + 0.5));
  if (centre >= 4 * size + 2 * half_diagonal) return false;
  bool escaped = false, stayed = false;
  for (int b = 0; b < job.samples; ++b) {
    for (int a = 0; a < job.samples; ++a) {
      double d = Estimate<Real>(job, at_x(i + (a + 0.5) / job.samples),
                                at_y(j + (b + 0.5) / job.samples));
      if (d >= 0 && d < size) return true;
      (d < 0 ? stayed : escaped) = true;
      if (escaped && stayed) return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(stderr, "usage: julia_oracle RE IM W H LEFT TOP SX SY SAMPLES ITERATIONS\n");
    return 2;
  }
  Job job{std::atof(argv[1]), std::atof(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
          std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7]), std::atof(argv[8]),
          std::atoi(argv[9]), std::atoi(argv[10])};
  std::size_t row_bytes = static_cast<std::size_t>((job.width + 7) / 8);
  std::vector<unsigned char> bits(row_bytes * static_cast<std::size_t>(job.height));
  // Pixels under some ten thousand units in a double's last place are
  // followed in the long double (x86's 64-bit mantissa).
  double scale = std::max({1.0, std::fabs(job.left), std::fabs(job.top)});
  bool fine = std::min(job.sx, job.sy) < 1e4 * DBL_EPSILON * scale;
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (int j = static_cast<int>(w); j < job.height; j += static_cast<int>(workers)) {
        for (int i = 0; i < job.width; ++i) {
          if (fine ? OnTheSet<long double>(job, i, j) : OnTheSet<double>(job, i, j)) {
            bits[static_cast<std::size_t>(j) * row_bytes + static_cast<std::size_t>(i / 8)] |=
                static_cast<unsigned char>(0x80 >> (i % 8));
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::printf("P4\n%d %d\n", job.width, job.height);
  std::fwrite(bits.data(), 1, bits.size(), stdout);
  return 0;
}
