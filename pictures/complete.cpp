#include "pictures/complete.h"

#include <algorithm>
#include <memory>

#include "pictures/inverse.h"
#include "pictures/scanned.h"

namespace {

// While views move, one whose whole set would take more marks a side than
// this is scanned instead: the view is then a small part of the set.
constexpr double kScanWhileMovingFrom = 4096;

}  // namespace

CompleteSet::CompleteSet(Complex c, const PixelGrid& cells, int threads, Drawing drawing,
                         DepthMap* depth) {
  double marks_a_side = 2 * FilledSetRadius(c) / std::min(cells.StepX, cells.StepY);
  const CriticalOrbit orbit = FollowCriticalOrbit(
      c, drawing == Drawing::kPicture ? kMostCriticalStepsFinished : kMostCriticalSteps);
  bool dust = drawing != Drawing::kMoving && ScannedRatherThanFollowed(orbit);
  bool neutral = drawing == Drawing::kPicture && NearlyNeutral(orbit);
  bool follow = !dust && !neutral && InversePicture::Fits(c, cells) &&
                !(drawing != Drawing::kPicture && marks_a_side > kScanWhileMovingFrom);
  if (follow) {
    // On the heap: its levels take kilobytes.
    auto inverse = std::make_unique<InversePicture>(c, cells);
    inverse->Fill(threads, depth);
    lit_count_ = inverse->LitCount();
    lit_ = inverse->TakeLit();
    unfinished_ = WhyUnfinished(orbit);
    return;
  }
  scanned_ = true;
  ScanReport report;
  lit_ = ScanTheSet(orbit, cells, threads, &report);
  lit_count_ = lit_.Count();
  unfinished_ = WhyUnfinished(orbit, &report);
}
