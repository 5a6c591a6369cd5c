// The picture logic every backend shares: where the screen's true 4:3 shape
// fits in a target, how the 640x200 screen maps onto it, and when to redraw.
#pragma once

#include <chrono>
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
  // lit[0 .. Width()): 1 where row y of the picture is lit, 0 where dark.
  void Row(const Screen& screen, int y, uint8_t* lit) const;
  // True when row y shows the same screen rows as row y - 1.
  bool RepeatsRowAbove(int y) const;

 private:
  std::vector<Span> columns_;
  std::vector<Span> rows_;
};

// Paces redraws: due when the screen's Version() changed (or Invalidate() was
// called) and at least `interval` has passed since the last frame shown.
class FramePacer {
 public:
  explicit FramePacer(std::chrono::milliseconds interval) : interval_(interval) {}
  void Invalidate() { invalid_ = true; }
  bool Due(uint64_t version, std::chrono::steady_clock::time_point now) const {
    return (invalid_ || version != shown_version_) && now - shown_at_ >= interval_;
  }
  void Shown(uint64_t version, std::chrono::steady_clock::time_point now) {
    invalid_ = false;
    shown_version_ = version;
    shown_at_ = now;
  }

 private:
  std::chrono::milliseconds interval_;
  bool invalid_ = true;
  uint64_t shown_version_ = 0;
  std::chrono::steady_clock::time_point shown_at_{};
};
