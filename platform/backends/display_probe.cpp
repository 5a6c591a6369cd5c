// The native display: the window first, the terminal where no window opens,
// saying why when a window system was there and refused.
#include "platform/backend.h"

std::unique_ptr<Backend> OpenDisplayBackend(const Screen& screen, std::string& why_not) {
  std::string no_window;
  bool window_tried = false;
  std::unique_ptr<Backend> backend = OpenWindowBackend(screen, no_window, window_tried);
  if (backend) return backend;
  std::string no_terminal;
  backend = OpenTerminalBackend(screen, window_tried ? "no window: " + no_window : "", no_terminal);
  if (!backend) why_not = "no window (" + no_window + ") and no terminal (" + no_terminal + ")";
  return backend;
}
