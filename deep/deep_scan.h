// The complete mode's scan for deep views: the cells of a grid over a view
// that the Julia set passes through, each orbit followed by perturbation. A
// square whose centre's orbit proves the filled set farther than its
// half-diagonal and a cell (DistanceBounds::Clear, a bound that holds for
// that c) is dropped whole, the rest cut in four down to the cells; a cell is
// lit when its centre's estimate puts the set within a cell of it, or when
// its centre stays bounded beside one that escapes.
//
//   PerturbedJulia julia(c_re, c_im, view, 1920);
//   TiledBits lit = ScanDeep(julia, 1920, 1080, threads);
#pragma once

#include "deep/perturbed_julia.h"
#include "pictures/tiled_bits.h"

struct DeepScanReport {
  long Followed = 0;  // orbits followed
  double Steps = 0;   // their steps, in all
  long Rebased = 0;   // orbits rebased at some step
  long Lit = 0;       // cells lit
};

// The cells of the width x height grid over julia's view (julia made for
// `width` pixels across) that the set passes through, on up to `threads`
// threads; the same for any number.
TiledBits ScanDeep(const PerturbedJulia& julia, int width, int height, int threads,
                   DeepScanReport* report = nullptr);
