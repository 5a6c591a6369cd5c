// The speaker: the tone as a square wave queued to SDL's audio; SDL picks the device.
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int16_t kAmplitude = 6000;  // about a fifth of full scale: clear, not harsh
constexpr int kLongestDrainMs = 1000;
constexpr int kDeviceSlackMs = 30;  // what the system's mixer may still hold

// The driver SDL_AUDIODRIVER names, or null; SDL takes an empty one as unset.
const char* ChosenDriver() {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  return chosen && *chosen ? chosen : nullptr;
}

// ALSA reports a machine without a sound card on standard error by itself. SDL
// loads the same library, so a quiet handler set here holds for SDL's use too.
void QuietHandler(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* chosen = ChosenDriver();
  if (chosen && !std::strstr(chosen, "alsa")) return;  // SDL will not load it
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(QuietHandler);
}

// Whether any sound system is there for SDL to find. Without one, asking SDL
// costs start-up time and a megabyte or two of memory for a tone nobody hears.
bool SoundSystemPresent() {
  if (ChosenDriver() || std::getenv("PULSE_SERVER")) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    for (const char* socket : {"/pulse/native", "/pipewire-0"}) {
      if (access((std::string(runtime) + socket).c_str(), F_OK) == 0) return true;
    }
  }
  DIR* devices = opendir("/dev/snd");
  if (!devices) return false;
  bool found = false;
  while (dirent* entry = readdir(devices)) {
    if (std::strncmp(entry->d_name, "pcm", 3) == 0) found = true;
  }
  closedir(devices);
  return found;
}

class AudioSpeaker : public Speaker {
 public:
  AudioSpeaker(SDL_AudioDeviceID device, const SDL_AudioSpec& obtained, int freq_hz)
      : device_(device), obtained_(obtained), freq_hz_(freq_hz) {
    SDL_PauseAudioDevice(device_, 0);
  }

  ~AudioSpeaker() override {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  void Play(int duration_ms) override {
    if (duration_ms <= 0) return;
    long count = static_cast<long>(obtained_.freq) * duration_ms / 1000;
    std::vector<int16_t> samples(static_cast<std::size_t>(count));
    // The wave's level flips every half period: 2 * freq flips per second.
    for (long i = 0; i < count; ++i) {
      long t = samples_played_ + i;
      bool high = (t * 2 * freq_hz_ / obtained_.freq) % 2 == 0;
      samples[static_cast<std::size_t>(i)] = high ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    }
    samples_played_ += count;
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
  }

  void Drain() override {
    // Closing the device drops what it holds, so wait until the queue and the
    // device's own buffer have played.
    Uint32 started = SDL_GetTicks();
    while (SDL_GetQueuedAudioSize(device_) > 0 && SDL_GetTicks() - started < kLongestDrainMs) {
      SDL_Delay(2);
    }
    SDL_Delay(static_cast<Uint32>(2 * obtained_.samples * 1000 / obtained_.freq + kDeviceSlackMs));
  }

 private:
  SDL_AudioDeviceID device_;
  SDL_AudioSpec obtained_;
  int freq_hz_;
  long samples_played_ = 0;  // keeps the wave's phase across Play calls
};

}  // namespace

std::unique_ptr<Speaker> OpenAudioSpeaker(int freq_hz, std::string& why_not) {
  if (!SoundSystemPresent()) {
    why_not = "no sound system";
    return nullptr;
  }
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why_not = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    why_not = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<AudioSpeaker>(device, obtained, freq_hz);
}
