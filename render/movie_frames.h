// A movie's frames, each a pure function of the path, its time and the size.
// A frame of a zoom (a stretch of the path where only the filmed view moves)
// is resampled from the zoom's keyframe: a larger picture drawn once at each
// doubling of the width, at twice the frame's pixels across, its pixels
// averaged over each of the frame's (pixman's box filter). The keyframe is
// drawn twice, the set's line one and two of its pixels wide, and the two
// blended by the scale so that the line stays a frame's pixel wide. Any other
// frame, and every frame with --whole, is drawn whole by the renderer.
//
//   FrameMaker frames(settings);
//   frames.Make(n, frame, error);  // the keyframe kept for the frames after it
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/movie.h"
#include "render/options.h"

// Frame n as the renderer draws it whole; false with the reason when it cannot.
bool DrawWholeFrame(const MovieSettings& settings, int n, RgbFrame& frame, std::string& error);

// The keyframe that frame n of a zoom is resampled from, and where the frame
// lies in it.
struct ZoomKey {
  bool Found = false;       // false: the frame is drawn whole
  std::size_t Segment = 0;  // from keyframe Segment of the path to the next
  int Doubling = 0;         // the keyframe's width is the segment's widest over 2^Doubling
  PathFrame State;          // the keyframe's state, its view the keyframe picture's
  int Width = 0;            // the keyframe picture's pixels
  int Height = 0;
  double Scale = 1;  // the keyframe's pixels a frame's pixel spans, from 1 to 2
  double Left = 0;   // the frame's left edge in the keyframe's pixels
  double Top = 0;
};

// The renderer's options for a frame of state at the movie's size.
RenderOptions MovieFrameOptions(const MovieSettings& settings, const PathFrame& state);

// The zoom keyframe of frame n, Found when the frame can be made from one.
ZoomKey ZoomKeyOf(const MovieSettings& settings, int n);

// A keyframe picture as pixman takes it: a word a pixel, 0x00rrggbb.
struct KeyPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Words;
};

// The frames of a movie in turn: the last zoom keyframe drawn is kept.
class FrameMaker {
 public:
  explicit FrameMaker(const MovieSettings& settings) : settings_(settings) {}
  // Frame n; false with the reason when it cannot be drawn.
  bool Make(int n, RgbFrame& frame, std::string& error);
  // The pictures drawn so far: zoom keyframes, and frames drawn whole.
  long KeyframesDrawn() const { return keyframes_drawn_; }
  long WholeDrawn() const { return whole_drawn_; }

 private:
  const MovieSettings& settings_;
  bool have_key_ = false;
  std::size_t key_segment_ = 0;
  int key_doubling_ = 0;
  KeyPicture light_;  // the keyframe, the set's line a pixel of it wide
  KeyPicture heavy_;  // and two
  long keyframes_drawn_ = 0;
  long whole_drawn_ = 0;
};
