// The displays of a program that only draws (the renderer, the benchmarks, the
// fuzzers): the in-memory one, and no speaker, so that it links no window,
// terminal or audio library.
#include "platform/backend.h"

std::unique_ptr<Backend> OpenDisplayBackend(const Screen&, std::string&) {
  return OpenMemoryBackend();
}

std::unique_ptr<Speaker> OpenAudioSpeaker(int, std::string& why_not) {
  why_not = "this program plays no sound";
  return nullptr;
}
