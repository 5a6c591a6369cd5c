#include "explore/path_recorder.h"

#include <algorithm>
#include <cmath>

void PathRecorder::Add(const ExploreState& state, FilmedPane pane, double now_ms) {
  Keyframe key;
  key.Filmed = pane;
  key.State = state;
  // Following the pointer is the explorer's, not a movie's.
  key.State.Follow = false;
  if (!path_.Keys.empty()) {
    double seconds = std::max(std::round(now_ms - last_ms_), 1.0) / 1000;
    key.Time = std::round((path_.Keys.back().Time + seconds) * 1000) / 1000;
  }
  last_ms_ = now_ms;
  path_.Keys.push_back(key);
}

PathFrame PathPlayer::At(double now_ms) {
  if (start_ms_ < 0) start_ms_ = now_ms;
  return StateAt(path_, path_.Keys.front().Time + (now_ms - start_ms_) / 1000);
}

bool PathPlayer::Ended(double now_ms) const {
  return start_ms_ >= 0 && (now_ms - start_ms_) / 1000 >= PathDuration(path_);
}
