#include "explore/sdl_front.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "explore/pane_drawer.h"
#include "explore/saver.h"
#include "explore/trace_pixels.h"
#include "render/option_readers.h"

namespace {

constexpr int kFontSize = 14;
constexpr int kMargin = 6;
constexpr Colour kMarkColour{0xff, 0xff, 0xff};
constexpr Colour kMarkOutline{0x00, 0x00, 0x00};
constexpr Colour kTextColour{0xff, 0xff, 0x55};
// The tools' lines: orbits, the cycle's marks, rays.
constexpr Colour kOrbitColour{0x40, 0xff, 0x40};
constexpr Colour kCycleColour{0xff, 0x30, 0x30};
constexpr Colour kRayColour{0xff, 0x40, 0xff};

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct SdlOpen {
  bool Video = false;
  bool Ttf = false;
  SDL_Window* Window = nullptr;
  TTF_Font* Font = nullptr;
  ~SdlOpen() {
    if (Font) TTF_CloseFont(Font);
    if (Ttf) TTF_Quit();
    if (Window) SDL_DestroyWindow(Window);
    if (Video) SDL_Quit();
  }
};

Uint32 Map(SDL_Surface* surface, Colour colour) {
  return SDL_MapRGB(surface->format, colour.Red, colour.Green, colour.Blue);
}

void Blit(const PanePicture& picture, const PaneRect& rect, SDL_Surface* target) {
  if (picture.Rgba.empty()) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(picture.Rgba.data()), picture.Width, picture.Height, 32,
      picture.Width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!source) return;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{0, 0, std::min(picture.Width, rect.Width), std::min(picture.Height, rect.Height)};
  SDL_Rect to{rect.X, rect.Y, from.w, from.h};
  SDL_BlitSurface(source, &from, target, &to);
  SDL_FreeSurface(source);
}

// The picture as it falls on the pane's grid now (Moved), the last picture
// standing in while the new one is drawn.
void BlitOnto(const PanePicture& picture, const PixelGrid& now, bool mirrored, const PaneRect& rect,
              Colour background, SDL_Surface* target) {
  if (std::optional<PanePicture> moved = Moved(picture, now, mirrored, background)) {
    Blit(*moved, rect, target);
  } else {
    Blit(picture, rect, target);
  }
}

// Text lines on a dark box at (x, y); gives the box's height.
int DrawLines(TTF_Font* font, const std::vector<std::string>& lines, int x, int y,
              SDL_Surface* target) {
  int line_height = TTF_FontLineSkip(font);
  int widest = 0;
  std::vector<SDL_Surface*> rendered;
  SDL_Color colour{kTextColour.Red, kTextColour.Green, kTextColour.Blue, 255};
  for (const std::string& line : lines) {
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, line.empty() ? " " : line.c_str(), colour);
    rendered.push_back(text);
    if (text) widest = std::max(widest, text->w);
  }
  int height = line_height * static_cast<int>(lines.size()) + 2 * kMargin;
  SDL_Rect box{x, y, widest + 2 * kMargin, height};
  SDL_FillRect(target, &box, SDL_MapRGB(target->format, 0x20, 0x20, 0x20));
  int at = y + kMargin;
  for (SDL_Surface* text : rendered) {
    if (text) {
      SDL_Rect to{x + kMargin, at, text->w, text->h};
      SDL_BlitSurface(text, nullptr, target, &to);
      SDL_FreeSurface(text);
    }
    at += line_height;
  }
  return height;
}

// The tools' orbits and rays over the panes, each ray's angle by where it
// comes into its pane.
void DrawTraces(const Explorer& explorer, TTF_Font* font, SDL_Surface* surface) {
  for (const Trace& trace : explorer.Traces()) {
    PaneRect rect = trace.In == Pane::kJulia ? explorer.JuliaRect() : explorer.LocusRect();
    Colour colour = trace.Type == TraceKind::kOrbit   ? kOrbitColour
                    : trace.Type == TraceKind::kCycle ? kCycleColour
                                                      : kRayColour;
    Uint32 pixel = Map(surface, colour);
    ForEachPixel(trace, rect, [&](int x, int y) {
      SDL_Rect dot{x, y, 1, 1};
      SDL_FillRect(surface, &dot, pixel);
    });
    if (trace.Label.empty()) continue;
    for (Complex point : trace.Points) {
      if (!(std::fabs(point.real()) < 1e6 && std::fabs(point.imag()) < 1e6)) continue;
      int x = static_cast<int>(std::lround(point.real()));
      int y = static_cast<int>(std::lround(point.imag()));
      if (!rect.Holds(x, y)) continue;
      SDL_Rect clip{rect.X, rect.Y, rect.Width, rect.Height};
      SDL_SetClipRect(surface, &clip);
      int width = 0, height = 0;
      TTF_SizeUTF8(font, trace.Label.c_str(), &width, &height);
      x = std::clamp(x + kMargin, rect.X, rect.X + rect.Width - width - 3 * kMargin);
      y = std::clamp(y + kMargin, rect.Y, rect.Y + rect.Height - height - 3 * kMargin);
      DrawLines(font, {trace.Label}, x, y, surface);
      SDL_SetClipRect(surface, nullptr);
      break;
    }
  }
}

void DrawFrame(const Explorer& explorer, const std::optional<PanePicture>& julia,
               const std::optional<PanePicture>& locus, TTF_Font* font, SDL_Surface* surface) {
  const ExploreState& state = explorer.State();
  SDL_FillRect(surface, nullptr, Map(surface, state.Background));
  if (julia) {
    BlitOnto(*julia, explorer.JuliaGrid(), false, explorer.JuliaRect(), state.Background, surface);
  }
  if (locus) {
    BlitOnto(*locus, explorer.LocusGrid(), locus->Textbook != state.Textbook, explorer.LocusRect(),
             state.Background, surface);
  }
  // The panes' border, and c's mark on the locus.
  PaneRect l = explorer.LocusRect();
  SDL_Rect border = l.X > 0 ? SDL_Rect{l.X, 0, 1, l.Height} : SDL_Rect{0, l.Y, l.Width, 1};
  SDL_FillRect(surface, &border, SDL_MapRGB(surface->format, 0x55, 0x55, 0x55));
  Complex mark = explorer.CMarker();
  // A c far off the pane (or typed beyond any pane) is not marked.
  bool near = std::fabs(mark.real()) < 1e6 && std::fabs(mark.imag()) < 1e6;
  int mx = near ? static_cast<int>(std::lround(mark.real())) : -1;
  int my = near ? static_cast<int>(std::lround(mark.imag())) : -1;
  if (near && l.Holds(mx, my)) {
    SDL_Rect locus_clip{l.X, l.Y, l.Width, l.Height};
    SDL_SetClipRect(surface, &locus_clip);
    // A light cross on a dark one a pixel wider each side: one of the two
    // stands out on any background.
    SDL_Rect outline_across{mx - 7, my - 1, 15, 3}, outline_down{mx - 1, my - 7, 3, 15};
    SDL_FillRect(surface, &outline_across, Map(surface, kMarkOutline));
    SDL_FillRect(surface, &outline_down, Map(surface, kMarkOutline));
    SDL_Rect across{mx - 6, my, 13, 1}, down{mx, my - 6, 1, 13};
    SDL_FillRect(surface, &across, Map(surface, kMarkColour));
    SDL_FillRect(surface, &down, Map(surface, kMarkColour));
  }
  SDL_SetClipRect(surface, nullptr);
  DrawTraces(explorer, font, surface);
  PaneRect j = explorer.JuliaRect();
  // The text stays in the Julia pane, over the set, never over the locus.
  SDL_Rect julia_clip{j.X, j.Y, j.Width, j.Height};
  SDL_SetClipRect(surface, &julia_clip);
  if (explorer.OverlayShown()) {
    std::vector<std::string> notes = explorer.Notes();
    for (const std::optional<PanePicture>* pane : {&julia, &locus}) {
      if (*pane && !(*pane)->Error.empty()) notes.push_back((*pane)->Error);
    }
    DrawLines(font, notes, j.X + kMargin, j.Y + kMargin, surface);
    // The scale bar, bottom left of the Julia pane.
    ScaleBar bar = explorer.JuliaScale();
    int line_height = TTF_FontLineSkip(font);
    int bar_y = j.Y + j.Height - kMargin - line_height - 2 * kMargin - 6;
    DrawLines(font, {bar.Label}, j.X + kMargin, bar_y, surface);
    SDL_Rect line{j.X + kMargin, j.Y + j.Height - kMargin - 4, bar.Length, 3};
    SDL_FillRect(surface, &line, Map(surface, kTextColour));
  }
  if (explorer.HelpShown()) {
    DrawLines(font, Explorer::KeyHelp(), j.X + j.Width / 8, j.Y + j.Height / 3, surface);
  }
  SDL_SetClipRect(surface, nullptr);
}

std::optional<ExploreKey> KeyOf(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_LEFT:
      return ExploreKey::kLeft;
    case SDLK_RIGHT:
      return ExploreKey::kRight;
    case SDLK_UP:
      return ExploreKey::kUp;
    case SDLK_DOWN:
      return ExploreKey::kDown;
    case SDLK_r:
      return ExploreKey::kReset;
    case SDLK_f:
      return ExploreKey::kFollow;
    case SDLK_s:
      return ExploreKey::kSave;
    case SDLK_p:
      return ExploreKey::kPrint;
    case SDLK_m:
      return ExploreKey::kMode;
    case SDLK_c:
      return ExploreKey::kPalette;
    case SDLK_w:
      return ExploreKey::kSaveLocus;
    case SDLK_b:
      return ExploreKey::kBookmark;
    case SDLK_o:
      return ExploreKey::kOverlay;
    case SDLK_v:
      return ExploreKey::kPlane;
    case SDLK_a:
      return ExploreKey::kAddKeyframe;
    case SDLK_e:
      return ExploreKey::kWritePath;
    case SDLK_t:
      return ExploreKey::kOrbits;
    case SDLK_n:
      return ExploreKey::kNucleus;
    case SDLK_u:
      return ExploreKey::kMisiurewicz;
    case SDLK_x:
      return ExploreKey::kRays;
    case SDLK_h:
      return ExploreKey::kHelp;
    case SDLK_q:
    case SDLK_ESCAPE:
      return ExploreKey::kQuit;
    default:
      return std::nullopt;
  }
}

// The characters that come with Shift on one keyboard and without on another.
std::optional<ExploreKey> TextKeyOf(const char* text) {
  std::string typed = text;
  if (typed == "?") return ExploreKey::kHelp;
  if (typed == "]") return ExploreKey::kNextBookmark;
  if (typed == "[") return ExploreKey::kPreviousBookmark;
  return std::nullopt;
}

PointerButton ButtonOf(Uint8 button) {
  if (button == SDL_BUTTON_RIGHT) return PointerButton::kRight;
  if (button == SDL_BUTTON_MIDDLE) return PointerButton::kMiddle;
  return PointerButton::kLeft;
}

// + and - (= and _ too, whichever comes without Shift), which zoom while held.
std::optional<bool> ZoomKeyOf(SDL_Keycode key) {
  if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) return true;
  if (key == SDLK_MINUS || key == SDLK_UNDERSCORE || key == SDLK_KP_MINUS) return false;
  return std::nullopt;
}

// F11: the whole screen, or the window again at the size it had. Without a
// window manager neither the resize nor the size given back comes as an
// event: both are asked for and told to the core.
void ToggleFullscreen(SDL_Window* window, Explorer& explorer, double now) {
  constexpr Uint32 kFull = SDL_WINDOW_FULLSCREEN_DESKTOP;
  bool full = (SDL_GetWindowFlags(window) & kFull) == kFull;
  int width = 0, height = 0;
  if (!full) {
    SDL_GetWindowSize(window, &width, &height);
    SDL_SetWindowData(window, "windowed-width",
                      reinterpret_cast<void*>(static_cast<intptr_t>(width)));
    SDL_SetWindowData(window, "windowed-height",
                      reinterpret_cast<void*>(static_cast<intptr_t>(height)));
  }
  if (SDL_SetWindowFullscreen(window, full ? 0 : kFull) != 0) return;
  if (full) {
    width =
        static_cast<int>(reinterpret_cast<intptr_t>(SDL_GetWindowData(window, "windowed-width")));
    height =
        static_cast<int>(reinterpret_cast<intptr_t>(SDL_GetWindowData(window, "windowed-height")));
    if (width > 0 && height > 0) SDL_SetWindowSize(window, width, height);
  }
  SDL_GetWindowSize(window, &width, &height);
  explorer.Resize(width, height, now);
}

void Handle(const SDL_Event& event, Explorer& explorer, int width, int height) {
  double now = NowMs();
  switch (event.type) {
    case SDL_QUIT:
      explorer.Key(ExploreKey::kQuit, now);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        explorer.Resize(event.window.data1, event.window.data2, now);
      }
      break;
    case SDL_MOUSEMOTION:
      explorer.PointerMoved(event.motion.x, event.motion.y, now);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_MIDDLE && (SDL_GetModState() & KMOD_SHIFT)) {
        explorer.HoldZoom(event.button.x, event.button.y, false, now);
        break;
      }
      explorer.PointerPressed(event.button.x, event.button.y, ButtonOf(event.button.button),
                              event.button.clicks, now);
      break;
    case SDL_MOUSEBUTTONUP:
      explorer.PointerReleased(event.button.x, event.button.y, ButtonOf(event.button.button), now);
      break;
    case SDL_MOUSEWHEEL: {
      int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      explorer.Wheel(event.wheel.mouseX, event.wheel.mouseY, steps, now);
      break;
    }
    case SDL_MULTIGESTURE:
      explorer.Zoom(static_cast<int>(event.mgesture.x * static_cast<float>(width)),
                    static_cast<int>(event.mgesture.y * static_cast<float>(height)),
                    std::exp(4.0 * event.mgesture.dDist), now);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0) {
        // The window's own matter: the core hears of it as a resize.
        SDL_Window* window = SDL_GetWindowFromID(event.key.windowID);
        if (window) ToggleFullscreen(window, explorer, now);
      } else if (auto in = ZoomKeyOf(event.key.keysym.sym)) {
        if (event.key.repeat == 0) {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          bool over = SDL_GetMouseFocus() == SDL_GetWindowFromID(event.key.windowID);
          explorer.HoldZoom(over ? x : -1, over ? y : -1, *in, now);
        }
      } else if (auto key = KeyOf(event.key)) {
        explorer.Key(*key, now);
      }
      break;
    case SDL_KEYUP:
      if (ZoomKeyOf(event.key.keysym.sym)) explorer.ReleaseZoom(now);
      break;
    case SDL_TEXTINPUT:
      if (auto key = TextKeyOf(event.text.text)) explorer.Key(*key, now);
      break;
    default:
      break;
  }
}

void Print(Explorer& explorer) {
  int failed = 0;  // the first failure's errno
  for (const OutputLine& line : explorer.TakeOutput()) {
    if (line.Error) {
      std::fprintf(stderr, "cgajulia-explore: %s\n", Escaped(line.Text).c_str());
    } else if (std::printf("%s\n", line.Text.c_str()) < 0 && !failed) {
      failed = errno;
    }
  }
  if (std::fflush(stdout) != 0 && !failed) failed = errno;
  if (failed) {
    // A reader that has gone, or a full disk: the window goes on, and says so.
    std::fprintf(stderr, "cgajulia-explore: cannot write to standard output: %s\n",
                 std::strerror(failed));
    std::clearerr(stdout);
  }
}

// Where CGAJULIA_EXPLORE_FRAMES names a file, a line in it for each frame
// shown: when it was drawn (the core's milliseconds, a steady clock's), the
// Julia pane's view and c, whether the Julia picture shown is its full
// picture of that view and c, the c of the Julia picture shown and whether it
// was drawn at half the resolution, and when the frame was presented:
//   frame 1234.5 view 0,0,3.4 c 0.123,-0.745 full 1 shown 0.123,-0.745 half 0 presented 1236.1
class FrameLog {
 public:
  explicit FrameLog(const char* path) : file_(path && *path ? std::fopen(path, "w") : nullptr) {}
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  void Shown(double ms, const Explorer& explorer, const std::optional<PanePicture>& julia) {
    if (!file_) return;
    const ExploreState& state = explorer.State();
    PixelGrid grid = explorer.JuliaGrid();
    bool full = julia && !julia->Fast && julia->C == state.C && julia->Grid.Left == grid.Left &&
                julia->Grid.Top == grid.Top && julia->Grid.StepX == grid.StepX &&
                julia->Grid.Width == grid.Width && julia->Grid.Height == grid.Height;
    Complex shown = julia ? julia->C : Complex(NAN, NAN);
    std::fprintf(
        file_, "frame %.3f view %s,%s,%s c %s,%s full %d shown %s,%s half %d presented %.3f\n", ms,
        NumberText(state.Julia.CentreRe).c_str(), NumberText(state.Julia.CentreIm).c_str(),
        NumberText(state.Julia.Width).c_str(), NumberText(state.C.real()).c_str(),
        NumberText(state.C.imag()).c_str(), full ? 1 : 0, NumberText(shown.real()).c_str(),
        NumberText(shown.imag()).c_str(), julia && julia->Fast ? 1 : 0, NowMs());
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

std::string Title(const Explorer& explorer) {
  Complex c = ShownC(explorer.State());
  char title[120];
  std::snprintf(title, sizeof title, "cgajulia-explore: c = %.6g %c %.6gi%s", c.real(),
                c.imag() < 0 ? '-' : '+', std::fabs(c.imag()),
                explorer.State().Textbook ? " (textbook)" : "");
  return title;
}

}  // namespace

bool RunWindow(Explorer& explorer, int width, int height, int threads, std::string& error) {
  // Without a window system SDL would fall back on a driver that shows
  // nothing (offscreen) and the program would run unseen; one named in
  // SDL_VIDEODRIVER is the user's choice.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!driver || !*driver) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    error = "no window: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  SdlOpen open;
  // The window's own surface, as cgajulia's: no GL driver loaded for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  open.Video = true;
  if (TTF_Init() != 0) {
    error = std::string("no text: ") + TTF_GetError();
    return false;
  }
  open.Ttf = true;
  open.Font = TTF_OpenFont(kFontPath, kFontSize);
  if (!open.Font) {
    error = std::string("cannot open the font ") + kFontPath + " (" + TTF_GetError() +
            "); Debian's package fonts-dejavu-core installs it";
    return false;
  }
  open.Window = SDL_CreateWindow(Title(explorer).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                 SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
  if (!open.Window) {
    error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  Uint32 ready_event = SDL_RegisterEvents(1);
  auto wake = [ready_event] {
    SDL_Event event{};
    event.type = ready_event;
    SDL_PushEvent(&event);
  };
  std::optional<PanePicture> julia, locus;
  {
    // The drawers' and the saver's threads end before the window closes.
    PaneDrawer julia_drawer(threads, wake);
    PaneDrawer locus_drawer(threads, wake);
    Saver saver(threads, wake);
    std::string title;
    FrameLog log(std::getenv("CGAJULIA_EXPLORE_FRAMES"));
    double next_frame_ms = 0;
    while (!explorer.QuitAsked()) {
      explorer.Animate(NowMs());
      DrawPlan plan = explorer.Plan(NowMs());
      if (plan.Julia) julia_drawer.Submit(*plan.Julia);
      if (plan.Locus) locus_drawer.Submit(*plan.Locus);
      int wait_ms = explorer.MsUntilRefine(NowMs());
      if (explorer.ZoomHeld()) {
        // A held zoom shows a frame each display period, drawn or not.
        int frame = static_cast<int>(std::ceil(std::max(next_frame_ms - NowMs(), 0.0)));
        wait_ms = wait_ms < 0 ? frame : std::min(wait_ms, frame);
      }
      SDL_Event event;
      bool got =
          wait_ms < 0 ? SDL_WaitEvent(&event) == 1 : SDL_WaitEventTimeout(&event, wait_ms) == 1;
      int window_width = 0, window_height = 0;
      SDL_GetWindowSize(open.Window, &window_width, &window_height);
      if (got) {
        Handle(event, explorer, window_width, window_height);
        while (SDL_PollEvent(&event)) Handle(event, explorer, window_width, window_height);
      }
      if (auto drawn = julia_drawer.Take()) {
        explorer.JuliaDrawn(drawn->Fast, drawn->DrawMs);
        julia = std::move(drawn);
      }
      if (auto drawn = locus_drawer.Take()) {
        explorer.LocusDrawn(drawn->Fast, drawn->DrawMs, drawn->Tally);
        locus = std::move(drawn);
      }
      for (SaveRequest& asked : explorer.TakeSaves()) saver.Add(std::move(asked));
      for (const SaveOutcome& outcome : saver.TakeDone()) explorer.SaveDone(outcome);
      Print(explorer);
      if (auto text = explorer.TakeClipboard()) SDL_SetClipboardText(text->c_str());
      if (explorer.QuitAsked()) {
        // A save asked for is written before the window goes.
        for (SaveRequest& asked : explorer.TakeSaves()) saver.Add(std::move(asked));
        saver.Finish();
        for (const SaveOutcome& outcome : saver.TakeDone()) explorer.SaveDone(outcome);
        Print(explorer);
        break;
      }
      if (Title(explorer) != title) {
        title = Title(explorer);
        SDL_SetWindowTitle(open.Window, title.c_str());
      }
      SDL_Surface* surface = SDL_GetWindowSurface(open.Window);
      if (!surface) continue;
      double shown_ms = NowMs();
      explorer.Animate(shown_ms);
      DrawFrame(explorer, julia, locus, open.Font, surface);
      SDL_UpdateWindowSurface(open.Window);
      log.Shown(shown_ms, explorer, julia);
      if (shown_ms >= next_frame_ms) next_frame_ms = shown_ms + kFrameMs;
    }
  }
  return true;
}
