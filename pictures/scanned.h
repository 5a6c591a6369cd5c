// The complete mode for a view into a small part of the set, where the whole
// set's marks would not fit, and for a c just outside the locus, whose set is
// dust that inverse iteration spreads over too slowly (the orbits that pass
// between the set's nearly touching pieces crawl through the gap for hundreds
// of steps, and the preimages crawl back as slowly, so most of the set is
// never reached). The picture is found from the other side, by a distance
// estimate over the view: a square whose estimate proves the set misses it is
// dropped whole, the rest cut in four, down to the cells, so that the work
// follows the cells lit and the inside of the filled set, not the view's
// outside. A cell is lit when its centre's estimate puts the set within a cell
// of it, or when its centre stays bounded beside one that escapes.
#pragma once

#include <string>

#include "julia/set_geometry.h"
#include "pictures/critical_orbit.h"
#include "pictures/grid.h"
#include "pictures/tiled_bits.h"

// The steps a finished picture's scan of dust follows its orbits for, in all,
// at most: some 30000 a cell (10 s at 1920 x 1440 on this machine's 13
// cores, which take some 1.3 ns a step each), and never fewer than 2^34.
inline constexpr double kScanWorkACell = 30000;
inline constexpr double kLeastScanWork = 17179869184.0;
double MostScanWork(const PixelGrid& cells);

// What a scan found besides the cells it lit.
struct ScanReport {
  int Steps = 0;     // the most any orbit was followed
  bool Cut = false;  // dust whose orbits needed more steps than MostScanWork allows
  long Inside = 0;   // cells that stayed, and all four beside each stayed too
  long Unsure = 0;   // of those, the dust's whose orbits ran out when followed further too
  long Lit = 0;      // cells lit
};

// Why a finished picture of the set that FollowCriticalOrbit found (and a
// scan drew, if one did) is not finished, as a phrase; empty when it is, or
// when Most is the explorer's.
std::string WhyUnfinished(const CriticalOrbit& orbit, const ScanReport* scan = nullptr);

// The cells of grid that the Julia set of c passes through, on up to `threads`
// threads; the same for any number. report, when given, takes what else was found.
TiledBits ScanTheSet(const CriticalOrbit& orbit, const PixelGrid& cells, int threads = 1,
                     ScanReport* report = nullptr);
inline TiledBits ScanTheSet(Complex c, const PixelGrid& cells, int threads = 1) {
  return ScanTheSet(FollowCriticalOrbit(c), cells, threads);
}

// True when ScanTheSet follows c's orbits over cells in doubles (and so in
// vectors), false for the long double: finer than doubles follow faithfully
// (NeedsExtended), unless c's orbits inside the set are drawn to an attracting
// cycle, where doubles were measured to draw as well down to the grids' limit.
bool ScannedInDoubles(Complex c, const PixelGrid& cells);

// ScanTheSet with every orbit followed one at a time, as the scan follows
// them side by side in vectors: the same cells, more slowly; for the tests.
TiledBits ScanTheSetOneAtATime(Complex c, const PixelGrid& cells);
