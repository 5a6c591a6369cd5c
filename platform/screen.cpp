#include "platform/screen.h"

#include <algorithm>
#include <bit>

namespace {

// Positions counted from the plane's top-left corner, so both are 0 .. 65535.
unsigned Column(PixelPos p) {
  return static_cast<unsigned>(p.X + 32768);
}
unsigned Row(PixelPos p) {
  return static_cast<unsigned>(p.Y + 32768);
}

}  // namespace

Screen::Screen() = default;
Screen::~Screen() = default;

void Screen::Clear() {
  for (auto& row : rows_) {
    for (auto& word : row) word = 0;
  }
  pages_.reset();
  ++version_;
}

bool Screen::IsLitOffScreen(PixelPos p) const {
  if (!pages_) return false;
  unsigned x = Column(p);
  unsigned y = Row(p);
  const auto& page = (*pages_)[(y / kPageSide) * kPagesPerSide + x / kPageSide];
  if (!page) return false;
  unsigned bit = (y % kPageSide) * kPageSide + x % kPageSide;
  return ((*page)[bit / 64] >> (bit % 64)) & 1u;
}

void Screen::SetOffScreen(PixelPos p, bool lit) {
  if (!pages_) {
    if (!lit) return;
    pages_ = std::make_unique<PageTable>();
  }
  unsigned x = Column(p);
  unsigned y = Row(p);
  auto& page = (*pages_)[(y / kPageSide) * kPagesPerSide + x / kPageSide];
  if (!page) {
    if (!lit) return;
    page = std::make_unique<Page>();
    page->fill(0);
  }
  unsigned bit = (y % kPageSide) * kPageSide + x % kPageSide;
  uint64_t mask = uint64_t{1} << (bit % 64);
  uint64_t& word = (*page)[bit / 64];
  word = lit ? (word | mask) : (word & ~mask);
}

bool Screen::AnyLit(int x0, int y0, int x1, int y1) const {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > kWidth) x1 = kWidth;
  if (y1 > kHeight) y1 = kHeight;
  if (x0 >= x1) return false;
  for (int y = y0; y < y1; ++y) {
    for (int w = x0 / 64; w <= (x1 - 1) / 64; ++w) {
      uint64_t mask = ~uint64_t{0};
      if (w == x0 / 64) mask &= ~uint64_t{0} << (x0 % 64);
      if (w == (x1 - 1) / 64) mask &= ~uint64_t{0} >> (63 - (x1 - 1) % 64);
      if (rows_[y][w] & mask) return true;
    }
  }
  return false;
}

long Screen::CountLit() const {
  long count = 0;
  for (const auto& row : rows_) {
    for (uint64_t word : row) count += std::popcount(word);
  }
  if (pages_) {
    for (const auto& page : *pages_) {
      if (!page) continue;
      for (uint64_t word : *page) count += std::popcount(word);
    }
  }
  return count;
}

long Screen::PageCount() const {
  long count = 0;
  if (pages_) {
    for (const auto& page : *pages_) count += page ? 1 : 0;
  }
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
