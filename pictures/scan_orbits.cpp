// The scan's orbit rules: which rules c's orbits follow, and an escaped
// orbit followed out to where its distance estimate has settled.
#include "pictures/scan_orbits.h"

namespace {

// Far enough out that the distance estimate has settled to a few per cent.
constexpr double kEscapeSquared = 1e10;
// In the locus, a cycle this weakly attracting (or of multiplier 1) draws
// orbits in slowly, and the preimages of the repelling point reach the parts
// of the set about it as slowly: the set is scanned. Near the cusp and the
// period-2 root, inverse iteration's recall held 0.98 at a fixed point's
// multiplier of 0.995 and fell to 0.96 at 0.998.
constexpr double kWeakCycle = 0.996;

}  // namespace

bool WeaklyAttracting(Complex c, const CycleTrap& trap) {
  auto weak = [](Complex multiplier) {
    return std::abs(multiplier) >= kWeakCycle && std::abs(multiplier) <= 1 + 1e-9;
  };
  Complex root = std::sqrt(1.0 + 4.0 * c);
  return weak(1.0 + root) || weak(1.0 - root) || weak(4.0 * (1.0 - c)) ||
         (trap.Period > 0 && weak(trap.Multiplier));
}

OrbitRules RulesFor(Complex c, int iterations, bool in_locus, const CycleTrap& trap,
                    const DistanceBounds& bounds) {
  // A connected set's bound is read far out, any other's on the way there.
  double escape2 = bounds.Kind() == SetIs::kConnected ? kEscapeSquared : bounds.Radius2();
  return {c.real(),
          c.imag(),
          iterations,
          in_locus && !WeaklyAttracting(c, trap),
          FilledSetRadius(c) * FilledSetRadius(c),
          trap,
          &bounds,
          escape2};
}

Fate Leave(const OrbitRules& rules, double x, double y, double dx, double dy, int n) {
  const DistanceBounds& bounds = *rules.Bounds;
  const bool connected = bounds.Kind() == SetIs::kConnected;
  double clear = 0;
  for (;;) {
    double x2 = x * x;
    double y2 = y * y;
    double r2 = x2 + y2;
    if ((n & 3) == 0 && rules.Settles && n >= kSettledSteps &&
        dx * dx + dy * dy < kSettledDerivative2) {
      return FateAt({}, n);
    }
    if (!connected) clear = std::max(clear, bounds.Clear(x, y, dx, dy, n));
    if (r2 > kEscapeSquared) {
      double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(dx, dy);
      if (!std::isfinite(estimate)) return FateAt({true, 0, 0}, n);
      if (connected) clear = bounds.Clear(x, y, dx, dy, n);
      return FateAt({true, estimate, clear}, n);
    }
    if (n + 1 >= rules.Iterations) return FateAt({}, rules.Iterations);
    double ndx = 2 * (x * dx - y * dy);
    dy = 2 * (x * dy + y * dx);
    dx = ndx;
    y = 2 * x * y - rules.Ci;
    x = x2 - y2 - rules.Cr;
    ++n;
  }
}
