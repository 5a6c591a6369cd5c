// The explorer's tools, T, N, U and X: the members of its core that ask
// explore/instruments for orbits, snaps and rays, at the pointer's point in
// its pane, or at c when the pointer is in neither (as in a terminal, which
// tells no pointer's moves).
#include <cmath>
#include <cstdlib>
#include <optional>

#include "explore/explorer.h"

namespace {

std::string PointText(Complex c) {
  return NumberText(c.real()) + (std::signbit(c.imag()) ? " - " : " + ") +
         NumberText(std::fabs(c.imag())) + "i";
}

}  // namespace

void Explorer::UseTool(ExploreKey key, double now_ms) {
  Pane pane = PaneAt(pointer_x_, pointer_y_);
  Complex at = pane == Pane::kNone ? ShownC(state_) : PointAt(pane, pointer_x_, pointer_y_);
  if (pane == Pane::kJulia && (key == ExploreKey::kNucleus || key == ExploreKey::kMisiurewicz)) {
    at = ShownC(state_);  // the Julia pane's points are no c's: c's own place
  }
  switch (key) {
    case ExploreKey::kOrbits:
      orbits_ = !orbits_;
      status_ = orbits_ ? "orbits: the pointer's in the Julia pane, c's critical orbit on the "
                          "locus (T hides them)"
                        : "";
      break;
    case ExploreKey::kNucleus:
    case ExploreKey::kMisiurewicz: {
      Snap snap = key == ExploreKey::kNucleus
                      ? SnapToNucleus(TextbookC(at))
                      : SnapToMisiurewicz(TextbookC(at), state_.Locus.Width / 16);
      if (!snap.C) {
        status_ = (key == ExploreKey::kNucleus ? "N: " : "U: ") + snap.What;
        break;
      }
      SetC(ShownOf(*snap.C), now_ms);
      Say(false, "snapped: c = " + PointText(ShownC(state_)) + ", " + snap.What);
      break;
    }
    case ExploreKey::kRays: {
      // Again at the same place, X takes them away; elsewhere it draws that place's.
      bool same_place = std::abs(pointer_x_ - rays_x_) <= 2 && std::abs(pointer_y_ - rays_y_) <= 2;
      if (!rays_.empty() && same_place) {
        rays_.clear();
        status_ = "";
        break;
      }
      rays_x_ = pointer_x_;
      rays_y_ = pointer_y_;
      std::string note;
      double julia_pixel = state_.Julia.Width / julia_rect_.Width;
      if (pane == Pane::kJulia) {
        rays_ = JuliaRays(-state_.C, at, julia_pixel, note);
      } else {
        rays_ = LocusRays(TextbookC(at), state_.Locus.Width / locus_rect_.Width, note);
        // Where no pointer says which plane, c's own rays of the same angles
        // are drawn in the Julia pane too.
        if (pane == Pane::kNone) {
          std::vector<PlaneTrace> dynamic = JuliaRaysOf(-state_.C, rays_, julia_pixel);
          rays_.insert(rays_.end(), dynamic.begin(), dynamic.end());
        }
      }
      rays_c_ = state_.C;
      Say(rays_.empty(), note);
      break;
    }
    default:
      break;
  }
}

std::vector<Trace> Explorer::Traces() const {
  std::vector<Trace> traces;
  auto add = [&](const PlaneTrace& trace) {
    Pane pane = trace.Locus ? Pane::kLocus : Pane::kJulia;
    Trace shown{trace.Type, pane, {}, trace.Label};
    for (Complex point : trace.Points) {
      shown.Points.push_back(PixelAt(pane, trace.Locus ? ShownOf(point) : point));
    }
    traces.push_back(std::move(shown));
  };
  if (orbits_) {
    std::optional<Complex> z;
    if (PaneAt(pointer_x_, pointer_y_) == Pane::kJulia)
      z = PointAt(Pane::kJulia, pointer_x_, pointer_y_);
    for (const PlaneTrace& trace : OrbitTraces(-state_.C, z)) add(trace);
  }
  // A Julia set's rays are of the c they were traced for.
  for (const PlaneTrace& ray : rays_) {
    if (ray.Locus || rays_c_ == state_.C) add(ray);
  }
  return traces;
}
