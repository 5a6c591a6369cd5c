#include "explore/instruments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictures/nucleus.h"
#include "pictures/orbit_path.h"

namespace {

// A ray traced this many turns of the doubling at most: some seconds' work
// at the deepest, where a ray to a parabolic root creeps in.
constexpr long kMostRayTurns = 2048;
// The farthest, in pixels, that a point outside is looked for round one inside.
constexpr int kFarthestPixels = 64;
constexpr long kEscapeSteps = 1L << 14;
// The longest period of a Julia set's ray looked for to land by the pointer,
// within this many pixels of it, each traced this many turns at most.
constexpr int kMostJuliaPeriod = 20;
constexpr double kLandingPixels = 4;
constexpr long kMostPeriodicTurns = 400;

bool Escapes(Complex c, Complex z) {
  for (long n = 0; n < kEscapeSteps; ++n) {
    if (std::norm(z) > 1e6) return true;
    z = z * z + c;
  }
  return false;
}

// The nearest point to z found outside, where escapes(point) says so: z
// itself, or one on rings a pixel apart round it, out to kFarthestPixels.
template <typename Escapes>
std::optional<Complex> NearestOutside(Complex z, double pixel, Escapes escapes) {
  for (int ring = 0; ring <= kFarthestPixels; ++ring) {
    int around = std::max(1, 8 * ring);
    for (int k = 0; k < around; ++k) {
      Complex at = z + std::polar(ring * pixel, 2 * std::numbers::pi * k / around);
      if (escapes(at)) return at;
    }
  }
  return std::nullopt;
}

PlaneTrace RayTrace(bool locus, const ExternalAngle& angle, std::vector<Complex> points) {
  return {TraceKind::kRay, locus, std::move(points), AngleText(angle), angle};
}

}  // namespace

int PeriodAt(Complex c) {
  std::optional<Cycle> cycle = AttractingCycle(c);
  return cycle ? cycle->Period : 0;
}

Snap SnapToNucleus(Complex c) {
  std::optional<Cycle> cycle = AttractingCycle(c);
  if (!cycle) return {std::nullopt, "no component of the locus here"};
  std::optional<Complex> nucleus = Nucleus(c, cycle->Period);
  if (!nucleus) return {std::nullopt, "no nucleus found for this component"};
  return {nucleus, "the nucleus of period " + std::to_string(cycle->Period)};
}

Snap SnapToMisiurewicz(Complex c, double radius) {
  std::optional<Misiurewicz> found = MisiurewiczNear(c, radius, 32);
  if (!found) return {std::nullopt, "no Misiurewicz point of up to 32 steps near here"};
  return {found->C, "a Misiurewicz point, on its cycle of period " + std::to_string(found->Period) +
                        " after " + std::to_string(found->Preperiod) + " steps"};
}

std::vector<PlaneTrace> OrbitTraces(Complex c, std::optional<Complex> z) {
  std::vector<PlaneTrace> traces;
  traces.push_back({TraceKind::kOrbit, false, OrbitPath(z.value_or(0), c, kOrbitSteps), "", {}});
  // 0's orbit from c, its first step, on: c itself is where the mark is.
  std::vector<Complex> critical = OrbitPath(c, c, kOrbitSteps);
  traces.push_back({TraceKind::kOrbit, true, critical, "", {}});
  if (std::optional<Cycle> cycle = AttractingCycle(c)) {
    traces.push_back({TraceKind::kCycle, false, cycle->Points, "", {}});
    traces.push_back({TraceKind::kCycle, true, cycle->Points, "", {}});
  }
  return traces;
}

std::vector<PlaneTrace> LocusRays(Complex c, double pixel, std::string& note) {
  std::vector<PlaneTrace> rays;
  if (std::optional<Cycle> cycle = AttractingCycle(c)) {
    std::optional<Complex> nucleus = Nucleus(c, cycle->Period);
    Complex root;
    std::vector<ExternalAngle> angles;
    if (nucleus) angles = RootAngles(*nucleus, cycle->Period, &root);
    if (angles.empty()) {
      note = "no rays: the angles of this component of period " + std::to_string(cycle->Period) +
             " could not be told";
      return rays;
    }
    note = "rays";
    for (const ExternalAngle& angle : angles) {
      rays.push_back(RayTrace(true, angle, ParameterRay(angle, {pixel, root, kMostRayTurns})));
      note += " " + AngleText(angle);
    }
    note += " land at the root of the component of period " + std::to_string(cycle->Period);
    return rays;
  }
  // Elsewhere on the locus, the ray through the nearest point outside.
  std::optional<Complex> outside =
      NearestOutside(c, pixel, [](Complex at) { return Escapes(at, at); });
  std::optional<ExternalAngle> angle;
  if (outside) angle = ParameterAngle(*outside, kEscapeSteps);
  if (!angle) {
    note =
        "no ray: no point outside the locus within " + std::to_string(kFarthestPixels) + " pixels";
    return rays;
  }
  rays.push_back(
      RayTrace(true, *angle, ParameterRay(*angle, {pixel, std::nullopt, kMostRayTurns})));
  note = (*outside == c ? "the ray through here: " : "the ray nearest here: ") + AngleText(*angle);
  return rays;
}

std::vector<PlaneTrace> JuliaRays(Complex c, Complex z, double pixel, std::string& note) {
  std::vector<PlaneTrace> rays;
  std::optional<Complex> outside =
      NearestOutside(z, pixel, [c](Complex at) { return Escapes(c, at); });
  std::optional<ExternalAngle> angle;
  if (outside) angle = DynamicAngle(c, *outside, kEscapeSteps);
  if (!angle) {
    note = "no ray: no point outside the set within " + std::to_string(kFarthestPixels) + " pixels";
    return rays;
  }
  // The periodic angles nearest that ray's, the shortest period first: the
  // first whose ray lands within a few pixels of here, and the other rays of
  // its period that land with it: those its doubling turns round (a cycle of
  // rays at the point, as at the rabbit's fixed point) and its neighbours
  // among the period's angles (a pair, as at a primitive point).
  for (int period = 1; period <= kMostJuliaPeriod; ++period) {
    ExternalAngle nearest = NearestPeriodic(*angle, period);
    std::vector<Complex> ray = DynamicRay(c, nearest, {pixel, std::nullopt, kMostPeriodicTurns});
    if (std::abs(ray.back() - z) > kLandingPixels * pixel) continue;
    Complex landing = ray.back();
    rays.push_back(RayTrace(false, nearest, std::move(ray)));
    std::vector<ExternalAngle> others;
    for (int r = 1; r < period; ++r) {
      ExternalAngle turned;
      turned.Period.assign(nearest.Period.begin() + r, nearest.Period.end());
      turned.Period.insert(turned.Period.end(), nearest.Period.begin(), nearest.Period.begin() + r);
      others.push_back(turned);
    }
    uint64_t count = (uint64_t{1} << period) - 1;
    auto j = static_cast<uint64_t>(std::llround(AngleTurns(nearest) * static_cast<double>(count)));
    if (j >= 1) others.push_back(PeriodicAngle(j - 1, period));
    if (j + 1 < count) others.push_back(PeriodicAngle(j + 1, period));
    note = "rays of the Julia set landing here: " + AngleText(nearest);
    for (const ExternalAngle& other : others) {
      bool known = std::any_of(rays.begin(), rays.end(),
                               [&](const PlaneTrace& shown) { return shown.Angle == other; });
      if (known) continue;
      std::vector<Complex> path = DynamicRay(c, other, {pixel, std::nullopt, kMostPeriodicTurns});
      if (std::abs(path.back() - landing) > kLandingPixels * pixel) continue;
      rays.push_back(RayTrace(false, other, std::move(path)));
      note += " " + AngleText(other);
    }
    return rays;
  }
  rays.push_back(
      RayTrace(false, *angle, DynamicRay(c, *angle, {pixel, std::nullopt, kMostRayTurns})));
  note = (*outside == z ? "the ray of the Julia set through here: "
                        : "the ray of the Julia set nearest here: ") +
         AngleText(*angle);
  return rays;
}

std::vector<PlaneTrace> JuliaRaysOf(Complex c, const std::vector<PlaneTrace>& rays, double pixel) {
  std::vector<PlaneTrace> dynamic;
  for (const PlaneTrace& ray : rays) {
    dynamic.push_back(
        RayTrace(false, ray.Angle, DynamicRay(c, ray.Angle, {pixel, std::nullopt, kMostRayTurns})));
  }
  return dynamic;
}
