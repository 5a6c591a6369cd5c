// A large grid of bits, in tiles of 64 x 64 allocated as they are first set,
// so that a sparse picture costs memory only where it is lit.
#pragma once

#include <array>
#include <atomic>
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
  // Which tile holds bit (i, j): a number from 0 up, the same for the same tile.
  std::size_t TileOf(long i, long j) const { return TileIndex(i, j); }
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

// The same grid of bits for many threads to set at once, then taken as a
// TiledBits: a tile is made by whichever thread first needs it, and a bit once
// set stays set, so what it holds at the end does not depend on the order.
class SharedTiledBits {
 public:
  SharedTiledBits(long width, long height);
  ~SharedTiledBits();
  SharedTiledBits(const SharedTiledBits&) = delete;
  SharedTiledBits& operator=(const SharedTiledBits&) = delete;

  void Set(long i, long j) {
    std::atomic<uint64_t>& word = (*TileAt(i, j))[static_cast<std::size_t>(j & 63)];
    uint64_t bit = TiledBits::Bit(i);
    // Most cells are lit many times over: a look costs less than a locked write.
    if ((word.load(std::memory_order_relaxed) & bit) == 0) {
      word.fetch_or(bit, std::memory_order_relaxed);
    }
  }
  // Everything set, once no thread sets any more.
  TiledBits Take() const;
  // The same, a share at a time: tiles first .. last - 1 (row by row of
  // tiles) copied into bits, of the same size; returns the bits set in them.
  // Calls for different tiles may run at once.
  long CopyTiles(std::size_t first, std::size_t last, TiledBits& bits) const;
  std::size_t TileCount() const { return tiles_.size(); }

 private:
  using Tile = std::array<std::atomic<uint64_t>, 64>;
  Tile* TileAt(long i, long j) {
    std::atomic<Tile*>& slot =
        tiles_[static_cast<std::size_t>((j >> 6) * tiles_across_ + (i >> 6))];
    Tile* tile = slot.load(std::memory_order_acquire);
    return tile ? tile : Make(slot);
  }
  static Tile* Make(std::atomic<Tile*>& slot);

  long width_;
  long height_;
  long tiles_across_;
  std::vector<std::atomic<Tile*>> tiles_;
};
