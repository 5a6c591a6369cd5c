// The reference the complete mode is measured against: a supersampled
// distance-estimate classifier of the pixels the Julia set of z^2 - c passes
// through, written apart from the renderer. A pixel is on the set when one of
// its n x n samples escapes with a distance estimate below the pixel's size,
// or when it holds both escaping and bounded samples.
//
// Usage: julia_oracle RE IM WIDTH HEIGHT LEFT TOP STEP_X STEP_Y SAMPLES ITERATIONS
//                     [orbit=N] [preimages=D]
// Writes the pixels on the set as a PBM (P4) image on standard output. Where
// the estimate is blind, points known to lie on the set light their pixels
// too: orbit=N the first N points of the critical orbit and their negatives
// (for a c with a Siegel disk, whose boundary the orbit is dense in, and whose
// outside near it escapes too slowly to be followed), preimages=D every
// preimage of the repelling fixed point down to depth D (for dust far from the
// locus, whose estimate overshoots the distance many times over). Deep
// views are followed in the long double. Where c has an attracting cycle, an
// orbit that enters a disc about one of its points that the cycle's return
// map takes well inside itself stays bounded, and is ended there. Orbits are
// followed four side by side (in one AVX2 vector where the processor has it),
// each with the arithmetic it would have alone, so the picture is the same.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <type_traits>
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

// One orbit being followed: the point, the derivative, and the point kept for
// the periodicity test.
template <typename Real>
struct Orbit {
  Real x, y, kept_x, kept_y;
  double dx = 1, dy = 0;
  int n = 0, renew_at = 1;
  std::size_t tag = 0;
};

template <typename Real>
Orbit<Real> StartOrbit(Real x, Real y, std::size_t tag) {
  Orbit<Real> o{x, y, x, y};
  o.tag = tag;
  return o;
}

// One step of the orbit; true when it is done, with `d` its distance estimate
// (|z| log|z| / |dz|), or -1 when it stays bounded.
template <typename Real>
bool Step(const Job& job, double closest2, Orbit<Real>& o, double& d) {
  if (o.n >= job.iterations) {
    d = -1;
    return true;
  }
  const Real cr = job.cr, ci = job.ci;
  double r2 = static_cast<double>(o.x * o.x + o.y * o.y);
  double gx = static_cast<double>(o.x - o.kept_x), gy = static_cast<double>(o.y - o.kept_y);
  double tx = static_cast<double>(o.x) - job.trap_x, ty = static_cast<double>(o.y) - job.trap_y;
  if ((o.n > 0 && gx * gx + gy * gy < closest2) || tx * tx + ty * ty < job.trap_r2) {
    d = -1;
    return true;
  }
  if (o.n == o.renew_at) {
    o.kept_x = o.x;
    o.kept_y = o.y;
    o.renew_at *= 2;
  }
  if (r2 > kEscapeSquared) {
    d = std::sqrt(r2) * std::log(r2) / 2 / std::sqrt(o.dx * o.dx + o.dy * o.dy);
    if (std::isnan(d)) d = 0;
    return true;
  }
  double u = static_cast<double>(o.x), v = static_cast<double>(o.y);
  double t = 2 * (u * o.dx - v * o.dy);
  o.dy = 2 * (u * o.dy + v * o.dx);
  o.dx = t;
  Real nx = o.x * o.x - o.y * o.y - cr;
  o.y = 2 * o.x * o.y - ci;
  o.x = nx;
  ++o.n;
  return false;
}

// How many steps all the orbits may take before one of them reaches the end
// of its steps or a renewal of its kept point; none while one has not yet taken
// its first step, to which the periodicity test does not apply.
template <typename Real, int kLanes>
int BurstSteps(const Job& job, const Orbit<Real> (&orbits)[kLanes]) {
  int steps = job.iterations;
  for (const Orbit<Real>& o : orbits) {
    if (o.n == 0) return 0;
    steps = std::min(steps, std::min(o.renew_at, job.iterations) - o.n);
  }
  return steps;
}

// Steps the orbits side by side while none of them meets the end of its steps,
// a renewal of its kept point or an exit test that holds; the same arithmetic as
// Step's, so that each orbit ends exactly where Step alone would end it.
template <typename Real, int kLanes>
void Burst(const Job& job, double closest2, Orbit<Real> (&orbits)[kLanes]) {
  const int steps = BurstSteps(job, orbits);
  if (steps <= 0) return;
  const Real cr = job.cr, ci = job.ci;
  Real x[kLanes], y[kLanes], kept_x[kLanes], kept_y[kLanes];
  double dx[kLanes], dy[kLanes];
  for (int k = 0; k < kLanes; ++k) {
    x[k] = orbits[k].x, y[k] = orbits[k].y;
    kept_x[k] = orbits[k].kept_x, kept_y[k] = orbits[k].kept_y;
    dx[k] = orbits[k].dx, dy[k] = orbits[k].dy;
  }
  int done = 0;
  for (; done < steps; ++done) {
    bool exit = false;
    for (int k = 0; k < kLanes; ++k) {
      double r2 = static_cast<double>(x[k] * x[k] + y[k] * y[k]);
      double gx = static_cast<double>(x[k] - kept_x[k]), gy = static_cast<double>(y[k] - kept_y[k]);
      double tx = static_cast<double>(x[k]) - job.trap_x,
             ty = static_cast<double>(y[k]) - job.trap_y;
      exit |= (gx * gx + gy * gy < closest2) | (tx * tx + ty * ty < job.trap_r2) |
              (r2 > kEscapeSquared);
    }
    if (exit) break;
    for (int k = 0; k < kLanes; ++k) {
      double u = static_cast<double>(x[k]), v = static_cast<double>(y[k]);
      double t = 2 * (u * dx[k] - v * dy[k]);
      dy[k] = 2 * (u * dy[k] + v * dx[k]);
      dx[k] = t;
      Real nx = x[k] * x[k] - y[k] * y[k] - cr;
      y[k] = 2 * x[k] * y[k] - ci;
      x[k] = nx;
    }
  }
  for (int k = 0; k < kLanes; ++k) {
    orbits[k].x = x[k], orbits[k].y = y[k];
    orbits[k].dx = dx[k], orbits[k].dy = dy[k];
    orbits[k].n += done;
  }
}

// Four doubles, stepped as one: each lane's arithmetic is the scalar one.
using Four = double __attribute__((vector_size(32)));

// Burst's steps for doubles, four orbits in one vector, where the processor
// has AVX2 (its separate multiplies and adds, no fused ones).
template <int kLanes>
__attribute__((target("avx2"))) void BurstFour(const Job& job, double closest2,
                                               Orbit<double> (&orbits)[kLanes]) {
  static_assert(kLanes == 4);
  const int steps = BurstSteps(job, orbits);
  if (steps <= 0) return;
  Four x, y, kept_x, kept_y, dx, dy;
  for (int k = 0; k < kLanes; ++k) {
    x[k] = orbits[k].x, y[k] = orbits[k].y;
    kept_x[k] = orbits[k].kept_x, kept_y[k] = orbits[k].kept_y;
    dx[k] = orbits[k].dx, dy[k] = orbits[k].dy;
  }
  int done = 0;
  for (; done < steps; ++done) {
    Four r2 = x * x + y * y;
    Four gx = x - kept_x, gy = y - kept_y;
    Four tx = x - job.trap_x, ty = y - job.trap_y;
    auto exit =
        (gx * gx + gy * gy < closest2) | (tx * tx + ty * ty < job.trap_r2) | (r2 > kEscapeSquared);
    if (exit[0] | exit[1] | exit[2] | exit[3]) break;
    Four t = 2 * (x * dx - y * dy);
    dy = 2 * (x * dy + y * dx);
    dx = t;
    Four nx = x * x - y * y - job.cr;
    y = 2 * x * y - job.ci;
    x = nx;
  }
  for (int k = 0; k < kLanes; ++k) {
    orbits[k].x = x[k], orbits[k].y = y[k];
    orbits[k].dx = dx[k], orbits[k].dy = dy[k];
    orbits[k].n += done;
  }
}

// Follows the orbits that next(orbit) hands out, a few side by side so that
// the processor overlaps their steps, and gives each one's estimate to
// done(tag, d). An orbit whose tag wanted(tag) no longer holds is dropped.
// An orbit that comes back onto a point it held before is periodic: it stays
// bounded. "Onto" is far finer than a pixel, so that an orbit that leaves a
// repelling point slowly is not taken for one that stays. The point kept is
// renewed at every power of two, so a cycle of any length is caught.
template <typename Real, typename Next, typename Done, typename Wanted>
void FollowAll(const Job& job, Next next, Done done, Wanted wanted) {
  constexpr int kLanes = 4;
  const double closest = std::min(1e-12, 1e-4 * std::min(job.sx, job.sy));
  const double closest2 = closest * closest;
  static const bool four = __builtin_cpu_supports("avx2");
  Orbit<Real> orbits[kLanes];
  bool live[kLanes];
  int alive = 0;
  for (int k = 0; k < kLanes; ++k) alive += live[k] = next(orbits[k]);
  while (alive > 0) {
    if (alive == kLanes) {
      if constexpr (std::is_same_v<Real, double>) {
        if (four) {
          BurstFour(job, closest2, orbits);
        } else {
          Burst(job, closest2, orbits);
        }
      } else {
        Burst(job, closest2, orbits);
      }
    }
    for (int k = 0; k < kLanes; ++k) {
      double d;
      if (!live[k] || !Step(job, closest2, orbits[k], d)) continue;
      done(orbits[k].tag, d);
      for (int m = 0; m < kLanes; ++m) {
        if (m != k && live[m] && !wanted(orbits[m].tag) && !(live[m] = next(orbits[m]))) --alive;
      }
      if (!(live[k] = next(orbits[k]))) --alive;
    }
  }
}

template <typename Real>
Real AtX(const Job& job, double u) {
  return Real(job.left) + Real(u) * Real(job.sx);
}
template <typename Real>
Real AtY(const Job& job, double v) {
  return Real(job.top) - Real(v) * Real(job.sy);
}

// A pixel whose centre and every centre within this many pixels of it stay
// bounded lies inside the filled set: the set's outside is all one piece, so
// an outside point in the pixel would have to reach infinity through a gap
// between those bounded centres, narrower than a pixel and longer than this.
constexpr int kInsideReach = 4;

// Every pixel's centre in the rows `rows` hands out, followed: its estimate,
// or -1 when it stays bounded.
template <typename Real, typename Rows>
void FollowCentres(const Job& job, Rows rows, std::vector<double>& centres) {
  int j = -1, i = job.width;
  FollowAll<Real>(
      job,
      [&](Orbit<Real>& o) {
        if (i == job.width) {
          if (!rows(j)) return false;
          i = 0;
        }
        o = StartOrbit(AtX<Real>(job, i + 0.5), AtY<Real>(job, j + 0.5),
                       static_cast<std::size_t>(j) * static_cast<std::size_t>(job.width) +
                           static_cast<std::size_t>(i));
        ++i;
        return true;
      },
      [&](std::size_t tag, double d) { centres[tag] = d; }, [](std::size_t) { return true; });
}

// What is known of a pixel while its samples are followed.
struct PixelState {
  bool decided = false, escaped = false, stayed = false;
  int left = 0;
};

// Marks in `on` the pixels of the rows `rows` hands out that are on the set.
// A pixel is on it when one of its samples escapes within its size, or when
// it holds both escaping and bounded samples; the samples are followed only
// until the pixel is decided.
template <typename Real, typename Rows>
void FollowSamples(const Job& job, Rows rows, const std::vector<double>& centres,
                   std::vector<PixelState>& state, std::vector<char>& on) {
  const double size = std::min(job.sx, job.sy);
  const double half_diagonal = std::hypot(job.sx, job.sy) / 2;
  const int samples = job.samples;
  auto index = [&](int u, int v) {
    return static_cast<std::size_t>(v) * static_cast<std::size_t>(job.width) +
           static_cast<std::size_t>(u);
  };
  auto take = [&](std::size_t p, double d) {
    PixelState& s = state[p];
    if (s.decided) return;
    if (d >= 0 && d < size) {
      s.decided = true;
      on[p] = 1;
      return;
    }
    (d < 0 ? s.stayed : s.escaped) = true;
    if (s.escaped && s.stayed) {
      s.decided = true;
      on[p] = 1;
    }
  };
  // Whether the pixel needs its samples followed at all, its centre counted
  // as its middle sample where the count is odd.
  auto open = [&](int i, int j) {
    double centre = centres[index(i, j)];
    // The estimate is at least half the true distance and at most twice it, so
    // a centre this far out has every sample of its pixel escaping beyond `size`.
    if (centre >= 4 * size + 2 * half_diagonal) return false;
    if (centre < 0) {
      bool inside = true;
      for (int v = std::max(0, j - kInsideReach);
           v <= std::min(job.height - 1, j + kInsideReach) && inside; ++v) {
        for (int u = std::max(0, i - kInsideReach); u <= std::min(job.width - 1, i + kInsideReach);
             ++u) {
          if (centres[index(u, v)] >= 0) {
            inside = false;
            break;
          }
        }
      }
      if (inside) return false;
    }
    if (samples % 2 == 1) take(index(i, j), centre);
    return !state[index(i, j)].decided;
  };
  int j = -1, i = job.width, a = 0, b = samples;
  FollowAll<Real>(
      job,
      [&](Orbit<Real>& o) {
        for (;;) {
          if (b < samples && state[index(i, j)].decided) b = samples;
          if (b < samples) {
            // The middle sample of an odd count is the centre, taken already.
            bool middle = 2 * a + 1 == samples && 2 * b + 1 == samples;
            if (!middle) {
              o = StartOrbit(AtX<Real>(job, i + (a + 0.5) / samples),
                             AtY<Real>(job, j + (b + 0.5) / samples), index(i, j));
            }
            if (++a == samples) {
              a = 0;
              ++b;
            }
            if (!middle) return true;
            continue;
          }
          if (++i >= job.width) {
            if (!rows(j)) return false;
            i = 0;
          }
          a = 0;
          b = open(i, j) ? 0 : samples;
        }
      },
      take, [&](std::size_t p) { return !state[p].decided; });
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

// Calls light(i, j) for the pixel each point of the set known outright falls
// in: the critical orbit's first `orbit` points and their negatives (its
// points' other preimages), and the preimages of the repelling fixed point
// down to depth `depth`, all in the long double.
template <typename Light>
void LightKnownPoints(const Job& job, long orbit, int depth, Light light) {
  using Point = std::complex<long double>;
  const Point c(job.cr, job.ci);
  // The offsets from the grid's corner in the long double, their pixels in
  // doubles: a long double's conversion to a whole number costs many times more.
  auto at = [&](Point z) {
    double u = static_cast<double>(z.real() - job.left) / job.sx;
    double v = static_cast<double>(job.top - z.imag()) / job.sy;
    if (u >= 0 && v >= 0 && u < job.width && v < job.height) {
      light(static_cast<int>(u), static_cast<int>(v));
    }
  };
  // In reals: the library's complex product checks for infinities at every step.
  long double x = 0, y = 0;
  for (long n = 0; n <= orbit; ++n) {
    at(Point(x, y));
    at(Point(-x, -y));
    long double t = x * x - y * y - job.cr;
    y = 2 * x * y - job.ci;
    x = t;
  }
  if (depth < 0) return;
  // Depth first, so that the memory is the depth's, not the generation's.
  struct Visit {
    const Point& c;
    decltype(at)& light;
    void operator()(Point w, int left) const {
      light(w);
      if (left == 0) return;
      Point r = std::sqrt(w + c);
      (*this)(r, left - 1);
      (*this)(-r, left - 1);
    }
  };
  Point beta = (1.0L + std::sqrt(1.0L + 4.0L * c)) / 2.0L;
  Visit visit{c, at};
  visit(beta, depth);
  visit(-beta, depth);
}

}  // namespace

int main(int argc, char** argv) {
  long orbit = -1;
  int depth = -1;
  bool usage = argc < 11;
  for (int k = 11; k < argc && !usage; ++k) {
    if (std::sscanf(argv[k], "orbit=%ld", &orbit) != 1 &&
        std::sscanf(argv[k], "preimages=%d", &depth) != 1) {
      usage = true;
    }
  }
  if (usage || depth > 30) {
    std::fprintf(stderr,
                 "usage: julia_oracle RE IM W H LEFT TOP SX SY SAMPLES ITERATIONS [orbit=N] "
                 "[preimages=D]\n");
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
  const std::size_t pixels =
      static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.height);
  std::vector<double> centres(pixels);
  std::vector<PixelState> state(pixels);
  std::vector<char> on(pixels);
  // Each worker takes every workers-th row, handed out by rows(j).
  auto share = [&](auto each_worker) {
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        bool first = true;
        each_worker([&](int& j) {
          j = first ? static_cast<int>(w) : j + static_cast<int>(workers);
          first = false;
          return j < job.height;
        });
      });
    }
    for (std::thread& t : threads) t.join();
  };
  share([&](auto rows) {
    if (fine) {
      FollowCentres<long double>(job, rows, centres);
    } else {
      FollowCentres<double>(job, rows, centres);
    }
  });
  share([&](auto rows) {
    if (fine) {
      FollowSamples<long double>(job, rows, centres, state, on);
    } else {
      FollowSamples<double>(job, rows, centres, state, on);
    }
  });
  LightKnownPoints(job, orbit, depth, [&](int i, int j) {
    on[static_cast<std::size_t>(j) * static_cast<std::size_t>(job.width) +
       static_cast<std::size_t>(i)] = 1;
  });
  for (int j = 0; j < job.height; ++j) {
    for (int i = 0; i < job.width; ++i) {
      if (on[static_cast<std::size_t>(j) * static_cast<std::size_t>(job.width) +
             static_cast<std::size_t>(i)]) {
        bits[static_cast<std::size_t>(j) * row_bytes + static_cast<std::size_t>(i / 8)] |=
            static_cast<unsigned char>(0x80 >> (i % 8));
      }
    }
  }
  std::printf("P4\n%d %d\n", job.width, job.height);
  std::fwrite(bits.data(), 1, bits.size(), stdout);
  return 0;
}
