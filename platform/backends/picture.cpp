#include "platform/backends/picture.h"

PictureRect FitPicture(int width, int height) {
  int picture_width = width;
  int picture_height = width * 3 / 4;
  if (picture_height > height) {
    picture_height = height;
    picture_width = height * 4 / 3;
  }
  return {(width - picture_width) / 2, (height - picture_height) / 2, picture_width,
          picture_height};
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
    bool any = false;
    for (int sx = columns_[x].first; sx < columns_[x].last && !any; ++sx) {
      any = (line[sx / 64] >> (sx % 64)) & 1u;
    }
    lit[x] = any ? 1 : 0;
  }
}

bool ScaledPicture::RepeatsRowAbove(int y) const {
  if (y <= 0) return false;
  Span a = rows_[static_cast<std::size_t>(y - 1)];
  Span b = rows_[static_cast<std::size_t>(y)];
  return a.first == b.first && a.last == b.last;
}
