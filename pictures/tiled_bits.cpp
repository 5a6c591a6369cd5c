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
