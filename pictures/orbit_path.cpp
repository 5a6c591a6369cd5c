#include "pictures/orbit_path.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMostNewtonSteps = 64;
// A Newton step this small, relative to the point, has converged.
constexpr double kConverged = 1e-14;

// The cycle through w of period `period` (w periodic), with its multiplier.
Cycle CycleThrough(Complex w, Complex c, int period) {
  Cycle cycle;
  cycle.Period = period;
  cycle.Multiplier = 1;
  Complex z = w;
  for (int i = 0; i < period; ++i) {
    cycle.Points.push_back(z);
    cycle.Multiplier *= 2.0 * z;
    z = z * z + c;
  }
  return cycle;
}

// The least period of w's cycle: a divisor of period that returns w as
// closely as the whole period does.
int LeastPeriod(Complex w, Complex c, int period) {
  double scale = std::max(1.0, std::abs(w));
  for (int q = 1; q < period; ++q) {
    if (period % q != 0) continue;
    Complex z = w;
    for (int i = 0; i < q; ++i) z = z * z + c;
    if (std::abs(z - w) < 1e-9 * scale) return q;
  }
  return period;
}

}  // namespace

std::vector<Complex> OrbitPath(Complex z, Complex c, int steps) {
  std::vector<Complex> path{z};
  for (int n = 0; n < steps && std::abs(z) <= kOrbitEscapeRadius; ++n) {
    z = z * z + c;
    path.push_back(z);
  }
  return path;
}

std::optional<Complex> PeriodicPoint(Complex start, Complex c, int period) {
  Complex w = start;
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    Complex z = w, d = 1;
    for (int i = 0; i < period; ++i) {
      d *= 2.0 * z;
      z = z * z + c;
    }
    Complex slope = d - 1.0;
    if (slope == 0.0 || !std::isfinite(std::abs(z))) return std::nullopt;
    Complex move = (z - w) / slope;
    w -= move;
    if (!std::isfinite(std::abs(w)) || std::abs(w) > 4) return std::nullopt;
    if (std::abs(move) < kConverged * std::max(1.0, std::abs(w))) return w;
  }
  return std::nullopt;
}

std::optional<Cycle> AttractingCycle(Complex c, long most_steps, int most_period) {
  Complex z = 0;
  long n = 0;
  // Looked for at doubling step counts, so that a c deep inside is decided at
  // once and one near the edge gets the whole budget.
  for (long look = 64; n < most_steps; look = std::min(look * 2, most_steps)) {
    for (; n < look; ++n) {
      z = z * z + c;
      if (std::norm(z) > 4) return std::nullopt;
    }
    // The returns that come nearer than any before are the candidates for
    // the period: the cycle's own period among them, the others refined to
    // cycles that repel.
    double nearest = INFINITY;
    Complex w = z;
    for (int p = 1; p <= most_period; ++p) {
      w = w * w + c;
      if (std::norm(w) > 4) return std::nullopt;
      double gap = std::abs(w - z);
      if (!(gap < nearest)) continue;
      nearest = gap;
      std::optional<Complex> point = PeriodicPoint(z, c, p);
      if (!point) continue;
      Cycle cycle = CycleThrough(*point, c, p);
      if (std::abs(cycle.Multiplier) < 1) {
        int least = LeastPeriod(*point, c, p);
        return least == p ? cycle : CycleThrough(*point, c, least);
      }
    }
  }
  return std::nullopt;
}
