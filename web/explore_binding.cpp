// The explorer's core for the page, as plain C calls over one module that the
// page loads twice: on the page's thread it holds the Explorer (events in,
// plans, notes and the state's text out); in a worker it draws the pictures a
// plan asks for, and the pictures that Save downloads, by the same methods as
// the window and the renderer. Numbers cross as a table of doubles, text as a
// C string, pictures as RGBA bytes in the module's memory; each is valid until
// the next call of the same kind.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "explore/explorer.h"
#include "explore/pane_drawer.h"
#include "explore/state_text.h"
#include "render/path.h"
#include "render/render.h"

namespace {

std::unique_ptr<Explorer> explorer;
std::string text_out;
double numbers_out[35];

const char* Text(std::string text) {
  text_out = std::move(text);
  return text_out.c_str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// What the worker drew last.
PanePicture drawn;

Colour ColourOf(int red, int green, int blue) {
  return {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}

}  // namespace

// The page's Julia pane cannot be saved in a folder: S starts a download, which
// the page makes from the worker's picture (ExploreSavePicture).
void Explorer::Save() {
  status_ = "saving the Julia pane as a PNG download";
}

extern "C" {

// Opens the explorer on state_text (the address's state; empty for the
// default) in a width x height canvas; the notes on its unreadable parts, a line each.
EMSCRIPTEN_KEEPALIVE const char* ExploreOpen(const char* state_text, int width, int height) {
  ExploreState state;
  std::vector<std::string> read;
  std::vector<std::string> notes =
      ParseStateLeniently(state_text, state, std::min(kFarthestCentre, kWidestView), &read);
  // As the window opens: the locus as textbooks show it unless the address
  // says otherwise, and with no state at all the set in colour.
  auto given = [&](const char* field) {
    return std::find(read.begin(), read.end(), field) != read.end();
  };
  if (!given("textbook")) ShowPlane(state, true);
  if (read.empty()) state.Mode = ColourMode::kPotential;
  explorer = std::make_unique<Explorer>(state, width, height);
  // The core brings a view finer than its arithmetic resolves to the finest it
  // does; the address said otherwise, so a note says so.
  const ExploreState& opened = explorer->State();
  for (auto [name, pane, asked, kept] : {std::tuple("view", "Julia", state.Julia, opened.Julia),
                                         std::tuple("locus", "locus", state.Locus, opened.Locus)}) {
    if (SameView(asked, kept)) continue;
    char width_text[32];
    std::snprintf(width_text, sizeof width_text, "%.3g", kept.Width);
    notes.push_back(std::string(name) + "=" + NumberText(asked.CentreRe) + "," +
                    NumberText(asked.CentreIm) + "," + NumberText(asked.Width) +
                    ": finer than the arithmetic resolves here; the " + pane +
                    " pane opens at its narrowest, width " + width_text);
  }
  return Text(Joined(notes));
}

EMSCRIPTEN_KEEPALIVE void ExploreResize(int width, int height, double now_ms) {
  explorer->Resize(width, height, now_ms);
}
EMSCRIPTEN_KEEPALIVE void ExplorePointerMoved(int x, int y, double now_ms) {
  explorer->PointerMoved(x, y, now_ms);
}
// button: 0 left, 1 middle, 2 right, as the page's pointer events number them.
EMSCRIPTEN_KEEPALIVE void ExplorePointerPressed(int x, int y, int button, int clicks,
                                                double now_ms) {
  explorer->PointerPressed(x, y, static_cast<PointerButton>(button), clicks, now_ms);
}
EMSCRIPTEN_KEEPALIVE void ExplorePointerReleased(int x, int y, int button, double now_ms) {
  explorer->PointerReleased(x, y, static_cast<PointerButton>(button), now_ms);
}
EMSCRIPTEN_KEEPALIVE void ExploreWheel(int x, int y, double steps, double now_ms) {
  explorer->Wheel(x, y, steps, now_ms);
}
// A held zoom at (x, y), in when in is 1, until ExploreReleaseZoom; each
// frame ExploreAnimate brings the view to now_ms and gives 1 while it is held.
EMSCRIPTEN_KEEPALIVE void ExploreHoldZoom(int x, int y, int in, double now_ms) {
  explorer->HoldZoom(x, y, in != 0, now_ms);
}
EMSCRIPTEN_KEEPALIVE void ExploreReleaseZoom(double now_ms) {
  explorer->ReleaseZoom(now_ms);
}
EMSCRIPTEN_KEEPALIVE int ExploreAnimate(double now_ms) {
  explorer->Animate(now_ms);
  return explorer->ZoomHeld();
}
EMSCRIPTEN_KEEPALIVE void ExploreZoom(int x, int y, double factor, double now_ms) {
  explorer->Zoom(x, y, factor, now_ms);
}
// The page's numbers for the keys, kept whatever order the core lists them in.
constexpr ExploreKey kPageKeys[] = {ExploreKey::kLeft,    ExploreKey::kRight,  ExploreKey::kUp,
                                    ExploreKey::kDown,    ExploreKey::kZoomIn, ExploreKey::kZoomOut,
                                    ExploreKey::kReset,   ExploreKey::kFollow, ExploreKey::kSave,
                                    ExploreKey::kPrint,   ExploreKey::kHelp,   ExploreKey::kMode,
                                    ExploreKey::kPalette, ExploreKey::kPlane};

// Plays the movie path in text, read from the file name: "" when it plays,
// else the one line that says why it cannot.
EMSCRIPTEN_KEEPALIVE const char* ExplorePlay(const char* text, const char* name) {
  MoviePath path;
  std::string error;
  if (!ParsePath(text, name, path, error)) return Text(error);
  explorer->Play(std::move(path), name);
  return Text("");
}

EMSCRIPTEN_KEEPALIVE void ExploreTypeKey(int key, double now_ms) {
  if (key >= 0 && key < static_cast<int>(std::size(kPageKeys))) {
    explorer->Key(kPageKeys[key], now_ms);
  }
}

// The pictures wanted now: [0] 1 when the Julia pane wants one, then its c,
// grid (width, height, left, top, step x, step y), fast, generation, the
// foreground's and background's red, green, blue ([1] to [16]); [17] 1 when
// the locus wants one, then its grid, textbook, fast, generation and colours
// ([18] to [32]); [33] 1 when the Julia pane's was planned while moving, [34]
// when the locus's was.
EMSCRIPTEN_KEEPALIVE const double* ExplorePlan(double now_ms) {
  DrawPlan plan = explorer->Plan(now_ms);
  double* n = numbers_out;
  auto grid = [](double* at, const PixelGrid& g) {
    at[0] = g.Width, at[1] = g.Height, at[2] = g.Left, at[3] = g.Top, at[4] = g.StepX,
    at[5] = g.StepY;
  };
  auto colours = [](double* at, Colour f, Colour b) {
    at[0] = f.Red, at[1] = f.Green, at[2] = f.Blue, at[3] = b.Red, at[4] = b.Green, at[5] = b.Blue;
  };
  n[0] = plan.Julia ? 1 : 0;
  if (plan.Julia) {
    n[1] = plan.Julia->C.real();
    n[2] = plan.Julia->C.imag();
    grid(n + 3, plan.Julia->Grid);
    n[9] = plan.Julia->Fast;
    n[33] = plan.Julia->Moving;
    n[10] = static_cast<double>(plan.Julia->Generation);
    colours(n + 11, plan.Julia->Foreground, plan.Julia->Background);
  }
  n[17] = plan.Locus ? 1 : 0;
  if (plan.Locus) {
    grid(n + 18, plan.Locus->Grid);
    n[24] = plan.Locus->Textbook;
    n[25] = plan.Locus->Fast;
    n[26] = static_cast<double>(plan.Locus->Generation);
    colours(n + 27, plan.Locus->Foreground, plan.Locus->Background);
    n[34] = plan.Locus->Moving;
  }
  return n;
}

EMSCRIPTEN_KEEPALIVE int ExploreMsUntilRefine(double now_ms) {
  return explorer->MsUntilRefine(now_ms);
}
// pane: 0 the Julia pane, 1 the locus; for the locus, its picture's cells,
// those inside and undecided, and its step budget (ExplorePictureInfo's).
EMSCRIPTEN_KEEPALIVE void ExploreDrawn(int pane, int fast, double draw_ms, double cells,
                                       double inside, double undecided, double steps) {
  if (pane == 0) {
    explorer->JuliaDrawn(fast != 0, draw_ms);
  } else {
    LocusTally tally;
    tally.Cells = static_cast<long>(cells);
    tally.Inside = static_cast<long>(inside);
    tally.Undecided = static_cast<long>(undecided);
    tally.Steps = static_cast<long>(steps);
    explorer->LocusDrawn(fast != 0, draw_ms, tally);
  }
}

// The panes and what goes over them: [0..3] the Julia pane's x, y, width,
// height, [4..7] the locus pane's, [8, 9] c's mark, [10] the scale bar's
// length, [11] 1 while the key help shows, [12] 1 once quit is asked,
// [13, 14] the Julia pictures planned and how many of them were faster ones,
// [15..18] the Julia pane's grid now (its left, top, step across and down),
// [19..22] the locus pane's, [23] 1 when the locus is in the textbook's plane.
EMSCRIPTEN_KEEPALIVE const double* ExploreLayout() {
  double* n = numbers_out;
  PaneRect j = explorer->JuliaRect(), l = explorer->LocusRect();
  n[0] = j.X, n[1] = j.Y, n[2] = j.Width, n[3] = j.Height;
  n[4] = l.X, n[5] = l.Y, n[6] = l.Width, n[7] = l.Height;
  Complex mark = explorer->CMarker();
  n[8] = mark.real();
  n[9] = mark.imag();
  n[10] = explorer->JuliaScale().Length;
  n[11] = explorer->HelpShown();
  n[12] = explorer->QuitAsked();
  n[13] = static_cast<double>(explorer->JuliaPlanned());
  n[14] = static_cast<double>(explorer->FastPlanned());
  for (auto [at, grid] :
       {std::pair(15, explorer->JuliaGrid()), std::pair(19, explorer->LocusGrid())}) {
    n[at] = grid.Left, n[at + 1] = grid.Top, n[at + 2] = grid.StepX, n[at + 3] = grid.StepY;
  }
  n[23] = explorer->State().Textbook;
  return n;
}

// The window pixel (fractional) of c as shown, re + im i, on the locus pane: [0] x, [1] y.
EMSCRIPTEN_KEEPALIVE const double* ExploreLocusPixel(double re, double im) {
  Complex at = explorer->PixelAt(Pane::kLocus, {re, im});
  numbers_out[0] = at.real();
  numbers_out[1] = at.imag();
  return numbers_out;
}

EMSCRIPTEN_KEEPALIVE const char* ExploreStateText() {
  return Text(PrintState(explorer->State()));
}
EMSCRIPTEN_KEEPALIVE const char* ExploreNotes() {
  return Text(Joined(explorer->Notes()));
}
// The core's keys but its quit: a page is left, not quit, and there Escape only
// hides the keys (the page says so in a line of its own).
EMSCRIPTEN_KEEPALIVE const char* ExploreKeyHelp() {
  std::vector<std::string> lines = Explorer::KeyHelp();
  // Nor the keys of files and the clipboard that the page has not.
  std::erase_if(lines, [](const std::string& line) {
    for (const char* window_only : {"Q or Escape", "W ", "B ", "] and [", "O ", "F11", "    "}) {
      if (line.starts_with(window_only)) return true;
    }
    return false;
  });
  return Text(Joined(lines));
}
EMSCRIPTEN_KEEPALIVE const char* ExploreScaleLabel() {
  return Text(explorer->JuliaScale().Label);
}
// The lines printed since the last call, each after "!" when an error.
EMSCRIPTEN_KEEPALIVE const char* ExploreOutput() {
  std::vector<std::string> lines;
  for (const OutputLine& line : explorer->TakeOutput()) {
    lines.push_back((line.Error ? "!" : "") + line.Text);
  }
  return Text(Joined(lines));
}
// The cgajulia-render command for the Julia pane's view at width x height
// (the pane's size when 0), to output.
EMSCRIPTEN_KEEPALIVE const char* ExploreRenderCommand(const char* output, int width, int height) {
  return Text(explorer->RenderCommand(output, width, height));
}

// The colour mode and gradient of the state whose text form the page sent
// with a plan: a worker has no core of its own to ask.
void LookOf(const char* state_text, ColourMode& mode, Palette& gradient) {
  ExploreState state;
  std::string error;
  if (state_text && ParseState(state_text, state, error)) {
    mode = state.Mode;
    gradient = state.Gradient;
  }
}

// In the worker: the Julia pane's picture of a plan (as ExplorePlan lists it
// from [1]) in the look of state_text, RGBA, Width x Height of the grid;
// ExplorePictureInfo tells the rest.
EMSCRIPTEN_KEEPALIVE const uint8_t* ExploreDrawJulia(const double* job, const char* state_text) {
  JuliaJob julia;
  LookOf(state_text, julia.Mode, julia.Gradient);
  julia.C = {job[0], job[1]};
  julia.Grid = {static_cast<int>(job[2]), static_cast<int>(job[3]), job[4], job[5], job[6], job[7]};
  julia.Fast = job[8] != 0;
  julia.Moving = job[16] != 0;
  julia.Foreground =
      ColourOf(static_cast<int>(job[10]), static_cast<int>(job[11]), static_cast<int>(job[12]));
  julia.Background =
      ColourOf(static_cast<int>(job[13]), static_cast<int>(job[14]), static_cast<int>(job[15]));
  drawn = DrawJulia(julia, 1);
  return drawn.Rgba.data();
}

// The locus pane's picture of a plan (as ExplorePlan lists it from [18], with
// [34] after) in the look of state_text.
EMSCRIPTEN_KEEPALIVE const uint8_t* ExploreDrawLocus(const double* job, const char* state_text) {
  LocusJob locus;
  LookOf(state_text, locus.Mode, locus.Gradient);
  locus.Grid = {static_cast<int>(job[0]), static_cast<int>(job[1]), job[2], job[3], job[4], job[5]};
  locus.Textbook = job[6] != 0;
  locus.Fast = job[7] != 0;
  locus.Foreground =
      ColourOf(static_cast<int>(job[9]), static_cast<int>(job[10]), static_cast<int>(job[11]));
  locus.Background =
      ColourOf(static_cast<int>(job[12]), static_cast<int>(job[13]), static_cast<int>(job[14]));
  locus.Moving = job[15] != 0;
  drawn = DrawLocus(locus, 1);
  return drawn.Rgba.data();
}

// The picture that the renderer draws for the Julia pane of state_text in a
// window_width x window_height canvas, at width x height (the pane's size when
// 0), as RGBA; null, with the reason in ExplorePictureError, when it cannot be.
EMSCRIPTEN_KEEPALIVE const uint8_t* ExploreSavePicture(const char* state_text, int window_width,
                                                       int window_height, int width, int height) {
  auto start = std::chrono::steady_clock::now();
  drawn = PanePicture{};
  ExploreState state;
  std::string error;
  if (!ParseState(state_text, state, error)) {
    drawn.Error = error;
    return nullptr;
  }
  Explorer saver(state, window_width, window_height);
  PngPicture picture;
  RenderReport report;
  try {
    if (!RenderPicture(saver.RenderOptionsFor("cgajulia.png", width, height), picture, report,
                       error)) {
      drawn.Error = error;
      return nullptr;
    }
    drawn.Width = picture.Width;
    drawn.Height = picture.Height;
    drawn.Rgba = ShownRgba(picture);
  } catch (const std::bad_alloc&) {
    drawn = PanePicture{};
    drawn.Error = "out of memory for a picture of that size";
    return nullptr;
  }
  drawn.DrawMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return drawn.Rgba.data();
}

// The last picture's [0] width, [1] height, [2] drawing time in ms, [3] 1 when
// faster; for the locus, [4] its cells, [5] those inside, [6] those undecided,
// [7] its step budget.
EMSCRIPTEN_KEEPALIVE const double* ExplorePictureInfo() {
  numbers_out[0] = drawn.Width;
  numbers_out[1] = drawn.Height;
  numbers_out[2] = drawn.DrawMs;
  numbers_out[3] = drawn.Fast;
  numbers_out[4] = static_cast<double>(drawn.Tally.Cells);
  numbers_out[5] = static_cast<double>(drawn.Tally.Inside);
  numbers_out[6] = static_cast<double>(drawn.Tally.Undecided);
  numbers_out[7] = static_cast<double>(drawn.Tally.Steps);
  return numbers_out;
}
EMSCRIPTEN_KEEPALIVE const char* ExplorePictureError() {
  return Text(drawn.Error);
}

}  // extern "C"
