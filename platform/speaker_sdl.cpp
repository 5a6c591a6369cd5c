// The tone as a square wave queued to SDL's audio; SDL picks the device.
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/speaker.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int16_t kAmplitude = 6000;  // about a fifth of full scale: clear, not harsh
constexpr int kLongestDrainMs = 1000;
constexpr int kDeviceSlackMs = 30;  // what the system's mixer may still hold

SDL_AudioDeviceID device = 0;
SDL_AudioSpec obtained;
int tone_freq_hz = 0;
long samples_played = 0;  // keeps the wave's phase across AudioToneFor calls

// ALSA reports a machine without a sound card on standard error by itself. SDL
// loads the same library, so a quiet handler set here holds for SDL's use too.
void QuietHandler(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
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
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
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

}  // namespace

bool AudioToneOn(int freq_hz) {
  tone_freq_hz = freq_hz;
  samples_played = 0;
  if (device != 0) return true;
  if (!SoundSystemPresent()) return false;
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioToneFor(int duration_ms) {
  if (device == 0 || duration_ms <= 0) return;
  long count = static_cast<long>(kSampleRate) * duration_ms / 1000;
  std::vector<int16_t> samples(static_cast<std::size_t>(count));
  // The wave's level flips every half period: 2 * freq flips per second.
  for (long i = 0; i < count; ++i) {
    long t = samples_played + i;
    bool high = (t * 2 * tone_freq_hz / kSampleRate) % 2 == 0;
    samples[static_cast<std::size_t>(i)] = high ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  }
  samples_played += count;
  SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

void AudioToneOff() {
  if (device == 0) return;
  // Closing the device drops what it holds, so wait until the queue and the
  // device's own buffer have played.
  Uint32 started = SDL_GetTicks();
  while (SDL_GetQueuedAudioSize(device) > 0 && SDL_GetTicks() - started < kLongestDrainMs) {
    SDL_Delay(2);
  }
  SDL_Delay(static_cast<Uint32>(2 * obtained.samples * 1000 / obtained.freq + kDeviceSlackMs));
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  device = 0;
}
