// The emulated 640x200 one-bit screen, and a mark for every other position of
// the signed 16-bit plane. The program's drawing lives here, once; a backend
// only reads it to show it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

#ifdef __EMSCRIPTEN__
// WebAssembly has 4 GiB of address space in all and cannot reserve it without
// backing it, so there the plane is a directory of 64-word tiles instead: each
// reads as one shared blank tile until it is first written.
class TileDirectory {
 public:
  explicit TileDirectory(std::size_t words);
  ~TileDirectory();
  TileDirectory(const TileDirectory&) = delete;
  TileDirectory& operator=(const TileDirectory&) = delete;

  uint64_t operator[](std::size_t i) const { return tiles_[i / kTileWords][i % kTileWords]; }
  // The word to write, its tile made on first use.
  uint64_t& operator[](std::size_t i) {
    uint64_t*& tile = tiles_[i / kTileWords];
    if (tile == blank_) tile = NewTile();
    return tile[i % kTileWords];
  }
  void Clear();  // every word 0 again; the tiles stay for the next picture

 private:
  static constexpr std::size_t kTileWords = 64;
  uint64_t* NewTile();

  static uint64_t blank_[kTileWords];
  std::vector<uint64_t*> tiles_;
  std::vector<uint64_t*> owned_;
};
#endif

// The 640x200 visible pixels alone, as a value: what a picture method draws
// when it has no need of the tracer's plane, and what the picture path shows.
class ScreenImage {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;
  static constexpr int kWords = kWidth / 64;  // 64-bit words in a row

  // Bits x = 64 w .. 64 w + 63 of row y, lowest bit first; w < kWords.
  uint64_t RowWord(int y, int w) const { return rows_[static_cast<std::size_t>(y * kWords + w)]; }
  void SetRowWord(int y, int w, uint64_t bits) {
    rows_[static_cast<std::size_t>(y * kWords + w)] = bits;
  }
  // The first 640 x 200 pixels of any one-bit picture read as rows of 64-pixel
  // words (RowWord(y, w), lowest bit the leftmost).
  template <typename Bits>
  static ScreenImage Of(const Bits& bits) {
    ScreenImage image;
    for (int y = 0; y < kHeight; ++y) {
      for (int w = 0; w < kWords; ++w) image.SetRowWord(y, w, bits.RowWord(y, w));
    }
    return image;
  }
  long CountLit() const {
    long lit = 0;
    for (uint64_t word : rows_) lit += std::popcount(word);
    return lit;
  }

 private:
  std::array<uint64_t, kWords * kHeight> rows_{};
};

class Screen {
 public:
  static constexpr int kWidth = ScreenImage::kWidth;
  static constexpr int kHeight = ScreenImage::kHeight;
  static constexpr int kWords = kWidth / 64;  // 64-bit words in a row

  // Reserves the address space of the whole plane; Reserved() tells whether it could.
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool Reserved() const;
  void Clear();  // every mark off, on and off the screen

  bool IsLit(PixelPos p) const { return (plane_[WordIndex(p)] >> (p.X & 63)) & 1u; }

  void Set(PixelPos p, bool lit) {
    std::size_t i = WordIndex(p);
    written_[i / (kWordsPerPage * 64)] |= uint64_t{1} << (i / kWordsPerPage % 64);
    uint64_t bit = uint64_t{1} << (p.X & 63);
    plane_[i] = lit ? (plane_[i] | bit) : (plane_[i] & ~bit);
    ++version_;
  }

  // Bits x = 64 w .. 64 w + 63 of visible row y, lowest bit first; w < kWords.
  uint64_t RowWord(int y, int w) const {
    return plane_[WordIndex({static_cast<int16_t>(64 * w), static_cast<int16_t>(y)})];
  }
  // The visible pixels, as a value.
  ScreenImage Visible() const;
  // The marks at x = 64 k .. 64 k + 63 of plane row y, on or off the screen,
  // lowest bit first; x must be a multiple of 64.
  uint64_t PlaneWord(PixelPos p) const { return plane_[WordIndex(p)]; }
  // True when any visible pixel with x0 <= x < x1 and y0 <= y < y1 is lit.
  bool AnyLit(int x0, int y0, int x1, int y1) const;
  // The number of lit positions, on and off the screen.
  long CountLit() const;
  // The number of 4 KiB pages of marks written since the last Clear.
  long PageCount() const;

  // Goes up whenever a mark is set or cleared, so a backend can tell that the
  // picture it showed last is out of date.
  uint64_t Version() const { return version_; }

 private:
  static constexpr std::size_t kPlaneWords = std::size_t{1} << 26;  // 2^32 marks
  static constexpr std::size_t kWordsPerPage = 4096 / sizeof(uint64_t);
  static constexpr std::size_t kPages = kPlaneWords / kWordsPerPage;

  // Tiles of 64x64 marks, one word per row of a tile, so the screen's part of
  // the plane is a few dense runs and any position is one load away.
  static std::size_t WordIndex(PixelPos p) {
    std::size_t x = static_cast<uint16_t>(p.X) ^ 0x8000u;  // 0 .. 65535, left to right
    std::size_t y = static_cast<uint16_t>(p.Y) ^ 0x8000u;
    return (((y >> 6) << 10) + (x >> 6)) * 64 + (y & 63);
  }

#ifndef __EMSCRIPTEN__
  // The whole plane as address space; the system backs only the pages written,
  // so a picture costs memory only where it has been drawn.
  uint64_t* plane_;
#else
  TileDirectory plane_{kPlaneWords};
#endif
  std::vector<uint64_t> written_ = std::vector<uint64_t>(kPages / 64);  // a bit a page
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
