// The plane units a pixel of a display covers, as the tracer reads them from
// its record: ScalesFor computes them from the display's pixel aspect and rows,
// SetScales stores them in Draw.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Plane units a pixel column (X) and a pixel row (Y).
struct Scales {
  double X;
  double Y;
};

// The scales of a display: max_y rows span 2.5 plane units, and the scales
// keep the display's pixel aspect.
Scales ScalesFor(Aspect aspect, int16_t max_y);
// Draw's scales := ScalesFor(aspect, max_y).
void SetScales(Aspect aspect, int16_t max_y);
