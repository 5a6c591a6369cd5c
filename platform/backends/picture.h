// The screen as a picture at its true 4:3 shape: the one piece of picture logic
// that every backend and the renderer use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

// The largest rectangle of the screen's true 4:3 shape centred in width x height.
struct PictureRect {
  int left;
  int top;
  int width;
  int height;
};
PictureRect FitPicture(int width, int height);

// The 640x200 screen shown at width x height: a target pixel is lit when any
// screen pixel under it is lit (so nothing is lost when shrinking; enlarging
// repeats pixels).
class ScaledPicture {
 public:
  ScaledPicture(int width, int height);
  int Width() const { return static_cast<int>(columns_.size()); }
  int Height() const { return static_cast<int>(rows_.size()); }
  // lit[0 .. Width()): 1 lit, 0 dark.
  void Row(const Screen& screen, int y, uint8_t* lit) const;
  // Row y shows the same screen rows as row y - 1.
  bool RepeatsRowAbove(int y) const;

 private:
  std::vector<Span> columns_;
  std::vector<Span> rows_;
};
