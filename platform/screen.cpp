// The screen's marks over the whole plane (reserved, or in tiles on the page),
// and its visible pixels.
#include "platform/screen.h"

#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#ifndef __EMSCRIPTEN__

namespace {

constexpr std::size_t kPlaneBytes = std::size_t{1} << 29;  // 2^32 marks

}  // namespace

Screen::Screen() {
  void* plane = mmap(nullptr, kPlaneBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  plane_ = plane == MAP_FAILED ? nullptr : static_cast<uint64_t*>(plane);
}

Screen::~Screen() {
  if (plane_) munmap(plane_, kPlaneBytes);
}

bool Screen::Reserved() const {
  return plane_ != nullptr;
}

void Screen::Clear() {
  for (std::size_t w = 0; w < written_.size(); ++w) {
    for (uint64_t bits = written_[w]; bits != 0; bits &= bits - 1) {
      std::size_t page = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      std::memset(plane_ + page * kWordsPerPage, 0, kWordsPerPage * sizeof(uint64_t));
    }
    written_[w] = 0;
  }
  ++version_;
}

#else

uint64_t TileDirectory::blank_[kTileWords] = {};

TileDirectory::TileDirectory(std::size_t words) : tiles_(words / kTileWords, blank_) {}

TileDirectory::~TileDirectory() {
  for (uint64_t* tile : owned_) delete[] tile;
}

uint64_t* TileDirectory::NewTile() {
  owned_.push_back(new uint64_t[kTileWords]());
  return owned_.back();
}

void TileDirectory::Clear() {
  for (uint64_t* tile : owned_) std::fill_n(tile, kTileWords, 0);
}

Screen::Screen() = default;
Screen::~Screen() = default;

bool Screen::Reserved() const {
  return true;
}

void Screen::Clear() {
  plane_.Clear();
  std::fill(written_.begin(), written_.end(), 0);
  ++version_;
}

#endif

ScreenImage Screen::Visible() const {
  return ScreenImage::Of(*this);
}

bool Screen::AnyLit(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, kWidth);
  y1 = std::min(y1, kHeight);
  if (x0 >= x1) return false;
  for (int y = y0; y < y1; ++y) {
    for (int w = x0 / 64; w <= (x1 - 1) / 64; ++w) {
      uint64_t mask = ~uint64_t{0};
      if (w == x0 / 64) mask &= ~uint64_t{0} << (x0 % 64);
      if (w == (x1 - 1) / 64) mask &= ~uint64_t{0} >> (63 - (x1 - 1) % 64);
      if (RowWord(y, w) & mask) return true;
    }
  }
  return false;
}

long Screen::CountLit() const {
  long count = 0;
  for (std::size_t w = 0; w < written_.size(); ++w) {
    for (uint64_t bits = written_[w]; bits != 0; bits &= bits - 1) {
      std::size_t page = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      for (std::size_t i = 0; i < kWordsPerPage; ++i) {
        count += std::popcount(plane_[page * kWordsPerPage + i]);
      }
    }
  }
  return count;
}

long Screen::PageCount() const {
  long count = 0;
  for (uint64_t bits : written_) count += std::popcount(bits);
  return count;
}

std::vector<Span> Spans(int count, int source) {
  std::vector<Span> spans(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int first = i * source / count;
    int last = std::max(first + 1, (i + 1) * source / count);
    spans[static_cast<std::size_t>(i)] = {first, last};
  }
  return spans;
}
