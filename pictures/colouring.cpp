#include "pictures/colouring.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <type_traits>

#include "julia/attractor.h"
#include "pictures/inverse.h"
#include "pictures/lanes.h"
#include "pictures/locus_map.h"
#include "pictures/parallel.h"

namespace {

constexpr std::array<std::string_view, 5> kModeNames = {"plain", "potential", "distance", "inside",
                                                        "depth"};

// Enough for the orbits of the view's samples to show their bands; one still
// bounded after this many steps is taken for the inside.
constexpr int kIterations = 1000;
// Far enough out that the potential and the distance estimate have settled to
// well under what a colour shows.
constexpr double kEscape2 = 1e6;
// The potential's bands: escape steps a gradient length at density 1.
constexpr double kStepsAGradient = 16;
// The glow: the gradient's whole length over distances of 0 .. 2^8 - 1 pixels
// (from its far end to its near one), on a scale of doublings.
constexpr double kGlowDoublings = 8;
// The inside's shade falls to half after this many periods of convergence.
constexpr int kHalfShadePeriods = 24;
constexpr int kCrossArm = 6;  // pixels on each side of the mark's centre

// The line's widening: for each row offset, the column offsets of a disc d
// cells across.
struct Disc {
  int Top = 0;                             // the first row offset
  std::vector<std::pair<int, int>> Spans;  // [low, high] column offsets, a row each
};

Disc DiscAcross(int d) {
  Disc disc;
  int centre = (d - 1) / 2;
  disc.Top = -centre;
  for (int dy = 0; dy < d; ++dy) {
    int low = INT_MAX, high = INT_MIN;
    for (int dx = 0; dx < d; ++dx) {
      int a = 2 * dx - (d - 1), b = 2 * dy - (d - 1);
      if (a * a + b * b <= d * d) {
        low = std::min(low, dx - centre);
        high = std::max(high, dx - centre);
      }
    }
    disc.Spans.emplace_back(low, high);
  }
  return disc;
}

// row shifted s cells toward the right (s < 0: the left), |s| < 64, ORed into out.
void OrShifted(const std::vector<uint64_t>& row, int s, std::vector<uint64_t>& out) {
  std::size_t words = row.size();
  if (s == 0) {
    for (std::size_t w = 0; w < words; ++w) out[w] |= row[w];
  } else if (s > 0) {
    auto u = static_cast<unsigned>(s);
    for (std::size_t w = 0; w < words; ++w)
      out[w] |= row[w] << u | (w > 0 ? row[w - 1] >> (64 - u) : 0);
  } else {
    auto u = static_cast<unsigned>(-s);
    for (std::size_t w = 0; w < words; ++w)
      out[w] |= row[w] >> u | (w + 1 < words ? row[w + 1] << (64 - u) : 0);
  }
}

// A covered share lit of `samples` cells, lifted: 1 - (1 - share)^2, so that
// a line split half and half between two pixels shows at three quarters in each.
uint8_t Lifted(int lit, int samples) {
  long s2 = static_cast<long>(samples) * samples;
  long rest = samples - lit;
  return static_cast<uint8_t>((255 * (s2 - rest * rest) + s2 / 2) / s2);
}

// A thread's rows for widening the line.
struct WidenScratch {
  std::vector<uint64_t> Source, Widened;
  std::vector<int> Lit;
};

// The line's levels (as LineLevels gives them) a row at a time.
class LevelRows {
 public:
  LevelRows(const CompleteSet& set, int width, int height, int k, int weight)
      : set_(set),
        width_(width),
        k_(k),
        fine_height_(static_cast<long>(height) * k),
        words_(static_cast<std::size_t>((static_cast<long>(width) * k + 63) / 64)),
        disc_(DiscAcross(weight * k)) {
    for (int lit = 0; lit <= k * k; ++lit) lifted_.push_back(Lifted(lit, k * k));
  }

  // Row y's width levels into row.
  void Fill(int y, uint8_t* row) const {
    const int k = k_;
    // Kept from row to row, as the colour modes' row buffers are.
    WidenScratch& scratch = ThreadScratch<WidenScratch>();
    std::vector<uint64_t>& source = scratch.Source;
    std::vector<uint64_t>& widened = scratch.Widened;
    std::vector<int>& lit = scratch.Lit;
    source.resize(words_);
    widened.resize(words_);
    lit.assign(static_cast<std::size_t>(width_), 0);
    for (int b = 0; b < k; ++b) {
      long j = static_cast<long>(y) * k + b;
      std::fill(widened.begin(), widened.end(), 0);
      for (std::size_t r = 0; r < disc_.Spans.size(); ++r) {
        // A cell is lit when one of the disc's cells round it is lit in the set.
        long from = j - (disc_.Top + static_cast<long>(r));
        if (from < 0 || from >= fine_height_) continue;
        bool any = false;
        for (std::size_t w = 0; w < words_; ++w) {
          source[w] = set_.RowWord(static_cast<int>(from), static_cast<int>(w));
          any = any || source[w] != 0;
        }
        if (!any) continue;
        for (int s = disc_.Spans[r].first; s <= disc_.Spans[r].second; ++s)
          OrShifted(source, s, widened);
      }
      if (k == 1) {
        for (int x = 0; x < width_; ++x) {
          auto bit = widened[static_cast<std::size_t>(x) / 64] >> (x % 64) & 1;
          row[x] = lifted_[static_cast<std::size_t>(bit)];
        }
        return;
      }
      for (int x = 0; x < width_; ++x) {
        auto first = static_cast<std::size_t>(x) * static_cast<std::size_t>(k);
        // k <= 8 cells, within one word or across two.
        uint64_t bits = widened[first / 64] >> (first % 64);
        if (first % 64 + static_cast<std::size_t>(k) > 64)
          bits |= widened[first / 64 + 1] << (64 - first % 64);
        lit[static_cast<std::size_t>(x)] += std::popcount(bits & ((uint64_t{1} << k) - 1));
      }
    }
    for (int x = 0; x < width_; ++x)
      row[x] = lifted_[static_cast<std::size_t>(lit[static_cast<std::size_t>(x)])];
  }

 private:
  const CompleteSet& set_;
  int width_;
  int k_;
  long fine_height_;
  std::size_t words_;
  Disc disc_;
  std::vector<uint8_t> lifted_;  // Lifted(lit, k * k) for each lit
};

// log2 x for a finite x > 0, to about 1e-8, by the four operations alone: the
// same on every build, as the library's need not be, and faster.
double Log2(double x) {
  uint64_t bits;  // the page's library has no std::bit_cast
  std::memcpy(&bits, &x, sizeof bits);
  int exponent = static_cast<int>((bits >> 52) & 2047) - 1023;
  bits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52);
  double m;  // x / 2^exponent, in [1, 2)
  std::memcpy(&m, &bits, sizeof m);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++exponent;
  }
  // ln m = 2 atanh s, |s| < 0.172: five terms of the series leave under 1e-8.
  double s = (m - 1) / (m + 1);
  double s2 = s * s;
  double ln = 2 * s * (1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 / 9))));
  return exponent + ln * 1.4426950408889634;
}

// Where measure falls along the gradient, rounded half away from zero, within
// one of the gradient's rounds there and back (all that Palette::At tells
// apart), so that it fits a long on every build.
long Position(const Colouring& colouring, double measure) {
  double along = (colouring.Offset + colouring.Density * measure) * (Palette::kSteps - 1);
  // Far beyond is as good as just beyond: the gradient repeats. (NaN: its start.)
  along = along >= -1e12 ? std::min(along, 1e12) : along < -1e12 ? -1e12 : 0;
  auto whole = static_cast<int64_t>(along);  // toward zero, and what is left is exact
  double rest = along - static_cast<double>(whole);
  whole += (rest >= 0.5) - (rest <= -0.5);
  return static_cast<long>(whole % (2 * (Palette::kSteps - 1)));
}

// Orbits under z^2 - c followed side by side, four lanes a vector and two
// vectors in flight: eight neighbouring samples go together until the last of
// them ends, each lane held where its orbit ended. Neighbours' orbits take
// much the same number of steps, and a loop whose lanes are never handed new
// samples keeps its branches foreseeable: one that refilled each ended lane at
// once spent most of its time in the hand-over, as the outside's orbits end
// within a few steps. Each lane's arithmetic is the one-at-a-time orbit's,
// operation for operation and with no fused multiply-add, so that every build
// (the page's too) draws the same picture.
using Lanes = double __attribute__((vector_size(32)));
using LaneMask = decltype(Lanes{} < Lanes{});
using LaneCount = std::remove_reference_t<decltype(LaneMask{}[0])>;
using LaneSteps = int __attribute__((vector_size(16)));
constexpr int kLanes = 4;
constexpr int kGroups = 2;
constexpr int kBlock = kLanes * kGroups;      // the samples followed together
constexpr int kMeasured = 4;                  // vectors measured together
constexpr int kPadding = kLanes * kMeasured;  // samples past the last that are written

// How the orbits of a row's samples fared, an entry a sample, in arrays so
// that the outside's measures read them four at a time.
struct RowFates {
  std::vector<int> Steps;           // to escape; -1 for none
  std::vector<int> Trapped;         // the step it entered the cycle's trap; -1 for none
  std::vector<double> Radius2;      // |z|^2 on escape
  std::vector<double> Derivative2;  // |dz|^2 on escape
  // Room for `most` samples, and the lanes past the last.
  void Fit(std::size_t most) {
    Steps.resize(most + kPadding);
    Trapped.resize(most + kPadding);
    Radius2.resize(most + kPadding);
    Derivative2.resize(most + kPadding);
  }
};

// The samples of one row, and where their fates go. For a Julia set a
// sample is the orbit's start; for the locus, its c (the program's), the
// orbit starting at 0.
struct SampleRow {
  const double* u;  // the samples' real parts
  double v;         // their imaginary part
  int count;
  RowFates& fates;
  int iterations = kIterations;  // an orbit not out after these stays bounded
};

[[gnu::always_inline]] inline bool AnyLane(const LaneMask& m) {
  return (m[0] | m[1] | m[2] | m[3]) != 0;
}

// into takes a's lanes where m is set (in place: a vector returned by value
// would be passed differently by each build).
[[gnu::always_inline]] inline void Take(const LaneMask& m, const Lanes& a, Lanes& into) {
  into = (Lanes)(((LaneMask)a & m) | ((LaneMask)into & ~m));
}

// The fates of the row's samples: escaped (with the derivative only where the
// distance is wanted, since the other modes' orbits run faster without it),
// trapped at the very step, or still bounded after the row's iterations. An
// orbit ends out of steps, escaped (the earlier news, where it is both), or
// in the cycle's trap. kHole for a trap with a hole in it; kLocus for the
// locus's samples, each its own c, their orbits from 0 and their derivatives
// by c (c is then unused). A lane past the row's last sample holds NaN and is
// ended from the start.
template <bool kDerivative, bool kHole, bool kLocus = false>
[[gnu::always_inline]] inline void FollowSamples(SampleRow& row, Complex c, const CycleTrap& trap) {
  const double cr = c.real(), ci = c.imag();
  const LaneMask iterations = LaneMask{} + row.iterations;
  const double tx = trap.Centre.real(), ty = trap.Centre.imag(), t2 = trap.Radius2;
  const double hx = trap.HoleCentre.real(), hy = trap.HoleCentre.imag(), h2 = trap.HoleRadius2;
  RowFates& fates = row.fates;
  for (int first = 0; first < row.count; first += kBlock) {
    std::array<Lanes, kGroups> x, y, dx, dy, lane_cr;
    std::array<LaneMask, kGroups> n, live;
    for (std::size_t g = 0; g < kGroups; ++g) {
      for (int lane = 0; lane < kLanes; ++lane) {
        int s = first + static_cast<int>(g) * kLanes + lane;
        bool held = s < row.count;
        double u = held ? row.u[s] : std::numeric_limits<double>::quiet_NaN();
        x[g][lane] = kLocus && held ? 0 : u;
        lane_cr[g][lane] = u;
        live[g][lane] = held ? -1 : 0;
      }
      y[g] = Lanes{} + (kLocus ? 0 : row.v);
      dx[g] = Lanes{} + (kLocus ? 0 : 1);
      dy[g] = Lanes{};
      n[g] = LaneMask{};
    }
    const Lanes step_ci = Lanes{} + (kLocus ? row.v : ci);
    for (;;) {
      LaneMask going{};
      for (std::size_t g = 0; g < kGroups; ++g) {
        Lanes x2 = x[g] * x[g], y2 = y[g] * y[g];
        Lanes ax = x[g] - tx, ay = y[g] - ty;
        LaneMask held = ax * ax + ay * ay < t2;
        if constexpr (kHole) {
          Lanes bx = x[g] - hx, by = y[g] - hy;
          held &= bx * bx + by * by >= h2;
        }
        LaneMask ended = (x2 + y2 > kEscape2) | held | (n[g] >= iterations);
        const LaneMask on = live[g] & ~ended;
        live[g] = on;
        going |= on;
        if constexpr (kDerivative) {
          Lanes ndx = 2 * (x[g] * dx[g] - y[g] * dy[g]);
          if constexpr (kLocus) ndx = ndx - 1;
          Lanes ndy = 2 * (x[g] * dy[g] + y[g] * dx[g]);
          Take(on, ndx, dx[g]);
          Take(on, ndy, dy[g]);
        }
        Lanes ny = 2 * x[g] * y[g] - step_ci;
        Lanes nx = kLocus ? x2 - y2 - lane_cr[g] : x2 - y2 - cr;
        Take(on, nx, x[g]);
        Take(on, ny, y[g]);
        n[g] -= on;  // a lane's mask is -1 where set
      }
      if (!AnyLane(going)) break;
    }
    for (std::size_t g = 0; g < kGroups; ++g) {
      std::size_t at = static_cast<std::size_t>(first) + g * kLanes;
      Lanes r2 = x[g] * x[g] + y[g] * y[g];
      Lanes d2 = dx[g] * dx[g] + dy[g] * dy[g];
      LaneMask in_time = n[g] < iterations;
      LaneMask escaped = in_time & (r2 > kEscape2);
      LaneSteps steps = __builtin_convertvector((n[g] & escaped) | ~escaped, LaneSteps);
      LaneSteps trapped =
          __builtin_convertvector((n[g] & in_time & ~escaped) | ~(in_time & ~escaped), LaneSteps);
      std::memcpy(fates.Steps.data() + at, &steps, sizeof steps);
      std::memcpy(fates.Trapped.data() + at, &trapped, sizeof trapped);
      std::memcpy(fates.Radius2.data() + at, &r2, sizeof r2);
      std::memcpy(fates.Derivative2.data() + at, &d2, sizeof d2);
    }
  }
}

// The fates of a row's samples.
[[gnu::always_inline]] inline void FollowRowBy(SampleRow& row, Complex c, const CycleTrap& trap,
                                               bool derivative) {
  const bool hole = trap.HoleRadius2 > 0;
  if (derivative) {
    hole ? FollowSamples<true, true>(row, c, trap) : FollowSamples<true, false>(row, c, trap);
  } else {
    hole ? FollowSamples<false, true>(row, c, trap) : FollowSamples<false, false>(row, c, trap);
  }
}

// Each lane x to log2 x, by Log2's own steps and so to the same bits (in
// place: a vector returned by value would be passed differently by each build).
[[gnu::always_inline]] inline void ToLog2(Lanes& x) {
  constexpr LaneCount kFraction = (LaneCount{1} << 52) - 1;
  auto bits = (LaneMask)x;
  LaneMask exponent = ((bits >> 52) & 2047) - 1023;
  auto m = (Lanes)((bits & kFraction) | (LaneCount{1023} << 52));
  LaneMask over = m > 1.4142135623730951;
  m = (Lanes)(((LaneMask)(m * 0.5) & over) | ((LaneMask)m & ~over));
  exponent -= over;  // a lane's mask is -1 where set
  Lanes s = (m - 1) / (m + 1);
  Lanes s2 = s * s;
  Lanes ln = 2 * s * (1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 / 9))));
  // By way of 32-bit lanes, which convert to doubles in one instruction where
  // 64-bit ones take one a lane; the exponent fits, so the doubles are the same.
  x = __builtin_convertvector(__builtin_convertvector(exponent, LaneSteps), Lanes) +
      ln * 1.4426950408889634;
}

// Position(colouring, measure) of each lane where the lane in `use` is set,
// by Position's own steps and so to the same numbers, into positions: lanes
// within a billion steps of the gradient's start in whole lanes, the others
// one at a time. (The lanes not in use are not read after.)
[[gnu::always_inline]] inline void PositionsOf(const Colouring& colouring, const Lanes& measure,
                                               const LaneMask& use, int* positions) {
  constexpr int kBack = 2 * (Palette::kSteps - 1);
  Lanes along = (colouring.Offset + colouring.Density * measure) * (Palette::kSteps - 1);
  LaneMask near = (along > -1e9) & (along < 1e9);
  // Far lanes (and NaN) held at 0 here, so that every lane converts.
  along = (Lanes)((LaneMask)along & near);
  LaneSteps whole = __builtin_convertvector(along, LaneSteps);  // toward zero, as Position
  Lanes rest = along - __builtin_convertvector(whole, Lanes);
  whole += __builtin_convertvector(rest <= -0.5, LaneSteps);  // a lane's mask is -1 where set
  whole -= __builtin_convertvector(rest >= 0.5, LaneSteps);
  // whole % kBack, as C++ takes it: the quotient rounded toward zero, which a
  // double gives exactly, as whole / kBack is an integer or more than
  // 1 / kBack away from one.
  Lanes quotient = __builtin_convertvector(whole, Lanes) / static_cast<double>(kBack);
  whole -= __builtin_convertvector(quotient, LaneSteps) * kBack;
  std::memcpy(positions, &whole, sizeof whole);
  for (int lane = 0; lane < kLanes; ++lane) {
    if (use[lane] != 0 && near[lane] == 0)
      positions[lane] = static_cast<int>(Position(colouring, measure[lane]));
  }
}

// Potential / kStepsAGradient, or Glow, of the first count fates (the
// escaped ones' are used), a block at a time: the same steps as for one, so
// the same bits; and where each falls along the gradient, as Position gives
// it. The block's vectors go side by side, as each one's steps wait on the
// last (two divisions a logarithm).
[[gnu::always_inline]] inline void MeasuresBy(RowFates& fates, std::size_t count, bool potential,
                                              double pixel, const Colouring& colouring,
                                              int* positions) {
  constexpr double kLn2 = 0.6931471805599453;
  const double log2_escape = Log2(kEscape2);
  // The lanes past the end measure an orbit that escaped at once.
  for (std::size_t lane = count; lane < count + kPadding; ++lane) {
    fates.Radius2[lane] = 2 * kEscape2;
    fates.Derivative2[lane] = 1;
  }
  for (std::size_t first = 0; first < count; first += kPadding) {
    std::array<Lanes, kMeasured> r2, d2, measure;
    std::array<LaneSteps, kMeasured> steps{};
    std::memcpy(r2.data(), fates.Radius2.data() + first, sizeof r2);
    std::memcpy(d2.data(), fates.Derivative2.data() + first, sizeof d2);
    std::memcpy(steps.data(), fates.Steps.data() + first,
                std::min<std::size_t>(kPadding, count - first) * sizeof(int));
    if (potential) {
      std::array<Lanes, kMeasured> ratio = r2;
      for (Lanes& r : ratio) ToLog2(r);
      for (Lanes& r : ratio) r /= log2_escape;
      for (Lanes& r : ratio) ToLog2(r);
      for (std::size_t g = 0; g < kMeasured; ++g)
        measure[g] = (__builtin_convertvector(steps[g] + 1, Lanes) - ratio[g]) / kStepsAGradient;
    } else {
      std::array<Lanes, kMeasured> distance, doublings;
      for (std::size_t g = 0; g < kMeasured; ++g) {
        Lanes root_r2, root_d2;
        for (int lane = 0; lane < kLanes; ++lane) {
          root_r2[lane] = std::sqrt(r2[g][lane]);
          root_d2[lane] = std::sqrt(d2[g][lane]);
        }
        Lanes log2_r2 = r2[g];
        ToLog2(log2_r2);
        distance[g] = 0.5 * root_r2 * kLn2 * log2_r2 / root_d2 / pixel;
      }
      for (std::size_t g = 0; g < kMeasured; ++g) {
        // A derivative that overflowed, or whose square did: at the set.
        Lanes& d = distance[g];
        d = (Lanes)((LaneMask)d & ((d >= 0) & (d < 1e300)));
        doublings[g] = 1 + d;
      }
      for (Lanes& d : doublings) ToLog2(d);
      for (std::size_t g = 0; g < kMeasured; ++g) {
        Lanes glow = 1 - doublings[g] / kGlowDoublings;
        measure[g] = (Lanes)((LaneMask)glow & (glow > 0));
      }
    }
    for (std::size_t g = 0; g < kMeasured; ++g)
      PositionsOf(colouring, measure[g], __builtin_convertvector(steps[g] >= 0, LaneMask),
                  positions + first + g * kLanes);
  }
}

// The fates of a row of the locus's samples, with their derivatives by c
// where the distance is wanted.
[[gnu::always_inline]] inline void FollowLocusRowBy(SampleRow& row, bool derivative) {
  const CycleTrap none;
  derivative ? FollowSamples<true, false, true>(row, 0, none)
             : FollowSamples<false, false, true>(row, 0, none);
}

// FollowRowBy, FollowLocusRowBy and MeasuresBy compiled for the widest
// vectors the processor has, chosen when called: the loader's choice (an
// ifunc) would run before a sanitizer's start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx2"))) void FollowLocusRowAvx2(SampleRow& row, bool derivative) {
  FollowLocusRowBy(row, derivative);
}
__attribute__((target("avx2"))) void FollowRowAvx2(SampleRow& row, Complex c, const CycleTrap& trap,
                                                   bool derivative) {
  FollowRowBy(row, c, trap, derivative);
}
__attribute__((target("avx2"))) void MeasuresAvx2(RowFates& fates, std::size_t count,
                                                  bool potential, double pixel,
                                                  const Colouring& colouring, int* positions) {
  MeasuresBy(fates, count, potential, pixel, colouring, positions);
}
#endif

void FollowLocusRow(SampleRow& row, bool derivative) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (HasAvx2()) return FollowLocusRowAvx2(row, derivative);
#endif
  FollowLocusRowBy(row, derivative);
}

void FollowRow(SampleRow& row, Complex c, const CycleTrap& trap, bool derivative) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (HasAvx2()) return FollowRowAvx2(row, c, trap, derivative);
#endif
  FollowRowBy(row, c, trap, derivative);
}

void Measures(RowFates& fates, std::size_t count, bool potential, double pixel,
              const Colouring& colouring, int* positions) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  if (HasAvx2()) return MeasuresAvx2(fates, count, potential, pixel, colouring, positions);
#endif
  MeasuresBy(fates, count, potential, pixel, colouring, positions);
}

// The inside mode's colour of a sample trapped at step `trapped` (-1: it was not).
Colour InsideColour(const Colouring& colouring, int trapped, const CycleTrap& trap) {
  if (trapped < 0 || trap.Period < 1) return colouring.Background;
  // Every orbit meets the trap once a period: when, among the period's
  // steps, tells the basins apart, and how many periods, how fast.
  int basin = trapped % trap.Period;
  int periods = trapped / trap.Period;
  Colour shade =
      colouring.Gradient.At(Position(colouring, (basin + 0.5) / static_cast<double>(trap.Period)));
  int weight = 256 * kHalfShadePeriods / (kHalfShadePeriods + periods);
  return Mix(colouring.Background, shade, weight);
}

struct Sum {
  int r = 0, g = 0, b = 0;
  void Add(Colour c) {
    r += c.Red;
    g += c.Green;
    b += c.Blue;
  }
  Colour Mean(int n) const {
    if (n == 1) return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    return {static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
            static_cast<uint8_t>((b + n / 2) / n)};
  }
};

// The buffers of a row of the colour modes, for width pixels of `most` samples.
// A thread's width levels of the row it colours.
struct LevelScratch {
  std::vector<uint8_t> Levels;
};

struct RowScratch {
  std::vector<Sum> Sums;
  std::vector<int> Columns;
  std::vector<double> U;
  std::vector<int> Positions;
  RowFates Fates;
  void Fit(std::size_t width, std::size_t most) {
    Sums.resize(width);
    Columns.resize(most);
    U.resize(most);
    Positions.resize(most + kPadding);
    Fates.Fit(most);
  }
};

void Put(RgbPicture& picture, int x, int y, Colour colour) {
  std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                        static_cast<std::size_t>(x));
  picture.Rgb[at] = colour.Red;
  picture.Rgb[at + 1] = colour.Green;
  picture.Rgb[at + 2] = colour.Blue;
}

// A picture of that size whose every pixel is still to be written.
RgbPicture Unwritten(int width, int height) {
  RgbPicture picture;
  picture.Width = width;
  picture.Height = height;
  picture.Rgb.resize(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return picture;
}

// Each lit pixel's depth: its own, or the least of those within reach of it
// (a pixel lit only by the widened line has none of its own); 0 for none.
std::vector<uint16_t> LineDepths(const DepthMap& depth, const std::vector<uint8_t>& levels,
                                 int reach, int threads) {
  int width = depth.Width(), height = depth.Height();
  std::vector<uint16_t> out(levels.size());
  RunTasks(height, threads, [&](int y) {
    for (int x = 0; x < width; ++x) {
      std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x);
      if (levels[at] == 0) continue;
      uint16_t own = depth.At(x, y);
      if (own == 0) {
        for (int b = std::max(0, y - reach); b <= std::min(height - 1, y + reach); ++b) {
          for (int a = std::max(0, x - reach); a <= std::min(width - 1, x + reach); ++a) {
            uint16_t d = depth.At(a, b);
            if (d != 0 && (own == 0 || d < own)) own = d;
          }
        }
      }
      out[at] = own;
    }
  });
  return out;
}

}  // namespace

const std::vector<std::string_view>& ColourModeNames() {
  static const std::vector<std::string_view> names(kModeNames.begin(), kModeNames.end());
  return names;
}

bool FindColourMode(std::string_view name, ColourMode& mode) {
  for (std::size_t m = 0; m < kModeNames.size(); ++m) {
    if (kModeNames[m] == name) {
      mode = static_cast<ColourMode>(m);
      return true;
    }
  }
  return false;
}

std::string_view ColourModeName(ColourMode mode) {
  return kModeNames[static_cast<std::size_t>(mode)];
}

Colouring::Colouring() : Gradient(DefaultPalette()) {}

Colour RgbPicture::At(int x, int y) const {
  std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                        static_cast<std::size_t>(x));
  return {Rgb[at], Rgb[at + 1], Rgb[at + 2]};
}

std::vector<uint8_t> LineLevels(const CompleteSet& set, int width, int height, int k, int weight,
                                int threads) {
  const LevelRows rows(set, width, height, k, weight);
  std::vector<uint8_t> levels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  RunTasks(height, threads,
           [&](int y) { rows.Fill(y, levels.data() + static_cast<std::ptrdiff_t>(y) * width); });
  return levels;
}

// A pixel's shade when it has none: the background.
constexpr uint16_t kNoShade = 0xffff;
static_assert(Palette::kSteps < kNoShade && kIterations < kNoShade);

struct ColouredJulia::Parts {
  Parts(Complex c, const PixelGrid& grid, int k, const Colouring& colouring)
      : C(c),
        Grid(grid),
        Fine(grid.Finer(k, k)),
        K(k),
        Look(colouring),
        DepthMode(colouring.Mode == ColourMode::kDepth),
        Samples(colouring.Mode == ColourMode::kPotential ||
                colouring.Mode == ColourMode::kDistance || colouring.Mode == ColourMode::kInside),
        Distance(colouring.Mode == ColourMode::kDistance),
        Inside(colouring.Mode == ColourMode::kInside),
        // The trap ends the inside's orbits early in every mode that follows them.
        Trap(Samples ? FindCycleTrap(c) : CycleTrap{}),
        Pixel(std::max(grid.StepX, grid.StepY)) {}

  // What shows under the line in row y, into rgb: the samples' colours, but
  // for the pixels whose levels (when known) say the line covers them fully,
  // which are left as they are. With a sample a pixel, shades (when given)
  // takes each pixel's shade in rgb's place: its place along the gradient,
  // or in the inside mode the step its orbit was trapped at, or kNoShade.
  void UnderRow(int y, const uint8_t* levels, uint8_t* rgb, uint16_t* shades = nullptr) const;
  // A pixel's colour from its shade.
  Colour ColourOf(uint16_t shade) const {
    if (shade == kNoShade) return Look.Background;
    return Inside ? InsideColour(Look, shade, Trap) : Look.Gradient.Colours()[shade];
  }
  // The line drawn over row y's rgb; a pixel it covers fully is the line's
  // colour alone, whatever was under it.
  void LineRow(int y, const uint8_t* levels, uint8_t* rgb) const;

  const Complex C;
  const PixelGrid Grid, Fine;
  const int K;
  const Colouring Look;
  const bool DepthMode, Samples, Distance, Inside;
  const CycleTrap Trap;
  const double Pixel;
  // Drawn while the set was: every pixel's samples, the line's too; with a
  // sample a pixel as shades, a third smaller than colours (the memory a
  // picture first touches is much of its time).
  bool Overlapped = false;
  RgbPicture Under;
  std::vector<uint16_t, UnfilledAllocator<uint16_t>> Shades;
  std::unique_ptr<CompleteSet> Set;
  std::unique_ptr<LevelRows> Levels;
  std::vector<uint16_t> Depths;
  uint16_t Deepest = 0;
};

namespace {

void PutAt(uint8_t* rgb, int x, Colour colour) {
  std::size_t at = 3 * static_cast<std::size_t>(x);
  rgb[at] = colour.Red;
  rgb[at + 1] = colour.Green;
  rgb[at + 2] = colour.Blue;
}

}  // namespace

void ColouredJulia::Parts::UnderRow(int y, const uint8_t* levels, uint8_t* rgb,
                                    uint16_t* shades_out) const {
  if (!Samples) {
    for (int x = 0; x < Grid.Width; ++x) PutAt(rgb, x, Look.Background);
    return;
  }
  const std::size_t most = static_cast<std::size_t>(Grid.Width) * static_cast<std::size_t>(K);
  // A thread's row buffers last from row to row: made afresh for each, their
  // freeing has the kernel interrupt every processor to forget the pages.
  RowScratch& scratch = ThreadScratch<RowScratch>();
  scratch.Fit(static_cast<std::size_t>(Grid.Width), most);
  std::vector<Sum>& sums = scratch.Sums;
  std::fill(sums.begin(), sums.end(), Sum{});
  RowFates& fates = scratch.Fates;
  // The row's loops read from locals: each byte of colour stored could, for
  // all the compiler knows, change anything read through memory.
  const double left = Fine.Left, step_x = Fine.StepX;
  const long first_column = Fine.OffsetX;
  const int sub = K, width = Grid.Width;
  const bool inside = Inside;
  const Colour* shades = Look.Gradient.Colours();
  const Colour background = Look.Background;
  int* const column_of = scratch.Columns.data();
  double* const re = scratch.U.data();
  int* const positions = scratch.Positions.data();
  const int* const steps = fates.Steps.data();
  const int* const trapped = fates.Trapped.data();
  for (int b = 0; b < sub; ++b) {
    std::size_t count = 0;
    for (int x = 0; x < width; ++x) {
      if (levels && levels[x] == 255) continue;
      for (int a = 0; a < sub; ++a) {
        column_of[count] = x;
        // Fine.CentreRe(x * sub + a)
        re[count++] = left + (static_cast<double>(first_column + x * sub + a) + 0.5) * step_x;
      }
    }
    SampleRow row{re, Fine.CentreIm(y * sub + b), static_cast<int>(count), fates};
    FollowRow(row, C, Trap, Distance);
    if (!inside) Measures(fates, count, !Distance, Pixel, Look, positions);
    if (shades_out) {
      // A sample a pixel: column_of[s] is s.
      for (std::size_t s = 0; s < count; ++s) {
        int found = inside ? trapped[s] : steps[s];
        shades_out[s] = found < 0 ? kNoShade
                        : inside  ? static_cast<uint16_t>(found)
                                  : static_cast<uint16_t>(Palette::Index(positions[s]));
      }
      continue;
    }
    for (std::size_t s = 0; s < count; ++s) {
      Colour colour = inside          ? InsideColour(Look, trapped[s], Trap)
                      : steps[s] >= 0 ? shades[Palette::Index(positions[s])]
                                      : background;
      auto x = static_cast<std::size_t>(column_of[s]);
      if (sub == 1) {
        rgb[3 * x] = colour.Red;
        rgb[3 * x + 1] = colour.Green;
        rgb[3 * x + 2] = colour.Blue;
      } else {
        sums[x].Add(colour);
      }
    }
  }
  if (sub == 1) return;
  for (int x = 0; x < width; ++x) {
    if (levels && levels[x] == 255) continue;
    PutAt(rgb, x, sums[static_cast<std::size_t>(x)].Mean(sub * sub));
  }
}

void ColouredJulia::Parts::LineRow(int y, const uint8_t* levels, uint8_t* rgb) const {
  const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(Grid.Width);
  for (int x = 0; x < Grid.Width; ++x) {
    if (levels[x] == 0) continue;
    std::size_t at = first + static_cast<std::size_t>(x);
    Colour line = Look.Set;
    if (DepthMode && Depths[at] != 0) {
      double measure = Deepest > 1 ? (Depths[at] - 1) / static_cast<double>(Deepest - 1) : 0;
      line = Look.Gradient.At(Position(Look, measure));
    }
    const uint8_t* under = rgb + 3 * static_cast<std::size_t>(x);
    PutAt(rgb, x,
          Mix(levels[x] == 255 ? line : Colour{under[0], under[1], under[2]}, line,
              (levels[x] * 256 + 127) / 255));
  }
}

ColouredJulia::ColouredJulia(Complex c, const PixelGrid& grid, int k, const Colouring& colouring,
                             int threads, Drawing drawing)
    : parts_(std::make_unique<Parts>(c, grid, k, colouring)) {
  Parts& p = *parts_;
  std::unique_ptr<DepthMap> depth;
  if (p.DepthMode) depth = std::make_unique<DepthMap>(grid.Width, grid.Height, k);
  // Inverse iteration draws the set on one thread for the most part (more
  // spare it little time), so it is drawn on one while the others follow the
  // samples' orbits, every pixel's, as the levels that would spare the line's
  // are not known yet; its thread then takes rows too.
  std::atomic<int> next_row{0};
  const auto width = static_cast<std::size_t>(grid.Width);
  auto follow_rows = [&] {
    for (int y = next_row++; y < grid.Height; y = next_row++) {
      const auto row = static_cast<std::size_t>(y);
      if (k == 1)
        p.UnderRow(y, nullptr, nullptr, p.Shades.data() + width * row);
      else
        p.UnderRow(y, nullptr, p.Under.Rgb.data() + 3 * width * row);
    }
  };
  std::unique_ptr<CompleteSet> drawn;
  std::exception_ptr failed;
  EndCount set_thread;
  if (p.Samples && threads > 1) {
    if (k == 1)
      p.Shades.resize(width * static_cast<std::size_t>(grid.Height));
    else
      p.Under = Unwritten(grid.Width, grid.Height);
    p.Overlapped = StartKeptThread(
        [&] {
          try {
            drawn = std::make_unique<CompleteSet>(c, p.Fine, 1, drawing);
            follow_rows();
          } catch (...) {
            failed = std::current_exception();
          }
        },
        [&] { set_thread.End(); });
    // No thread to spare: the set first, then the rest.
    if (!p.Overlapped) {
      p.Under = RgbPicture{};
      p.Shades = {};
    }
  }
  if (p.Overlapped) {
    try {
      // The set's thread keeps a processor of its own, so as not to wait behind them.
      RunTasks(threads - 1, threads - 1, [&](int) { follow_rows(); });
    } catch (...) {
      set_thread.WaitFor(1);  // before what the set's thread uses goes
      throw;
    }
    set_thread.WaitFor(1);
    if (failed) std::rethrow_exception(failed);
    p.Set = std::move(drawn);
  } else {
    p.Set = std::make_unique<CompleteSet>(c, p.Fine, threads, drawing, depth.get());
  }
  p.Levels = std::make_unique<LevelRows>(*p.Set, grid.Width, grid.Height, k, colouring.Weight);
  if (p.DepthMode) {
    // A pixel lit only by the widened line takes its depth from those round it.
    std::vector<uint8_t> levels =
        LineLevels(*p.Set, grid.Width, grid.Height, k, colouring.Weight, threads);
    p.Depths = LineDepths(*depth, levels, colouring.Weight / 2 + 1, threads);
    p.Deepest = p.Depths.empty() ? 0 : *std::max_element(p.Depths.begin(), p.Depths.end());
  }
}

ColouredJulia::~ColouredJulia() = default;

int ColouredJulia::Width() const {
  return parts_->Grid.Width;
}

int ColouredJulia::Height() const {
  return parts_->Grid.Height;
}

long ColouredJulia::LitCount() const {
  return parts_->Set->LitCount();
}

void ColouredJulia::Row(int y, uint8_t* rgb) const {
  const Parts& p = *parts_;
  const auto width = static_cast<std::size_t>(p.Grid.Width);
  std::vector<uint8_t>& levels = ThreadScratch<LevelScratch>().Levels;
  levels.resize(width);
  p.Levels->Fill(y, levels.data());
  if (p.Overlapped && p.K == 1) {
    const uint16_t* shades = p.Shades.data() + width * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < width; ++x) {
      Colour colour = p.ColourOf(shades[x]);
      rgb[3 * x] = colour.Red;
      rgb[3 * x + 1] = colour.Green;
      rgb[3 * x + 2] = colour.Blue;
    }
  } else if (p.Overlapped) {
    const uint8_t* under = p.Under.Rgb.data() + 3 * width * static_cast<std::size_t>(y);
    std::copy(under, under + 3 * width, rgb);
  } else {
    p.UnderRow(y, levels.data(), rgb);
  }
  p.LineRow(y, levels.data(), rgb);
}

RgbPicture ColourJulia(Complex c, const PixelGrid& grid, int k, const Colouring& colouring,
                       int threads, Drawing drawing) {
  const ColouredJulia rows(c, grid, k, colouring, threads, drawing);
  RgbPicture picture = Unwritten(grid.Width, grid.Height);
  const auto across = 3 * static_cast<std::size_t>(grid.Width);
  RunTasks(grid.Height, threads,
           [&](int y) { rows.Row(y, picture.Rgb.data() + across * static_cast<std::size_t>(y)); });
  picture.LitCount = rows.LitCount();
  return picture;
}

RgbPicture ColourLocus(const PixelGrid& grid, int k, bool textbook, const Colouring& colouring,
                       int threads, LocusTally* tally, Drawing drawing) {
  const PixelGrid fine = grid.Finer(k, k);
  const LocusSet set(fine, textbook, threads, drawing);
  if (tally) *tally = set.Tally();
  RgbPicture picture = Unwritten(grid.Width, grid.Height);
  const double pixel = std::max(grid.StepX, grid.StepY);
  const bool distance = colouring.Mode == ColourMode::kDistance;
  // The program's c from the plane's; an orbit still bounded after the
  // map's budget, and not lit, is as near the locus as can be told.
  const double sign = textbook ? -1 : 1;
  const int steps = static_cast<int>(std::min<long>(set.Tally().Steps, INT_MAX));
  const Colour nearest = colouring.Gradient.At(Position(colouring, 1));
  const Colour* shades = colouring.Gradient.Colours();
  RunTasks(grid.Height, threads, [&](int y) {
    const std::size_t most = static_cast<std::size_t>(grid.Width) * static_cast<std::size_t>(k);
    RowScratch& scratch = ThreadScratch<RowScratch>();
    scratch.Fit(static_cast<std::size_t>(grid.Width), most);
    std::vector<Sum>& sums = scratch.Sums;
    std::fill(sums.begin(), sums.end(), Sum{});
    for (int b = 0; b < k; ++b) {
      const int j = y * k + b;
      std::size_t count = 0;
      for (int x = 0; x < grid.Width; ++x) {
        for (int a = 0; a < k; ++a) {
          // The locus's own line and inside, as the plain picture draws them.
          if (set.IsLit(x * k + a, j)) {
            sums[static_cast<std::size_t>(x)].Add(colouring.Set);
            continue;
          }
          scratch.Columns[count] = x;
          scratch.U[count++] = sign * fine.CentreRe(x * k + a);
        }
      }
      SampleRow row{scratch.U.data(), sign * fine.CentreIm(j), static_cast<int>(count),
                    scratch.Fates};
      row.iterations = steps;
      FollowLocusRow(row, distance);
      Measures(scratch.Fates, count, !distance, pixel, colouring, scratch.Positions.data());
      for (std::size_t s = 0; s < count; ++s) {
        sums[static_cast<std::size_t>(scratch.Columns[s])].Add(
            scratch.Fates.Steps[s] >= 0 ? shades[Palette::Index(scratch.Positions[s])] : nearest);
      }
    }
    for (int x = 0; x < grid.Width; ++x)
      Put(picture, x, y, sums[static_cast<std::size_t>(x)].Mean(k * k));
  });
  picture.LitCount = set.LitCount();
  return picture;
}

void MarkPoint(const PixelGrid& grid, double re, double im, RgbPicture& picture) {
  double fi = std::floor((re - grid.Left) / grid.StepX);
  double fj = std::floor((grid.Top - im) / grid.StepY);
  if (!(std::fabs(fi) < 1e6 && std::fabs(fj) < 1e6)) return;
  int ci = static_cast<int>(fi);
  int cj = static_cast<int>(fj);
  // Thicker on a large picture, so that it stays as easy to find.
  int half = std::min(picture.Width, picture.Height) / 480;
  int arm = kCrossArm + 3 * half;
  auto core = [&](int dx, int dy) {
    return (std::abs(dx) <= half && std::abs(dy) <= arm) ||
           (std::abs(dy) <= half && std::abs(dx) <= arm);
  };
  constexpr Colour kCore{0xff, 0x55, 0x55};
  constexpr Colour kOutline{0, 0, 0};
  for (int dy = -arm - 1; dy <= arm + 1; ++dy) {
    for (int dx = -arm - 1; dx <= arm + 1; ++dx) {
      int i = ci + dx, j = cj + dy;
      if (i < 0 || j < 0 || i >= picture.Width || j >= picture.Height) continue;
      bool near = false;
      for (int b = -1; b <= 1 && !near; ++b)
        for (int a = -1; a <= 1 && !near; ++a) near = core(dx + a, dy + b);
      if (core(dx, dy))
        Put(picture, i, j, kCore);
      else if (near)
        Put(picture, i, j, kOutline);
    }
  }
}
