// The SDL2 window: the screen at its true 4:3 shape, letterboxed in whatever
// size the window has, lit pixels white on black. Drawn straight into the
// window's own surface, the lightest way SDL has to put pixels on the screen.
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr int kBaseWidth = 640;  // the 4:3 size the window's default is a multiple of
constexpr int kBaseHeight = 480;
constexpr int kDefaultRefreshHz = 60;
constexpr int kCloseKey = 27;  // the close button counts as Escape

// The program's code for a key outside ASCII: the PC's scan code where it has one.
int ExtendedCode(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_F1:
      return 59;
    case SDL_SCANCODE_F2:
      return 60;
    case SDL_SCANCODE_F3:
      return 61;
    case SDL_SCANCODE_F4:
      return 62;
    case SDL_SCANCODE_F5:
      return 63;
    case SDL_SCANCODE_F6:
      return 64;
    case SDL_SCANCODE_F7:
      return 65;
    case SDL_SCANCODE_F8:
      return 66;
    case SDL_SCANCODE_F9:
      return 67;
    case SDL_SCANCODE_F10:
      return 68;
    case SDL_SCANCODE_F11:
      return 133;
    case SDL_SCANCODE_F12:
      return 134;
    case SDL_SCANCODE_HOME:
      return 71;
    case SDL_SCANCODE_UP:
      return 72;
    case SDL_SCANCODE_PAGEUP:
      return 73;
    case SDL_SCANCODE_LEFT:
      return 75;
    case SDL_SCANCODE_RIGHT:
      return 77;
    case SDL_SCANCODE_END:
      return 79;
    case SDL_SCANCODE_DOWN:
      return 80;
    case SDL_SCANCODE_PAGEDOWN:
      return 81;
    case SDL_SCANCODE_INSERT:
      return 82;
    case SDL_SCANCODE_DELETE:
      return 83;
    default:
      return static_cast<int>(code) & 0xFF;
  }
}

bool IsModifierAlone(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

void PushKey(const SDL_Keysym& key, KeyQueue& keys) {
  if (IsModifierAlone(key.sym)) return;
  if (key.sym > 0 && key.sym < 128 && key.sym != SDLK_DELETE) {
    int ch = key.sym;
    bool letter = ch >= 'a' && ch <= 'z';
    if (letter && (key.mod & KMOD_CTRL)) {
      ch = ch - 'a' + 1;
    } else if (letter && (key.mod & (KMOD_SHIFT | KMOD_CAPS))) {
      ch = ch - 'a' + 'A';
    }
    keys.Push(ch);
    return;
  }
  keys.Push(0, ExtendedCode(key.scancode));
}

class WindowBackend : public Backend {
 public:
  WindowBackend(const Screen& screen, SDL_Window* window, int refresh_hz)
      : screen_(screen), window_(window), frame_ms_(1000 / refresh_hz) {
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
    if ((must_redraw_ || screen_.Version() != shown_version_) &&
        SDL_GetTicks64() - last_present_ms_ >= static_cast<Uint64>(frame_ms_)) {
      Present();
    }
  }

  void WaitForKey(KeyQueue& keys) override {
    if (must_redraw_ || screen_.Version() != shown_version_) Present();
    while (keys.Empty()) {
      SDL_Event event;
      if (!SDL_WaitEvent(&event)) return;
      Handle(event, keys);
      while (SDL_PollEvent(&event)) Handle(event, keys);
      if (must_redraw_) Present();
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
        PushKey(event.key.keysym, keys);
        break;
      case SDL_QUIT:
        keys.Push(kCloseKey);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          must_redraw_ = true;
        }
        break;
      default:
        break;
    }
  }

  void Present() {
    must_redraw_ = false;
    last_present_ms_ = SDL_GetTicks64();
    shown_version_ = screen_.Version();
    // The surface is replaced when the window changes size, so ask each time.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    int width = surface->w;
    int height = surface->h;
    int picture_width = width;
    int picture_height = width * 3 / 4;
    if (picture_height > height) {
      picture_height = height;
      picture_width = height * 4 / 3;
    }
    int left = (width - picture_width) / 2;
    int top = (height - picture_height) / 2;
    Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    SDL_FillRect(surface, nullptr, black);
    if (picture_width > 0 && picture_height > 0) {
      if (columns_.size() != static_cast<std::size_t>(picture_width)) {
        columns_ = Spans(picture_width, Screen::kWidth);
      }
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      DrawPicture(surface, left, top, picture_height, black, white);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    SDL_UpdateWindowSurface(window_);
  }

  void DrawPicture(SDL_Surface* surface, int left, int top, int picture_height, Uint32 black,
                   Uint32 white) {
    std::vector<Span> rows = Spans(picture_height, Screen::kHeight);
    bool direct = surface->format->BytesPerPixel == 4;
    Uint8* pixels = static_cast<Uint8*>(surface->pixels);
    uint64_t line[Screen::kWords];
    for (int y = 0; y < picture_height; ++y) {
      Span row = rows[static_cast<std::size_t>(y)];
      Uint8* target = pixels + static_cast<std::ptrdiff_t>(top + y) * surface->pitch;
      if (direct && y > 0 && row.first == rows[static_cast<std::size_t>(y - 1)].first &&
          row.last == rows[static_cast<std::size_t>(y - 1)].last) {
        std::copy_n(target - surface->pitch + left * 4, columns_.size() * 4, target + left * 4);
        continue;
      }
      // A lit pixel anywhere under a window pixel lights it, so none is lost
      // when the window is smaller than the screen.
      for (int w = 0; w < Screen::kWords; ++w) {
        line[w] = 0;
        for (int sy = row.first; sy < row.last; ++sy) line[w] |= screen_.RowWord(sy, w);
      }
      for (std::size_t x = 0; x < columns_.size(); ++x) {
        bool lit = false;
        for (int sx = columns_[x].first; sx < columns_[x].last && !lit; ++sx) {
          lit = (line[sx / 64] >> (sx % 64)) & 1u;
        }
        int column = left + static_cast<int>(x);
        if (direct) {
          reinterpret_cast<Uint32*>(target)[column] = lit ? white : black;
        } else if (lit) {
          SDL_Rect dot{column, top + y, 1, 1};
          SDL_FillRect(surface, &dot, white);
        }
      }
    }
  }

  const Screen& screen_;
  SDL_Window* window_;
  int frame_ms_;
  bool must_redraw_ = false;
  Uint64 last_present_ms_ = 0;
  uint64_t shown_version_ = 0;
  std::vector<Span> columns_;
};

// SDL turns SIGINT and SIGTERM into a quit event, which the program takes as
// a key; a hang-up is passed on as SIGTERM so that it ends the same clean way.
void OnHangUp(int) {
  std::raise(SIGTERM);
}

}  // namespace

std::unique_ptr<Backend> OpenWindowBackend(const Screen& screen, std::string& why_not) {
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
