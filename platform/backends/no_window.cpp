// Built without SDL2: there is no window to open.
#include "platform/backend.h"

std::unique_ptr<Backend> OpenWindowBackend(const Screen&, std::string& why_not) {
  why_not = "cgajulia was built without SDL2";
  return nullptr;
}
