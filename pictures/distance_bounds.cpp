// The bounds on an orbit's start's distance to the set, by the kind of set.
#include "pictures/distance_bounds.h"

#include <algorithm>
#include <cmath>

namespace {

// Dust whose critical orbit leaves the set's disc within this many steps is
// far enough from the locus that its set's upper bound is worth its cost.
constexpr int kFarDustSteps = 100;
// Past this, f^n's critical values lie beyond any orbit's point that asks.
constexpr double kFarOut = 1e150;
constexpr std::size_t kMostEscaped = 8;
// The sample of the set: every preimage of the repelling fixed point down to
// this depth, 8190 points.
constexpr int kSampleDepth = 12;
// Rounding in the orbits and the bounds, which hold to far better than this.
constexpr double kSafety = 0.999;

}  // namespace

DistanceBounds::DistanceBounds(Complex c, SetIs kind, int escape_steps)
    : c_(c), kind_(kind), radius_(FilledSetRadius(c)) {
  if (kind != SetIs::kDust) return;
  escape_steps_ = escape_steps;
  far_dust_ = escape_steps < kFarDustSteps;
  // The critical orbit, with the arithmetic of the scan's, which found where it left.
  Complex z = 0;
  for (int m = 1; escaped_.size() < kMostEscaped; ++m) {
    z = Complex(z.real() * z.real() - z.imag() * z.imag() - c.real(),
                2 * z.real() * z.imag() - c.imag());
    if (!(std::abs(z) < kFarOut)) break;
    if (m >= escape_steps) {
      escaped_.push_back(z);
    } else if (far_dust_) {
      inside_.push_back(z);
    }
  }
  if (!far_dust_) return;
  bucket_ = 2 * radius_ / kBuckets;
  sample_.resize(kBuckets * kBuckets);
  std::vector<std::pair<Complex, int>> stack;
  Complex beta = RepellingFixedPoint(c);
  stack.push_back({beta, kSampleDepth});
  stack.push_back({-beta, kSampleDepth});
  while (!stack.empty()) {
    auto [w, left] = stack.back();
    stack.pop_back();
    auto i = static_cast<int>(std::floor((w.real() + radius_) / bucket_));
    auto j = static_cast<int>(std::floor((w.imag() + radius_) / bucket_));
    if (i >= 0 && j >= 0 && i < kBuckets && j < kBuckets) {
      sample_[static_cast<std::size_t>(j * kBuckets + i)].push_back(w);
    }
    if (left == 0) continue;
    Complex r = std::sqrt(w + c);
    stack.push_back({r, left - 1});
    stack.push_back({-r, left - 1});
  }
}

// Connected: the Boettcher map takes the outside of the unit disc onto the
// outside of the set, so by Koebe's quarter theorem on its inverse the
// distance is more than sinh G / (2 e^G |grad G|) = E (1 - e^(-2G)) / (4G)
// for the escape rate G = log|z_n| / 2^n and the estimate E = G / |grad G| =
// |z_n| log|z_n| / |dz_n| (Douady and Hubbard): half the estimate near the
// set, a quarter where G is 0.8. The scan has always asked for a quarter of
// it; that much is kept where it is less than the bound.
//
// Any c: f^n's critical values are f^1(0) .. f^n(0), so on the disc round z_n
// that reaches neither the set's disc nor any of them outside it, the branch
// of f^-n that takes z_n to z is univalent, and it takes the disc to a
// neighbourhood of z that the set misses (the set is f's preimage of itself).
// Koebe's quarter theorem puts the disc of a quarter of its radius over
// |dz_n| round z in that neighbourhood.
double DistanceBounds::Clear(double x, double y, double dx, double dy, int n) const {
  double r = std::hypot(x, y);
  double stretch = std::hypot(dx, dy);
  if (!std::isfinite(stretch) || stretch == 0) return 0;
  if (kind_ == SetIs::kConnected) {
    double estimate = r * std::log(r) / stretch;
    if (!std::isfinite(estimate)) return 0;
    double g = std::ldexp(std::log(r), -n);
    double koebe = g > 0 ? -std::expm1(-2 * g) / (4 * g) : 0.5;
    return std::min(estimate / 4, kSafety * koebe * estimate);
  }
  double reach = r - radius_;
  if (!(reach > 0)) return 0;
  for (std::size_t k = 0; k < escaped_.size(); ++k) {
    if (escape_steps_ + static_cast<int>(k) > n) break;
    reach = std::min(reach, std::abs(Complex(x, y) - escaped_[k]));
  }
  return kSafety * reach / (4 * stretch);
}

bool DistanceBounds::NearestOnTheSet(double x, double y, Complex& found) const {
  auto i0 = static_cast<int>(std::floor((x + radius_) / bucket_));
  auto j0 = static_cast<int>(std::floor((y + radius_) / bucket_));
  double best = std::numeric_limits<double>::infinity();
  for (int j = std::max(0, j0 - 1); j <= std::min(kBuckets - 1, j0 + 1); ++j) {
    for (int i = std::max(0, i0 - 1); i <= std::min(kBuckets - 1, i0 + 1); ++i) {
      for (const Complex& w : sample_[static_cast<std::size_t>(j * kBuckets + i)]) {
        double gap = std::norm(w - Complex(x, y));
        if (gap < best) {
          best = gap;
          found = w;
        }
      }
    }
  }
  return best < std::numeric_limits<double>::infinity();
}

// On a disc round z_n that holds none of f^n's critical values the branch of
// f^-n that takes z_n to z is univalent; where the disc holds a point p of
// the set, Koebe's growth theorem bounds the distance from z to the branch's
// image of p, which lies on the set too: at most |p - z_n| / (|dz_n| (1 - t)^2)
// for t the share of the disc's radius that p lies out.
double DistanceBounds::UpperBound(double x, double y, double dx, double dy, int n) const {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  Complex p;
  if (!far_dust_ || !NearestOnTheSet(x, y, p)) return kNone;
  const Complex z(x, y);
  double free = kNone;
  for (int m = 1; m <= n; ++m) {
    if (m < escape_steps_) {
      free = std::min(free, std::abs(z - inside_[static_cast<std::size_t>(m - 1)]));
    } else if (static_cast<std::size_t>(m - escape_steps_) < escaped_.size()) {
      free = std::min(free, std::abs(z - escaped_[static_cast<std::size_t>(m - escape_steps_)]));
    } else {
      break;
    }
  }
  double gap = std::abs(p - z);
  double t = gap / free;
  double stretch = std::hypot(dx, dy);
  if (!(t < 1) || !std::isfinite(stretch) || stretch == 0) return kNone;
  return gap / (kSafety * stretch * (1 - t) * (1 - t));
}
