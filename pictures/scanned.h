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

#include "julia/set_geometry.h"
#include "pictures/grid.h"
#include "pictures/tiled_bits.h"

// How many steps of c's critical orbit tell dust from a connected set, which
// is also the slowest dust set scanned: a c whose orbit takes longer to leave
// is followed as if on the locus, its gaps finer than a pixel but their
// insides left out. Near a parabolic parameter the orbit crawls through the
// gap between the set's nearly touching pieces, about pi / sqrt(distance)
// steps a pass, and a picture's cost is its lit cells times a few passes. A
// view the explorer redraws as c moves stops at 20000 steps; a finished
// picture reaches every c 1e-4 from the roots of the components of period up
// to 6 (the slowest, by the period-3 root, some 236000), taking up to a
// minute at 1920 x 1440 on 13 cores.
inline constexpr int kMostCriticalSteps = 20000;
inline constexpr int kMostCriticalStepsFinished = 250000;

// c's critical orbit followed for up to Most steps (past kMostCriticalSteps
// only while it crawls by a cycle, as through a near-parabolic set's gaps):
// Steps to leave the disc that the filled set lies in, or -1 when it stays (or
// comes back onto a point it held). Followed once a picture.
struct CriticalOrbit {
  Complex C;
  int Most;
  int Steps;
  // Known to stay: c lies in the closed main cardioid or period-2 disc, or
  // the orbit came back onto a point it held.
  bool Settled = false;
};
CriticalOrbit FollowCriticalOrbit(Complex c, int most_steps = kMostCriticalSteps);

// True for a c whose set is dust grown so close to connected that it is
// scanned rather than followed.
bool ScannedRatherThanFollowed(const CriticalOrbit& orbit);
inline bool ScannedRatherThanFollowed(Complex c) {
  return ScannedRatherThanFollowed(FollowCriticalOrbit(c));
}

// True for a c whose set is connected and its attracting cycle nearly neutral:
// inverse iteration misses the channels that wind deep into the filled set, so
// a finished picture scans it (some 70 ms at 1280 x 960 on 13 cores, seconds
// on one), while a picture of a moving or settled view follows it.
bool NearlyNeutral(const CriticalOrbit& orbit);

// The cells of grid that the Julia set of c passes through, on up to `threads`
// threads; the same for any number.
TiledBits ScanTheSet(const CriticalOrbit& orbit, const PixelGrid& cells, int threads = 1);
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
