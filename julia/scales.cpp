// A display's scales from its pixel aspect and rows.
#include "julia/scales.h"

#include "julia/draw_state.h"

namespace {

constexpr long double kViewHeight = 2.5;

}  // namespace

Scales ScalesFor(Aspect aspect, int16_t max_y) {
  double y = static_cast<double>(kViewHeight / max_y);
  double x = static_cast<double>(static_cast<long double>(aspect.X) * y / aspect.Y);
  return {x, y};
}

void SetScales(Aspect aspect, int16_t max_y) {
  Scales scales = ScalesFor(aspect, max_y);
  Draw.ScaleX = scales.X;
  Draw.ScaleY = scales.Y;
}
