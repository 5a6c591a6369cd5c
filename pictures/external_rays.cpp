#include "pictures/external_rays.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "pictures/nucleus.h"

namespace {

// Where the rays start, and where the Böttcher coordinate is taken to be the
// orbit's point itself.
constexpr double kEscape = 65536;
// Points a turn of the doubling: the potential halves in this many steps.
constexpr int kSharpness = 8;
constexpr int kMostNewtonSteps = 32;
constexpr double kTurn = 2 * std::numbers::pi;
// The digits of an angle that a double holds.
constexpr int kDoubleDigits = 53;
// The most period whose angles NearestPeriodic tells apart.
constexpr int kMostRootPeriod = 48;

bool Finite(Complex z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

uint8_t Digit(const ExternalAngle& angle, long n) {
  auto at = static_cast<std::size_t>(n);
  if (at < angle.Prefix.size()) return angle.Prefix[at];
  if (angle.Period.empty()) return 0;
  return angle.Period[(at - angle.Prefix.size()) % angle.Period.size()];
}

// 2^k angle, less its whole turns, to a double's precision.
double TurnsAfter(const ExternalAngle& angle, long k) {
  double turns = 0;
  for (int n = kDoubleDigits - 1; n >= 0; --n) turns = (turns + Digit(angle, k + n)) / 2;
  return turns;
}

// The point of the ray's level m at x, and its derivative by x: for the
// parameter ray the orbit's (m + 1)-th point of 0 under z^2 + x, for the
// dynamic ray the m-th point of x under z^2 + c.
void Level(bool parameter, Complex x, Complex c, long m, Complex& w, Complex& dw) {
  if (parameter) {
    w = 0;
    dw = 0;
    for (long n = 0; n <= m; ++n) {
      dw = 2.0 * w * dw + 1.0;
      w = w * w + x;
    }
  } else {
    w = x;
    dw = 1;
    for (long n = 0; n < m; ++n) {
      dw = 2.0 * w * dw;
      w = w * w + c;
    }
  }
}

// Newton's method from x for the point of level m at target; false when a
// step goes astray.
bool Solve(bool parameter, Complex& x, Complex c, long m, Complex target) {
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    Complex w, dw;
    Level(parameter, x, c, m, w, dw);
    if (dw == 0.0 || !Finite(w) || !Finite(dw)) return false;
    // On the logarithm, which the orbit's point follows as a power of a
    // high degree: Newton's steps on the point itself would overshoot.
    if (w == 0.0) return false;
    Complex move = std::log(w / target) * w / dw;
    x -= move;
    if (!Finite(x)) return false;
    if (std::abs(move) < 1e-15 * std::max(1.0, std::abs(x))) break;
  }
  return true;
}

std::vector<Complex> TraceIn(bool parameter, Complex c, const ExternalAngle& angle,
                             const RayEnd& end) {
  Complex x = std::polar(kEscape, kTurn * TurnsAfter(angle, 0));
  std::vector<Complex> ray{x};
  Complex turn_start = x;
  for (long m = 0; m < end.MostTurns; ++m) {
    Complex unit = std::polar(1.0, kTurn * TurnsAfter(angle, m));
    for (int j = 1; j <= kSharpness; ++j) {
      double r = std::pow(kEscape, std::pow(0.5, static_cast<double>(j) / kSharpness));
      if (!Solve(parameter, x, c, m, r * unit)) return ray;
      ray.push_back(x);
      if (end.Landing && std::abs(x - *end.Landing) < end.Pixel / 2) {
        ray.push_back(*end.Landing);
        return ray;
      }
    }
    // The first turns sweep in from far away; after them a turn that
    // hardly moves is at the landing point.
    if (!end.Landing && m >= 4 && std::abs(x - turn_start) < end.Pixel / 8) return ray;
    turn_start = x;
  }
  return ray;
}

std::optional<ExternalAngle> TraceOut(bool parameter, Complex c, Complex x, long most_steps) {
  Complex w, dw;
  long m = 0;
  for (;; ++m) {
    if (m >= most_steps) return std::nullopt;
    Level(parameter, x, c, m, w, dw);
    if (!Finite(w)) return std::nullopt;
    if (std::abs(w) > kEscape) break;
  }
  // The digits from m on are those of w's own angle; the ones before are
  // found one a level, the ray followed outward until the level before is
  // beyond the escape radius too.
  const long first = m;
  double start = std::arg(w) / kTurn;
  if (start < 0) start += 1;
  std::vector<uint8_t> digits(static_cast<std::size_t>(first + kDoubleDigits - 1), 0);
  for (int n = 0; n < kDoubleDigits - 1; ++n) {
    start *= 2;
    uint8_t digit = start >= 1 ? 1 : 0;
    start -= digit;
    digits[static_cast<std::size_t>(first + n)] = digit;
  }
  while (m > 0) {
    double radius = std::abs(w);
    Complex unit = w / radius;
    for (int j = 1; j <= kSharpness; ++j) {
      double r = std::pow(radius, std::pow(2.0, static_cast<double>(j) / kSharpness));
      if (!Solve(parameter, x, c, m, r * unit)) return std::nullopt;
    }
    --m;
    Level(parameter, x, c, m, w, dw);
    if (!Finite(w)) return std::nullopt;
    digits[static_cast<std::size_t>(m)] = w.imag() < 0 ? 1 : 0;
  }
  return ExternalAngle{digits, {}};
}

// angle's first 64 digits in turns, in the long double.
long double LongTurns(const ExternalAngle& angle) {
  long double turns = 0;
  for (int n = 63; n >= 0; --n) turns = (turns + Digit(angle, n)) / 2;
  return turns;
}

}  // namespace

ExternalAngle PeriodicAngle(uint64_t j, int period) {
  ExternalAngle angle;
  for (int n = period - 1; n >= 0; --n) angle.Period.push_back((j >> n) & 1);
  return angle;
}

double AngleTurns(const ExternalAngle& angle) {
  return TurnsAfter(angle, 0);
}

std::string AngleText(const ExternalAngle& angle, int digits) {
  std::string text = ".";
  int shown = 0;
  for (uint8_t digit : angle.Prefix) {
    if (angle.Period.empty() && shown++ >= digits) return text + "...";
    text += static_cast<char>('0' + digit);
  }
  if (angle.Period.empty()) return text;
  text += "(";
  for (uint8_t digit : angle.Period) text += static_cast<char>('0' + digit);
  return text + ")";
}

ExternalAngle NearestPeriodic(const ExternalAngle& angle, int period) {
  auto count = static_cast<long double>((uint64_t{1} << period) - 1);
  long double j = std::round(LongTurns(angle) * count);
  if (j >= count) j = 0;  // a whole turn is no turn
  return PeriodicAngle(static_cast<uint64_t>(j), period);
}

std::vector<Complex> ParameterRay(const ExternalAngle& angle, const RayEnd& end) {
  return TraceIn(true, 0, angle, end);
}

std::vector<Complex> DynamicRay(Complex c, const ExternalAngle& angle, const RayEnd& end) {
  return TraceIn(false, c, angle, end);
}

std::optional<ExternalAngle> ParameterAngle(Complex c, long most_steps) {
  return TraceOut(true, 0, c, most_steps);
}

std::optional<ExternalAngle> DynamicAngle(Complex c, Complex z, long most_steps) {
  return TraceOut(false, c, z, most_steps);
}

std::vector<ExternalAngle> RootAngles(Complex nucleus, int period, Complex* root_out) {
  std::vector<ExternalAngle> angles;
  if (period < 1 || period > kMostRootPeriod) return angles;
  std::optional<Complex> root = ComponentPoint(nucleus, period, 1);
  if (!root) return angles;
  if (root_out) *root_out = *root;
  double size = std::abs(*root - nucleus);
  Complex out = (*root - nucleus) / size;
  std::size_t wanted = period == 1 ? 1 : 2;
  auto count = static_cast<long double>((uint64_t{1} << period) - 1);
  // Points round the root that lie outside, in the narrow gaps by it, those
  // whose orbits escape soonest first (the angle of one that escapes slowly,
  // by the edge of a gap, costs the square of its steps): their angles,
  // rounded to the period's, are the candidates; a candidate whose ray comes
  // to the root is kept.
  constexpr int kDirections = 256;
  constexpr long kMostSteps = 4096;
  std::vector<ExternalAngle> tried;
  for (double share : {0.3, 0.2, 0.1}) {
    std::vector<std::pair<long, Complex>> outside;
    for (int k = 0; k < kDirections; ++k) {
      Complex x = *root + share * size * out * std::polar(1.0, kTurn * k / kDirections);
      Complex z = 0;
      long n = 0;
      for (; n < kMostSteps && std::norm(z) <= 4; ++n) z = z * z + x;
      if (n < kMostSteps) outside.emplace_back(n, x);
    }
    std::stable_sort(outside.begin(), outside.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [steps, x] : outside) {
      if (angles.size() == wanted) return angles;
      std::optional<ExternalAngle> near = ParameterAngle(x, kMostSteps);
      if (!near) continue;
      long double at = LongTurns(*near) * count;
      if (std::fabs(at - std::round(at)) > 0.2L) continue;
      ExternalAngle candidate = NearestPeriodic(*near, period);
      if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) continue;
      tried.push_back(candidate);
      std::vector<Complex> ray = ParameterRay(candidate, {0.2 * size, *root, 200 + 20L * period});
      if (ray.back() == *root) angles.push_back(candidate);
    }
  }
  return angles;
}
