#include "pictures/nucleus.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMostNewtonSteps = 64;
constexpr double kConverged = 1e-15;
// The steps in which a multiplier is carried to another through a component.
constexpr int kContinuationSteps = 64;

bool Finite(Complex z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// One Newton step on the pair f^p(w) = w, (f^p)'(w) = multiplier for (w, c);
// false when the step cannot be taken.
bool CycleStep(Complex& w, Complex& c, int period, Complex multiplier) {
  // z and its derivatives by w and by c; a, the derivative by w, and its own
  // derivatives by w and by c.
  Complex z = w, z_w = 1, z_c = 0, a_w = 0, a_c = 0;
  for (int i = 0; i < period; ++i) {
    a_w = 2.0 * (z_w * z_w + z * a_w);
    a_c = 2.0 * (z_c * z_w + z * a_c);
    z_c = 2.0 * z * z_c + 1.0;
    z_w = 2.0 * z * z_w;
    z = z * z + c;
  }
  Complex g = z - w, h = z_w - multiplier;
  Complex det = (z_w - 1.0) * a_c - z_c * a_w;
  if (det == 0.0 || !Finite(det)) return false;
  Complex dw = (g * a_c - z_c * h) / det;
  Complex dc = ((z_w - 1.0) * h - a_w * g) / det;
  w -= dw;
  c -= dc;
  return Finite(w) && Finite(c);
}

// Newton steps on the pair until they settle; false when they do not.
bool SolveCycle(Complex& w, Complex& c, int period, Complex multiplier) {
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    Complex w0 = w, c0 = c;
    if (!CycleStep(w, c, period, multiplier)) return false;
    if (std::abs(c - c0) < 1e-15 && std::abs(w - w0) < 1e-15) return true;
  }
  return std::abs(c) < 4;
}

// The point of Newton's method on G(c) = 0, G and its derivative given by
// value(c, g, dg), from start; none when it does not converge.
template <typename Value>
std::optional<Complex> Newton(Complex start, Value value) {
  Complex c = start;
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    Complex g, dg;
    value(c, g, dg);
    if (dg == 0.0 || !Finite(g) || !Finite(dg)) return std::nullopt;
    Complex move = g / dg;
    c -= move;
    if (!Finite(c) || std::abs(c) > 4) return std::nullopt;
    if (std::abs(move) < kConverged * std::max(1.0, std::abs(c))) return c;
  }
  return std::nullopt;
}

// 0's orbit under z^2 + c, steps + 1 points from 0.
std::vector<Complex> CriticalOrbit(Complex c, int steps) {
  std::vector<Complex> z{0.0};
  for (int n = 0; n < steps; ++n) z.push_back(z.back() * z.back() + c);
  return z;
}

}  // namespace

std::optional<Complex> Nucleus(Complex start, int period) {
  return Newton(start, [period](Complex c, Complex& g, Complex& dg) {
    Complex z = 0, dz = 0;
    for (int i = 0; i < period; ++i) {
      dz = 2.0 * z * dz + 1.0;
      z = z * z + c;
    }
    g = z;
    dg = dz;
  });
}

std::optional<Complex> ComponentPoint(Complex nucleus, int period, Complex multiplier) {
  Complex c = nucleus, w = 0;
  for (int step = 1; step <= kContinuationSteps; ++step) {
    Complex to = multiplier * (static_cast<double>(step) / kContinuationSteps);
    if (!SolveCycle(w, c, period, to)) return std::nullopt;
  }
  return c;
}

std::optional<Misiurewicz> MisiurewiczNear(Complex c, double radius, int most_steps) {
  std::optional<Misiurewicz> best;
  for (int total = 2; total <= most_steps && !best; ++total) {
    for (int period = 1; period < total; ++period) {
      int preperiod = total - period;
      std::optional<Complex> found = Newton(c, [&](Complex at, Complex& g, Complex& dg) {
        Complex z = 0, dz = 0, z_k = 0, dz_k = 0;
        for (int i = 0; i < total; ++i) {
          dz = 2.0 * z * dz + 1.0;
          z = z * z + at;
          if (i + 1 == preperiod) {
            z_k = z;
            dz_k = dz;
          }
        }
        g = z - z_k;
        dg = dz - dz_k;
      });
      if (!found || std::abs(*found - c) > radius) continue;
      // Newton's roots include the points that reach a cycle sooner, or one
      // of a shorter period, and the nuclei, where 0 is on the cycle: only
      // the exact preperiod and period are kept.
      std::vector<Complex> z = CriticalOrbit(*found, total);
      double scale = 1e-9 * std::max(1.0, std::abs(z[static_cast<std::size_t>(preperiod)]));
      auto at = [&](int n) { return z[static_cast<std::size_t>(n)]; };
      if (std::abs(at(preperiod - 1) - at(total - 1)) < scale) continue;
      bool shorter = false;
      for (int q = 1; q < period && !shorter; ++q) {
        shorter = period % q == 0 && std::abs(at(preperiod + q) - at(preperiod)) < scale;
      }
      if (shorter) continue;
      if (!best || std::abs(*found - c) < std::abs(best->C - c)) {
        best = Misiurewicz{*found, preperiod, period};
      }
    }
  }
  return best;
}
