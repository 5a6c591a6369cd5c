// The SDL2 window: the screen at its true 4:3 shape, letterboxed in whatever
// size the window has, lit pixels white on black. Drawn straight into the
// window's own surface, the lightest way SDL has to put pixels on the screen.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/picture.h"
#include "platform/backends/sdl_keys.h"
#include "platform/backends/sdl_x11.h"

namespace {

constexpr int kBaseWidth = 640;  // the 4:3 size the window's default is a multiple of
constexpr int kBaseHeight = 480;
constexpr int kDefaultRefreshHz = 60;
constexpr int kCloseKey = 27;      // the close button counts as Escape
constexpr int kOtherWaitMs = 100;  // how long a wait lasts without the X connection to watch

// SIGINT, SIGTERM and SIGHUP count as the close button while the window is up.
// Until then (the display may never answer) and on a second one, they end the
// program as they would have. After the first, if the program goes two looks
// of the watchdog without a round with the display (a server that stopped
// answering), it ends by the signal too, within a second: a user can always
// end it. The handlers are the program's: SDL's
// only set a flag for an event loop that a hung display never reaches.
constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr long kWatchdogLookNs = 300'000'000;
constexpr int kQuietLooksToEnd = 2;
volatile sig_atomic_t window_shown = 0;
volatile sig_atomic_t closing_signal = 0;
// Counts the program's rounds with the display; the watchdog sees whether it moves.
volatile sig_atomic_t display_rounds = 0;
sig_atomic_t rounds_at_last_look = 0;
sig_atomic_t quiet_looks = 0;
timer_t watchdog;
bool watchdog_made = false;
void CountRound() {
  display_rounds = display_rounds + 1;
}
struct sigaction previous_close_actions[std::size(kCloseSignals)];
bool close_signal_handled[std::size(kCloseSignals)] = {};
struct sigaction previous_alarm_action;

// Ends the process by signal_number, as if it had had no handler.
void EndBy(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

// A close request while the window is up; the end otherwise.
void OnCloseSignal(int signal_number) {
  int saved_errno = errno;
  if (!window_shown || closing_signal != 0) EndBy(signal_number);
  closing_signal = signal_number;
  rounds_at_last_look = display_rounds;
  quiet_looks = 0;
  if (watchdog_made) {
    itimerspec looks{{0, kWatchdogLookNs}, {0, kWatchdogLookNs}};
    timer_settime(watchdog, 0, &looks, nullptr);
  }
  errno = saved_errno;
}

// A look after a close request: the end, when the display has not been heard
// from for two looks.
void OnWatchdog(int) {
  int saved_errno = errno;
  if (closing_signal == 0) EndBy(SIGALRM);  // an alarm of someone else's: its default
  if (display_rounds != rounds_at_last_look) {
    rounds_at_last_look = display_rounds;
    quiet_looks = 0;
  } else if (++quiet_looks >= kQuietLooksToEnd) {
    EndBy(closing_signal);
  }
  errno = saved_errno;
}

// The handlers above in place, from before the display is asked for a window.
void HandleCloseSignals() {
  window_shown = 0;
  closing_signal = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnCloseSignal;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
    sigaction(kCloseSignals[i], nullptr, &previous_close_actions[i]);
    // One ignored from the start (nohup, a background job) stays ignored.
    close_signal_handled[i] = previous_close_actions[i].sa_handler != SIG_IGN;
    if (close_signal_handled[i]) sigaction(kCloseSignals[i], &action, nullptr);
  }
  action.sa_handler = OnWatchdog;
  sigaction(SIGALRM, &action, &previous_alarm_action);
  sigevent looks{};
  looks.sigev_notify = SIGEV_SIGNAL;
  looks.sigev_signo = SIGALRM;
  watchdog_made = timer_create(CLOCK_MONOTONIC, &looks, &watchdog) == 0;
}

// What was there before HandleCloseSignals, back.
void ReleaseCloseSignals() {
  if (watchdog_made) timer_delete(watchdog);
  watchdog_made = false;
  for (std::size_t i = 0; i < std::size(kCloseSignals); ++i) {
    if (close_signal_handled[i]) sigaction(kCloseSignals[i], &previous_close_actions[i], nullptr);
    close_signal_handled[i] = false;
  }
  sigaction(SIGALRM, &previous_alarm_action, nullptr);
  window_shown = 0;
}

// What libraries write on standard error while the window is being opened
// (Xlib writes a refusing server's reason itself), held back so that a window
// that does not open gives one line of the program's own.
class HeldStandardError {
 public:
  HeldStandardError() {
    int ends[2];
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0) return;
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      close(saved_);
      saved_ = -1;
      return;
    }
    // Writes beyond what the pipe holds fail rather than wait for a reader.
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    held_ = ends[0];
  }
  ~HeldStandardError() { Release(); }

  // Standard error back as it was; gives what was written meanwhile.
  std::string Release() {
    std::string text;
    if (held_ < 0) return text;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    char bytes[4096];
    ssize_t n;
    while ((n = read(held_, bytes, sizeof bytes)) > 0)
      text.append(bytes, static_cast<std::size_t>(n));
    close(held_);
    held_ = -1;
    return text;
  }

 private:
  int saved_ = -1;
  int held_ = -1;
};

// The first line of text with anything in it, without its blanks at either end.
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = text.find_first_not_of(" \t\r", start);
    if (first < end) {
      std::size_t last = text.find_last_not_of(" \t\r", end - 1);
      return text.substr(first, last + 1 - first);
    }
    start = end + 1;
  }
  return "";
}

class WindowBackend : public Backend {
 public:
  WindowBackend(const Screen& screen, SDL_Window* window, int refresh_hz)
      : screen_(screen), window_(window), pacer_(std::chrono::milliseconds(1000 / refresh_hz)) {
    Present();
    window_shown = 1;
  }

  ~WindowBackend() override {
    CountRound();
    SDL_DestroyWindow(window_);
    CountRound();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // what SDL keeps for itself too
    ReleaseCloseSignals();
  }

  void Poll(KeyQueue& keys) override {
    TakeEvents(keys);
    if (pacer_.Due(screen_.Version(), FramePacer::Clock::now())) Present();
  }

  void WaitForKey(KeyQueue& keys) override {
    if (pacer_.Stale(screen_.Version())) Present();
    for (;;) {
      TakeEvents(keys);
      if (!keys.Empty()) return;
      if (pacer_.Stale(screen_.Version())) Present();
      Wait();
    }
  }

  void SetCaption(const char* text) override {
    std::string title = std::string("cgajulia: ") + text;
    SDL_SetWindowTitle(window_, title.c_str());
  }

  // The X bell on an X display; elsewhere the bell of the terminal the program
  // was started from, when there is one.
  void Bell() override {
    if (RingX11Bell(window_)) return;
    int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return;
    ssize_t ignored = write(terminal, "\a", 1);
    (void)ignored;
    close(terminal);
  }

 private:
  // Everything the display has sent, and a signal that asks the window to close.
  void TakeEvents(KeyQueue& keys) {
    CountRound();
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, keys);
    if (closing_signal != 0 && !close_key_sent_) {
      close_key_sent_ = true;
      keys.Push(kCloseKey);
    }
  }

  // Until the display has something to say or a signal comes. On X the program
  // waits on the connection itself rather than in SDL_WaitEvent: a signal then
  // ends the wait, and SDL sends itself no wake-up event to a window about to
  // be destroyed (which SDL 2.26 can answer with a fatal BadWindow).
  void Wait() {
    if (!WaitOnX11Connection(window_)) SDL_WaitEventTimeout(nullptr, kOtherWaitMs);
  }

  void Handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
      case SDL_KEYDOWN:
        TranslateSdlKey(event.key.keysym, keys);
        break;
      case SDL_QUIT:
        keys.Push(kCloseKey);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          pacer_.Invalidate();
        }
        break;
      default:
        break;
    }
  }

  void Present() {
    pacer_.Shown(screen_.Version(), FramePacer::Clock::now());
    // The surface is replaced when the window changes size, so ask each time.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    PictureRect place = FitPicture(surface->w, surface->h);
    Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    SDL_FillRect(surface, nullptr, black);
    if (place.width > 0 && place.height > 0) {
      if (!picture_ || picture_->Width() != place.width || picture_->Height() != place.height) {
        picture_.emplace(place.width, place.height);
        lit_.resize(static_cast<std::size_t>(place.width));
      }
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      DrawPicture(surface, place, black, white);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    SDL_UpdateWindowSurface(window_);
  }

  void DrawPicture(SDL_Surface* surface, const PictureRect& place, Uint32 black, Uint32 white) {
    bool direct = surface->format->BytesPerPixel == 4;
    Uint8* pixels = static_cast<Uint8*>(surface->pixels);
    for (int y = 0; y < place.height; ++y) {
      Uint8* target = pixels + static_cast<std::ptrdiff_t>(place.top + y) * surface->pitch;
      if (direct && picture_->RepeatsRowAbove(y)) {
        std::copy_n(target - surface->pitch + place.left * 4, place.width * 4,
                    target + place.left * 4);
        continue;
      }
      picture_->Row(screen_, y, lit_.data());
      for (int x = 0; x < place.width; ++x) {
        bool lit = lit_[static_cast<std::size_t>(x)] != 0;
        int column = place.left + x;
        if (direct) {
          reinterpret_cast<Uint32*>(target)[column] = lit ? white : black;
        } else if (lit) {
          SDL_Rect dot{column, place.top + y, 1, 1};
          SDL_FillRect(surface, &dot, white);
        }
      }
    }
  }

  const Screen& screen_;
  SDL_Window* window_;
  FramePacer pacer_;
  std::optional<ScaledPicture> picture_;
  std::vector<uint8_t> lit_;
  bool close_key_sent_ = false;
};

}  // namespace

std::unique_ptr<Backend> OpenWindowBackend(const Screen& screen, std::string& why_not,
                                           bool& tried) {
  tried = true;
  // Only a window system gives a window: SDL would otherwise take over the
  // machine's own monitor (KMS/DRM) even for a user logged in from elsewhere,
  // where the terminal view is what is wanted. Asking for a window system that
  // is not there makes its library complain on standard error, so only those
  // the environment names are tried. SDL_VIDEODRIVER still decides if set.
  if (!std::getenv("SDL_VIDEODRIVER")) {
    std::string drivers;
    if (std::getenv("DISPLAY")) drivers = "x11";
    if (std::getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
      why_not = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      tried = false;
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // Without this SDL backs the window's surface with an OpenGL texture, which
  // loads a whole GL driver: several times the start-up time and memory of
  // writing to the window directly, for a picture drawn a few times at most.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  HandleCloseSignals();
  HeldStandardError held;
  SDL_Window* window = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    int scale = std::max(1, std::min(usable.w / kBaseWidth, usable.h / kBaseHeight));
    window = SDL_CreateWindow("cgajulia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kBaseWidth * scale, kBaseHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  std::string written = held.Release();
  if (!window) {
    why_not = SDL_GetError();
    std::string reason = FirstLine(written);
    if (!reason.empty()) why_not += ": " + reason;
    ReleaseCloseSignals();
    return nullptr;
  }
  // The window opened: what was written is no failure's reason, and goes out as it came.
  if (!written.empty()) std::fputs(written.c_str(), stderr);
  ReportLostX11Connection();
  SDL_DisplayMode mode;
  int refresh_hz = kDefaultRefreshHz;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_hz = mode.refresh_rate;
  }
  return std::make_unique<WindowBackend>(screen, window, refresh_hz);
}
