// Reports every bell rung on the X display: "ready" once it is listening, then
// "bell" for each bell, one line each. For the process tests, which check that
// the program rings the bell where it has no audio device.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  int opcode, event_base, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) return 1;
  XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == event_base &&
        reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify) {
      std::puts("bell");
      std::fflush(stdout);
    }
  }
}
