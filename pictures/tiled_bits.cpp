// The tiled bits: tiles allocated as first set, shared between threads.
#include "pictures/tiled_bits.h"

TiledBits::TiledBits(long width, long height)
    : tiles_across_((width + 63) >> 6),
      tiles_(static_cast<std::size_t>(tiles_across_ * ((height + 63) >> 6))) {}

void TiledBits::Allocate(std::unique_ptr<Tile>& tile) {
  tile = std::make_unique<Tile>(Tile{});
}

long TiledBits::Count() const {
  long count = 0;
  for (const std::unique_ptr<Tile>& tile : tiles_) {
    if (!tile) continue;
    for (uint64_t word : *tile) count += std::popcount(word);
  }
  return count;
}

SharedTiledBits::SharedTiledBits(long width, long height)
    : width_(width),
      height_(height),
      tiles_across_((width + 63) >> 6),
      tiles_(static_cast<std::size_t>(tiles_across_ * ((height + 63) >> 6))) {}

SharedTiledBits::~SharedTiledBits() {
  for (std::atomic<Tile*>& slot : tiles_) delete slot.load();
}

SharedTiledBits::Tile* SharedTiledBits::Make(std::atomic<Tile*>& slot) {
  auto made = std::make_unique<Tile>();
  for (std::atomic<uint64_t>& word : *made) word.store(0, std::memory_order_relaxed);
  Tile* expected = nullptr;
  // Another thread may have made it meanwhile: then its tile is the one.
  if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) {
    return made.release();
  }
  return expected;
}

TiledBits SharedTiledBits::Take() const {
  TiledBits bits(width_, height_);
  CopyTiles(0, tiles_.size(), bits);
  return bits;
}

long SharedTiledBits::CopyTiles(std::size_t first, std::size_t last, TiledBits& bits) const {
  long count = 0;
  for (std::size_t t = first; t < last; ++t) {
    const Tile* tile = tiles_[t].load(std::memory_order_acquire);
    if (!tile) continue;
    long i0 = static_cast<long>(t % static_cast<std::size_t>(tiles_across_)) << 6;
    long j0 = static_cast<long>(t / static_cast<std::size_t>(tiles_across_)) << 6;
    for (long row = 0; row < 64; ++row) {
      uint64_t word = (*tile)[static_cast<std::size_t>(row)].load(std::memory_order_relaxed);
      if (word == 0) continue;
      *bits.Word(i0, j0 + row) |= word;
      count += std::popcount(word);
    }
  }
  return count;
}
