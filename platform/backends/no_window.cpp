// Built without SDL2: there is no window to open and no audio device; the
// display's own bell serves for the tone.
#include "platform/backend.h"

std::unique_ptr<Backend> OpenWindowBackend(const Screen&, std::string& why_not, bool& tried) {
  why_not = "cgajulia was built without SDL2";
  tried = false;
  return nullptr;
}

std::unique_ptr<Speaker> OpenAudioSpeaker(int, std::string& why_not) {
  why_not = "cgajulia was built without SDL2";
  return nullptr;
}
