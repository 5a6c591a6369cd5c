#include "pictures/locus_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

#include "julia/set_geometry.h"
#include "pictures/lanes.h"
#include "pictures/parallel.h"

namespace {

constexpr int kCrossArm = 6;  // pixels on each side of the centre

// Far enough out that the distance estimate has settled to a few per cent.
constexpr double kEscapeSquared = 1e10;
// A near return: the orbit back within this (squared) of the point it kept.
// The point is kept first at kFirstKept steps, then at every power of two,
// so that a cycle of any length comes round within a window once the orbit
// has settled on it; the point kept last was kept at half the next step.
constexpr double kReturn2 = 1e-12;
constexpr long kFirstKept = 16;
// Newton's method from a near return to the cycle's point: a few steps
// converge from as near as a return comes, where the cycle attracts.
constexpr int kNewtonSteps = 32;
// An attracting cycle's multiplier is below 1 by more than this: the
// multiplier worked out in doubles, from a point found to about 1e-10 of
// its own size, is good to well within it.
constexpr double kMultiplierMargin = 1e-6;
// The quadtree's squares at the start: a tile of 32 x 32 cells is one task.
constexpr int kTileSide = 32;
// The step budget is found on an even sample of about this many cells.
constexpr long kSampleCells = 4096;
// The budget is raised while more than kFewUndecided of the sample is
// undecided, and then while a doubling decides at least kStillFalling of it:
// below that the share has stopped falling. (Orbits may all wait to leave
// together, as deep in a view they do, and a share may stand still for a few
// doublings before it falls again, as by a root, where both the orbits
// crawling out and those crawling in to a weak cycle are slow.)
constexpr double kFewUndecided = 1e-2;
constexpr double kStillFalling = 1e-3;

enum class Kind : uint8_t { kOutside, kInside, kUndecided };

struct Fate {
  Kind What = Kind::kUndecided;
  double Estimate = 0;  // the distance to the locus, within a factor of 2, when outside
};

// An orbit of 0 under z -> z^2 - c, as far as it has been followed: z, its
// derivative by c (in doubles: no more precision is wanted of it), and the
// point kept for the near returns.
template <typename Real>
struct Orbit {
  Real X = 0, Y = 0;
  double Dx = 0, Dy = 0;
  Real Kx = std::numeric_limits<Real>::quiet_NaN(), Ky = std::numeric_limits<Real>::quiet_NaN();
  double Close2 = kReturn2;  // how near the next near return must come
  long N = 0, RenewAt = kFirstKept;
};

// True for a c in the main cardioid or the period-2 disc: the fixed point's
// multiplier 1 - sqrt(1 + 4c), or the 2-cycle's 4 (1 - c), is below 1 across
// (in the textbook's -c: q (q + x) < y^2 / 4 with x = -c - 1/4,
// q = x^2 + y^2; and |1 - c| < 1/4).
template <typename Real>
bool ClosedFormInside(Real cr, Real ci) {
  Real x = -cr - Real(0.25);
  Real q = x * x + ci * ci;
  if (q * (q + x) < Real(0.25) * ci * ci) return true;
  Real y = 1 - cr;
  return y * y + ci * ci < Real(0.0625);
}

// Whether an attracting cycle of period dividing `period` lies by (zx, zy):
// Newton's method on f^period(w) - w from there, and the cycle's multiplier
// (f^period)' at the point it converges to, below 1.
template <typename Real>
bool AttractingCycleNear(Real cr, Real ci, Real zx, Real zy, long period) {
  const Real tolerance = std::is_same_v<Real, double> ? Real(1e-10) : Real(1e-13);
  Real wx = zx, wy = zy;
  bool converged = false;
  for (int step = 0; step < kNewtonSteps && !converged; ++step) {
    Real ux = wx, uy = wy, dx = 1, dy = 0;
    for (long k = 0; k < period; ++k) {
      Real t = 2 * (ux * dx - uy * dy);
      dy = 2 * (ux * dy + uy * dx);
      dx = t;
      Real nx = ux * ux - uy * uy - cr;
      uy = 2 * ux * uy - ci;
      ux = nx;
      if (!(ux * ux + uy * uy < Real(kEscapeSquared))) return false;
    }
    // From a near return the derivative is near the multiplier: a cycle far
    // beyond 1 repels, and the orbit only passes it.
    if (step == 0 && !(dx * dx + dy * dy < 4)) return false;
    // w -= (u - w) / (d - 1)
    Real gx = ux - wx, gy = uy - wy;
    Real ex = dx - 1, ey = dy;
    Real e2 = ex * ex + ey * ey;
    if (!(e2 > 0)) return false;
    Real sx = (gx * ex + gy * ey) / e2, sy = (gy * ex - gx * ey) / e2;
    wx -= sx;
    wy -= sy;
    Real w2 = wx * wx + wy * wy;
    if (!(w2 < 16)) return false;
    converged = sx * sx + sy * sy <= tolerance * tolerance * std::max(Real(1), w2);
  }
  if (!converged) return false;
  Real ux = wx, uy = wy, mx = 1, my = 0;
  for (long k = 0; k < period; ++k) {
    Real t = 2 * (ux * mx - uy * my);
    my = 2 * (ux * my + uy * mx);
    mx = t;
    Real nx = ux * ux - uy * uy - cr;
    uy = 2 * ux * uy - ci;
    ux = nx;
  }
  Real gx = ux - wx, gy = uy - wy;
  if (!(gx * gx + gy * gy <= Real(1e-12) * std::max(Real(1), wx * wx + wy * wy))) return false;
  constexpr Real kBelow = Real(1 - kMultiplierMargin);
  return mx * mx + my * my < kBelow * kBelow;
}

// The fate of an orbit out at |z|^2 = r2 with derivative dx + dy i: G / |grad G|
// for the escape rate G, |z| log |z| / |dz|; a derivative that overflowed
// (or whose square did) means a c extremely close to the locus.
Fate Escaped(double r2, double dx, double dy) {
  double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::sqrt(dx * dx + dy * dy);
  return {Kind::kOutside, std::isfinite(estimate) ? estimate : 0};
}

// One step of the orbit: z -> z^2 - c, and its derivative by c.
template <typename Real>
[[gnu::always_inline]] inline void Step(Real cr, Real ci, Orbit<Real>& o) {
  Real x2 = o.X * o.X, y2 = o.Y * o.Y;
  auto u = static_cast<double>(o.X), v = static_cast<double>(o.Y);
  double ndx = 2 * (u * o.Dx - v * o.Dy) - 1;
  o.Dy = 2 * (u * o.Dy + v * o.Dx);
  o.Dx = ndx;
  Real ny = 2 * o.X * o.Y - ci;
  o.X = x2 - y2 - cr;
  o.Y = ny;
  ++o.N;
}

// For an orbit that has met one of the tests that end a stretch of it (out;
// back near the point kept; at the budget): true with its fate when that is
// known, or else false with the orbit set to go on.
template <typename Real>
bool Decide(Real cr, Real ci, long budget, Orbit<Real>& o, Fate& fate) {
  Real x2 = o.X * o.X, y2 = o.Y * o.Y;
  auto r2 = static_cast<double>(x2 + y2);
  if (r2 > kEscapeSquared) {
    fate = Escaped(r2, o.Dx, o.Dy);
    return true;
  }
  Real gx = o.X - o.Kx, gy = o.Y - o.Ky;
  auto g2 = static_cast<double>(gx * gx + gy * gy);
  if (g2 < o.Close2) {
    if (AttractingCycleNear(cr, ci, o.X, o.Y, o.N - o.RenewAt / 2)) {
      fate = {Kind::kInside, 0};
      return true;
    }
    // Not yet near enough, or a repelling cycle passed: a return counts
    // again only from twice as near.
    o.Close2 = g2 / 4;
  }
  if (o.N >= budget) {
    fate = {Kind::kUndecided, 0};
    return true;
  }
  return false;
}

// Keeps the point the orbit is at when its step is the one to keep it at.
template <typename Real>
[[gnu::always_inline]] inline void Keep(Orbit<Real>& o) {
  if (o.N != o.RenewAt) return;
  o.Kx = o.X;
  o.Ky = o.Y;
  o.Close2 = kReturn2;
  o.RenewAt *= 2;
}

// The orbit followed one step at a time until its fate is known within
// budget: at each step the tests that end a stretch of it, the point kept,
// and the step.
template <typename Real>
Fate Follow(Real cr, Real ci, long budget, Orbit<Real>& o) {
  if (o.N == 0 && ClosedFormInside(cr, ci)) return {Kind::kInside, 0};
  for (;;) {
    Real x2 = o.X * o.X, y2 = o.Y * o.Y;
    Real gx = o.X - o.Kx, gy = o.Y - o.Ky;
    if (static_cast<double>(x2 + y2) > kEscapeSquared ||
        static_cast<double>(gx * gx + gy * gy) < o.Close2 || o.N >= budget) {
      Fate fate;
      if (Decide(cr, ci, budget, o, fate)) return fate;
    }
    Keep(o);
    Step(cr, ci, o);
  }
}

// Orbits in doubles followed side by side, four lanes a vector and two
// vectors in flight: a lane whose orbit ends hands in its fate and takes the
// next point. Each lane's arithmetic is Follow's, operation for operation and
// with no fused multiply-add, so that every build (the page's too) draws the
// same picture; a lane stops where Follow's tests would, and Decide goes on
// from there as it does for Follow.
constexpr int kGroups = 2;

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

void FollowQueue(PointQueue& q) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (HasAvx2()) return FollowQueueAvx2(q);
#endif
  FollowQueueBy(q);
}

// The points of a picture and how they are followed: Real is double (side by
// side in lanes, or one at a time for the tests) or, for cells finer than
// doubles follow faithfully, the long double.
template <typename Real>
class Follower {
 public:
  Follower(const PixelGrid& cells, bool textbook, bool side_by_side)
      : cells_(cells), sign_(textbook ? -1 : 1), side_by_side_(side_by_side) {}

  // c at column (or row) offset u of the grid, in the program's convention.
  // The plane at (u, v) in the cells' own columns and rows, placed as in the
  // whole picture when the cells are a window into it.
  Real Cr(double u) const {
    return sign_ * (static_cast<Real>(cells_.Left) +
                    static_cast<Real>(static_cast<double>(cells_.OffsetX) + u) *
                        static_cast<Real>(cells_.StepX));
  }
  Real Ci(double v) const {
    return sign_ * (static_cast<Real>(cells_.Top) -
                    static_cast<Real>(static_cast<double>(cells_.OffsetY) + v) *
                        static_cast<Real>(cells_.StepY));
  }

  // The fates of the `count` points `order` names, each from where its
  // orbit was, within budget; the orbits are left where they stopped.
  // Nothing is made: the threads only borrow what they are given.
  void FollowAll(const std::vector<Real>& cr, const std::vector<Real>& ci,
                 std::vector<Orbit<Real>>& orbits, std::vector<Fate>& fates, const int* order,
                 int count, long budget) const {
    if constexpr (std::is_same_v<Real, double>) {
      if (side_by_side_) {
        PointQueue q{cr.data(), ci.data(), orbits.data(), fates.data(), order, count, budget};
        FollowQueue(q);
        return;
      }
    }
    for (int k = 0; k < count; ++k) {
      auto at = static_cast<std::size_t>(order[k]);
      fates[at] = Follow(cr[at], ci[at], budget, orbits[at]);
    }
  }

  const PixelGrid& Cells() const { return cells_; }

 private:
  PixelGrid cells_;
  Real sign_;
  bool side_by_side_;
};

// The points being worked on, lent to one task at a time. Room for a tile's
// cells is made from the start, so that the threads, which only borrow these,
// make nothing: a thread that did would take an arena of its own from the
// allocator, and under a limit on the address space there may be none.
template <typename Real>
struct Work {
  std::vector<Real> Cr, Ci;
  std::vector<Orbit<Real>> Orbits;
  std::vector<Fate> Fates;
  std::vector<int> Order;
  struct Spot {
    int I, J;
  };
  std::vector<Spot> Squares, Halves;

  Work() {
    constexpr std::size_t kCells = static_cast<std::size_t>(kTileSide) * kTileSide;
    for (auto* v : {&Cr, &Ci}) v->reserve(kCells);
    Orbits.reserve(kCells);
    Fates.reserve(kCells);
    Order.reserve(kCells);
    Squares.reserve(kCells);
    Halves.reserve(kCells);
  }
  void Clear() {
    Cr.clear();
    Ci.clear();
  }
  void Add(Real cr, Real ci) {
    Cr.push_back(cr);
    Ci.push_back(ci);
  }
  // Every point added, from its start.
  void FollowAdded(const Follower<Real>& follower, long budget) {
    std::size_t count = Cr.size();
    Orbits.assign(count, Orbit<Real>{});
    Fates.assign(count, Fate{});
    Order.resize(count);
    for (std::size_t k = 0; k < count; ++k) Order[k] = static_cast<int>(k);
    follower.FollowAll(Cr, Ci, Orbits, Fates, Order.data(), static_cast<int>(count), budget);
  }
};

// The step budget for the follower's cells: raised from kFirstLocusSteps,
// doubling, on an even sample of the cells, while the share of them left
// undecided keeps falling, up to `most`. The sample's orbits are taken up
// where they were left at each doubling.
template <typename Real>
long StepBudget(const Follower<Real>& follower, long most, int threads) {
  // The sample is the whole picture's, so that a window into it (a tile of a
  // pyramid) follows its cells to the same budget as the whole would.
  const PixelGrid& cells = follower.Cells();
  const long across = cells.WholeWidth ? cells.WholeWidth : cells.Width;
  const long down = cells.WholeHeight ? cells.WholeHeight : cells.Height;
  const double all = static_cast<double>(across) * static_cast<double>(down);
  const long stride = std::max(1L, static_cast<long>(std::sqrt(all / kSampleCells)));
  std::vector<Real> cr, ci;
  for (long j = stride / 2; j < down; j += stride) {
    for (long i = stride / 2; i < across; i += stride) {
      cr.push_back(follower.Cr(static_cast<double>(i - cells.OffsetX) + 0.5));
      ci.push_back(follower.Ci(static_cast<double>(j - cells.OffsetY) + 0.5));
    }
  }
  const auto count = static_cast<int>(cr.size());
  std::vector<Orbit<Real>> orbits(cr.size());
  std::vector<Fate> fates(cr.size());
  std::vector<int> open(cr.size());
  for (int p = 0; p < count; ++p) open[static_cast<std::size_t>(p)] = p;
  // A task a share of the open points; each point's fate is its own.
  constexpr int kShare = 64;
  auto follow = [&](long budget) {
    const int tasks = (static_cast<int>(open.size()) + kShare - 1) / kShare;
    RunTasks(tasks, threads, [&](int t) {
      int from = t * kShare;
      int share = std::min(kShare, static_cast<int>(open.size()) - from);
      follower.FollowAll(cr, ci, orbits, fates, open.data() + from, share, budget);
    });
    std::vector<int> still;
    for (int p : open) {
      if (fates[static_cast<std::size_t>(p)].What == Kind::kUndecided) still.push_back(p);
    }
    open = std::move(still);
    return static_cast<double>(open.size()) / std::max(count, 1);
  };
  long budget = std::min(kFirstLocusSteps, most);
  double share = follow(budget);
  while (share > kStillFalling && budget < most) {
    budget = std::min(budget * 2, most);
    double now = follow(budget);
    double fell = share - now;
    share = now;
    if (share <= kFewUndecided && fell < kStillFalling) break;
  }
  return budget;
}

// The cells of a tile that the locus lights, found as the scan of a Julia set
// finds them: a square whose centre's estimate proves the locus misses it is
// dropped whole, the rest cut in four, down to the cells, each cell decided
// by its centre's orbit.
template <typename Real>
class TileScan {
 public:
  TileScan(const Follower<Real>& follower, long budget)
      : follower_(follower),
        cells_(follower.Cells()),
        near_(std::max(cells_.StepX, cells_.StepY)),
        budget_(budget) {}

  struct Found {
    long Inside = 0, Undecided = 0;
  };

  Found Tile(int i0, int j0, Work<Real>& work, SharedTiledBits& lit) const {
    using Spot = typename Work<Real>::Spot;
    std::vector<Spot>& squares = work.Squares;
    std::vector<Spot>& halves = work.Halves;
    squares.assign(1, {i0, j0});
    for (int side = kTileSide; side > 1; side /= 2) {
      // The locus lies at least half the estimate away: then it misses every
      // cell of the square, the near neighbourhood of their centres
      // included. A square of 2 x 2 cells is not asked: its centre's orbit
      // costs as much as a cell's.
      double reach = 0.5 * std::hypot(side * cells_.StepX, side * cells_.StepY);
      double clear = 4 * (reach + near_);
      work.Clear();
      if (side > 2) {
        for (const Spot& s : squares)
          work.Add(follower_.Cr(s.I + 0.5 * side), follower_.Ci(s.J + 0.5 * side));
        work.FollowAdded(follower_, budget_);
      }
      int half = side / 2;
      halves.clear();
      for (std::size_t k = 0; k < squares.size(); ++k) {
        if (side > 2 && work.Fates[k].What == Kind::kOutside && work.Fates[k].Estimate > clear)
          continue;
        for (int b = 0; b < 2; ++b) {
          for (int a = 0; a < 2; ++a) {
            Spot s{squares[k].I + a * half, squares[k].J + b * half};
            if (s.I < cells_.Width && s.J < cells_.Height) halves.push_back(s);
          }
        }
      }
      std::swap(squares, halves);
    }
    work.Clear();
    for (const Spot& s : squares) work.Add(follower_.Cr(s.I + 0.5), follower_.Ci(s.J + 0.5));
    work.FollowAdded(follower_, budget_);
    Found found;
    for (std::size_t k = 0; k < squares.size(); ++k) {
      const Fate& fate = work.Fates[k];
      bool on = fate.What != Kind::kOutside || fate.Estimate < near_;
      if (fate.What == Kind::kInside) ++found.Inside;
      if (fate.What == Kind::kUndecided) ++found.Undecided;
      if (on) lit.Set(squares[k].I, squares[k].J);
    }
    return found;
  }

 private:
  const Follower<Real>& follower_;
  const PixelGrid& cells_;
  double near_;
  long budget_;
};

template <typename Real>
TiledBits Scan(const Follower<Real>& follower, long most, int threads, LocusTally& tally) {
  const PixelGrid& cells = follower.Cells();
  long budget = StepBudget(follower, most, threads);
  TileScan<Real> scan(follower, budget);
  SharedTiledBits lit(cells.Width, cells.Height);
  int across = (cells.Width + kTileSide - 1) / kTileSide;
  int down = (cells.Height + kTileSide - 1) / kTileSide;
  std::vector<typename TileScan<Real>::Found> found(static_cast<std::size_t>(across) *
                                                    static_cast<std::size_t>(down));
  // The tasks borrow buffers made here, one for each task at work at once.
  std::vector<Work<Real>> works(static_cast<std::size_t>(std::clamp(threads, 1, across * down)));
  std::vector<Work<Real>*> idle;
  for (Work<Real>& work : works) idle.push_back(&work);
  std::mutex idle_mutex;
  // Each task's cells are its own tile's.
  RunTasks(across * down, threads, [&](int t) {
    Work<Real>* work;
    {
      std::lock_guard<std::mutex> hold(idle_mutex);
      work = idle.back();
      idle.pop_back();
    }
    found[static_cast<std::size_t>(t)] =
        scan.Tile((t % across) * kTileSide, (t / across) * kTileSide, *work, lit);
    std::lock_guard<std::mutex> hold(idle_mutex);
    idle.push_back(work);
  });
  tally.Cells = static_cast<long>(cells.Width) * cells.Height;
  tally.Steps = budget;
  for (const auto& f : found) {
    tally.Inside += f.Inside;
    tally.Undecided += f.Undecided;
  }
  return lit.Take();
}

}  // namespace

PixelGrid LocusGrid(int width, int height, bool textbook) {
  return FitGrid(width, height, FlipIfTextbook(0.5, textbook).real(), 0, 3.4, 2.4);
}

long MostLocusSteps(Drawing drawing) {
  switch (drawing) {
    case Drawing::kMoving:
      return long{1} << 14;
    case Drawing::kSettled:
      return long{1} << 17;
    case Drawing::kPicture:
      break;
  }
  return long{1} << 20;
}

LocusSet::LocusSet(const PixelGrid& cells, bool textbook, int threads, Drawing drawing) {
  long most = MostLocusSteps(drawing);
  if (NeedsExtended(cells)) {
    lit_ = Scan(Follower<long double>(cells, textbook, false), most, threads, tally_);
  } else {
    lit_ = Scan(Follower<double>(cells, textbook, true), most, threads, tally_);
  }
  lit_count_ = lit_.Count();
}

LocusSet LocusSet::OneAtATime(const PixelGrid& cells, bool textbook) {
  LocusSet set;
  long most = MostLocusSteps(Drawing::kPicture);
  if (NeedsExtended(cells)) {
    set.lit_ = Scan(Follower<long double>(cells, textbook, false), most, 1, set.tally_);
  } else {
    set.lit_ = Scan(Follower<double>(cells, textbook, false), most, 1, set.tally_);
  }
  set.lit_count_ = set.lit_.Count();
  return set;
}

std::vector<uint8_t> MapLocus(const PixelGrid& grid, int k, bool textbook, int threads,
                              LocusTally* tally, Drawing drawing) {
  const LocusSet set(grid.Finer(k, k), textbook, threads, drawing);
  if (tally) *tally = set.Tally();
  std::vector<uint8_t> levels(static_cast<std::size_t>(grid.Width) *
                              static_cast<std::size_t>(grid.Height));
  if (k == 1) {
    // A cell a pixel: the rows' words, a bit a pixel.
    for (int j = 0; j < grid.Height; ++j) {
      uint8_t* row =
          levels.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.Width);
      for (int w = 0; w * 64 < grid.Width; ++w) {
        uint64_t bits = set.RowWord(j, w);
        for (; bits != 0; bits &= bits - 1) row[w * 64 + std::countr_zero(bits)] = 255;
      }
    }
    return levels;
  }
  RunTasks(grid.Height, threads, [&](int j) {
    for (int i = 0; i < grid.Width; ++i) {
      int lit = 0;
      for (int b = 0; b < k; ++b) {
        for (int a = 0; a < k; ++a) lit += set.IsLit(i * k + a, j * k + b) ? 1 : 0;
      }
      levels[static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.Width) +
             static_cast<std::size_t>(i)] = static_cast<uint8_t>((lit * 255 + k * k / 2) / (k * k));
    }
  });
  return levels;
}

void MarkPoint(const PixelGrid& grid, double re, double im, std::vector<uint8_t>& levels) {
  double fi = std::floor((re - grid.Left) / grid.StepX);
  double fj = std::floor((grid.Top - im) / grid.StepY);
  if (!(std::fabs(fi) < 1e6 && std::fabs(fj) < 1e6)) return;
  int ci = static_cast<int>(fi);
  int cj = static_cast<int>(fj);
  auto invert = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= grid.Width || j >= grid.Height) return;
    uint8_t& level = levels[static_cast<std::size_t>(j * grid.Width + i)];
    level = static_cast<uint8_t>(255 - level);
  };
  for (int d = -kCrossArm; d <= kCrossArm; ++d) {
    invert(ci + d, cj);
    if (d != 0) invert(ci, cj + d);
  }
}
