// The complete mode for a view into a small part of the set, where the whole
// set's marks would not fit: the picture grows along the set from seeds, cell
// by cell, wherever a distance estimate says the set passes through the cell
// (or the cell's centre stays bounded next to one that escapes), so that what
// is lit is the set's neighbourhood at this size, and the work follows the
// cells lit, not the cells of the picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "julia/attractor.h"
#include "pictures/grid.h"

class GrownPicture {
 public:
  // Will light cells (about as wide as high) along the Julia set of c.
  GrownPicture(Complex c, const PixelGrid& cells);

  // Lights the cells along the set reached from its repelling fixed point and
  // that point's other preimage.
  void Fill();
  // After Fill: lights the set's cells reached from one of the cells whose
  // centres lie in [low_re, high_re] x [low_im, high_im], if any.
  void SeedUnder(double low_re, double high_re, double low_im, double high_im);

  bool IsLit(int i, int j) const { return (State(i, j) & kLit) != 0; }
  long LitCount() const { return static_cast<long>(lit_.size()); }
  // Every lit cell, in the order lit.
  const std::vector<std::pair<int, int>>& LitCells() const { return lit_; }
  long SampleCount() const { return sample_count_; }

 private:
  static constexpr int kTileBits = 6;  // tiles of 64 x 64 cells, allocated as reached
  static constexpr int kTileSide = 1 << kTileBits;
  using Tile = std::array<uint8_t, kTileSide * kTileSide>;
  // A cell's state: how its centre fared (the low two bits: escapes far from the
  // set, has the set within the cell, or stays bounded), whether it is lit and
  // whether it is known to stay unlit.
  static constexpr uint8_t kUnknown = 0;
  static constexpr uint8_t kFar = 1;
  static constexpr uint8_t kNear = 2;
  static constexpr uint8_t kStays = 3;
  static constexpr uint8_t kLit = 4;
  static constexpr uint8_t kOff = 8;  // the set is known not to pass through it

  uint8_t State(int i, int j) const {
    const Tile* tile = tiles_[TileIndex(i, j)].get();
    return tile ? (*tile)[Offset(i, j)] : kUnknown;
  }
  uint8_t& StateRef(int i, int j);
  std::size_t TileIndex(int i, int j) const {
    return static_cast<std::size_t>(j >> kTileBits) * tiles_across_ +
           static_cast<std::size_t>(i >> kTileBits);
  }
  static std::size_t Offset(int i, int j) {
    return static_cast<std::size_t>((j & (kTileSide - 1)) * kTileSide + (i & (kTileSide - 1)));
  }

  uint8_t Known(int i, int j) const;           // how the cell's centre fares, if worked out already
  uint8_t Sample(int i, int j);                // how the cell's centre fares, worked out once
  uint8_t Classify(double x, double y) const;  // how plane point x + y i fares
  bool OnTheSet(int i, int j);                 // the set passes through the cell
  bool Decide(int i, int j);                   // OnTheSet, worked out afresh
  void Light(int i, int j);                    // lights it and queues it for its neighbours
  void Grow();  // lights the set's cells next to lit ones, until none is left
  // Lit cells at and around plane point (u, v), if any.
  void SeedAt(double u, double v);
  Complex c_;
  PixelGrid cells_;
  // A distance estimate below this puts the set in the cell.
  double near_;
  double radius2_ = 0;     // the filled set lies in the disc of this radius^2
  double expansion2_ = 0;  // (4 x twice that radius)^2
  CycleTrap trap_;         // orbits that enter it stay bounded
  std::size_t tiles_across_;
  std::vector<std::unique_ptr<Tile>> tiles_;
  std::vector<std::pair<int, int>> queue_;
  std::vector<std::pair<int, int>> lit_;
  long sample_count_ = 0;
};
