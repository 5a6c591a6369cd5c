// The display, keyboard and speaker services over one screen, one display
// backend and, while the tone sounds, one speaker.
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/services.h"

namespace {

constexpr uint32_t kDriverMagic = 0x42474944;  // the library's mark on its images

constexpr DriverImage kCgaImage{"CGA/MCGA", kDriverMagic};
constexpr DriverImage kEgaVgaImage{"EGA/VGA", kDriverMagic};
constexpr DriverImage kHerculesImage{"Hercules", kDriverMagic};
constexpr DriverImage kAttImage{"AT&T", kDriverMagic};
constexpr DriverImage kPc3270Image{"IBM 3270", kDriverMagic};

constexpr Aspect kCgaHighAspect{4167, 10000};
constexpr uint16_t kMaxColour = 1;

constexpr auto kLookInterval = std::chrono::milliseconds(1);

// Ends the program on a failure it cannot go on from: the display is closed,
// the program's name and the message go to standard error as one line, status 1.
[[noreturn]] void ExitWithMessage(const std::string& message) {
  CloseDisplay();
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  std::exit(1);
}

// While the tracer draws, the display is asked at most once a millisecond and
// KeyWaiting answers from the queue between looks. Once a key has been read,
// every call asks it: the keys still waiting are to be read, not left behind.
bool LookForKeys() {
  bool every_call = platform.poll_stride <= 1 || platform.keys_read;
  platform.calls_before_look = every_call ? 1 : platform.poll_stride;
  if (!every_call) {
    auto now = std::chrono::steady_clock::now();
    if (now - platform.last_look < kLookInterval) return false;
    platform.last_look = now;
  }
  if (platform.scripted_keys) platform.scripted_keys(platform.keys);
  if (platform.backend) platform.backend->Poll(platform.keys);
  return !platform.keys.Empty();
}

}  // namespace

// Never destroyed: when something outside the program ends the process (Xlib
// does when the X server goes away), destructors must not call back into a
// display that is already gone. The terminal view restores itself at exit.
PlatformState& platform = *new PlatformState;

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
    ExitWithMessage("graphics mode " + std::to_string(mode) + " of driver " +
                    std::to_string(driver) + " is not available");
  }
  CloseDisplay();
  if (!platform.screen) {
    platform.screen.emplace();
    if (!platform.screen->Reserved()) {
      platform.screen.reset();
      ExitWithMessage(kNoRoomForTheScreen);
    }
  }
  platform.screen->Clear();
  platform.keys.Clear();
  platform.key_waiting_calls = 0;
  platform.calls_before_look = 1;
  platform.keys_read = false;
  std::string why_not;
  platform.backend = platform.memory_display_wanted ? OpenMemoryBackend()
                                                    : OpenDisplayBackend(*platform.screen, why_not);
  if (!platform.backend) ExitWithMessage("cannot draw: " + why_not);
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
  platform.screen->Clear();
}
uint16_t ReadPixel(PixelPos p) {
  return platform.screen->IsLit(p) ? kMaxColour : 0;
}
void PlotPixel(PixelPos p, uint16_t colour) {
  platform.screen->Set(p, (colour & kMaxColour) != 0);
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
  platform.keys_read = true;
  platform.calls_before_look = 1;
  if (platform.keys.Empty() && platform.backend) platform.backend->WaitForKey(platform.keys);
  return platform.keys.Empty() ? 0 : platform.keys.Pop();
}

void ToneOn(int freq_hz) {
  platform.tone_on = true;
  std::string why_not;
  platform.speaker = OpenAudioSpeaker(freq_hz, why_not);
  if (!platform.speaker && platform.backend) platform.backend->Bell();
}

void Pause(int delay_ms) {
  if (platform.tone_on && platform.speaker) platform.speaker->Play(delay_ms);
  if (platform.backend) {
    platform.backend->Delay(delay_ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  }
}

void ToneOff() {
  if (platform.speaker) platform.speaker->Drain();
  platform.speaker.reset();
  platform.tone_on = false;
}
