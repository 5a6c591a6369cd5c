// The inverse-iteration tracer: lights the Julia set of f(z) = z^2 - c by
// following both preimages +-sqrt(z + c) of every point depth-first. The screen
// is its record of visited points. Call TraceJulia(0, 0, 0) once, with the
// display open, the scales and c set, Draw.Aborted false and the screen clear.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

// Lights z = u + v i and, unless its pixel was lit already or depth passes 1000,
// traces both its preimages at depth + 1. Returns at once after a key is seen.
void TraceJulia(double u, double v, int16_t depth);

// The pixel that plane point (u, v) falls on; nothing when it lies beyond the
// signed 16-bit plane or is not a finite point.
std::optional<PixelPos> PlaneToPixel(double u, double v);
