// The complete mode wherever the whole set's marks fit: inverse iteration from
// a point of the set, every preimage followed, a branch ended on a mark made
// already. Unlike the tracer's, the marks are finer than the picture's cells,
// and finer still where the preimages will spread: near the critical value -c,
// whose preimages lie round 0 at the square root of its distance, and near the
// first points of 0's orbit, which lead there. Every point followed lies on
// the set, so nothing off it is lit.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "julia/set_geometry.h"
#include "pictures/grid.h"

// A large grid of bits, in tiles of 64 x 64 allocated as they are first set.
class TiledBits {
 public:
  TiledBits() = default;
  TiledBits(long width, long height);

  bool Get(long i, long j) const {
    const Tile* tile = tiles_[TileIndex(i, j)].get();
    return tile && ((*tile)[static_cast<std::size_t>(j & 63)] >> (i & 63) & 1) != 0;
  }
  // The word that holds bit (i, j), and the bit in it.
  uint64_t* Word(long i, long j) {
    std::unique_ptr<Tile>& tile = tiles_[TileIndex(i, j)];
    if (!tile) [[unlikely]]
      Allocate(tile);
    return &(*tile)[static_cast<std::size_t>(j & 63)];
  }
  static uint64_t Bit(long i) { return uint64_t{1} << (i & 63); }
  // Sets bit (i, j); true when it was clear.
  bool Set(long i, long j) {
    uint64_t* word = Word(i, j);
    uint64_t bit = Bit(i);
    if ((*word & bit) != 0) return false;
    *word |= bit;
    return true;
  }
  // Calls visit(i, j) for every bit set, a tile at a time.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t t = 0; t < tiles_.size(); ++t) {
      if (!tiles_[t]) continue;
      long i0 = static_cast<long>(t % static_cast<std::size_t>(tiles_across_)) << 6;
      long j0 = static_cast<long>(t / static_cast<std::size_t>(tiles_across_)) << 6;
      for (std::size_t row = 0; row < 64; ++row) {
        for (uint64_t word = (*tiles_[t])[row]; word != 0; word &= word - 1) {
          visit(i0 + std::countr_zero(word), j0 + static_cast<long>(row));
        }
      }
    }
  }

 private:
  using Tile = std::array<uint64_t, 64>;
  static void Allocate(std::unique_ptr<Tile>& tile);
  std::size_t TileIndex(long i, long j) const {
    return static_cast<std::size_t>((j >> 6) * tiles_across_ + (i >> 6));
  }
  long tiles_across_ = 0;
  std::vector<std::unique_ptr<Tile>> tiles_;
};

class InversePicture {
 public:
  // True when the marks that cells needs over the whole set of c fit in
  // memory; otherwise the picture is a view into a small part of it.
  static bool Fits(Complex c, const PixelGrid& cells);

  // Will light the cells that the Julia set of c passes through.
  InversePicture(Complex c, const PixelGrid& cells);

  // Lights every cell that a preimage of the set's repelling fixed point falls in.
  void Fill();

  bool IsLit(int i, int j) const { return lit_.Get(i, j); }
  // Calls visit(i, j) for every lit cell.
  template <typename Visit>
  void ForEachLit(Visit visit) const {
    lit_.ForEach(visit);
  }
  long LitCount() const { return lit_count_; }

 private:
  // The marks of one fineness, over a square of the plane.
  struct Level {
    double Left = 0;
    double Bottom = 0;
    double Step = 0;
    double InverseStep = 0;
    double Side = 0;  // marks a side
    TiledBits Marks;
  };
  // At most this many points of 0's orbit ask for finer marks; the places
  // left over hold a point too far out to count.
  static constexpr int kOrbitPoints = 4;

  // Where point (x, y) is marked (nothing when it lies outside its level's
  // square) and which cell it lights, worked out before any is tested.
  struct Place {
    uint64_t* Mark;
    uint64_t MarkBit;
    uint64_t* Cell;
    uint64_t CellBit;
  };
  Place Locate(double x, double y);
  // Lights the place's cell, and marks the place; true when it was not
  // marked before. A point whose branch ends lies on the set all the same,
  // and lighting it closes the gaps a mark across two cells would leave.
  bool Mark(const Place& place) {
    uint64_t cell = *place.Cell;
    lit_count_ += (~cell & place.CellBit) != 0;  // a point off the picture has no bit
    *place.Cell = cell | place.CellBit;
    uint64_t mark = *place.Mark;
    if ((mark & place.MarkBit) != 0) return false;
    *place.Mark = mark | place.MarkBit;
    return true;
  }
  void Visit(double x, double y);
  void FindSpread();
  void MakeLevels();

  Complex c_;
  PixelGrid cells_;
  double inverse_step_x_;
  double inverse_step_y_;
  double radius_;  // the filled set lies in the disc of this radius
  double mark_;    // the coarsest marks' side
  // The points of 0's orbit near which the marks are finer, with their
  // factors D_j (weight_) and the squares of those (weight2_).
  int orbit_count_ = 0;  // the points that count
  std::array<double, kOrbitPoints> orbit_re_{};
  std::array<double, kOrbitPoints> orbit_im_{};
  std::array<double, kOrbitPoints> weight2_{};
  std::array<double, kOrbitPoints> weight_{};
  // Each level's marks are a factor sqrt 2 finer than the last, down to
  // 2^-15 of the coarsest: a point that near -c has its preimages within a
  // cell of 0 on pictures up to 32768 cells across.
  static constexpr int kLevels = 31;
  // Level 0 over the whole set (as [0][0]); each finer level l over the square
  // round each point j of the orbit where it is taken, as [l][j].
  std::array<std::array<Level, kOrbitPoints>, kLevels> levels_;
  TiledBits lit_;
  uint64_t spare_ = 0;  // the cell of a point off the picture
  long lit_count_ = 0;
  struct Point {
    double x, y;
  };
  std::vector<Point> stack_;
};
