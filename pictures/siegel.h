// A c on the edge of the locus's main cardioid or period-2 disc whose neutral
// cycle turns by no fraction has a Siegel disk round the cycle (or, for the
// rarest such turns, none), and its critical orbit lies on the set: dense in
// the disk's boundary, through 0. Outside that boundary the orbits leave far
// too slowly for the distance estimate to find it (none of a view 0.01 wide
// at 0 within 3 million steps), so the picture lights the orbit's own cells.
//
//   OrbitLights lights = LightTheCriticalOrbit(c, cells, lit, 1L << 28);
#pragma once

#include "julia/set_geometry.h"
#include "pictures/grid.h"
#include "pictures/tiled_bits.h"

struct OrbitLights {
  long Steps = 0;         // of the orbit followed
  bool Finished = false;  // its last half lit no cell its first half had not
};

// Lights in lit the cells of grid that the points of c's critical orbit and
// their negatives (their other preimages, on the set too) fall in, following
// the orbit in doubles (in the long double for a grid that needs it) from
// 2^20 steps, twice as far each time, until the last half of it lights no cell
// that the first half did not and comes back into the view at least as often
// as it has cells lit there, or comes no nearer the view if it never reached
// it; or until `most` steps.
OrbitLights LightTheCriticalOrbit(Complex c, const PixelGrid& cells, TiledBits& lit, long most);
