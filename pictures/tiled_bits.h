// A large grid of bits, in tiles of 64 x 64 allocated as they are first set,
// so that a sparse picture costs memory only where it is lit.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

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
  // Bits 64 w .. 64 w + 63 of row j, lowest bit first.
  uint64_t RowWord(long j, long w) const {
    const Tile* tile = tiles_[static_cast<std::size_t>((j >> 6) * tiles_across_ + w)].get();
    return tile ? (*tile)[static_cast<std::size_t>(j & 63)] : 0;
  }
  // The number of bits set.
  long Count() const;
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
