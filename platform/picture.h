// How the screen is shown at any size, once for every backend and the renderer:
// the 4:3 rectangle the picture fills, the screen scaled to it (a target pixel
// is lit when any screen pixel under it is), braille cells for the terminal,
// and the pacing of redraws.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

// Where the picture goes in an area: left and top of its corner, and its size.
struct PictureRect {
  int left;
  int top;
  int width;
  int height;
};

// The largest rectangle of the screen's true 4:3 shape centred in width x
// height: 640 pixels of 4167:10000 make 2667 units across 2000 down, 4:3 to
// the eye, and the picture is shown at exactly 4:3.
PictureRect FitPicture(int width, int height);

// The 640x200 screen shown at width x height pixels. Shrinking loses no lit
// pixel: a target pixel is lit when any screen pixel under it is lit; growing
// repeats pixels.
class ScaledPicture {
 public:
  ScaledPicture(int width, int height);
  int Width() const { return static_cast<int>(columns_.size()); }
  int Height() const { return static_cast<int>(rows_.size()); }
  // Fills lit[0 .. Width()) with target row y: 1 lit, 0 dark.
  void Row(const Screen& screen, int y, uint8_t* lit) const;
  void Row(const ScreenImage& screen, int y, uint8_t* lit) const;
  // True when row y shows the same screen rows as row y - 1, so a copy will do.
  bool RepeatsRowAbove(int y) const;

 private:
  template <typename Pixels>
  void RowOf(const Pixels& screen, int y, uint8_t* lit) const;

  std::vector<Span> columns_;
  std::vector<Span> rows_;
};

// The braille cells (2 dots wide, 4 high, each dot square) that show the
// screen at its 4:3 shape in a terminal of `columns` x `rows` cells, at most
// one dot a screen column (640 x 480 dots).
struct BrailleLayout {
  int dots_wide;
  int dots_high;
  int cells_wide;
  int cells_high;
  int left;  // the first column of the picture, so that it is centred
};
BrailleLayout FitBraille(int columns, int rows);
// The picture's rows of cells as UTF-8: U+2800 + dot bits for a cell with a lit
// dot, a blank for an empty one. Dot (i, j) of a cell, i across and j down, is
// bit 0x01, 0x02, 0x04, 0x40 for i = 0 and 0x08, 0x10, 0x20, 0x80 for i = 1.
std::vector<std::string> BrailleRows(const Screen& screen, const BrailleLayout& layout);
// The dot bits, as above, of the cell made of dots 2 cx and 2 cx + 1 of the
// four rows of lit dots (1 lit, 0 dark).
int BrailleCellBits(const uint8_t* const lit[4], int cx);
// Appends the cell of these dot bits in UTF-8: a blank when there are none.
void AppendBrailleCell(std::string& out, int bits);

// Paces redraws: one is due when the screen has changed since the frame shown
// last (or Invalidate was called) and at least `interval` has passed since.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit FramePacer(Clock::duration interval) : interval_(interval) {}
  // The shown frame no longer stands (the window was exposed, resized, ...).
  void Invalidate() { must_redraw_ = true; }
  // True when what is shown differs from the screen at `version`.
  bool Stale(uint64_t version) const { return must_redraw_ || version != shown_version_; }
  bool Due(uint64_t version, Clock::time_point now) const {
    return Stale(version) && now - last_frame_ >= interval_;
  }
  // A frame of the screen at `version` has just been shown.
  void Shown(uint64_t version, Clock::time_point now) {
    must_redraw_ = false;
    shown_version_ = version;
    last_frame_ = now;
  }

 private:
  Clock::duration interval_;
  bool must_redraw_ = true;
  uint64_t shown_version_ = 0;
  Clock::time_point last_frame_{};
};
