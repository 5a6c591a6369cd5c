// The SDL2 window: the screen at its true 4:3 shape, letterboxed in whatever
// size the window has, lit pixels white on black. Drawn straight into the
// window's own surface, the lightest way SDL has to put pixels on the screen.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/picture.h"
#include "platform/backends/sdl_keys.h"

namespace {

constexpr int kBaseWidth = 640;  // the 4:3 size the window's default is a multiple of
constexpr int kBaseHeight = 480;
constexpr int kDefaultRefreshHz = 60;
constexpr int kCloseKey = 27;  // the close button counts as Escape

class WindowBackend : public Backend {
 public:
  WindowBackend(const Screen& screen, SDL_Window* window, int refresh_hz)
      : screen_(screen), window_(window), pacer_(std::chrono::milliseconds(1000 / refresh_hz)) {
    Present();
  }

  ~WindowBackend() override {
    std::signal(SIGHUP, SIG_DFL);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // what SDL keeps for itself too
  }

  void Poll(KeyQueue& keys) override {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, keys);
    if (pacer_.Due(screen_.Version(), FramePacer::Clock::now())) Present();
  }

  void WaitForKey(KeyQueue& keys) override {
    if (pacer_.Stale(screen_.Version())) Present();
    while (keys.Empty()) {
      SDL_Event event;
      if (!SDL_WaitEvent(&event)) return;
      Handle(event, keys);
      while (SDL_PollEvent(&event)) Handle(event, keys);
      if (pacer_.Stale(screen_.Version())) Present();
    }
  }

  void SetCaption(const char* text) override {
    std::string title = std::string("cgajulia: ") + text;
    SDL_SetWindowTitle(window_, title.c_str());
  }

 private:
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
};

// SDL turns SIGINT and SIGTERM into a quit event, which the program takes as
// a key; a hang-up is passed on as SIGTERM so that it ends the same clean way.
void OnHangUp(int) {
  std::raise(SIGTERM);
}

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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why_not = SDL_GetError();
    return nullptr;
  }
  SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = std::max(1, std::min(usable.w / kBaseWidth, usable.h / kBaseHeight));
  SDL_Window* window =
      SDL_CreateWindow("cgajulia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kBaseWidth * scale, kBaseHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window) {
    why_not = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::signal(SIGHUP, OnHangUp);
  SDL_DisplayMode mode;
  int refresh_hz = kDefaultRefreshHz;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_hz = mode.refresh_rate;
  }
  return std::make_unique<WindowBackend>(screen, window, refresh_hz);
}
