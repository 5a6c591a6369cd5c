// The boundedness test: whether the orbit of 0 under z -> z^2 - c stays within
// |z|^2 <= 10000 for 200 steps, i.e. whether c is taken to lie in the
// connectedness locus of the family. No side effects.
#pragma once

#include <cstdint>

#include "julia/real48.h"

// True when the orbit of 0 stays bounded for c = cr + ci i.
bool IsBounded(Real48 cr, Real48 ci);

// The number of updates the test makes before it stops (201 for a bounded c).
int16_t EscapeCount(Real48 cr, Real48 ci);
