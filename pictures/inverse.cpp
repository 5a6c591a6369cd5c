#include "pictures/inverse.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "julia/set_geometry.h"

namespace {

// The coarsest marks are square, as wide as a cell's narrower side: a branch
// ended on one of them is lost by at most about a cell where the preimages
// neither spread nor gather.
constexpr double kCoarsest = 1.0;
// Level l >= 1 is taken within kReach 2^(1 - l) / D_j of the j-th point of
// 0's orbit (D_j d_j below that), with marks 2^(-l/2) of the coarsest: what a
// mark of side e at D d loses one step on, e / (2 sqrt(D d)), stays under
// 0.71 of the coarsest side at every level.
constexpr double kReach = 1.0;
// A point of 0's orbit asks for finer marks round it while the derivative of
// the orbit from -c to it, its factor D_j, lies in this range: beyond it the
// spreading shrinks to a speck, and below it the orbit has been drawn into
// the interior, away from the set.
constexpr double kLeastFactor = 0.25;
constexpr double kGreatestFactor = 16;
// The whole set's coarsest marks must fit in this many a side.
constexpr double kMostMarksASide = 32768;
// Preimages followed side by side: their square roots overlap in the processor.
constexpr int kBatch = 8;

}  // namespace

bool InversePicture::Fits(Complex c, const PixelGrid& cells) {
  double side = 2 * FilledSetRadius(c) / (kCoarsest * std::min(cells.StepX, cells.StepY));
  return std::isfinite(side) && side <= kMostMarksASide;
}

InversePicture::InversePicture(Complex c, const PixelGrid& cells)
    : c_(c),
      cells_(cells),
      inverse_step_x_(1 / cells.StepX),
      inverse_step_y_(1 / cells.StepY),
      radius_(FilledSetRadius(c)),
      mark_(kCoarsest * std::min(cells.StepX, cells.StepY)),
      lit_(cells.Width, cells.Height) {}

// A preimage near -c lies near 0 at the square root of the distance, so a
// branch ended on a mark of side e at distance d from -c loses some
// e / (2 sqrt d) about 0. Near the j-th point of 0's orbit the distance comes
// to -c shrunk by the orbit's factor D_j, so what counts is D_j d.
void InversePicture::FindSpread() {
  double x = -c_.real();
  double y = -c_.imag();
  double factor = 1;
  orbit_count_ = 0;
  orbit_re_.fill(1e150);
  orbit_im_.fill(1e150);
  weight_.fill(1);
  weight2_.fill(1);
  while (orbit_count_ < kOrbitPoints && factor >= kLeastFactor && factor <= kGreatestFactor &&
         x * x + y * y <= 2 * radius_ * radius_) {
    orbit_re_[static_cast<std::size_t>(orbit_count_)] = x;
    orbit_im_[static_cast<std::size_t>(orbit_count_)] = y;
    weight_[static_cast<std::size_t>(orbit_count_)] = factor;
    weight2_[static_cast<std::size_t>(orbit_count_)] = factor * factor;
    ++orbit_count_;
    factor *= 2 * std::hypot(x, y);
    double next = x * x - y * y - c_.real();
    y = 2 * x * y - c_.imag();
    x = next;
  }
}

void InversePicture::MakeLevels() {
  for (int l = 0; l < kLevels; ++l) {
    for (std::size_t j = 0; j < kOrbitPoints; ++j) {
      Level& level = levels_[static_cast<std::size_t>(l)][j];
      level = Level{};
      level.Step = mark_ * std::pow(2.0, -0.5 * l);
      level.InverseStep = 1 / level.Step;
      if (l == 0 ? j > 0 : j >= static_cast<std::size_t>(orbit_count_)) continue;
      double left = -radius_, bottom = -radius_, right = radius_, top = radius_;
      if (l > 0) {
        // The square round the orbit's point where level l is taken.
        double half = kReach * std::ldexp(1.0, 1 - l) * (1 + 1e-9) / weight_[j];
        left = std::max(left, orbit_re_[j] - half);
        right = std::min(right, orbit_re_[j] + half);
        bottom = std::max(bottom, orbit_im_[j] - half);
        top = std::min(top, orbit_im_[j] + half);
      }
      if (right <= left || top <= bottom) continue;  // no point of the set takes it
      level.Left = left;
      level.Bottom = bottom;
      long side =
          static_cast<long>(std::ceil(std::max(right - left, top - bottom) / level.Step)) + 1;
      level.Side = static_cast<double>(side);
      level.Marks = TiledBits(side, side);
    }
  }
}

InversePicture::Place InversePicture::Locate(double x, double y) {
  // The level: l >= 1 where (D_j d_j / kReach)^2 < 4^(1 - l) for the nearest
  // j in that measure, read off the square's exponent.
  double spread2 = INFINITY;
  std::size_t nearest = 0;
  for (std::size_t j = 0; j < kOrbitPoints; ++j) {
    double a = x - orbit_re_[j];
    double b = y - orbit_im_[j];
    double s2 = weight2_[j] * (a * a + b * b);
    nearest = s2 < spread2 ? j : nearest;
    spread2 = std::min(spread2, s2);
  }
  spread2 *= 1 / (kReach * kReach);
  int l = 0;
  if (spread2 < 1) {
    uint64_t bits;  // the page's library has no std::bit_cast
    std::memcpy(&bits, &spread2, sizeof bits);
    auto exponent = static_cast<int>((bits >> 52) & 2047) - 1022;
    l = std::min(kLevels - 1, 1 + (-exponent) / 2);
  }
  Level& level = levels_[static_cast<std::size_t>(l)][l == 0 ? 0 : nearest];
  double fi = (x - level.Left) * level.InverseStep;
  double fj = (y - level.Bottom) * level.InverseStep;
  Place place{nullptr, 0, &spare_, 0};
  if (!(fi >= 0 && fj >= 0 && fi < level.Side && fj < level.Side)) return place;
  auto i = static_cast<long>(fi);
  place.Mark = level.Marks.Word(i, static_cast<long>(fj));
  place.MarkBit = TiledBits::Bit(i);
  double ci = (x - cells_.Left) * inverse_step_x_;
  double cj = (cells_.Top - y) * inverse_step_y_;
  if (ci >= 0 && cj >= 0 && ci < cells_.Width && cj < cells_.Height) {
    auto k = static_cast<long>(ci);
    place.Cell = lit_.Word(k, static_cast<long>(cj));
    place.CellBit = TiledBits::Bit(k);
  }
  return place;
}

void InversePicture::Visit(double x, double y) {
  Place place = Locate(x, y);
  if (place.Mark && Mark(place)) stack_.push_back({x, y});
}

void InversePicture::Fill() {
  FindSpread();
  MakeLevels();
  Complex beta = RepellingFixedPoint(c_);
  Visit(beta.real(), beta.imag());
  Visit(-beta.real(), -beta.imag());
  const double cr = c_.real();
  const double ci = c_.imag();
  while (!stack_.empty()) {
    int n = static_cast<int>(std::min<std::size_t>(kBatch, stack_.size()));
    std::array<double, kBatch> u{}, v{};
    for (std::size_t q = 0; q < static_cast<std::size_t>(n); ++q) {
      // The square root of w + c, written out: the library's handles cases
      // that cannot arise here and costs several times as much.
      const Point& w = stack_[stack_.size() - 1 - q];
      double a = w.x + cr;
      double b = w.y + ci;
      double t = std::sqrt((std::sqrt(a * a + b * b) + std::fabs(a)) * 0.5);
      double half_over_t = t == 0 ? 0 : 0.5 / t;
      u[q] = a >= 0 ? t : std::fabs(b) * half_over_t;
      v[q] = a >= 0 ? b * half_over_t : std::copysign(t, b);
    }
    stack_.resize(stack_.size() - static_cast<std::size_t>(n));
    // Every place first, then the tests: a test whose outcome the processor
    // guessed wrong then throws away little work.
    std::array<Place, 2 * kBatch> places;
    for (std::size_t q = 0; q < static_cast<std::size_t>(n); ++q) {
      places[2 * q] = Locate(u[q], v[q]);
      places[2 * q + 1] = Locate(-u[q], -v[q]);
    }
    for (std::size_t q = 0; q < static_cast<std::size_t>(2 * n); ++q) {
      if (places[q].Mark && Mark(places[q])) {
        double sign = (q & 1) != 0 ? -1 : 1;
        stack_.push_back({sign * u[q / 2], sign * v[q / 2]});
      }
    }
  }
}
