// The reference the complete mode is measured against: a supersampled
// distance-estimate classifier of the pixels the Julia set of z^2 - c passes
// through, written apart from the renderer. A pixel is on the set when one of
// its n x n samples escapes with a distance estimate below the pixel's size,
// or when it holds both escaping and bounded samples.
//
// Usage: julia_oracle RE IM WIDTH HEIGHT LEFT TOP STEP_X STEP_Y SAMPLES ITERATIONS
// Writes the pixels on the set as a PBM (P4) image on standard output. Deep
// views are followed in the long double. Where c has an attracting cycle, an
// orbit that enters a disc about one of its points that the cycle's return
// map takes well inside itself stays bounded, and is ended there.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

namespace {

struct Job {
  double cr, ci;
  int width, height;
  double left, top, sx, sy;
  int samples;
  int iterations;
  // A disc about a point of the attracting cycle that lies in its basin, or
  // none (radius 0).
  double trap_x = 0, trap_y = 0, trap_r2 = 0;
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
    double tx = static_cast<double>(x) - job.trap_x, ty = static_cast<double>(y) - job.trap_y;
    if (tx * tx + ty * ty < job.trap_r2) return -1;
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
Real AtX(const Job& job, double u) {
  return Real(job.left) + Real(u) * Real(job.sx);
}
template <typename Real>
Real AtY(const Job& job, double v) {
  return Real(job.top) - Real(v) * Real(job.sy);
}

// Every pixel's centre, followed: its estimate, or -1 when it stays bounded.
template <typename Real>
double CentreEstimate(const Job& job, int i, int j) {
  return Estimate<Real>(job, AtX<Real>(job, i + 0.5), AtY<Real>(job, j + 0.5));
}

// A pixel whose centre and every centre within this many pixels of it stay
// bounded lies inside the filled set: the set's outside is all one piece, so
// an outside point in the pixel would have to reach infinity through a gap
// between those bounded centres, narrower than a pixel and longer than this.
constexpr int kInsideReach = 4;

template <typename Real>
bool OnTheSet(const Job& job, const std::vector<double>& centres, int i, int j) {
  double size = std::min(job.sx, job.sy);
  double half_diagonal = std::hypot(job.sx, job.sy) / 2;
  auto centre_of = [&](int u, int v) {
    return centres[static_cast<std::size_t>(v) * static_cast<std::size_t>(job.width) +
                   static_cast<std::size_t>(u)];
  };
  // The estimate is at least half the true distance and at most twice it, so a
  // centre this far out has every sample of its pixel escaping beyond `size`.
  double centre = centre_of(i, j);
  if (centre >= 4 * size + 2 * half_diagonal) return false;
  if (centre < 0) {
    bool inside = true;
    for (int v = std::max(0, j - kInsideReach); v <= std::min(job.height - 1, j + kInsideReach) && inside; ++v) {
      for (int u = std::max(0, i - kInsideReach); u <= std::min(job.width - 1, i + kInsideReach); ++u) {
        if (centre_of(u, v) >= 0) {
          inside = false;
          break;
        }
      }
    }
    if (inside) return false;
  }
  bool escaped = false, stayed = false;
  for (int b = 0; b < job.samples; ++b) {
    for (int a = 0; a < job.samples; ++a) {
      // The middle sample of an odd count is the centre.
      bool middle = 2 * a + 1 == job.samples && 2 * b + 1 == job.samples;
      double d = middle ? centre
                        : Estimate<Real>(job, AtX<Real>(job, i + (a + 0.5) / job.samples),
                                         AtY<Real>(job, j + (b + 0.5) / job.samples));
      if (d >= 0 && d < size) return true;
      (d < 0 ? stayed : escaped) = true;
      if (escaped && stayed) return true;
    }
  }
  return false;
}

// The return map of a cycle of period p: z -> f^p(z).
std::complex<double> Return(std::complex<double> z, std::complex<double> c, int period) {
  for (int k = 0; k < period; ++k) z = z * z - c;
  return z;
}

// Finds the attracting cycle that the critical orbit is drawn to, and a disc
// about one of its points that the return map takes into a smaller disc about
// the same point: by the maximum principle, checked on the disc's edge, the
// return map then shrinks the whole disc toward the point (Schwarz's lemma),
// so the disc lies in the cycle's basin. Leaves the job without a trap when
// the critical orbit escapes or finds no cycle.
void FindTrap(Job& job) {
  const std::complex<double> c(job.cr, job.ci);
  std::complex<double> z = 0;
  for (int n = 0; n < 200000; ++n) {
    z = z * z - c;
    if (std::norm(z) > 1e6) return;
  }
  int period = 0;
  std::complex<double> w = z;
  for (int p = 1; p <= 4096 && period == 0; ++p) {
    w = w * w - c;
    if (std::abs(w - z) < 1e-10 * std::max(1.0, std::abs(z))) period = p;
  }
  if (period == 0) return;
  std::complex<double> multiplier = 1;
  w = z;
  for (int k = 0; k < period; ++k) {
    multiplier *= 2.0 * w;
    w = w * w - c;
  }
  if (!(std::abs(multiplier) < 1)) return;
  // Halfway between the cycle's own contraction and none.
  const double shrink = (1 + std::abs(multiplier)) / 2;
  constexpr int kEdgePoints = 1024;
  for (double r = 0.5; r > 1e-9; r *= 0.9) {
    bool inside = true;
    for (int k = 0; k < kEdgePoints && inside; ++k) {
      double angle = 2 * std::numbers::pi * k / kEdgePoints;
      std::complex<double> image = Return(z + std::polar(r, angle), c, period);
      inside = std::isfinite(image.real()) && std::abs(image - z) < shrink * r;
    }
    if (inside) {
      // The edge is checked at points: the disc kept is half the one
      // checked, clear of anything between them.
      job.trap_x = z.real();
      job.trap_y = z.imag();
      job.trap_r2 = (r / 2) * (r / 2);
      return;
    }
  }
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
  FindTrap(job);
  std::size_t row_bytes = static_cast<std::size_t>((job.width + 7) / 8);
  std::vector<unsigned char> bits(row_bytes * static_cast<std::size_t>(job.height));
  // Pixels under some ten thousand units in a double's last place are
  // followed in the long double (x86's 64-bit mantissa).
  double scale = std::max({1.0, std::fabs(job.left), std::fabs(job.top)});
  bool fine = std::min(job.sx, job.sy) < 1e4 * DBL_EPSILON * scale;
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<double> centres(static_cast<std::size_t>(job.width) *
                              static_cast<std::size_t>(job.height));
  auto share = [&](auto each_row) {
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        for (int j = static_cast<int>(w); j < job.height; j += static_cast<int>(workers)) each_row(j);
      });
    }
    for (std::thread& t : threads) t.join();
  };
  share([&](int j) {
    for (int i = 0; i < job.width; ++i) {
      centres[static_cast<std::size_t>(j) * static_cast<std::size_t>(job.width) +
              static_cast<std::size_t>(i)] =
          fine ? CentreEstimate<long double>(job, i, j) : CentreEstimate<double>(job, i, j);
    }
  });
  share([&](int j) {
    for (int i = 0; i < job.width; ++i) {
      if (fine ? OnTheSet<long double>(job, centres, i, j) : OnTheSet<double>(job, centres, i, j)) {
        bits[static_cast<std::size_t>(j) * row_bytes + static_cast<std::size_t>(i / 8)] |=
            static_cast<unsigned char>(0x80 >> (i % 8));
      }
    }
  });
  std::printf("P4\n%d %d\n", job.width, job.height);
  std::fwrite(bits.data(), 1, bits.size(), stdout);
  return 0;
}
