// The explorer's movie paths (render/path.h): a path recorded a keyframe at a
// time, each its time since the one before, and a path played back, the
// state it holds at each moment from the start.
//
//   PathRecorder recording;
//   recording.Add(state, FilmedPane::kJulia, now_ms);  // A, again and again
//   PrintPath(recording.Path());                        // E writes it
//   PathPlayer player(path);
//   PathFrame frame = player.At(now_ms);  // from the first call on, until player.Ended(now_ms)
#pragma once

#include <utility>

#include "render/path.h"

class PathRecorder {
 public:
  // Adds state filming pane as a keyframe: the first at 0, each after it the
  // seconds since the one before later (to the millisecond, at least one).
  void Add(const ExploreState& state, FilmedPane pane, double now_ms);
  // The keyframes so far.
  const MoviePath& Path() const { return path_; }
  int Count() const { return static_cast<int>(path_.Keys.size()); }

 private:
  MoviePath path_;
  double last_ms_ = 0;
};

class PathPlayer {
 public:
  // path, to play from its first keyframe on at the first At.
  explicit PathPlayer(MoviePath path) : path_(std::move(path)) {}
  // What the path shows at now_ms: its last keyframe's once it has ended.
  PathFrame At(double now_ms);
  bool Ended(double now_ms) const;
  const MoviePath& Path() const { return path_; }

 private:
  MoviePath path_;
  double start_ms_ = -1;  // when it started; -1 before
};
