#include "deep/deep_scan.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pictures/parallel.h"

namespace {

constexpr int kTile = 64;
constexpr int kSide = kTile + 2;  // a tile and a cell round it

enum : uint8_t { kUnknown, kNear, kFar, kStays };

struct TileScan {
  const PerturbedJulia& julia;
  int width, height;
  int i0, j0;
  std::vector<uint8_t> fates;
  DeepScanReport counted;

  uint8_t& At(int i, int j) {
    return fates[static_cast<std::size_t>((j - j0 + 1) * kSide + (i - i0 + 1))];
  }
  DeepFate FollowAt(double i, double j) {
    DeepFate fate = julia.Follow(i - width / 2.0, height / 2.0 - j);
    ++counted.Followed;
    counted.Steps += fate.Taken;
    counted.Rebased += fate.Rebases > 0;
    return fate;
  }
  uint8_t Ask(int i, int j) {
    uint8_t& fate = At(i, j);
    if (fate == kUnknown) {
      DeepFate f = FollowAt(i + 0.5, j + 0.5);
      fate = !f.Escapes ? kStays : f.Estimate < 1 ? kNear : kFar;
    }
    return fate;
  }

  void Square(int i, int j, int side) {
    if (i >= width || j >= height) return;
    if (side > 2) {
      DeepFate f = FollowAt(i + 0.5 * side, j + 0.5 * side);
      if (f.Escapes && f.Clear > side * std::sqrt(0.5) + 1) {
        for (int b = j; b < std::min(j + side, height); ++b) {
          for (int a = i; a < std::min(i + side, width); ++a) At(a, b) = kFar;
        }
        return;
      }
      int half = side / 2;
      for (int b = 0; b < 2; ++b) {
        for (int a = 0; a < 2; ++a) Square(i + a * half, j + b * half, half);
      }
      return;
    }
    for (int b = j; b < std::min(j + side, height); ++b) {
      for (int a = i; a < std::min(i + side, width); ++a) Ask(a, b);
    }
  }

  void Light(TiledBits& lit) {
    fates.assign(kSide * kSide, kUnknown);
    Square(i0, j0, kTile);
    for (int j = j0; j < std::min(j0 + kTile, height); ++j) {
      for (int i = i0; i < std::min(i0 + kTile, width); ++i) {
        uint8_t fate = At(i, j);
        bool on = fate == kNear;
        if (fate == kStays) {
          for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            uint8_t beside = Ask(i + di, j + dj);
            if (beside == kNear || beside == kFar) on = true;
          }
        }
        if (on) {
          lit.Set(i, j);
          ++counted.Lit;
        }
      }
    }
  }
};

}  // namespace

TiledBits ScanDeep(const PerturbedJulia& julia, int width, int height, int threads,
                   DeepScanReport* report) {
  TiledBits lit(width, height);
  int across = (width + kTile - 1) / kTile;
  int down = (height + kTile - 1) / kTile;
  std::vector<DeepScanReport> counts(static_cast<std::size_t>(across * down));
  // Each tile is one of the bits' own 64 x 64, so each task writes only its own.
  RunTasks(across * down, threads, [&](int t) {
    TileScan scan{julia, width, height, (t % across) * kTile, (t / across) * kTile, {}, {}};
    scan.Light(lit);
    counts[static_cast<std::size_t>(t)] = scan.counted;
  });
  if (report) {
    *report = {};
    for (const DeepScanReport& c : counts) {
      report->Followed += c.Followed;
      report->Steps += c.Steps;
      report->Rebased += c.Rebased;
      report->Lit += c.Lit;
    }
  }
  return lit;
}
