// The complete mode wherever the whole set's marks fit: inverse iteration from
// a point of the set, every preimage followed, a branch ended on a mark made
// already. Unlike the tracer's, the marks are finer than the picture's cells,
// and finer still where the preimages will spread: near the critical value -c,
// whose preimages lie round 0 at the square root of its distance, and near the
// first points of 0's orbit, which lead there. Every point followed lies on
// the set, so nothing off it is lit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "julia/set_geometry.h"
#include "pictures/grid.h"
#include "pictures/tiled_bits.h"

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
  // The lit cells, taken away: the picture is spent.
  TiledBits TakeLit() { return std::move(lit_); }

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
