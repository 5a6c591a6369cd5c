#include "pictures/scanned.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "julia/attractor.h"
#include "pictures/distance_bounds.h"
#include "pictures/lanes.h"
#include "pictures/parallel.h"

namespace {

// A critical orbit that takes this long to leave marks a c by a parabolic
// parameter, where inverse iteration leaves most of the set unreached;
// farther from the locus it leaves in a few dozen steps.
constexpr int kSlowEscape = 100;
// Far enough out that the distance estimate has settled to a few per cent.
constexpr double kEscapeSquared = 1e10;
// Every point of a dust set's plane escapes, the slowest in a number of
// passes through the gaps: each pass takes about as long as the critical
// orbit's, so the scan allows this many of them.
constexpr int kPasses = 8;
constexpr int kLeastIterations = 2000;
// Dust's orbits are followed to the full count in rounds, from kFirstRound
// steps, each round taking kRoundGrowth times as many for the tiles where an
// orbit ran out of steps in the last (the others would come out the same),
// and only while the steps that the next round could take keep the whole
// within MostScanWork: the rest of the set is then drawn as the last round
// found it. The last round follows the cells it leaves staying, all four
// sides with them, kLookAhead times as far, and lights those it then finds
// near the set; those that stay even so may hide more of it.
constexpr int kFirstRound = 1 << 15;
constexpr int kRoundGrowth = 4;
constexpr int kLookAhead = 4;
// In the locus, a cycle this weakly attracting (or of multiplier 1) draws
// orbits in slowly, and the preimages of the repelling point reach the parts
// of the set about it as slowly: the set is scanned. Near the cusp and the
// period-2 root, inverse iteration's recall held 0.98 at a fixed point's
// multiplier of 0.995 and fell to 0.96 at 0.998.
constexpr double kWeakCycle = 0.996;
// For a c in the locus: enough for the slowest points near the set to escape;
// and an orbit whose derivative has shrunk below a tenth after kSettledSteps is
// being drawn into a bounded component, also one with no attracting cycle to
// find (the parabolic basins creep to their cycle with a shrinking derivative).
constexpr int kInLocusIterations = 2000;
constexpr int kSettledSteps = 250;
constexpr double kSettledDerivative2 = 0.01;
// Deeper than doubles are trusted in general (NeedsExtended), they still draw
// the set as well as the long double does, down to the grids' limit, for a c
// whose critical orbit is drawn to an attracting cycle of multiplier at most
// this: measured against the tests' reference on 305 views 1e-11 to 1e-12
// wide at 200 pixels (16 to 225 units in a double's last place a pixel) round
// 23 such c, precision and recall were within 0.001 of the long double's on
// every view. Beside a parabolic c they were not (recall 0.963 against 0.970
// by the cusp at 1e-11), and a Siegel disk's pictures differed in up to 9 %
// of their lit pixels, so those and the other sets with no attracting cycle
// keep the long double.
constexpr double kDeepInDoubles = 0.95;
// The scan's squares at the start: a tile of 64 x 64 cells is one task.
constexpr int kTileSide = 64;

struct Fate {
  bool Escapes = false;
  // When it escapes: the distance to the set as the estimate has it, and as
  // a bound that holds for c proves it at least.
  double Estimate = 0;
  double Clear = 0;
  int Steps = 0;  // followed; the rules' Iterations when it ran out of them
};

Fate At(Fate fate, int steps) {
  fate.Steps = steps;
  return fate;
}

// An orbit that comes back this near (squared) a point it held is taken as
// periodic: far finer than the steps of the slowest orbit that still leaves,
// some 1e-5 a step by a parabolic parameter at 1e-10 from it.
constexpr double kReturn2 = 1e-26;

// The steps c's critical orbit takes to leave the disc the whole filled set
// lies in, or -1 when it has not after `limit` steps or has come back onto a
// point it held (c is then in the locus; the point kept is renewed at every
// power of two, so that a cycle of any length is caught, most within a few
// hundred steps: only a c on the locus's edge takes the whole limit).
int CriticalEscapeSteps(Complex c, int limit, bool& settled, Complex& last) {
  settled = true;
  last = 0;
  // In the closed main cardioid (a fixed point's multiplier 1 +- sqrt(1 + 4c)
  // at most 1 across) or the closed disc of period 2 (the 2-cycle's 4 (1 - c)):
  // in the locus, the critical orbit no faster told by following it, which by
  // their edges (the cusp, the period-2 root) creeps to its cycle.
  Complex root = std::sqrt(1.0 + 4.0 * c);
  if (std::abs(1.0 - root) <= 1 || std::abs(1.0 + root) <= 1 || std::abs(4.0 * (1.0 - c)) <= 1)
    return -1;
  double radius2 = FilledSetRadius(c) * FilledSetRadius(c);
  double x = 0;
  double y = 0;
  double kept_x = 0, kept_y = 0;
  int renew_at = 1;
  for (int n = 0; n < limit; ++n) {
    double x2 = x * x;
    double y2 = y * y;
    if (x2 + y2 > radius2) {
      settled = false;
      return n;
    }
    y = 2 * x * y - c.imag();
    x = x2 - y2 - c.real();
    double gx = x - kept_x, gy = y - kept_y;
    if (gx * gx + gy * gy < kReturn2) return -1;
    if (n + 1 == renew_at) {
      kept_x = x;
      kept_y = y;
      renew_at *= 2;
    }
  }
  settled = false;
  last = Complex(x, y);
  return -1;
}

// True when the cycle that c's critical orbit settles on is nearly neutral:
// the fixed points' multipliers 1 +- sqrt(1 + 4c) and the 2-cycle's 4 (1 - c)
// are known outright (the orbit may settle on one too slowly for the cycle to
// be found), the rest as the trap found them. Orbits then pass near the
// critical point, whose derivative is small, and crawl out through narrow
// channels long after: a shrunken derivative does not show an orbit settling.
bool WeaklyAttracting(Complex c, const CycleTrap& trap) {
  auto weak = [](Complex multiplier) {
    return std::abs(multiplier) >= kWeakCycle && std::abs(multiplier) <= 1 + 1e-9;
  };
  Complex root = std::sqrt(1.0 + 4.0 * c);
  return weak(1.0 + root) || weak(1.0 - root) || weak(4.0 * (1.0 - c)) ||
         (trap.Period > 0 && weak(trap.Multiplier));
}

// What ends an orbit of the scan: the rules every orbit is followed by.
struct OrbitRules {
  double Cr, Ci;
  int Iterations;
  // c is in the locus, its cycle far from neutral: an orbit whose derivative
  // has shrunk is settling on a bounded component.
  bool Settles;
  double Radius2;
  CycleTrap Trap;  // orbits that enter it stay bounded
  // What the orbits prove of their starts' distance to the set, and from
  // where: beyond |z|^2 = Escape2 an orbit is followed on by Leave.
  const DistanceBounds* Bounds;
  double Escape2;
};

// The rules for c's orbits; in_locus when c's critical orbit stays bounded,
// trap the trap of its cycle.
OrbitRules RulesFor(Complex c, int iterations, bool in_locus, const CycleTrap& trap,
                    const DistanceBounds& bounds) {
  // A connected set's bound is read far out, any other's on the way there.
  double escape2 = bounds.Kind() == SetIs::kConnected ? kEscapeSquared : bounds.Radius2();
  return {c.real(),
          c.imag(),
          iterations,
          in_locus && !WeaklyAttracting(c, trap),
          FilledSetRadius(c) * FilledSetRadius(c),
          trap,
          &bounds,
          escape2};
}

// The fate of an orbit found at step n beyond |z|^2 = rules.Escape2, with
// derivative dx + dy i: followed on out to kEscapeSquared by the same
// arithmetic and tests (outside the set's disc an orbit only grows, so no
// trap and no stretching can end it there), its estimate G / |grad G| for the
// escape rate G, |z| log |z| / |dz|, taken there, and the bound the farthest
// of those on the way. A derivative that overflowed means a point extremely
// close to the set.
Fate Leave(const OrbitRules& rules, double x, double y, double dx, double dy, int n) {
  const DistanceBounds& bounds = *rules.Bounds;
  const bool connected = bounds.Kind() == SetIs::kConnected;
  double clear = 0;
  for (;;) {
    double x2 = x * x;
    double y2 = y * y;
    double r2 = x2 + y2;
    if ((n & 3) == 0 && rules.Settles && n >= kSettledSteps &&
        dx * dx + dy * dy < kSettledDerivative2) {
      return At({}, n);
    }
    if (!connected) clear = std::max(clear, bounds.Clear(x, y, dx, dy, n));
    if (r2 > kEscapeSquared) {
      double estimate = std::sqrt(r2) * 0.5 * std::log(r2) / std::hypot(dx, dy);
      if (!std::isfinite(estimate)) return At({true, 0, 0}, n);
      if (connected) clear = bounds.Clear(x, y, dx, dy, n);
      return At({true, estimate, clear}, n);
    }
    if (n + 1 >= rules.Iterations) return At({}, rules.Iterations);
    double ndx = 2 * (x * dx - y * dy);
    dy = 2 * (x * dy + y * dx);
    dx = ndx;
    y = 2 * x * y - rules.Ci;
    x = x2 - y2 - rules.Cr;
    ++n;
  }
}

// How the orbit of x + y i fares; one found nearer the set than `near` may be
// given as escaping at distance 0 without following it out. The derivative
// needs no more than a double's precision. kFar for dust far out, whose
// estimate is the least of the upper bounds its orbit's points give, where
// less than the distance estimate's.
template <typename Real, bool kFar = false>
Fate Follow(const OrbitRules& rules, Real x, Real y, double near) {
  const Real cr = static_cast<Real>(rules.Cr), ci = static_cast<Real>(rules.Ci);
  double dx = 1;
  double dy = 0;
  // A derivative this large stretches the disc of radius `near` over the
  // whole filled set and beyond (Koebe's quarter theorem), so the set lies
  // within it: an orbit that crawls through a gap between the set's pieces
  // is stretched so, long before it is out.
  const double stretched2 = 64 * rules.Radius2 / (near * near);
  double upper = std::numeric_limits<double>::infinity();
  for (int n = 0; n < rules.Iterations; ++n) {
    Real x2 = x * x;
    Real y2 = y * y;
    auto r2 = static_cast<double>(x2 + y2);
    auto u = static_cast<double>(x);
    auto v = static_cast<double>(y);
    if ((n & 3) == 0) {
      double d2 = dx * dx + dy * dy;
      if (r2 <= rules.Radius2 && d2 > stretched2) return At({true, 0}, n);
      if (rules.Settles && n >= kSettledSteps && d2 < kSettledDerivative2) return At({}, n);
    }
    if (rules.Trap.Holds(u, v)) return At({}, n);
    if constexpr (kFar) upper = std::min(upper, rules.Bounds->UpperBound(u, v, dx, dy, n));
    if (r2 > rules.Escape2) {
      Fate fate = Leave(rules, u, v, dx, dy, n);
      fate.Estimate = std::min(fate.Estimate, upper);
      return fate;
    }
    double ndx = 2 * (u * dx - v * dy);
    dy = 2 * (u * dy + v * dx);
    dx = ndx;
    y = 2 * x * y - ci;
    x = x2 - y2 - cr;
  }
  return At({}, rules.Iterations);
}

// Orbits in doubles followed side by side, four lanes a vector and two
// vectors in flight: a lane whose orbit ends hands in its fate and takes the
// next point. Each lane's arithmetic is Follow's, operation for operation and
// with no fused multiply-add, so that every build (the page's too) draws the
// same picture. Follow asks about the derivative every fourth step; the lanes
// take their points only on such a step, so that the vectors ask then alone,
// at the cost of a lane idling up to three steps when its orbit ends between.
constexpr int kGroups = 2;

// An orbit runs out of steps on a fourth step, where the vectors ask.
static_assert(kPasses % 4 == 0 && kInLocusIterations % 4 == 0);
static_assert(kPasses * kMostCriticalStepsFinished <= kMostScanSteps);

struct OrbitGroup {
  Lanes x, y, dx, dy;
  LaneMask n;  // steps taken, at the last fourth step
  std::array<int, kLanes> point;
};

// The points as the lanes take them, and where their fates go.
struct PointQueue {
  const double* x;
  const double* y;
  int count;
  Fate* fates;
  int next = 0;  // the next point to hand out
  int busy = 0;  // lanes holding a point
};

// The fate of an orbit that ended at this step, asked as Follow asks.
Fate Ended(const OrbitRules& rules, double stretched2, double x, double y, double dx, double dy,
           LaneCount n) {
  if (n >= rules.Iterations) return At({}, rules.Iterations);
  auto steps = static_cast<int>(n);
  double r2 = x * x + y * y;
  if ((n & 3) == 0) {
    double d2 = dx * dx + dy * dy;
    if (r2 <= rules.Radius2 && d2 > stretched2) return At({true, 0}, steps);
    if (rules.Settles && n >= kSettledSteps && d2 < kSettledDerivative2) return At({}, steps);
  }
  if (rules.Trap.Holds(x, y)) return At({}, steps);
  return Leave(rules, x, y, dx, dy, steps);
}

// The lanes set in `ended`, `later` steps past the last fourth, hand in their
// fates and idle: NaN meets none of the tests that end an orbit, and their
// count never reaches the limit.
[[gnu::always_inline]] inline void Retire(const OrbitRules& rules, double stretched2,
                                          PointQueue& queue, OrbitGroup& g, const LaneMask& ended,
                                          int later) {
  for (int lane = 0; lane < kLanes; ++lane) {
    if (ended[lane] == 0) continue;
    int point = g.point[static_cast<std::size_t>(lane)];
    if (point < 0) continue;
    queue.fates[point] =
        Ended(rules, stretched2, g.x[lane], g.y[lane], g.dx[lane], g.dy[lane], g.n[lane] + later);
    --queue.busy;
    g.point[static_cast<std::size_t>(lane)] = -1;
    g.x[lane] = g.y[lane] = std::numeric_limits<double>::quiet_NaN();
    g.n[lane] = std::numeric_limits<LaneCount>::min() / 2;
  }
}

// The idle lanes take the queue's next points, if any are left.
[[gnu::always_inline]] inline void Take(PointQueue& queue, OrbitGroup& g) {
  for (int lane = 0; lane < kLanes && queue.next < queue.count; ++lane) {
    if (g.point[static_cast<std::size_t>(lane)] >= 0) continue;
    g.point[static_cast<std::size_t>(lane)] = queue.next;
    g.x[lane] = queue.x[queue.next];
    g.y[lane] = queue.y[queue.next++];
    g.dx[lane] = 1;
    g.dy[lane] = 0;
    g.n[lane] = 0;
    ++queue.busy;
  }
}

// The fates of the queue's points, as Follow gives them; kHole for a trap with
// a hole in it. The two groups step together, in registers, until a lane of
// either ends or, on a fourth step, idle lanes can take points.
template <bool kHole>
[[gnu::always_inline]] inline void FollowQueue(const OrbitRules& rules, PointQueue& queue,
                                               double near) {
  const double cr = rules.Cr, ci = rules.Ci, radius2 = rules.Radius2, escape2 = rules.Escape2;
  const double stretched2 = 64 * rules.Radius2 / (near * near);
  const LaneCount settle_from =
      rules.Settles ? kSettledSteps : std::numeric_limits<LaneCount>::max();
  const LaneCount iterations = rules.Iterations;
  const CycleTrap& trap = rules.Trap;
  const double tx = trap.Centre.real(), ty = trap.Centre.imag(), t2 = trap.Radius2;
  const double hx = trap.HoleCentre.real(), hy = trap.HoleCentre.imag(), h2 = trap.HoleRadius2;
  // Where a lane's orbit ends at this step, by the tests of every step, and
  // of every fourth.
  auto ends = [&](const OrbitGroup& g, LaneMask& ended) {
    Lanes r2 = g.x * g.x + g.y * g.y;
    Lanes ax = g.x - tx, ay = g.y - ty;
    ended = ax * ax + ay * ay < t2;
    if constexpr (kHole) {
      Lanes bx = g.x - hx, by = g.y - hy;
      ended &= bx * bx + by * by >= h2;
    }
    ended |= r2 > escape2;
  };
  auto ends_fourth = [&](const OrbitGroup& g, LaneMask& ended) {
    ends(g, ended);
    Lanes r2 = g.x * g.x + g.y * g.y;
    Lanes d2 = g.dx * g.dx + g.dy * g.dy;
    ended |= ((r2 <= radius2) & (d2 > stretched2)) |
             ((g.n >= settle_from) & (d2 < kSettledDerivative2)) | (g.n >= iterations);
  };
  auto step = [&](OrbitGroup& g) {
    Lanes x2 = g.x * g.x, y2 = g.y * g.y;
    Lanes ndx = 2 * (g.x * g.dx - g.y * g.dy);
    g.dy = 2 * (g.x * g.dy + g.y * g.dx);
    g.dx = ndx;
    g.y = 2 * g.x * g.y - ci;
    g.x = x2 - y2 - cr;
  };
  std::array<OrbitGroup, kGroups> groups{};
  for (OrbitGroup& g : groups) {
    g.point.fill(-1);
    g.x = g.y = Lanes{} + std::numeric_limits<double>::quiet_NaN();
    g.n = LaneMask{} + std::numeric_limits<LaneCount>::min() / 2;
  }
  static_assert(kGroups == 2);
  int t = 0;  // the groups' steps: every lane's count of steps is t's, mod 4
  while (queue.busy > 0 || queue.next < queue.count) {
    if ((t & 3) == 0) {
      Take(queue, groups[0]);
      Take(queue, groups[1]);
    }
    const bool waiting = queue.busy < kLanes * kGroups && queue.next < queue.count;
    OrbitGroup a = groups[0], b = groups[1];
    LaneMask ended_a, ended_b;
    for (;;) {
      if ((t & 3) == 0) {
        ends_fourth(a, ended_a);
        ends_fourth(b, ended_b);
      } else {
        ends(a, ended_a);
        ends(b, ended_b);
      }
      if (AnyLane(ended_a | ended_b)) break;
      step(a);
      step(b);
      if ((++t & 3) == 0) {
        a.n += 4;
        b.n += 4;
        if (waiting) break;
      }
    }
    groups[0] = a;
    groups[1] = b;
    Retire(rules, stretched2, queue, groups[0], ended_a, t & 3);
    Retire(rules, stretched2, queue, groups[1], ended_b, t & 3);
  }
}

[[gnu::always_inline]] inline void FollowQueueBy(const OrbitRules& rules, PointQueue& queue,
                                                 double near) {
  rules.Trap.HoleRadius2 > 0 ? FollowQueue<true>(rules, queue, near)
                             : FollowQueue<false>(rules, queue, near);
}

// FollowQueueBy compiled for the widest vectors the processor has, chosen when
// called: the loader's choice (an ifunc) would run before a sanitizer's start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2"))) void FollowQueueAvx2(const OrbitRules& rules, PointQueue& queue,
                                                     double near) {
  FollowQueueBy(rules, queue, near);
}
#endif

void FollowAll(const OrbitRules& rules, PointQueue& queue, double near) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (HasAvx2()) return FollowQueueAvx2(rules, queue, near);
#endif
  FollowQueueBy(rules, queue, near);
}

struct Cell {
  int I, J;
};

// What a tile's scan found besides its cells: no more than numbers, so that
// the threads, which hand them in, make nothing (see Work).
struct TileCount {
  long Inside = 0;  // cells that stayed with all four sides staying too
  long Unsure = 0;  // of those, the ones whose orbits ran out when followed further too
  long RanOut = 0;  // orbits that ran out of steps, none of which ended them
  long Steps = 0;   // followed, in all
};

// Real is double, or long double for pixels finer than doubles follow.
template <typename Real>
class Scanner {
 public:
  Scanner(Complex c, const PixelGrid& cells, int iterations, bool settles, const CycleTrap& trap,
          SetIs kind, int escape_steps, bool side_by_side)
      : bounds_(c, kind, escape_steps),
        rules_(RulesFor(c, iterations, settles, trap, bounds_)),
        cells_(cells),
        near_(std::max(cells.StepX, cells.StepY)),
        side_by_side_(side_by_side) {}

  static constexpr uint8_t kNear = 1, kFar = 2, kBounded = 3, kAsked = 4;

  using Spot = Cell;
  struct Point {
    Real X, Y;
  };

  // How each cell's centre fares, worked out once, over one tile and the
  // ring of cells round it (the sides that a cell on its edge asks about),
  // and the squares, cells and points being worked on.
  struct Work {
    // Room for a tile's cells from the start, so that the threads, which
    // only borrow these, make nothing: a thread that did would take an arena
    // of its own from the allocator, and under a limit on the address space
    // there may be no room for it.
    Work() : Fates(kSide * kSide) {
      for (auto* spots : {&Squares, &Halves, &Bounded, &Sides, &Still, &Asked}) {
        spots->reserve(kCells);
      }
      Points.reserve(kCells);
      Fared.reserve(kCells);
      Xs.reserve(kCells);
      Ys.reserve(kCells);
    }
    // For the tile from (i0, j0), all unknown.
    void Reset(int i0, int j0) {
      I0 = i0 - 1;
      J0 = j0 - 1;
      std::fill(Fates.begin(), Fates.end(), uint8_t{0});
      Counted = {};
    }
    // Unknown until Ask; then kNear, kFar or kBounded.
    uint8_t& At(int i, int j) {
      return Fates[static_cast<std::size_t>((j - J0) * kSide + (i - I0))];
    }
    static constexpr int kSide = kTileSide + 2;
    static constexpr std::size_t kCells = kTileSide * kTileSide;
    int I0 = 0, J0 = 0;
    std::vector<uint8_t> Fates;
    std::vector<Spot> Squares, Halves, Bounded, Sides, Still;
    std::vector<Point> Points;
    std::vector<Fate> Fared;
    std::vector<double> Xs, Ys;
    std::vector<Spot> Asked;
    TileCount Counted;  // the tile's so far
  };

  // Lights the cells of the tile of kTileSide cells a side from (i0, j0) that
  // the set passes through. The squares are cut a size at a time, so that
  // the orbits of each size's centres, and then of the cells', are followed
  // together; what else it found is counted in work.
  void Tile(int i0, int j0, Work& work, SharedTiledBits& lit) const {
    work.Reset(i0, j0);
    std::vector<Spot>& squares = work.Squares;
    std::vector<Spot>& halves = work.Halves;
    squares.assign(1, {i0, j0});
    for (int side = kTileSide; side > 1; side /= 2) {
      // A square is dropped when its centre's orbit proves the set farther
      // than its half-diagonal and a cell (DistanceBounds::Clear): then the
      // set misses every cell of the square, the near neighbourhood of their
      // centres included. A square of 2 x 2 cells is not asked: its centre's
      // orbit costs as much as a cell's, and few are dropped (3 in 100 at the
      // rabbit's alpha), so its cells are asked instead.
      double reach = 0.5 * std::hypot(side * cells_.StepX, side * cells_.StepY);
      double clear = reach + near_;
      // Orbits nearer the set than this are not followed out (Follow): those
      // from squares that could be dropped, an estimate of 4 clear away.
      work.Points.clear();
      if (side > 2) {
        for (const Spot& s : squares)
          work.Points.push_back({X(s.I + 0.5 * side), Y(s.J + 0.5 * side)});
      }
      FollowPoints(work, 4 * clear);
      int half = side / 2;
      halves.clear();
      for (std::size_t k = 0; k < squares.size(); ++k) {
        if (side > 2 && work.Fared[k].Escapes && work.Fared[k].Clear > clear) continue;
        for (int b = 0; b < 2; ++b) {
          for (int a = 0; a < 2; ++a) {
            Spot s{squares[k].I + a * half, squares[k].J + b * half};
            if (s.I < cells_.Width && s.J < cells_.Height) halves.push_back(s);
          }
        }
      }
      std::swap(squares, halves);
    }
    LightTheSet(squares, work, lit);
  }

  // Follows the cells that Tile last left staying, all four sides with them,
  // as this scanner's rules have it, lighting those near the set; counts its
  // steps, and those whose orbits still ran out, in work.
  void FollowInsideFurther(Work& work, SharedTiledBits& lit) const {
    work.Points.clear();
    for (const Spot& s : work.Bounded) work.Points.push_back({X(s.I + 0.5), Y(s.J + 0.5)});
    FollowEach(work, near_);
    for (std::size_t k = 0; k < work.Fared.size(); ++k) {
      const Fate& fate = work.Fared[k];
      work.Counted.Steps += fate.Steps;
      if (fate.Escapes && fate.Estimate < near_) lit.Set(work.Bounded[k].I, work.Bounded[k].J);
      if (!fate.Escapes && fate.Steps >= rules_.Iterations) ++work.Counted.Unsure;
    }
  }

 private:
  // Lights the cells of the set among `cells`: those whose centre's estimate
  // puts the set within a cell of it, and those whose centre has not escaped
  // beside one (of the four sides, asked in turn) that has; those that stayed
  // with all four sides staying too are counted in work.
  void LightTheSet(const std::vector<Spot>& cells, Work& work, SharedTiledBits& lit) const {
    Ask(cells, work);
    std::vector<Spot>& bounded = work.Bounded;
    std::vector<Spot>& sides = work.Sides;
    std::vector<Spot>& still = work.Still;
    bounded.clear();
    for (const Spot& s : cells) {
      uint8_t fate = work.At(s.I, s.J);
      if (fate == kNear) lit.Set(s.I, s.J);
      if (fate == kBounded) bounded.push_back(s);
    }
    static constexpr int kSides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& side : kSides) {
      sides.clear();
      for (const Spot& s : bounded) sides.push_back({s.I + side[0], s.J + side[1]});
      Ask(sides, work);
      still.clear();
      for (std::size_t k = 0; k < bounded.size(); ++k) {
        if (work.At(sides[k].I, sides[k].J) != kBounded) {
          lit.Set(bounded[k].I, bounded[k].J);
        } else {
          still.push_back(bounded[k]);
        }
      }
      std::swap(bounded, still);
    }
    work.Counted.Inside = static_cast<long>(bounded.size());
  }

  // Works out the fates of the cells among `cells` not yet known.
  void Ask(const std::vector<Spot>& cells, Work& work) const {
    work.Asked.clear();
    work.Points.clear();
    for (const Spot& s : cells) {
      uint8_t& fate = work.At(s.I, s.J);
      if (fate != 0) continue;
      fate = kAsked;
      work.Asked.push_back(s);
      work.Points.push_back({X(s.I + 0.5), Y(s.J + 0.5)});
    }
    FollowPoints(work, near_);
    for (std::size_t k = 0; k < work.Asked.size(); ++k) {
      const Fate& followed = work.Fared[k];
      work.At(work.Asked[k].I, work.Asked[k].J) = !followed.Escapes           ? kBounded
                                                  : followed.Estimate < near_ ? kNear
                                                                              : kFar;
    }
  }

  // The fates of work.Points into work.Fared: side by side in doubles, one
  // at a time in the long double, which has no vectors.
  void FollowPoints(Work& work, double near) const {
    FollowEach(work, near);
    for (const Fate& fate : work.Fared) {
      work.Counted.Steps += fate.Steps;
      if (!fate.Escapes && fate.Steps >= rules_.Iterations) ++work.Counted.RanOut;
    }
  }

  void FollowEach(Work& work, double near) const {
    std::size_t count = work.Points.size();
    work.Fared.assign(count, Fate{});
    if constexpr (std::is_same_v<Real, double>) {
      // Far dust's orbits are short, and each step asks its upper bound.
      if (!side_by_side_ || bounds_.FarDust()) return FollowOneAtATime(work, near);
      work.Xs.resize(count);
      work.Ys.resize(count);
      for (std::size_t k = 0; k < count; ++k) {
        work.Xs[k] = work.Points[k].X;
        work.Ys[k] = work.Points[k].Y;
      }
      PointQueue queue{work.Xs.data(), work.Ys.data(), static_cast<int>(count), work.Fared.data()};
      FollowAll(rules_, queue, near);
    } else {
      FollowOneAtATime(work, near);
    }
  }

  void FollowOneAtATime(Work& work, double near) const {
    for (std::size_t k = 0; k < work.Points.size(); ++k) {
      const Point& p = work.Points[k];
      work.Fared[k] = bounds_.FarDust() ? Follow<Real, true>(rules_, p.X, p.Y, near)
                                        : Follow<Real>(rules_, p.X, p.Y, near);
    }
  }

  // The plane's point at column (or row) offset u of the grid, in Real: the
  // grid's edge and step are doubles, their sum not.
  // Offsets count from the whole picture's edges, so that a window is followed as the whole is.
  Real X(double u) const {
    return static_cast<Real>(cells_.Left) +
           static_cast<Real>(static_cast<double>(cells_.OffsetX) + u) *
               static_cast<Real>(cells_.StepX);
  }
  Real Y(double v) const {
    return static_cast<Real>(cells_.Top) -
           static_cast<Real>(static_cast<double>(cells_.OffsetY) + v) *
               static_cast<Real>(cells_.StepY);
  }

  DistanceBounds bounds_;
  OrbitRules rules_;  // which point to bounds_
  PixelGrid cells_;
  double near_;
  bool side_by_side_;  // doubles' orbits are followed in lanes
};

}  // namespace

CriticalOrbit FollowCriticalOrbit(Complex c, int most_steps) {
  CriticalOrbit orbit{c, most_steps, -1};
  // Past the explorer's count, a neutral cycle's orbit is not followed.
  Complex multiplier;
  bool finished = most_steps > kMostCriticalSteps;
  orbit.Neutral = finished && NeutralCycle(c, multiplier);
  Complex last;
  int steps =
      CriticalEscapeSteps(c, orbit.Neutral ? kMostCriticalSteps : most_steps, orbit.Settled, last);
  // An attracting cycle too weak for the orbit to come back onto its point.
  if (finished && steps < 0 && !orbit.Neutral && !orbit.Settled) {
    orbit.Settled = AttractingCycleNear(c, last);
  }
  orbit.Steps = steps;
  return orbit;
}

double MostScanWork(const PixelGrid& cells) {
  return std::max(kLeastScanWork, kScanWorkACell * static_cast<double>(cells.Width) * cells.Height);
}

std::string WhyUnfinished(const CriticalOrbit& orbit, const ScanReport* scan) {
  if (orbit.Most <= kMostCriticalSteps) return {};
  if (scan && scan->Cut) {
    return "its dust's orbits take more steps to leave than the budget of " +
           std::to_string(static_cast<long>(kScanWorkACell)) +
           " a cell allows: those that had not left after " + std::to_string(scan->Steps) +
           " are drawn as if inside the set";
  }
  // Every orbit of dust leaves: cells whose orbits had not, even when followed
  // further, beside none that had, are drawn as if inside the set. Any of them
  // may hide the set; more than 3 in 100 of the cells lit would cost the
  // recall the quality tables ask for.
  if (scan && orbit.Steps >= 0 && scan->Unsure * 100 > 3 * scan->Lit) {
    return "the orbits from " + std::to_string(scan->Unsure) + " of its cells had not left " +
           "after " + std::to_string(kLookAhead * scan->Steps) + " steps, more than 3 in 100 of " +
           "those lit, and are drawn as if inside the set";
  }
  if (orbit.Steps < 0 && !orbit.Settled && !orbit.Neutral) {
    return "c's critical orbit neither left nor settled in " + std::to_string(orbit.Most) +
           " steps, as many as a scan of its dust could use: the set is drawn as connected, "
           "which it is only if c lies on the locus";
  }
  return {};
}

bool ScannedRatherThanFollowed(const CriticalOrbit& orbit) {
  return orbit.Steps >= kSlowEscape;
}

bool NearlyNeutral(const CriticalOrbit& orbit) {
  if (orbit.Steps >= 0) return false;
  // A finished picture's orbit that neither settled nor came near a cycle in
  // its 2^19 steps has none that FindCycleTrap, which looks 200000 in, finds.
  bool undecided = orbit.Most > kMostCriticalSteps && !orbit.Settled && !orbit.Neutral;
  return WeaklyAttracting(orbit.C, undecided ? CycleTrap{} : FindCycleTrap(orbit.C));
}

namespace {

template <typename Real>
TiledBits Scan(const CriticalOrbit& orbit, const PixelGrid& cells, int threads, bool side_by_side,
               ScanReport* report) {
  const Complex c = orbit.C;
  int steps = orbit.Steps;
  int iterations = steps < 0 ? kInLocusIterations
                             : kPasses * std::clamp(steps, kLeastIterations / kPasses, orbit.Most);
  const CycleTrap trap = steps < 0 ? FindCycleTrap(c) : CycleTrap{};
  // A trap is an attracting cycle's (or a petal's), so c lies in the locus; a
  // neutral cycle puts it on the locus's edge, to within rounding.
  const SetIs kind = steps >= 0                                            ? SetIs::kDust
                     : orbit.Settled || orbit.Neutral || trap.Radius2 >= 0 ? SetIs::kConnected
                                                                           : SetIs::kUnknown;
  // Only a finished picture's dust is followed in rounds; the explorer's
  // views, redrawn as they move, in one.
  const bool dust = kind == SetIs::kDust && orbit.Most > kMostCriticalSteps;
  int across = (cells.Width + kTileSide - 1) / kTileSide;
  int down = (cells.Height + kTileSide - 1) / kTileSide;
  // The tasks borrow buffers made here, one for each task at work at once:
  // made anew for each tile, they cost the memory's pages again and again.
  using Work = typename Scanner<Real>::Work;
  std::vector<Work> works(static_cast<std::size_t>(std::clamp(threads, 1, across * down)));
  std::vector<Work*> idle;
  for (Work& work : works) idle.push_back(&work);
  std::mutex idle_mutex;
  std::vector<TileCount> counts(static_cast<std::size_t>(across * down));
  std::vector<int> pending(counts.size());
  for (std::size_t t = 0; t < pending.size(); ++t) pending[t] = static_cast<int>(t);
  // Each round's cells, and the round each tile was last scanned in.
  std::vector<std::unique_ptr<SharedTiledBits>> rounds;
  std::vector<uint8_t> round_of(counts.size());
  int count = dust ? std::min(iterations, kFirstRound) : iterations;
  double work_done = 0;
  bool cut = false;
  for (;;) {
    Scanner<Real> scanner(c, cells, count, steps < 0, trap, kind, steps, side_by_side);
    std::unique_ptr<Scanner<Real>> ahead;
    if (dust && count == iterations) {
      ahead = std::make_unique<Scanner<Real>>(c, cells, kLookAhead * count, false, trap, kind,
                                              steps, side_by_side);
    }
    rounds.push_back(std::make_unique<SharedTiledBits>(cells.Width, cells.Height));
    SharedTiledBits& lit = *rounds.back();
    // Each task's cells are its own tile's, so the threads never share a word.
    RunTasks(static_cast<int>(pending.size()), threads, [&](int k) {
      Work* work;
      {
        std::lock_guard<std::mutex> hold(idle_mutex);
        work = idle.back();
        idle.pop_back();
      }
      auto t = static_cast<std::size_t>(pending[static_cast<std::size_t>(k)]);
      int i = static_cast<int>(t % static_cast<std::size_t>(across)) * kTileSide;
      int j = static_cast<int>(t / static_cast<std::size_t>(across)) * kTileSide;
      scanner.Tile(i, j, *work, lit);
      if (ahead && work->Counted.Inside > 0) ahead->FollowInsideFurther(*work, lit);
      counts[t] = work->Counted;
      std::lock_guard<std::mutex> hold(idle_mutex);
      idle.push_back(work);
    });
    std::vector<int> again;
    double next_work = 0;
    int next = std::min(iterations, kRoundGrowth * count);
    // The look-ahead follows at most the orbits that ran out, that far again.
    int next_ahead = next == iterations ? next + kLookAhead * next : next;
    for (int t : pending) {
      const TileCount& tile = counts[static_cast<std::size_t>(t)];
      round_of[static_cast<std::size_t>(t)] = static_cast<uint8_t>(rounds.size() - 1);
      work_done += static_cast<double>(tile.Steps);
      if (tile.RanOut == 0) continue;
      again.push_back(t);
      next_work += static_cast<double>(tile.Steps) +
                   static_cast<double>(tile.RanOut) * static_cast<double>(next_ahead - count);
    }
    if (count == iterations || again.empty()) break;
    if (work_done + next_work > MostScanWork(cells)) {
      cut = true;
      break;
    }
    count = next;
    pending = std::move(again);
  }
  TiledBits lit(cells.Width, cells.Height);
  for (std::size_t t = 0; t < counts.size(); ++t) rounds[round_of[t]]->CopyTiles(t, t + 1, lit);
  if (report) {
    *report = {};
    report->Steps = count;
    report->Cut = cut;
    for (const TileCount& tile : counts) {
      report->Inside += tile.Inside;
      report->Unsure += tile.Unsure;
    }
    report->Lit = lit.Count();
  }
  return lit;
}

}  // namespace

namespace {

// ScannedInDoubles, for c's critical orbit.
bool InDoubles(const CriticalOrbit& orbit, const PixelGrid& cells) {
  if (!NeedsExtended(cells)) return true;
  if (orbit.Steps >= 0) return false;
  CycleTrap trap = FindCycleTrap(orbit.C);
  return trap.Radius2 >= 0 && std::abs(trap.Multiplier) <= kDeepInDoubles;
}

TiledBits ScanWith(const CriticalOrbit& orbit, const PixelGrid& cells, int threads,
                   bool side_by_side, ScanReport* report = nullptr) {
  return InDoubles(orbit, cells) ? Scan<double>(orbit, cells, threads, side_by_side, report)
                                 : Scan<long double>(orbit, cells, threads, side_by_side, report);
}

}  // namespace

bool ScannedInDoubles(Complex c, const PixelGrid& cells) {
  return InDoubles(FollowCriticalOrbit(c), cells);
}

TiledBits ScanTheSet(const CriticalOrbit& orbit, const PixelGrid& cells, int threads,
                     ScanReport* report) {
  return ScanWith(orbit, cells, threads, true, report);
}

TiledBits ScanTheSetOneAtATime(Complex c, const PixelGrid& cells) {
  return ScanWith(FollowCriticalOrbit(c), cells, 1, false);
}
