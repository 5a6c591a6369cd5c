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
#include "pictures/grid.h"
#include "pictures/tiled_bits.h"

// How many steps of c's critical orbit tell dust from a connected set; a c
// whose orbit takes longer to leave is drawn as if on the locus. Near a
// parabolic parameter the orbit crawls through the gap between the set's
// nearly touching pieces, about pi / sqrt(distance) steps a pass; just off the
// locus by a point of its edge that is no root, it turns round the fixed point
// some 1 / (|multiplier| - 1) times. A view the explorer redraws as c moves
// stops at 20000 steps; a finished picture follows every orbit not known to
// stay as far as the scan could follow its dust, which takes 8 passes of the
// critical orbit's steps, 2^22 at most, and says that it is not finished when
// the orbit neither leaves nor settles in that many.
inline constexpr int kMostCriticalSteps = 20000;
inline constexpr int kMostScanSteps = 1 << 22;
inline constexpr int kMostCriticalStepsFinished = kMostScanSteps / 8;

// c's critical orbit followed for up to Most steps: Steps to leave the disc
// that the filled set lies in, or -1 when it stays (or comes back onto a point
// it held) or is drawn as if it did. Followed once a picture.
struct CriticalOrbit {
  Complex C;
  int Most;
  int Steps;
  // Known to stay: c lies in the closed main cardioid or period-2 disc, or
  // the orbit came back onto a point it held.
  bool Settled = false;
  // A fixed point or the 2-cycle is neutral to within rounding: c is taken
  // to lie on the locus's edge, its orbit not followed further.
  bool Neutral = false;
};
CriticalOrbit FollowCriticalOrbit(Complex c, int most_steps = kMostCriticalSteps);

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
