// The emulated 640x200 one-bit screen, and a mark for every other position of
// the signed 16-bit plane. The program's drawing lives here, once; a backend
// only reads it to show it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

class Screen {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;
  static constexpr int kWords = kWidth / 64;  // 64-bit words in a row

  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void Clear();  // every mark off, on and off the screen

  bool IsLit(PixelPos p) const {
    if (OnScreen(p)) {
      return (rows_[p.Y][p.X >> 6] >> (p.X & 63)) & 1u;
    }
    return IsLitOffScreen(p);
  }

  void Set(PixelPos p, bool lit) {
    ++version_;
    if (OnScreen(p)) {
      uint64_t bit = uint64_t{1} << (p.X & 63);
      uint64_t& word = rows_[p.Y][p.X >> 6];
      word = lit ? (word | bit) : (word & ~bit);
    } else {
      SetOffScreen(p, lit);
    }
  }

  // Bits x = 64 w .. 64 w + 63 of visible row y, lowest bit first; w < kWidth / 64.
  uint64_t RowWord(int y, int w) const { return rows_[y][w]; }
  // True when any visible pixel with x0 <= x < x1 and y0 <= y < y1 is lit.
  bool AnyLit(int x0, int y0, int x1, int y1) const;
  // The number of lit positions, on and off the screen.
  long CountLit() const;
  // The number of off-screen pages in use (each holds 256x256 marks).
  long PageCount() const;

  // Goes up whenever a mark is set or cleared, so a backend can tell that the
  // picture it showed last is out of date.
  uint64_t Version() const { return version_; }

 private:
  static constexpr int kPageSide = 256;
  static constexpr int kPagesPerSide = 65536 / kPageSide;
  using Page = std::array<uint64_t, kPageSide * kPageSide / 64>;
  using PageTable = std::array<std::unique_ptr<Page>, kPagesPerSide * kPagesPerSide>;

  static bool OnScreen(PixelPos p) {
    return static_cast<uint16_t>(p.X) < kWidth && static_cast<uint16_t>(p.Y) < kHeight;
  }
  bool IsLitOffScreen(PixelPos p) const;
  void SetOffScreen(PixelPos p, bool lit);

  uint64_t rows_[kHeight][kWords] = {};
  // Allocated on the first off-screen plot, and each page on the first plot in it,
  // so a picture that stays on the screen costs nothing here.
  std::unique_ptr<PageTable> pages_;
  uint64_t version_ = 0;
};

// A range [first, last) of source rows or columns.
struct Span {
  int first;
  int last;
};
// For each of `count` target cells, the source range under it. Every source
// index lies under some cell, so a shrunken picture loses no lit pixel.
std::vector<Span> Spans(int count, int source);
