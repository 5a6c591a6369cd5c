// The locus's orbits in doubles followed side by side, eight at a time in two
// vectors of four lanes, to the same fates as locus::Follow's; compiled for
// AVX2 and the baseline and chosen when called:
//
//   locus::PointQueue q{cr, ci, orbits, fates, order, count, budget};
//   locus::FollowQueue(q);
#pragma once

#include "pictures/locus_orbit.h"

namespace locus {

// The points as the lanes take them: their c, their orbits (taken up where
// they were left, and left where they stop) and their fates.
struct PointQueue {
  const double* Cr;
  const double* Ci;
  Orbit<double>* Orbits;
  Fate* Fates;
  const int* Order;  // the points to follow, by index
  int Count;
  long Budget;
  int Next = 0;  // the next of Order to hand out
  int Busy = 0;  // lanes holding a point
};

// The fates of the count points q.Order names, each from where its orbit
// was, within q.Budget; the orbits are left where they stopped.
void FollowQueue(PointQueue& q);

}  // namespace locus
