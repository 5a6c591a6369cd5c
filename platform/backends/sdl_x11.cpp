// The window's bell, its wait on the X connection, and the connection's loss.
#include "platform/backends/sdl_x11.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <cstdio>

namespace {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(CGAJULIA_X11)
Display* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
// Xlib's own report depends on the errno its last read left: one of two texts,
// over two lines.
int OnLostConnection(Display* display) {
  std::fprintf(stderr, "cgajulia: X connection to %s lost (the server went away)\n",
               DisplayString(display));
  return 0;
}
#else
void* X11DisplayOf(SDL_Window*) {
  return nullptr;
}
#endif

}  // namespace

void ReportLostX11Connection() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(CGAJULIA_X11)
  XSetIOErrorHandler(OnLostConnection);
#endif
}

bool RingX11Bell(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(CGAJULIA_X11)
  if (Display* display = X11DisplayOf(window)) {
    XBell(display, 0);
    XFlush(display);
    return true;
  }
#endif
  (void)window;
  return false;
}

bool WaitOnX11Connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(CGAJULIA_X11)
  if (Display* display = X11DisplayOf(window)) {
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, -1);
    return true;
  }
#endif
  (void)window;
  return false;
}
