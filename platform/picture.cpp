// The screen scaled to a picture of any size, and as braille cells.
#include "platform/picture.h"

#include <algorithm>

namespace {

constexpr int kMostDotsWide = Screen::kWidth;
constexpr int kDotBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// True when any of bits first .. last - 1 of the screen-wide line is set.
bool AnyInLine(const uint64_t* line, Span span) {
  for (int w = span.first / 64; w <= (span.last - 1) / 64; ++w) {
    uint64_t mask = ~uint64_t{0};
    if (w == span.first / 64) mask &= ~uint64_t{0} << (span.first % 64);
    if (w == (span.last - 1) / 64) mask &= ~uint64_t{0} >> (63 - (span.last - 1) % 64);
    if (line[w] & mask) return true;
  }
  return false;
}

}  // namespace

PictureRect FitPicture(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  int picture_width = width;
  int picture_height = static_cast<int>(static_cast<long>(width) * 3 / 4);
  if (picture_height > height) {
    picture_height = height;
    picture_width = static_cast<int>(static_cast<long>(height) * 4 / 3);
  }
  return {(width - picture_width) / 2, (height - picture_height) / 2, picture_width,
          picture_height};
}

ScaledPicture::ScaledPicture(int width, int height)
    : columns_(Spans(std::max(width, 0), Screen::kWidth)),
      rows_(Spans(std::max(height, 0), Screen::kHeight)) {}

template <typename Pixels>
void ScaledPicture::RowOf(const Pixels& screen, int y, uint8_t* lit) const {
  Span row = rows_[static_cast<std::size_t>(y)];
  uint64_t line[Screen::kWords];
  for (int w = 0; w < Screen::kWords; ++w) {
    line[w] = 0;
    for (int sy = row.first; sy < row.last; ++sy) line[w] |= screen.RowWord(sy, w);
  }
  for (std::size_t x = 0; x < columns_.size(); ++x) lit[x] = AnyInLine(line, columns_[x]) ? 1 : 0;
}

void ScaledPicture::Row(const Screen& screen, int y, uint8_t* lit) const {
  RowOf(screen, y, lit);
}

void ScaledPicture::Row(const ScreenImage& screen, int y, uint8_t* lit) const {
  RowOf(screen, y, lit);
}

bool ScaledPicture::RepeatsRowAbove(int y) const {
  if (y <= 0) return false;
  Span row = rows_[static_cast<std::size_t>(y)];
  Span above = rows_[static_cast<std::size_t>(y - 1)];
  return row.first == above.first && row.last == above.last;
}

BrailleLayout FitBraille(int columns, int rows) {
  // One row is kept for the status line. Dots are square in a cell twice as
  // high as it is wide. One dot a screen column shows every pixel; more would
  // only repeat them and make a frame of a huge terminal take seconds, so a
  // larger terminal gets the picture at that size, centred.
  columns = std::max(columns, 0);
  int dots_across = static_cast<int>(std::min(2 * static_cast<long>(columns), long{kMostDotsWide}));
  PictureRect dots = FitPicture(dots_across, 4 * std::max(rows - 1, 0));
  int cells_wide = (dots.width + 1) / 2;
  return {dots.width, dots.height, cells_wide, (dots.height + 3) / 4,
          std::max(0, (columns - cells_wide) / 2)};
}

std::vector<std::string> BrailleRows(const Screen& screen, const BrailleLayout& layout) {
  ScaledPicture dots(layout.dots_wide, layout.dots_high);
  std::vector<uint8_t> lit[4];
  for (auto& line : lit) line.assign(static_cast<std::size_t>(layout.dots_wide) + 1, 0);
  std::vector<std::string> rows(static_cast<std::size_t>(layout.cells_high));
  for (int cy = 0; cy < layout.cells_high; ++cy) {
    for (int j = 0; j < 4; ++j) {
      int dy = 4 * cy + j;
      auto& line = lit[j];
      if (dy < layout.dots_high) {
        dots.Row(screen, dy, line.data());
      } else {
        std::fill(line.begin(), line.end(), 0);
      }
    }
    std::string& out = rows[static_cast<std::size_t>(cy)];
    out.reserve(static_cast<std::size_t>(layout.cells_wide) * 3);
    const uint8_t* lines[4] = {lit[0].data(), lit[1].data(), lit[2].data(), lit[3].data()};
    // A picture of odd width leaves the last cell's right-hand dots dark.
    for (int cx = 0; cx < layout.cells_wide; ++cx)
      AppendBrailleCell(out, BrailleCellBits(lines, cx));
  }
  return rows;
}

int BrailleCellBits(const uint8_t* const lit[4], int cx) {
  int bits = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 2; ++i) {
      if (lit[j][2 * cx + i]) bits |= kDotBits[j][i];
    }
  }
  return bits;
}

void AppendBrailleCell(std::string& out, int bits) {
  if (bits == 0) {
    out += ' ';
    return;
  }
  int code = 0x2800 + bits;  // three bytes of UTF-8
  out += static_cast<char>(0xE0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}
