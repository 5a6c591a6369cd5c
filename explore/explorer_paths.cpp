// The explorer's movie paths: A and E record one, and a path played moves the
// state on at each plan (explore/path_recorder.h keeps the keyframes and the clock).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "explore/explorer.h"

#ifndef __EMSCRIPTEN__
#include "render/picture_text.h"
#include "render/png_file.h"
#include "render/whole_file.h"
#endif

void Explorer::AddKeyframe(double now_ms) {
  Pane pane = PaneAt(pointer_x_, pointer_y_);
  if (pane == Pane::kNone) pane = key_pane_;
  recording_.Add(state_, pane == Pane::kLocus ? FilmedPane::kLocus : FilmedPane::kJulia, now_ms);
  const Keyframe& key = recording_.Path().Keys.back();
  status_ = "keyframe " + std::to_string(recording_.Count()) + " at " + NumberText(key.Time) +
            " s, filming the " + (key.Filmed == FilmedPane::kLocus ? "locus" : "Julia set") +
            (recording_.Count() < 2 ? " (A adds the next, E writes the path)" : "");
}

void Explorer::Play(MoviePath path, std::string name) {
  played_ = std::move(name);
  player_.emplace(std::move(path));
  status_ = "playing " + played_ + " (any key stops it)";
}

void Explorer::ShowPlayed(double now_ms) {
  PathFrame frame = player_->At(now_ms);
  const ExploreState& read = frame.State;
  bool changed = !(read.Foreground == state_.Foreground && read.Background == state_.Background &&
                   read.Mode == state_.Mode && read.Gradient == state_.Gradient &&
                   read.Textbook == state_.Textbook);
  state_.Textbook = read.Textbook;
  state_.Foreground = read.Foreground;
  state_.Background = read.Background;
  state_.Mode = keep_plain_ ? ColourMode::kPlain : read.Mode;
  state_.Gradient = read.Gradient;
  key_pane_ = frame.Filmed == FilmedPane::kLocus ? Pane::kLocus : Pane::kJulia;
  SetC(ShownC(read), now_ms);
  SetView(Pane::kJulia, read.Julia, now_ms);
  SetView(Pane::kLocus, read.Locus, now_ms);
  if (changed) {
    JuliaChanged(now_ms);
    LocusChanged(now_ms);
  }
  if (player_->Ended(now_ms)) {
    player_.reset();
    Say(false, "played: " + played_);
    // The last picture is the path's last keyframe's, drawn in full.
    julia_.ChangedMs = std::min(julia_.ChangedMs, now_ms - kSettleMs);
    locus_.ChangedMs = std::min(locus_.ChangedMs, now_ms - kSettleMs);
  }
}

#ifndef __EMSCRIPTEN__
void Explorer::WritePath() {
  if (recording_.Count() < 2) {
    Say(true, "a path needs two keyframes at least: A adds the state as one (" +
                  std::to_string(recording_.Count()) + " so far)");
    return;
  }
  std::string folder = save_dir_.empty() ? "." : save_dir_;
  NewFile file(folder + (folder.back() == '/' ? "" : "/"));
  std::string text = PrintPath(recording_.Path());
  std::string path, error;
  auto name = [](int n) { return "cgajulia-" + std::to_string(n) + ".path"; };
  constexpr int kMostPaths = 100000;
  if (!file.Made(error) ||
      !file.Finish(std::vector<uint8_t>(text.begin(), text.end()), name, kMostPaths, path, error)) {
    Say(true, "cannot write the path in " + folder + ": " + error);
    return;
  }
  Say(false, "path: " + path + " (" + std::to_string(recording_.Count()) + " keyframes)");
  // A movie of it at the pane's size, rounded down to what a video takes.
  PictureRequest movie;
  movie.PathFile = path;
  movie.SizeGiven = true;
  movie.Width = julia_rect_.Width / 2 * 2;
  movie.Height = julia_rect_.Height / 2 * 2;
  movie.Output = "movie.mp4";
  Say(false, "render: " + RequestCommand(movie));
}
#else
void Explorer::WritePath() {
  status_ = "the page plays paths; the window records them";
}
#endif
