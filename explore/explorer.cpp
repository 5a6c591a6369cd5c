#include "explore/explorer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "pictures/scanned.h"

#ifndef __EMSCRIPTEN__
#include "explore/deep_pane.h"
#include "render/deep_render.h"
#endif

namespace {

// The rectangles that R fits into each pane: the set as the program frames it,
// and the locus map's box with its margin.
constexpr double kSetWidth = 3.4, kSetHeight = 2.6;
constexpr double kLocusWidth = 3.4, kLocusHeight = 2.4, kLocusCentreRe = 0.5;
// The most an arrow key moves c, in pixels of the locus pane.
constexpr double kArrowStepPixels = 1;
// The shortest a scale bar may be, as a share of the pane's width.
constexpr double kScaleBarShare = 0.2;

double Clamp(double x, double low, double high) {
  return std::isnan(x) ? 0 : std::min(std::max(x, low), high);
}

std::string Short(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", x);
  return text;
}

std::string ViewNote(const char* name, const View& view) {
  return std::string(name) + " centre " + Short(view.CentreRe) +
         (view.CentreIm < 0 ? " - " : " + ") + Short(std::fabs(view.CentreIm)) + "i, width " +
         Short(view.Width);
}

std::string CText(Complex c) {
  return Short(c.real()) + (c.imag() < 0 ? " - " : " + ") + Short(std::fabs(c.imag())) + "i";
}

// A bookmark: its name, and its state's text form.
struct Bookmark {
  std::string Name;
  std::string Form;
};

// The bookmarks in a file's text: a line each that holds a state, the name
// before it (a colon after the name left out); other lines are the user's.
std::vector<Bookmark> ReadBookmarks(const std::string& text) {
  std::vector<Bookmark> marks;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t start = StateStart(line);
    if (start == std::string::npos || line.starts_with("#")) continue;
    std::string name = line.substr(0, start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.ends_with(":")) name.pop_back();
    marks.push_back({name, line.substr(start)});
  }
  return marks;
}

// Makes the folders that path's file goes in, as mkdir -p does, readable by
// the user alone; false with errno set when one cannot be made.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

Explorer::Explorer(const ExploreState& state, int width, int height, std::string save_dir,
                   int threads)
    : state_(state), save_dir_(std::move(save_dir)), threads_(std::max(threads, 1)) {
  Layout(width, height);
  // A view as typed may lie beyond what can be drawn: it is brought within.
  if (state.ExactJulia && SameView(state.ExactJulia->Rounded, state.Julia)) {
    SetDeepJulia(state.ExactJulia->Typed, state.Julia, 0);
  } else {
    SetView(Pane::kJulia, state.Julia, 0);
  }
  SetView(Pane::kLocus, state.Locus, 0);
  // And so may c: it is brought within the bounds that the pointer and the
  // keys keep it in.
  Complex typed = ShownC(state);
  SetC(typed, 0);
  if (ShownC(state_) != typed) {
    status_ = "c = " + CText(typed) + " lies beyond where c moves: brought within " +
              Short(kFarthestCentre) + " of 0 in each part, to " + CText(ShownC(state_));
  }
}

void Explorer::Layout(int width, int height) {
  width_ = std::max(width, 2);
  height_ = std::max(height, 2);
  if (width_ >= height_) {
    int julia = std::clamp(static_cast<int>(width_ * julia_share_), 1, width_ - 1);
    julia_rect_ = {0, 0, julia, height_};
    locus_rect_ = {julia, 0, width_ - julia, height_};
  } else {
    int julia = std::clamp(static_cast<int>(height_ * julia_share_), 1, height_ - 1);
    julia_rect_ = {0, 0, width_, julia};
    locus_rect_ = {0, julia, width_, height_ - julia};
  }
}

Pane Explorer::PaneAt(int x, int y) const {
  if (julia_rect_.Holds(x, y)) return Pane::kJulia;
  if (locus_rect_.Holds(x, y)) return Pane::kLocus;
  return Pane::kNone;
}

Complex Explorer::PointAt(Pane pane, double x, double y) const {
  const View& view = ViewOf(pane);
  PaneRect rect = RectOf(pane);
  double step = view.Width / rect.Width;
  return {view.CentreRe + (x - rect.X + 0.5 - rect.Width / 2.0) * step,
          view.CentreIm - (y - rect.Y + 0.5 - rect.Height / 2.0) * step};
}

Complex Explorer::OffsetAt(Pane pane, double x, double y) const {
  PaneRect rect = RectOf(pane);
  return {x - rect.X + 0.5 - rect.Width / 2.0, -(y - rect.Y + 0.5 - rect.Height / 2.0)};
}

Complex Explorer::PixelAt(Pane pane, Complex z) const {
  const View& view = ViewOf(pane);
  PaneRect rect = RectOf(pane);
  double step = view.Width / rect.Width;
  return {rect.X + rect.Width / 2.0 - 0.5 + (z.real() - view.CentreRe) / step,
          rect.Y + rect.Height / 2.0 - 0.5 - (z.imag() - view.CentreIm) / step};
}

PixelGrid Explorer::JuliaGrid() const {
  return SquareGrid(julia_rect_.Width, julia_rect_.Height, state_.Julia);
}

PixelGrid Explorer::LocusGrid() const {
  return SquareGrid(locus_rect_.Width, locus_rect_.Height, state_.Locus);
}

void Explorer::ResetView(Pane pane, double now_ms) {
  PaneRect rect = RectOf(pane);
  double aspect = static_cast<double>(rect.Width) / rect.Height;
  if (pane == Pane::kJulia) {
    SetView(pane, {0, 0, std::max(kSetWidth, kSetHeight * aspect)}, now_ms);
  } else if (pane == Pane::kLocus) {
    double centre = state_.Textbook ? -kLocusCentreRe : kLocusCentreRe;
    SetView(pane, {centre, 0, std::max(kLocusWidth, kLocusHeight * aspect)}, now_ms);
  }
}

bool Explorer::OnBorder(int x, int y) const {
  constexpr int kReachPixels = 3;
  return width_ >= height_ ? std::abs(x - locus_rect_.X) <= kReachPixels && y >= 0 && y < height_
                           : std::abs(y - locus_rect_.Y) <= kReachPixels && x >= 0 && x < width_;
}

void Explorer::Resize(int width, int height, double now_ms) {
  if (width == width_ && height == height_) return;
  Relayout(width, height, now_ms);
}

void Explorer::Relayout(int width, int height, double now_ms) {
  Layout(width, height);
  // A wider pane resolves less deep: a view at the limit is brought within it.
  for (Pane pane : {Pane::kJulia, Pane::kLocus}) {
    const View& view = ViewOf(pane);
    if (view.Width < NarrowestOf(pane, view, RectOf(pane).Width)) {
      SetView(pane, view, now_ms);
    }
  }
  JuliaChanged(now_ms);
  LocusChanged(now_ms);
}

void Explorer::JuliaChanged(double now_ms) {
  ++julia_.Generation;
  julia_.ChangedMs = now_ms;
}

void Explorer::LocusChanged(double now_ms) {
  ++locus_.Generation;
  locus_.ChangedMs = now_ms;
}

void Explorer::SetC(Complex shown, double now_ms) {
  shown = {Clamp(shown.real(), -kFarthestCentre, kFarthestCentre),
           Clamp(shown.imag(), -kFarthestCentre, kFarthestCentre)};
  Complex c = FlipIfTextbook(shown, state_.Textbook);
  if (c == state_.C) return;
  state_.C = c;
  JuliaChanged(now_ms);
}

void Explorer::SetView(Pane pane, View view, double now_ms) {
  PaneRect rect = RectOf(pane);
  view.CentreRe = Clamp(view.CentreRe, -kFarthestCentre, kFarthestCentre);
  view.CentreIm = Clamp(view.CentreIm, -kFarthestCentre, kFarthestCentre);
  double narrowest = NarrowestOf(pane, view, rect.Width);
  (pane == Pane::kJulia ? julia_at_limit_ : locus_at_limit_) = !(view.Width > narrowest);
  view.Width = Clamp(view.Width, narrowest, kWidestView);
  View& current = ViewOf(pane);
  if (SameView(current, view)) return;
  current = view;
  if (pane == Pane::kJulia) state_.ExactJulia.reset();
  if (pane == Pane::kJulia) {
    JuliaChanged(now_ms);
  } else {
    LocusChanged(now_ms);
  }
}

double Explorer::NarrowestOf(Pane pane, const View& view, int across) const {
  double shallow = NarrowestWidth(view.CentreRe, view.CentreIm, across, ArithmeticOf(pane));
#ifndef __EMSCRIPTEN__
  if (pane == Pane::kJulia) return std::min(shallow, kDeepestJuliaWidth);
#endif
  return shallow;
}

bool Explorer::JuliaDeep() const {
  const View& view = state_.Julia;
  return view.Width < NarrowestWidth(view.CentreRe, view.CentreIm, julia_rect_.Width,
                                     ArithmeticOf(Pane::kJulia));
}

void Explorer::SetDeepJulia(const DeepView& typed, View rounded, double now_ms) {
#ifndef __EMSCRIPTEN__
  bool within = std::fabs(rounded.CentreRe) <= kFarthestCentre &&
                std::fabs(rounded.CentreIm) <= kFarthestCentre;
  if (within && rounded.Width < NarrowestWidth(rounded.CentreRe, rounded.CentreIm,
                                               julia_rect_.Width, ArithmeticOf(Pane::kJulia))) {
    DeepView view = typed;
    julia_at_limit_ = !(rounded.Width > kDeepestJuliaWidth);
    if (julia_at_limit_) {
      rounded.Width = kDeepestJuliaWidth;
      view.Width = ExactNumber::FromDouble(kDeepestJuliaWidth);
    }
    if (SameView(state_.Julia, rounded) && state_.ExactJulia && state_.ExactJulia->Typed == view) {
      return;
    }
    state_.Julia = rounded;
    state_.ExactJulia = TypedView{view, rounded};
    JuliaChanged(now_ms);
    return;
  }
#endif
  // Within what the shallow pictures resolve: as any view, its digits kept
  // while it is the one asked for.
  SetView(Pane::kJulia, rounded, now_ms);
  if (SameView(state_.Julia, rounded)) state_.ExactJulia = TypedView{typed, rounded};
}

#ifndef __EMSCRIPTEN__
void Explorer::PanJulia(Complex shift, double now_ms) {
  DeepView moved = MovedView(ExactView(state_.Julia, state_.ExactJulia), julia_rect_.Width, shift,
                             {0, 0}, state_.Julia.Width);
  SetDeepJulia(moved, RoundedView(moved), now_ms);
}
#else
void Explorer::PanJulia(Complex, double) {}
#endif

void Explorer::PointerMoved(int x, int y, double now_ms) {
  pointer_x_ = x;
  pointer_y_ = y;
  if (ZoomHeld()) {
    // The zoom goes on from where it is, about the point now under the pointer.
    Animate(now_ms);
    held_.From = ViewOf(held_.In);
    held_.DeepFrom = ExactView(state_.Julia, state_.ExactJulia);
    held_.FromMs = now_ms;
    if (PaneAt(x, y) == held_.In) {
      held_.Fixed = PointAt(held_.In, x, y);
      held_.Offset = OffsetAt(held_.In, x, y);
    }
  }
  switch (drag_) {
    case Drag::kMoveC:
      SetC(PointAt(Pane::kLocus, x, y), now_ms);
      break;
    case Drag::kPanJulia:
    case Drag::kPanLocus: {
      Pane pane = drag_ == Drag::kPanJulia ? Pane::kJulia : Pane::kLocus;
      if (pane == Pane::kJulia && JuliaDeep()) {
        PanJulia({-static_cast<double>(x - drag_x_), static_cast<double>(y - drag_y_)}, now_ms);
        drag_x_ = x;
        drag_y_ = y;
        break;
      }
      View view = ViewOf(pane);
      double step = view.Width / RectOf(pane).Width;
      view.CentreRe -= (x - drag_x_) * step;
      view.CentreIm += (y - drag_y_) * step;
      drag_x_ = x;
      drag_y_ = y;
      SetView(pane, view, now_ms);
      break;
    }
    case Drag::kSplit: {
      // Each pane keeps its scale: the border moves over the pictures.
      double julia_step = state_.Julia.Width / julia_rect_.Width;
      double locus_step = state_.Locus.Width / locus_rect_.Width;
      double share = width_ >= height_ ? (x + 0.5) / width_ : (y + 0.5) / height_;
      julia_share_ = Clamp(share, kLeastShare, kMostShare);
      Relayout(width_, height_, now_ms);
      View julia = state_.Julia, locus = state_.Locus;
      julia.Width = julia_step * julia_rect_.Width;
      locus.Width = locus_step * locus_rect_.Width;
      SetView(Pane::kJulia, julia, now_ms);
      SetView(Pane::kLocus, locus, now_ms);
      break;
    }
    case Drag::kNone:
      if (state_.Follow && PaneAt(x, y) == Pane::kLocus) SetC(PointAt(Pane::kLocus, x, y), now_ms);
      break;
  }
}

void Explorer::PointerLeft() {
  pointer_x_ = -1;
  pointer_y_ = -1;
}

void Explorer::PointerPressed(int x, int y, PointerButton button, int clicks, double now_ms) {
  pointer_x_ = x;
  pointer_y_ = y;
  if (button == PointerButton::kLeft && OnBorder(x, y)) {
    drag_ = Drag::kSplit;
    return;
  }
  Pane pane = PaneAt(x, y);
  if (pane == Pane::kNone) return;
  if (button == PointerButton::kMiddle) {
    HoldZoom(x, y, true, now_ms);
    return;
  }
  if (button == PointerButton::kLeft && clicks >= 2) {
    drag_ = Drag::kNone;
    Zoom(x, y, kZoomStep * kZoomStep, now_ms);
    return;
  }
  drag_x_ = x;
  drag_y_ = y;
  if (button == PointerButton::kLeft && pane == Pane::kLocus) {
    drag_ = Drag::kMoveC;
    SetC(PointAt(Pane::kLocus, x, y), now_ms);
  } else {
    drag_ = pane == Pane::kJulia ? Drag::kPanJulia : Drag::kPanLocus;
  }
}

void Explorer::PointerReleased(int x, int y, PointerButton button, double now_ms) {
  PointerMoved(x, y, now_ms);
  if (button == PointerButton::kMiddle) ReleaseZoom(now_ms);
  drag_ = Drag::kNone;
  // The motion has stopped: the full pictures need not wait.
  julia_.ChangedMs = std::min(julia_.ChangedMs, now_ms - kSettleMs);
  locus_.ChangedMs = std::min(locus_.ChangedMs, now_ms - kSettleMs);
}

void Explorer::HoldZoom(int x, int y, bool in, double now_ms) {
  if (ZoomHeld()) ReleaseZoom(now_ms);
  // At the pointer in a pane, or else at the very centre of the keys' pane.
  Pane pane = PaneAt(x, y);
  Complex fixed = pane != Pane::kNone ? PointAt(pane, x, y) : Complex();
  if (pane == Pane::kNone) {
    pane = key_pane_;
    fixed = {ViewOf(pane).CentreRe, ViewOf(pane).CentreIm};
  }
  held_ = {pane,
           fixed,
           ViewOf(pane),
           now_ms,
           in ? kHeldZoomPerSecond : 1 / kHeldZoomPerSecond,
           PaneAt(x, y) == pane ? OffsetAt(pane, x, y) : Complex(0, 0),
           ExactView(state_.Julia, state_.ExactJulia)};
  held_start_width_ = ViewOf(pane).Width;
}

void Explorer::Animate(double now_ms) {
  if (!ZoomHeld()) return;
  View view = held_.From;
  double factor = std::pow(held_.PerSecond, std::max(now_ms - held_.FromMs, 0.0) / 1000);
  double width =
      Clamp(view.Width / factor, NarrowestOf(held_.In, view, RectOf(held_.In).Width), kWidestView);
#ifndef __EMSCRIPTEN__
  // Finer than the shallow pictures resolve, from the view's every digit.
  if (held_.In == Pane::kJulia &&
      width < NarrowestWidth(view.CentreRe, view.CentreIm, julia_rect_.Width,
                             ArithmeticOf(Pane::kJulia))) {
    DeepView moved = MovedView(held_.DeepFrom, julia_rect_.Width, {0, 0}, held_.Offset, width);
    SetDeepJulia(moved, RoundedView(moved), now_ms);
    return;
  }
#endif
  double shrink = width / view.Width;
  view.CentreRe = held_.Fixed.real() + (view.CentreRe - held_.Fixed.real()) * shrink;
  view.CentreIm = held_.Fixed.imag() + (view.CentreIm - held_.Fixed.imag()) * shrink;
  view.Width = width;
  SetView(held_.In, view, now_ms);
}

void Explorer::ReleaseZoom(double now_ms) {
  if (!ZoomHeld()) return;
  Animate(now_ms);
  Pane pane = held_.In;
  held_.In = Pane::kNone;
  // A tap zooms by a whole step, as a wheel step does.
  double zoomed = held_start_width_ / ViewOf(pane).Width;
  bool in = held_.PerSecond > 1;
  if (in ? zoomed < kZoomStep : zoomed > 1 / kZoomStep) {
    ZoomAbout(pane, held_.Offset, (in ? kZoomStep : 1 / kZoomStep) / zoomed, now_ms);
  }
  julia_.ChangedMs = std::min(julia_.ChangedMs, now_ms - kSettleMs);
  locus_.ChangedMs = std::min(locus_.ChangedMs, now_ms - kSettleMs);
}

void Explorer::Wheel(int x, int y, double steps, double now_ms) {
  Zoom(x, y, std::pow(kZoomStep, steps), now_ms);
}

void Explorer::Zoom(int x, int y, double factor, double now_ms) {
  Pane pane = PaneAt(x, y);
  if (pane == Pane::kNone) return;
  ZoomAbout(pane, OffsetAt(pane, x, y), factor, now_ms);
}

void Explorer::ZoomAbout(Pane pane, Complex fixed, double factor, double now_ms) {
  if (!(factor > 0)) return;
  View view = ViewOf(pane);
  double width =
      Clamp(view.Width / factor, NarrowestOf(pane, view, RectOf(pane).Width), kWidestView);
#ifndef __EMSCRIPTEN__
  if (pane == Pane::kJulia && JuliaDeep()) {
    DeepView moved = MovedView(ExactView(state_.Julia, state_.ExactJulia), julia_rect_.Width,
                               {0, 0}, fixed, width);
    SetDeepJulia(moved, RoundedView(moved), now_ms);
    return;
  }
#endif
  double step = view.Width / RectOf(pane).Width;
  Complex point(view.CentreRe + fixed.real() * step, view.CentreIm + fixed.imag() * step);
  double shrink = width / view.Width;
  // The point under the pointer stays where it is: the centre moves toward it.
  view.CentreRe = point.real() + (view.CentreRe - point.real()) * shrink;
  view.CentreIm = point.imag() + (view.CentreIm - point.imag()) * shrink;
  view.Width = width;
  SetView(pane, view, now_ms);
}

void Explorer::Key(ExploreKey key, double now_ms) {
  if (player_ && key != ExploreKey::kQuit && key != ExploreKey::kHelp) {
    player_.reset();
    status_ = "stopped playing " + played_;
  }
  double step = kArrowStepPixels * state_.Locus.Width / locus_rect_.Width;
  Complex shown = ShownC(state_);
  // The keys zoom at the pointer in a pane, or else at the very centre of
  // theirs: a pixel's centre there would lie half a pixel off it, and each
  // press would move the view by a share of that.
  Pane pane = PaneAt(pointer_x_, pointer_y_);
  bool at_pointer = pane != Pane::kNone;
  if (!at_pointer) pane = key_pane_;
  View panned = ViewOf(pane);
  PaneRect rect = RectOf(pane);
  Complex fixed = at_pointer ? Complex(pointer_x_ - rect.X + 0.5 - rect.Width / 2.0,
                                       -(pointer_y_ - rect.Y + 0.5 - rect.Height / 2.0))
                             : Complex(0, 0);
  double pan = kPanShare * panned.Width;
  switch (key) {
    case ExploreKey::kLeft:
      SetC(shown - step, now_ms);
      break;
    case ExploreKey::kRight:
      SetC(shown + step, now_ms);
      break;
    case ExploreKey::kUp:
      SetC(shown + Complex(0, step), now_ms);
      break;
    case ExploreKey::kDown:
      SetC(shown - Complex(0, step), now_ms);
      break;
    case ExploreKey::kZoomIn:
      ZoomAbout(pane, fixed, kZoomStep, now_ms);
      break;
    case ExploreKey::kZoomOut:
      ZoomAbout(pane, fixed, 1 / kZoomStep, now_ms);
      break;
    case ExploreKey::kReset:
      ResetView(Pane::kJulia, now_ms);
      ResetView(Pane::kLocus, now_ms);
      julia_at_limit_ = locus_at_limit_ = false;
      break;
    case ExploreKey::kFollow:
      state_.Follow = !state_.Follow;
      status_ = state_.Follow ? "c follows the pointer over the locus (F to stop)" : "";
      break;
    case ExploreKey::kSave:
      Save();
      break;
    case ExploreKey::kPrint:
      Say(false, "state: " + PrintState(state_));
      Say(false, "render: " + RenderCommand("cgajulia.png"));
      clipboard_ = PrintState(state_);
      status_ = "printed the state and its cgajulia-render command; the state is on the clipboard";
      break;
    case ExploreKey::kSaveLocus:
      SaveLocus();
      break;
    case ExploreKey::kOverlay:
      overlay_ = !overlay_;
      break;
    case ExploreKey::kPlane:
      ShowPlane(state_, !state_.Textbook);
      LocusChanged(now_ms);
      status_ = state_.Textbook ? "the locus in the plane of c for z^2 + c, as textbooks show it"
                                : "the locus in the plane of c for z^2 - c, the program's";
      break;
    case ExploreKey::kBookmark:
      AddBookmark();
      break;
    case ExploreKey::kNextBookmark:
    case ExploreKey::kPreviousBookmark:
      GoToBookmark(key == ExploreKey::kNextBookmark ? 1 : -1, now_ms);
      break;
    case ExploreKey::kMode:
    case ExploreKey::kPalette:
      NextColouring(key == ExploreKey::kMode, now_ms);
      break;
    case ExploreKey::kHelp:
      help_ = !help_;
      break;
    case ExploreKey::kQuit:
      quit_ = true;
      break;
    case ExploreKey::kPanLeft:
    case ExploreKey::kPanRight:
    case ExploreKey::kPanUp:
    case ExploreKey::kPanDown:
      if (pane == Pane::kJulia && JuliaDeep()) {
        double pan_pixels = kPanShare * rect.Width;
        PanJulia({key == ExploreKey::kPanLeft    ? -pan_pixels
                  : key == ExploreKey::kPanRight ? pan_pixels
                                                 : 0,
                  key == ExploreKey::kPanDown ? -pan_pixels
                  : key == ExploreKey::kPanUp ? pan_pixels
                                              : 0},
                 now_ms);
        break;
      }
      panned.CentreRe += key == ExploreKey::kPanLeft    ? -pan
                         : key == ExploreKey::kPanRight ? pan
                                                        : 0;
      panned.CentreIm += key == ExploreKey::kPanDown ? -pan : key == ExploreKey::kPanUp ? pan : 0;
      SetView(pane, panned, now_ms);
      break;
    case ExploreKey::kAddKeyframe:
      AddKeyframe(now_ms);
      break;
    case ExploreKey::kWritePath:
      WritePath();
      break;
    case ExploreKey::kOrbits:
    case ExploreKey::kNucleus:
    case ExploreKey::kMisiurewicz:
    case ExploreKey::kRays:
      UseTool(key, now_ms);
      break;
    case ExploreKey::kSwitchPane:
      key_pane_ = key_pane_ == Pane::kJulia ? Pane::kLocus : Pane::kJulia;
      PointerLeft();
      break;
  }
}

std::optional<bool> Explorer::Schedule::Next(bool dragging, double now_ms,
                                             bool settled_costs_more) {
  bool moving = dragging || now_ms - ChangedMs < kSettleMs;
  bool fast = moving && FullDrawMs > kFrameBudgetMs;
  bool provisional = fast || (moving && settled_costs_more);
  if (PlannedGeneration == Generation && !(PlannedProvisional && !provisional)) {
    return std::nullopt;
  }
  PlannedGeneration = Generation;
  PlannedFast = fast;
  PlannedProvisional = provisional;
  PlannedMoving = moving;
  return fast;
}

int Explorer::Schedule::MsUntilRefine(bool dragging, double now_ms) const {
  if (!(PlannedProvisional && PlannedGeneration == Generation)) return -1;
  if (dragging) return -1;  // the release refines
  double left = ChangedMs + kSettleMs - now_ms;
  return static_cast<int>(std::ceil(std::max(left, 0.0)));
}

DrawPlan Explorer::Plan(double now_ms) {
  if (player_) ShowPlayed(now_ms);
  DrawPlan plan;
  if (std::optional<bool> fast =
          julia_.Next(Moving(), now_ms, ScannedRatherThanFollowed(state_.C))) {
    plan.Julia = JuliaJob{
        state_.C,          JuliaGrid(), *fast,           state_.Foreground,    state_.Background,
        julia_.Generation, state_.Mode, state_.Gradient, julia_.PlannedMoving, std::nullopt};
    if (JuliaDeep()) {
      auto [re, im] = ExactShownC(state_);
      plan.Julia->Deep =
          DeepJuliaJob{ExactView(state_.Julia, state_.ExactJulia), re, im, state_.Textbook};
    }
    ++julia_planned_;
    if (*fast) ++fast_planned_;
  }
  // A picture of the locus drawn while its view moves follows fewer steps:
  // the one once still follows.
  if (std::optional<bool> fast = locus_.Next(Moving(), now_ms, true)) {
    plan.Locus = LocusJob{LocusGrid(),       state_.Textbook,   *fast,
                          state_.Foreground, state_.Background, locus_.Generation,
                          state_.Mode,       state_.Gradient,   locus_.PlannedMoving};
  }
  return plan;
}

int Explorer::MsUntilRefine(double now_ms) const {
  int julia = julia_.MsUntilRefine(Moving(), now_ms);
  int locus = locus_.MsUntilRefine(Moving(), now_ms);
  // A path played moves on a frame at a time.
  constexpr int kPlayedFrameMs = 20;
  if (player_) julia = julia < 0 ? kPlayedFrameMs : std::min(julia, kPlayedFrameMs);
  if (julia < 0 || locus < 0) return std::max(julia, locus);
  return std::min(julia, locus);
}

void Explorer::JuliaDrawn(bool fast, double draw_ms) {
  if (!fast) julia_.FullDrawMs = draw_ms;
}

void Explorer::LocusDrawn(bool fast, double draw_ms, const LocusTally& tally) {
  if (!fast) locus_.FullDrawMs = draw_ms;
  locus_tally_ = tally;
}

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

PictureRequest Explorer::RenderRequest(const std::string& output, int width, int height) const {
  PictureRequest request;
  Complex shown = ShownC(state_);
  request.ParamRe = shown.real();
  request.ParamIm = shown.imag();
  request.Textbook = state_.Textbook;
  request.Output = output;
  // With a size, the renderer draws the complete set: the pane's method.
  request.SizeGiven = true;
  request.Width = width > 0 ? width : julia_rect_.Width;
  request.Height = height > 0 ? height : julia_rect_.Height;
  request.PlaneView = state_.Julia;
  request.Foreground = state_.Foreground;
  request.Background = state_.Background;
  request.Look.Mode = state_.Mode;
  request.Look.Gradient = state_.Gradient;
  request.PaletteGiven = state_.Mode != ColourMode::kPlain;
  // The view and c as typed, every digit: finer than the shallow pictures
  // resolve, the renderer draws them by perturbation.
  request.TypedView = ExactView(state_.Julia, state_.ExactJulia);
  auto [re, im] = ExactShownC(state_);
  request.TypedRe = re;
  request.TypedIm = im;
#ifndef __EMSCRIPTEN__
  const View& view = state_.Julia;
  std::string error;
  request.Deep = !(view.Width >= NarrowestWidth(view.CentreRe, view.CentreIm, request.Width,
                                                ArithmeticOf(Pane::kJulia))) &&
                 DeepRequest(request, request.Width, error);
#endif
  return request;
}

std::string Explorer::RenderCommand(const std::string& output, int width, int height) const {
  return RequestCommand(RenderRequest(output, width, height));
}

void Explorer::NextColouring(bool mode, double now_ms) {
  if (mode) {
    std::size_t count = ColourModeNames().size();
    state_.Mode = static_cast<ColourMode>((static_cast<std::size_t>(state_.Mode) + 1) % count);
    status_ = "colour mode: " + std::string(ColourModeName(state_.Mode));
    // A colour mode's outside is followed in doubles, which zoom less deep.
    SetView(Pane::kJulia, state_.Julia, now_ms);
  } else {
    // A gradient of the user's own goes on to the first of the program's.
    const std::vector<std::string_view>& names = PaletteNames();
    auto at = std::find(names.begin(), names.end(), PaletteName(state_.Gradient));
    std::string_view next = at == names.end() || at + 1 == names.end() ? names[0] : *(at + 1);
    NamedPalette(next, state_.Gradient);
    status_ = "gradient: " + std::string(next) +
              (state_.Mode == ColourMode::kPlain ? " (M for a mode that shows it)" : "");
  }
  JuliaChanged(now_ms);
  LocusChanged(now_ms);
}

void Explorer::SaveSize(int& width, int& height, std::string& note) const {
  width = save_width_ > 0 ? save_width_ : julia_rect_.Width;
  height = save_height_ > 0 ? save_height_ : julia_rect_.Height;
  const View& view = state_.Julia;
  Arithmetic arithmetic = ArithmeticOf(Pane::kJulia);
  // As the renderer asks of its command line: finer, the picture would be noise.
  auto resolves = [&](int across) { return view.Width >= NarrowestOf(Pane::kJulia, view, across); };
  if (resolves(width)) return;
  note = std::to_string(width) + "x" + std::to_string(height) +
         " is finer than the arithmetic resolves in this view";
  // The view is never narrower than the pane resolves, so one pixel across
  // always does.
  double across =
      std::floor(view.Width / NarrowestWidth(view.CentreRe, view.CentreIm, 1, arithmetic));
  int most = static_cast<int>(std::clamp(across, 1.0, static_cast<double>(width - 1)));
  while (most > 1 && !resolves(most)) --most;
  while (most + 1 < width && resolves(most + 1)) ++most;
  height = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * most / width)));
  width = most;
  note += " (" + std::to_string(width) + " pixels across at most); saved at " +
          std::to_string(width) + "x" + std::to_string(height);
}

void Explorer::AddBookmark() {
  if (bookmarks_path_.empty()) {
    Say(true, "no bookmarks: neither XDG_DATA_HOME nor HOME names a folder for them");
    return;
  }
  std::string text;
  {
    std::ifstream file(bookmarks_path_, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::string name = "c = " + CText(ShownC(state_)) + ", width " + Short(state_.Julia.Width);
  // A line of its own, after whatever the user left unended.
  std::string line =
      (text.empty() || text.ends_with("\n") ? "" : "\n") + name + ": " + PrintState(state_) + "\n";
  // Appended in one write, so that a second explorer's bookmark never lands inside it.
  bool ok = MakeFolders(bookmarks_path_);
  int fd = ok ? open(bookmarks_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666) : -1;
  ok = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  int saved = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    Say(true, "cannot bookmark in " + bookmarks_path_ + ": " + std::strerror(saved));
    return;
  }
  bookmark_ = static_cast<int>(ReadBookmarks(text + line).size()) - 1;
  Say(false, "bookmarked: " + name);
  status_ =
      "bookmark " + std::to_string(bookmark_ + 1) + ": " + name + " (] and [ go through them)";
}

void Explorer::GoToBookmark(int steps, double now_ms) {
  std::string text;
  {
    std::ifstream file(bookmarks_path_, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::vector<Bookmark> marks = ReadBookmarks(text);
  if (marks.empty()) {
    status_ = "no bookmarks yet" + (bookmarks_path_.empty() ? "" : " in " + bookmarks_path_) +
              " (B adds one)";
    return;
  }
  int count = static_cast<int>(marks.size());
  int at = bookmark_ < 0 && steps < 0 ? count - 1 : ((bookmark_ + steps) % count + count) % count;
  const Bookmark& mark = marks[static_cast<std::size_t>(at)];
  ExploreState read = state_;
  std::string error;
  if (!ParseState(mark.Form, read, error)) {
    bookmark_ = at;
    status_ = "bookmark " + std::to_string(at + 1) + " of " + std::to_string(count) + " (" +
              mark.Name + ") cannot be read: " + error;
    return;
  }
  bookmark_ = at;
  if (keep_plain_) read.Mode = ColourMode::kPlain;
  state_.Textbook = read.Textbook;
  state_.Follow = read.Follow;
  state_.Foreground = read.Foreground;
  state_.Background = read.Background;
  state_.Mode = read.Mode;
  state_.Gradient = read.Gradient;
  SetC(ShownC(read), now_ms);
  state_.ExactC = read.ExactC;
  if (read.ExactJulia && SameView(read.ExactJulia->Rounded, read.Julia)) {
    SetDeepJulia(read.ExactJulia->Typed, read.Julia, now_ms);
  } else {
    SetView(Pane::kJulia, read.Julia, now_ms);
  }
  SetView(Pane::kLocus, read.Locus, now_ms);
  JuliaChanged(now_ms);
  LocusChanged(now_ms);
  status_ =
      "bookmark " + std::to_string(at + 1) + " of " + std::to_string(count) + ": " + mark.Name;
}

void Explorer::Save() {
  int width = 0, height = 0;
  std::string smaller;
  SaveSize(width, height, smaller);
  AskToSave(RenderRequest("", width, height), smaller);
}

void Explorer::SaveLocus() {
  PictureRequest request;
  Complex shown = ShownC(state_);
  request.ParamRe = shown.real();
  request.ParamIm = shown.imag();
  request.Textbook = state_.Textbook;
  request.SizeGiven = true;
  request.Width = locus_rect_.Width;
  request.Height = locus_rect_.Height;
  request.PlaneView = state_.Locus;
  request.Locus = true;
  request.MarkC = true;
  request.Foreground = state_.Foreground;
  request.Background = state_.Background;
  // The map is coloured by the modes of the outside; the others show it plain.
  if (state_.Mode == ColourMode::kPotential || state_.Mode == ColourMode::kDistance) {
    request.Look.Mode = state_.Mode;
    request.Look.Gradient = state_.Gradient;
    request.PaletteGiven = true;
  }
  AskToSave(request, "");
}

void Explorer::AskToSave(const PictureRequest& request, const std::string& smaller) {
  saves_.push_back({request, save_dir_.empty() ? "." : save_dir_, smaller});
  ++saves_underway_;
  std::string what = request.Locus ? "the locus pane" : "the Julia pane";
  status_ = saves_underway_ == 1
                ? "saving " + what + "..."
                : "saving; " + what + " queued (" + std::to_string(saves_underway_) + " to save)";
}

void Explorer::SaveDone(const SaveOutcome& outcome) {
  saves_underway_ = std::max(saves_underway_ - 1, 0);
  const SaveRequest& asked = outcome.Asked;
  std::string more =
      saves_underway_ > 0 ? "; saving " + std::to_string(saves_underway_) + " more..." : "";
  if (!outcome.Saved) {
    Say(true, "cannot save in " + asked.Folder + ": " + outcome.Error);
    status_ += more;
    return;
  }
  if (!asked.Smaller.empty()) Say(true, asked.Smaller);
  Say(false, "saved: " + outcome.Path);
  PictureRequest again = asked.Picture;
  again.Output = outcome.Path;
  Say(false, "render: " + RequestCommand(again));
  status_ = "saved " + outcome.Path +
            (asked.Smaller.empty()
                 ? ""
                 : " at " + std::to_string(asked.Picture.Width) + "x" +
                       std::to_string(asked.Picture.Height) + ", the most this view resolves") +
            more;
}
