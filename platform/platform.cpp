// The platform services over one screen and one display backend.
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "platform/testing.h"

namespace {

constexpr uint32_t kDriverMagic = 0x42474944;  // the library's mark on its images

constexpr DriverImage kCgaImage{"CGA/MCGA", kDriverMagic};
constexpr DriverImage kEgaVgaImage{"EGA/VGA", kDriverMagic};
constexpr DriverImage kHerculesImage{"Hercules", kDriverMagic};
constexpr DriverImage kAttImage{"AT&T", kDriverMagic};
constexpr DriverImage kPc3270Image{"IBM 3270", kDriverMagic};

constexpr int16_t kCgaDriver = 1;
constexpr int16_t kCgaHighMode = 4;
constexpr Aspect kCgaHighAspect{4167, 10000};
constexpr uint16_t kMaxColour = 1;

constexpr auto kLookInterval = std::chrono::milliseconds(1);

using Clock = std::chrono::steady_clock;

struct Platform {
  bool registered[kDriverImageCount] = {};
  bool memory_display_wanted = false;
  Screen screen;
  std::unique_ptr<Backend> backend;
  KeyQueue keys;
  long key_waiting_calls = 0;
  int calls_before_look = 1;
  Clock::time_point last_look{};
  bool tone_on = false;
  bool tone_audible = false;
  int argc = 0;
  char** argv = nullptr;
  uint64_t random_state[4] = {1, 2, 3, 4};
  std::string chosen_command;
};

// Never destroyed: when something outside the program ends the process (Xlib
// does when the X server goes away), destructors must not call back into a
// display that is already gone. The terminal view restores itself at exit.
Platform& platform = *new Platform;

// The keyboard, asked at most once a millisecond; between looks KeyWaiting
// answers from the queue.
bool LookForKeys() {
  if (!platform.backend) return false;
  int stride = platform.backend->PollStride();
  platform.calls_before_look = stride;
  if (stride > 1) {
    Clock::time_point now = Clock::now();
    if (now - platform.last_look < kLookInterval) return false;
    platform.last_look = now;
  }
  platform.backend->Poll(platform.keys);
  return !platform.keys.Empty();
}

// xoshiro256**, seeded through splitmix64.
uint64_t NextRandom() {
  uint64_t* s = platform.random_state;
  auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  uint64_t result = rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

}  // namespace

const DriverImage* const kDriverImages[kDriverImageCount] = {
    &kCgaImage, &kEgaVgaImage, &kHerculesImage, &kAttImage, &kPc3270Image};

int RegisterDriver(const DriverImage& image) {
  for (int i = 0; i < kDriverImageCount; ++i) {
    if (&image == kDriverImages[i] && image.Magic == kDriverMagic) {
      platform.registered[i] = true;
      return i + 1;
    }
  }
  return -1;
}

void InitGraph(int16_t driver, int16_t mode, const char*) {
  if (driver != kCgaDriver || mode != kCgaHighMode || !platform.registered[0]) {
    std::fprintf(stderr, "cgajulia: graphics mode %d of driver %d is not available\n", mode,
                 driver);
    std::exit(1);
  }
  CloseDisplay();
  platform.screen.Clear();
  platform.keys.Clear();
  platform.key_waiting_calls = 0;
  platform.calls_before_look = 1;
  if (platform.memory_display_wanted) {
    platform.backend = OpenMemoryBackend(platform.screen);
    return;
  }
  // The window first; the terminal where no window opens.
  std::string no_window;
  std::string no_terminal;
  platform.backend = OpenWindowBackend(platform.screen, no_window);
  if (!platform.backend) platform.backend = OpenTerminalBackend(platform.screen, no_terminal);
  if (!platform.backend) {
    std::fprintf(stderr, "cgajulia: cannot draw: no window (%s) and no terminal (%s)\n",
                 no_window.c_str(), no_terminal.c_str());
    std::exit(1);
  }
}

Aspect DisplayAspect() {
  return kCgaHighAspect;
}
int16_t DisplayMaxX() {
  return Screen::kWidth - 1;
}
int16_t DisplayMaxY() {
  return Screen::kHeight - 1;
}
uint16_t DisplayMaxColour() {
  return kMaxColour;
}
void ClearDisplay() {
  platform.screen.Clear();
}
uint16_t ReadPixel(PixelPos p) {
  return platform.screen.IsLit(p) ? kMaxColour : 0;
}
void PlotPixel(PixelPos p, uint16_t colour) {
  platform.screen.Set(p, (colour & kMaxColour) != 0);
}

void ShowCaption(const char* text) {
  if (platform.backend) platform.backend->SetCaption(text);
}

void CloseDisplay() {
  if (platform.tone_on) ToneOff();
  platform.backend.reset();
}

bool KeyWaiting() {
  ++platform.key_waiting_calls;
  if (!platform.keys.Empty()) return true;
  if (--platform.calls_before_look > 0) return false;
  return LookForKeys();
}

int ReadKeyChar() {
  if (platform.keys.Empty() && platform.backend) platform.backend->WaitForKey(platform.keys);
  return platform.keys.Empty() ? 0 : platform.keys.Pop();
}

void ToneOn(int freq_hz) {
  platform.tone_on = true;
  platform.tone_audible = AudioToneOn(freq_hz);
  if (!platform.tone_audible && platform.backend) platform.backend->Bell();
}

void Pause(int delay_ms) {
  if (platform.tone_on && platform.tone_audible) AudioToneFor(delay_ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
}

void ToneOff() {
  if (platform.tone_audible) AudioToneOff();
  platform.tone_on = false;
  platform.tone_audible = false;
}

void SeedFromClock() {
  SeedRandom(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void SeedRandom(uint64_t seed) {
  for (uint64_t& word : platform.random_state) {
    seed += 0x9e3779b97f4a7c15u;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    word = z ^ (z >> 31);
  }
}

double RandomUnit() {
  return static_cast<double>(NextRandom() >> 11) * 0x1.0p-53;
}

int RandomBelow(int n) {
  if (n <= 1) return 0;
  // Rejecting the few values below 2^64 mod n leaves a whole number of copies
  // of 0 .. n-1, so none is favoured.
  uint64_t bound = static_cast<uint64_t>(n);
  // The tracer's coin: a power of two needs no rejection and no division.
  if ((bound & (bound - 1)) == 0) return static_cast<int>(NextRandom() & (bound - 1));
  uint64_t threshold = (0 - bound) % bound;
  uint64_t x;
  do {
    x = NextRandom();
  } while (x < threshold);
  return static_cast<int>(x % bound);
}

void TakeCommandLine(int argc, char** argv) {
  platform.argc = argc;
  platform.argv = argv;
  // A reader that has gone away must not end the program with a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

int ArgumentCount() {
  return platform.argc > 0 ? platform.argc - 1 : 0;
}

const char* ArgumentText(int i) {
  return i >= 1 && i < platform.argc ? platform.argv[i] : "";
}

void WriteNumberLine(long n) {
  // A reader that has gone or a closed output loses the number; say so, where
  // the user can still see it, rather than pass over it in silence.
  if (std::printf("%ld\n", n) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cgajulia: cannot write the position %ld: %s\n", n, std::strerror(errno));
    std::clearerr(stdout);
  }
}

void NoteChosenParameter(const char* command) {
  platform.chosen_command = command;
}

void ExitProgram(int status) {
  CloseDisplay();
  // After the display, so that the line lands on the terminal the user sees
  // and not on the terminal view's alternate screen.
  if (!platform.chosen_command.empty()) {
    std::fprintf(stderr, "cgajulia: c was chosen; to draw it again: %s\n",
                 platform.chosen_command.c_str());
  }
  std::exit(status);
}

// --- For tests and benchmarks -------------------------------------------------

void UseMemoryDisplay() {
  platform.memory_display_wanted = true;
}
long KeyWaitingCalls() {
  return platform.key_waiting_calls;
}
const Screen& DisplayScreen() {
  return platform.screen;
}
