// The inverse-iteration tracer, depth-first on the screen's marks.
#include "julia/tracer.h"

#include <cmath>

#include "julia/draw_state.h"
#include "julia/extended.h"

namespace {

constexpr int16_t kDepthLimit = 1000;

// A quotient this large lies off the 16-bit plane whatever the screen's size,
// and anything smaller converts to a 32-bit integer without overflow.
constexpr Extended kFarAway = 65536;

}  // namespace

std::optional<PixelPos> PlaneToPixel(double u, double v) {
  Extended qx = u / static_cast<Extended>(Draw.ScaleX);
  Extended qy = v / static_cast<Extended>(Draw.ScaleY);
  // Written so that NaN fails as well.
  if (!(std::fabs(qx) < kFarAway && std::fabs(qy) < kFarAway)) return std::nullopt;
  // The conversion cuts towards zero, so the centre column and row are twice as
  // wide as the others.
  int32_t x = static_cast<int32_t>(qx) + DisplayMaxX() / 2;
  int32_t y = DisplayMaxY() / 2 - static_cast<int32_t>(qy);
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return std::nullopt;
  return PixelPos{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void TraceJulia(double u, double v, int16_t depth) {
  if (Draw.Aborted) return;
  // The call that sees a key still finishes its own step; every later one stops.
  Draw.Aborted = KeyWaiting();
  if (depth > kDepthLimit) return;

  std::optional<PixelPos> p = PlaneToPixel(u, v);
  // A point beyond the plane has no mark to keep, so it counts as visited: the
  // branch ends there instead of doubling down to the depth limit.
  if (!p || ReadPixel(*p) == DisplayMaxColour()) return;
  PlotPixel(*p, DisplayMaxColour());

  Extended wr = static_cast<Extended>(u) + Draw.ParamRe;
  Extended wi = static_cast<Extended>(v) + Draw.ParamIm;
  Extended m = std::sqrt(wr * wr + wi * wi);
  Extended r = std::sqrt((m + wr) / 2);
  bool flip = RandomBelow(2) == 0;
  if (flip) r = -r;
  Extended s;
  if (r != 0) {
    s = wi / (2 * r);
  } else {
    // w lies on the real axis at or left of 0 (or so close to it that m + wr
    // vanished); its roots are +-i sqrt(-wr), and dividing would give 0/0.
    s = std::sqrt(-wr);
    if (flip) s = -s;
  }

  double rd = static_cast<double>(r);
  double sd = static_cast<double>(s);
  ++depth;
  TraceJulia(rd, sd, depth);
  TraceJulia(-rd, -sd, depth);
}
