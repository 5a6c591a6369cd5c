// What the explorer tells: its notes over the panes, the keys' help, the
// Julia pane's scale bar, and the lines it prints.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "explore/explorer.h"
#include "explore/explorer_text.h"

namespace {

// The shortest a scale bar may be, as a share of the pane's width.
constexpr double kScaleBarShare = 0.2;

}  // namespace

using explorer_text::CText;
using explorer_text::ViewNote;

std::vector<OutputLine> Explorer::TakeOutput() {
  return std::exchange(output_, {});
}

void Explorer::Say(bool error, std::string text) {
  status_ = text;
  output_.push_back({error, std::move(text)});
}

std::vector<std::string> Explorer::Notes() const {
  std::vector<std::string> notes;
  Complex shown = ShownC(state_);
  std::string c = "c = " + CText(shown);
  c += state_.Textbook ? " (z^2 + c; as z^2 - c: " + CText(state_.C) + ")"
                       : " (z^2 - c; as z^2 + c: " + CText(-state_.C) + ")";
  notes.push_back(c);
  if (int period = PeriodAt(-state_.C); period > 0)
    notes.back() += ", period " + std::to_string(period);
  notes.push_back(ViewNote("Julia", state_.Julia));
  notes.push_back(ViewNote("locus", state_.Locus));
  if (pointer_x_ >= 0 && PaneAt(pointer_x_, pointer_y_) == Pane::kLocus) {
    Complex at = PointAt(Pane::kLocus, pointer_x_, pointer_y_);
    int period = PeriodAt(TextbookC(at));
    notes.push_back("pointer: c = " + CText(at) +
                    (period > 0 ? ", period " + std::to_string(period) : ""));
  }
  if (julia_at_limit_ || locus_at_limit_)
    notes.push_back("deepest zoom: the arithmetic resolves no finer here");
  const LocusTally& t = locus_tally_;
  if (t.Cells > 0 && t.Undecided * 100 > t.Cells) {
    char note[120];
    std::snprintf(note, sizeof note,
                  "locus: %.1f%% of the pane undecided after %ld steps, shown as inside",
                  100.0 * static_cast<double>(t.Undecided) / static_cast<double>(t.Cells), t.Steps);
    notes.push_back(note);
  }
  if (!status_.empty()) notes.push_back(status_);
  notes.push_back("H or ? for the keys");
  return notes;
}

std::vector<std::string> Explorer::KeyHelp() {
  return {
      "drag on the locus   move c",
      "F                   c follows the pointer over the locus",
      "arrows              move c by a pixel of the locus",
      "wheel               zoom at the pointer, in the pane under it",
      "+ and -, held       zoom in and out at the pointer while held (a tap: a step)",
      "middle button held  zoom in at the pointer; with Shift, out",
      "double click        zoom in",
      "drag (Julia pane)   pan; a right drag pans either pane",
      "R                   reset both views",
      "S                   save the Julia pane as a PNG",
      "W                   save the locus pane as a PNG, c marked",
      "P                   print the state and a cgajulia-render command",
      "                    (the state goes on the clipboard too)",
      "B                   bookmark the state",
      "A                   add the state to the path recorded, a keyframe",
      "E                   write the path recorded to a new file",
      "] and [             the next bookmark and the one before",
      "O                   hide or show the notes and the scale bar",
      "V                   the locus as textbooks show it (z^2 + c), or mirrored (z^2 - c)",
      "drag the border     move the split between the panes",
      "T                   orbits: the pointer's, and c's on the locus",
      "N                   c to the nucleus of the component at the pointer",
      "U                   c to a Misiurewicz point near the pointer",
      "X                   external rays landing near the pointer, or none",
      "F11                 fullscreen, or a window again",
      "M                   the next colour mode",
      "C                   the next gradient (with a mode)",
      "H or ?              show or hide these keys",
      "Q or Escape         quit",
  };
}

ScaleBar Explorer::JuliaScale() const {
  double step = state_.Julia.Width / julia_rect_.Width;
  double shortest = kScaleBarShare * state_.Julia.Width;
  double unit = std::pow(10.0, std::ceil(std::log10(shortest)));
  for (double m : {0.2, 0.5, 1.0}) {
    if (unit * m >= shortest) {
      unit *= m;
      break;
    }
  }
  char label[40];
  std::snprintf(label, sizeof label, "%.3g", unit);
  return {static_cast<int>(std::lround(unit / step)), label};
}
