// The reference the complete mode is measured against: a supersampled
// distance-estimate classifier of the pixels the Julia set of z^2 - c passes
// through, written apart from the renderer. A pixel is on the set when one of
// its n x n samples escapes with a distance estimate below the pixel's size,
// or when it holds both escaping and bounded samples.
//
// Usage: julia_oracle RE IM WIDTH HEIGHT LEFT TOP STEP_X STEP_Y SAMPLES ITERATIONS
// Writes the pixels on the set as a PBM (P4) image on standard output.
#include <algorithm>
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

// The distance estimate of z0 (|z| log|z| / |dz|), or -1 when it stays bounded.
double Estimate(const Job& job, double x, double y) {
  double dx = 1, dy = 0;
  // An orbit that comes back onto a point it held before is periodic to the
  // precision of a double: it stays bounded. The point kept is renewed at
  // every power of two, so a cycle of any length is caught.
  double kept_x = x, kept_y = y;
  int renew_at = 1;
  for (int n = 0; n < job.iterations; ++n) {
    double r2 = x * x + y * y;
    double gx = x - kept_x, gy = y - kept_y;
    if (n > 0 && gx * gx + gy * gy < 1e-24) return -1;
    if (n == renew_at) {
      kept_x = x;
      kept_y = y;
      renew_at *= 2;
    }
    if (r2 > kEscapeSquared) {
      double d = std::sqrt(r2) * std::log(r2) / 2 / std::sqrt(dx * dx + dy * dy);
      return std::isnan(d) ? 0 : d;
    }
    double t = 2 * (x * dx - y * dy);
    dy = 2 * (x * dy + y * dx);
    dx = t;
    double nx = x * x - y * y - job.cr;
    y = 2 * x * y - job.ci;
    x = nx;
  }
  return -1;
}

bool OnTheSet(const Job& job, int i, int j) {
  double size = std::min(job.sx, job.sy);
  double half_diagonal = std::hypot(job.sx, job.sy) / 2;
  double cx = job.left + (i + 0.5) * job.sx;
  double cy = job.top - (j + 0.5) * job.sy;
  // The estimate is at least half the true distance and at most twice it, so a
  // centre this far out has every sample of its pixel escaping beyond `size`.
  double centre = Estimate(job, cx, cy);
  if (centre >= 4 * size + 2 * half_diagonal) return false;
  bool escaped = false, stayed = false;
  for (int b = 0; b < job.samples; ++b) {
    for (int a = 0; a < job.samples; ++a) {
      double x = job.left + (i + (a + 0.5) / job.samples) * job.sx;
      double y = job.top - (j + (b + 0.5) / job.samples) * job.sy;
      double d = Estimate(job, x, y);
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
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (int j = static_cast<int>(w); j < job.height; j += static_cast<int>(workers)) {
        for (int i = 0; i < job.width; ++i) {
          if (OnTheSet(job, i, j)) {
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
