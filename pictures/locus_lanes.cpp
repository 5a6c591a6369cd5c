// The locus's lane queue: a lane whose orbit stops hands in its fate, or goes
// on, and an idle lane takes the next point.
#include "pictures/locus_lanes.h"

#include <array>
#include <limits>

#include "pictures/lanes.h"

namespace locus {
namespace {

// Orbits in doubles followed side by side, four lanes a vector and two
// vectors in flight: a lane whose orbit ends hands in its fate and takes the
// next point. Each lane's arithmetic is Follow's, operation for operation and
// with no fused multiply-add, so that every build (the page's too) draws the
// same picture; a lane stops where Follow's tests would, and Decide goes on
// from there as it does for Follow.
constexpr int kGroups = 2;

struct OrbitGroup {
  Lanes cr, ci, x, y, dx, dy, kx, ky, close2;
  LaneMask n, renew_at;
  std::array<int, kLanes> point;
};

// An idle lane: NaN meets none of the tests that end an orbit, and its
// count never reaches the budget nor the step to keep a point at.
[[gnu::always_inline]] inline void Idle(OrbitGroup& g, int lane) {
  g.point[static_cast<std::size_t>(lane)] = -1;
  g.x[lane] = g.y[lane] = std::numeric_limits<double>::quiet_NaN();
  g.n[lane] = std::numeric_limits<LaneCount>::min() / 2;
  g.renew_at[lane] = 0;
}

[[gnu::always_inline]] inline void Load(const PointQueue& q, OrbitGroup& g, int lane, int p) {
  const Orbit<double>& o = q.Orbits[p];
  g.point[static_cast<std::size_t>(lane)] = p;
  g.cr[lane] = q.Cr[p];
  g.ci[lane] = q.Ci[p];
  g.x[lane] = o.X;
  g.y[lane] = o.Y;
  g.dx[lane] = o.Dx;
  g.dy[lane] = o.Dy;
  g.kx[lane] = o.Kx;
  g.ky[lane] = o.Ky;
  g.close2[lane] = o.Close2;
  g.n[lane] = o.N;
  g.renew_at[lane] = o.RenewAt;
}

// The idle lanes take the queue's next points, if any are left; a point in
// the cardioid or the period-2 disc is inside without a step.
[[gnu::always_inline]] inline void Take(PointQueue& q, OrbitGroup& g) {
  for (int lane = 0; lane < kLanes; ++lane) {
    if (g.point[static_cast<std::size_t>(lane)] >= 0) continue;
    while (q.Next < q.Count) {
      int p = q.Order[q.Next++];
      if (q.Orbits[p].N == 0 && ClosedFormInside(q.Cr[p], q.Ci[p])) {
        q.Fates[p] = {Kind::kInside, 0};
        continue;
      }
      Load(q, g, lane, p);
      ++q.Busy;
      break;
    }
  }
}

// The lanes set in `ended` stopped: each orbit is decided, or goes on.
[[gnu::always_inline]] inline void Stopped(PointQueue& q, OrbitGroup& g, const LaneMask& ended) {
  for (int lane = 0; lane < kLanes; ++lane) {
    int p = g.point[static_cast<std::size_t>(lane)];
    if (ended[lane] == 0 || p < 0) continue;
    Orbit<double>& o = q.Orbits[p];
    o.X = g.x[lane];
    o.Y = g.y[lane];
    o.Dx = g.dx[lane];
    o.Dy = g.dy[lane];
    o.Kx = g.kx[lane];
    o.Ky = g.ky[lane];
    o.Close2 = g.close2[lane];
    o.N = static_cast<long>(g.n[lane]);
    o.RenewAt = static_cast<long>(g.renew_at[lane]);
    if (Decide(q.Cr[p], q.Ci[p], q.Budget, o, q.Fates[p])) {
      Idle(g, lane);
      --q.Busy;
      continue;
    }
    // On as Follow goes on: the point kept, and the step.
    Keep(o);
    Step(q.Cr[p], q.Ci[p], o);
    Load(q, g, lane, p);
  }
}

[[gnu::always_inline]] inline void FollowQueueBy(PointQueue& q) {
  std::array<OrbitGroup, kGroups> groups{};
  for (OrbitGroup& g : groups) {
    for (int lane = 0; lane < kLanes; ++lane) Idle(g, lane);
  }
  const LaneMask budget = LaneMask{} + static_cast<LaneCount>(q.Budget);
  const Lanes first_close2 = Lanes{} + kReturn2;
  static_assert(kGroups == 2);
  for (;;) {
    Take(q, groups[0]);
    Take(q, groups[1]);
    if (q.Busy == 0) return;
    OrbitGroup& a = groups[0];
    OrbitGroup& b = groups[1];
    // The stretch between stops in locals, which the compiler keeps in
    // registers: what changes as the orbits go, for both groups.
    Lanes ax = a.x, ay = a.y, adx = a.dx, ady = a.dy, akx = a.kx, aky = a.ky, ac2 = a.close2;
    Lanes bx = b.x, by = b.y, bdx = b.dx, bdy = b.dy, bkx = b.kx, bky = b.ky, bc2 = b.close2;
    LaneMask an = a.n, ar = a.renew_at, bn = b.n, br = b.renew_at;
    LaneMask ended_a, ended_b;
    for (;;) {
      Lanes ax2 = ax * ax, ay2 = ay * ay, bx2 = bx * bx, by2 = by * by;
      Lanes agx = ax - akx, agy = ay - aky, bgx = bx - bkx, bgy = by - bky;
      ended_a = (ax2 + ay2 > kEscapeSquared) | (agx * agx + agy * agy < ac2) | (an >= budget);
      ended_b = (bx2 + by2 > kEscapeSquared) | (bgx * bgx + bgy * bgy < bc2) | (bn >= budget);
      if (AnyLane(ended_a | ended_b)) break;
      // The point kept, as Keep keeps it.
      LaneMask keep_a = an == ar, keep_b = bn == br;
      TakeWhere(keep_a, ax, akx);
      TakeWhere(keep_a, ay, aky);
      TakeWhere(keep_a, first_close2, ac2);
      ar += ar & keep_a;
      TakeWhere(keep_b, bx, bkx);
      TakeWhere(keep_b, by, bky);
      TakeWhere(keep_b, first_close2, bc2);
      br += br & keep_b;
      // The step, as Step takes it.
      Lanes andx = 2 * (ax * adx - ay * ady) - 1;
      ady = 2 * (ax * ady + ay * adx);
      adx = andx;
      ay = 2 * ax * ay - a.ci;
      ax = ax2 - ay2 - a.cr;
      an += 1;
      Lanes bndx = 2 * (bx * bdx - by * bdy) - 1;
      bdy = 2 * (bx * bdy + by * bdx);
      bdx = bndx;
      by = 2 * bx * by - b.ci;
      bx = bx2 - by2 - b.cr;
      bn += 1;
    }
    a.x = ax, a.y = ay, a.dx = adx, a.dy = ady, a.kx = akx, a.ky = aky, a.close2 = ac2;
    a.n = an, a.renew_at = ar;
    b.x = bx, b.y = by, b.dx = bdx, b.dy = bdy, b.kx = bkx, b.ky = bky, b.close2 = bc2;
    b.n = bn, b.renew_at = br;
    Stopped(q, a, ended_a);
    Stopped(q, b, ended_b);
  }
}

// FollowQueueBy compiled for the widest vectors the processor has, chosen when
// called: the loader's choice (an ifunc) would run before a sanitizer's start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2"))) void FollowQueueAvx2(PointQueue& q) {
  FollowQueueBy(q);
}
#endif

}  // namespace

void FollowQueue(PointQueue& q) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (HasAvx2()) return FollowQueueAvx2(q);
#endif
  FollowQueueBy(q);
}

}  // namespace locus
