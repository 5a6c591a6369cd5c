#include "platform/backends/picture.h"

PictureRect FitPicture(int width, int height) {
  int w = width;
  int h = width * 3 / 4;
  if (h > height) {
    h = height;
    w = height * 4 / 3;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

ScaledPicture::ScaledPicture(int width, int height)
    : columns_(Spans(width, Screen::kWidth)), rows_(Spans(height, Screen::kHeight)) {}

void ScaledPicture::Row(const Screen& screen, int y, uint8_t* lit) const {
  Span row = rows_[static_cast<std::size_t>(y)];
  uint64_t line[Screen::kWords] = {};
  for (int w = 0; w < Screen::kWords; ++w) {
    for (int sy = row.first; sy < row.last; ++sy) line[w] |= screen.RowWord(sy, w);
  }
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    uint8_t on = 0;
    for (int sx = columns_[x].first; sx < columns_[x].last && !on; ++sx) {
      on = static_cast<uint8_t>((line[sx / 64] >> (sx % 64)) & 1u);
    }
    lit[x] = on;
  }
}

bool ScaledPicture::RepeatsRowAbove(int y) const {
  if (y <= 0) return false;
  Span a = rows_[static_cast<std::size_t>(y - 1)];
  Span b = rows_[static_cast<std::size_t>(y)];
  return a.first == b.first && a.last == b.last;
}
