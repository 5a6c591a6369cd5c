// The scan's orbits in doubles followed side by side, eight at a time in two
// vectors of four lanes, by the scan's rules (the same fates as Follow's),
// compiled for AVX2 and the baseline and chosen when called:
//
//   PointQueue queue{xs, ys, count, fates};
//   FollowAll(rules, queue, near);  // fates[0 .. count - 1]
#pragma once

#include "pictures/scan_orbits.h"

// The points as the lanes take them, and where their fates go.
struct PointQueue {
  const double* x;
  const double* y;
  int count;
  Fate* fates;
  int next = 0;  // the next point to hand out
  int busy = 0;  // lanes holding a point
};

// The fates of the queue's points, as Follow<double> gives them.
void FollowAll(const OrbitRules& rules, PointQueue& queue, double near);
