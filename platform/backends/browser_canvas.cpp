// The browser page: the screen on a canvas at its true 4:3 shape, the page's
// keyboard and taps as keys, and the tone through Web Audio. The program runs
// as one straight pass; every wait here hands the browser its event loop back
// (through Asyncify), so the page keeps drawing and taking input meanwhile.
//
// The page (web/) provides the canvas element `#screen` inside `#screen-box`
// and `Module.page`, through which the program's caption and notes reach it.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/picture.h"

// clang-format off

// Takes keys and taps from the whole page, except while one of the page's own
// fields has the focus. Each key becomes one or two of the program's characters.
EM_JS(void, cgajulia_listen, (), {
  var page = Module.page;
  page.keys = [];
  page.resized = false;
  page.wake = null;
  var extended = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134, Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77,
    End: 79, ArrowDown: 80, PageDown: 81, Insert: 82, Delete: 83
  };
  var named = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  var modifiers = ["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock",
                   "NumLock", "ScrollLock", "Fn", "Dead", "Unidentified", "Process"];
  function wake() {
    if (page.wake) { var w = page.wake; page.wake = null; w(); }
  }
  function push(codes) {
    if (page.keys.length + codes.length > 64) return;
    page.keys.push.apply(page.keys, codes);
    wake();
  }
  function unlockAudio() {
    try {
      if (!page.audio) page.audio = new AudioContext();
      if (page.audio.state === "suspended") page.audio.resume();
    } catch (e) {}
  }
  function codesOf(event) {
    var key = event.key;
    if (modifiers.indexOf(key) >= 0) return null;
    if (key in named) return [named[key]];
    if (key in extended) return [0, extended[key]];
    if (key.length === 1) {
      var ch = key.charCodeAt(0);
      if (ch >= 128) return [0, 0];
      var lower = key.toLowerCase();
      if (event.ctrlKey && lower >= "a" && lower <= "z") return [lower.charCodeAt(0) - 96];
      return [ch];
    }
    return [0, 0];
  }
  function take(event) {
    if (page.ended || event.metaKey) return;
    var codes = codesOf(event);
    if (!codes) return;
    // The browser's own keys (reload, full screen, developer tools) still work.
    var browsers = ["F5", "F11", "F12"];
    if (event.preventDefault && !event.ctrlKey && !event.altKey &&
        browsers.indexOf(event.key) < 0) {
      event.preventDefault();
    }
    push(codes);
  }
  page.onKeyDown = function(event) {
    var target = event.target;
    if (target && (target.tagName === "INPUT" || target.tagName === "BUTTON")) return;
    unlockAudio();
    take(event);
  };
  page.onTap = function(event) {
    if (page.ended) return;
    unlockAudio();
    event.preventDefault();
    push([32]);
  };
  page.onResize = function() {
    page.resized = true;
    wake();
  };
  document.addEventListener("keydown", page.onKeyDown);
  document.getElementById("screen-box").addEventListener("pointerdown", page.onTap);
  window.addEventListener("resize", page.onResize);
  // What was typed or tapped while the program loaded is waiting for it, as
  // keys typed ahead are for a program in a terminal.
  var early = page.stopEarlyInput ? page.stopEarlyInput() : [];
  early.forEach(function(event) {
    if (event.tap) push([32]);
    else take(event);
  });
});

// The next key character waiting, or -1.
EM_JS(int, cgajulia_next_key, (), {
  var keys = Module.page.keys;
  return keys.length ? keys.shift() : -1;
});

// True once after the page changed size.
EM_JS(int, cgajulia_take_resize, (), {
  var page = Module.page;
  var resized = page.resized;
  page.resized = false;
  return resized ? 1 : 0;
});

// The room for the picture, in device pixels: width * 65536 + height.
EM_JS(int, cgajulia_room, (), {
  var box = document.getElementById("screen-box");
  var ratio = window.devicePixelRatio || 1;
  var width = Math.max(1, Math.min(32767, Math.floor(box.clientWidth * ratio)));
  var height = Math.max(1, Math.min(32767, Math.floor(box.clientHeight * ratio)));
  return width * 65536 + height;
});

// Sizes the canvas to width x height pixels shown `scale` device pixels each.
EM_JS(void, cgajulia_size_canvas, (int width, int height, int scale), {
  var canvas = document.getElementById("screen");
  var ratio = window.devicePixelRatio || 1;
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = (width * scale / ratio) + "px";
  canvas.style.height = (height * scale / ratio) + "px";
  Module.page.context = canvas.getContext("2d", { alpha: false });
});

EM_JS(void, cgajulia_put_picture, (const uint32_t* pixels, int width, int height), {
  var page = Module.page;
  var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
  page.context.putImageData(new ImageData(bytes, width, height), 0, 0);
  page.framesShown = (page.framesShown || 0) + 1;
  if (page.onFrame) page.onFrame();
});

EM_JS(void, cgajulia_set_caption, (const char* text), {
  Module.page.caption(UTF8ToString(text));
});

EM_JS(void, cgajulia_waiting, (), {
  Module.page.waiting();
});

EM_JS(int, cgajulia_frame_ms, (), {
  return Math.max(4, Math.min(100, Math.round(Module.page.frameMs || 16)));
});

// Hands the event loop back to the browser for one turn. A message, unlike a
// timer, is not held back to 4 ms when timers nest, so drawing loses little.
// The program goes on through callUserCallback (which emscripten_sleep brings
// in), so that its exit from there is taken quietly.
EM_JS(void, cgajulia_yield, (), {
  var page = Module.page;
  if (!page.channel) page.channel = new MessageChannel();
  Asyncify.handleSleep(function(wakeUp) {
    page.channel.port1.onmessage = function() { callUserCallback(wakeUp); };
    page.channel.port2.postMessage(0);
  });
});

// Sleeps until a key or a change of size arrives.
EM_JS(void, cgajulia_wait_for_input, (), {
  var page = Module.page;
  // Called again when the program is rewound, which must reach handleSleep too.
  Asyncify.handleSleep(function(wakeUp) {
    if (page.keys.length || page.resized) {
      wakeUp();
      return;
    }
    page.wake = function() { callUserCallback(wakeUp); };
  });
});

// The seed the address fixes for reproducing a picture, or -1.
EM_JS(double, cgajulia_page_seed, (), {
  var seed = Module.page ? Module.page.seed : -1;
  return typeof seed === "number" && seed >= 0 ? seed : -1;
});

// Starts a square wave at freq_hz; false where the browser allows no sound yet.
EM_JS(int, cgajulia_tone_on, (int freq_hz), {
  var page = Module.page;
  try {
    // Without a key or a tap first the browser would refuse the sound, and
    // say so in its console.
    var active = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    if (!page.audio && active) page.audio = new AudioContext();
    var audio = page.audio;
    if (!audio || audio.state !== "running") return 0;
    var wave = audio.createOscillator();
    var level = audio.createGain();
    wave.type = "square";
    wave.frequency.value = freq_hz;
    level.gain.value = 0.2;
    wave.connect(level).connect(audio.destination);
    // The audio clock runs on beside the script: read once, so that the tone
    // starts where its length is counted from.
    var now = audio.currentTime;
    page.tone = { wave: wave, level: level, start: now, end: now, freq: freq_hz };
    wave.start(page.tone.start);
    wave.stop(page.tone.end);
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, cgajulia_tone_for, (int duration_ms), {
  var tone = Module.page.tone;
  if (!tone) return;
  tone.end += duration_ms / 1000;
  tone.wave.stop(tone.end);
});

// Milliseconds until the tone has played in full, and the tone's record kept.
EM_JS(int, cgajulia_tone_left_ms, (), {
  var page = Module.page;
  var tone = page.tone;
  if (!tone) return 0;
  return Math.max(0, Math.ceil((tone.end - page.audio.currentTime) * 1000));
});

EM_JS(void, cgajulia_tone_done, (), {
  var page = Module.page;
  var tone = page.tone;
  if (!tone) return;
  page.tones = page.tones || [];
  page.tones.push({ freq: tone.freq, ms: Math.round((tone.end - tone.start) * 1000) });
  tone.wave.disconnect();
  tone.level.disconnect();
  page.tone = null;
});

EM_JS(void, cgajulia_no_sound, (), {
  Module.page.noSound();
});

// clang-format on

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaseWidth = 640;  // the 4:3 size the picture is a whole multiple of
constexpr int kBaseHeight = 480;
constexpr uint32_t kWhite = 0xffffffffu;  // RGBA in memory order
constexpr uint32_t kBlack = 0xff000000u;
constexpr int kToneSlackMs = 5;  // what the audio output may still hold

class CanvasBackend : public Backend {
 public:
  explicit CanvasBackend(const Screen& screen)
      : screen_(screen),
        frame_(std::chrono::milliseconds(cgajulia_frame_ms())),
        pacer_(Clock::duration::zero()) {
    Layout();
    Present();
  }

  // The page keeps showing the last picture after the program has ended.
  ~CanvasBackend() override { Present(); }

  void Poll(KeyQueue& keys) override {
    TakeInput(keys);
    Clock::time_point now = Clock::now();
    // Keys and frames reach the page only between turns of its event loop.
    if (now - last_yield_ < frame_) return;
    if (pacer_.Stale(screen_.Version())) Present();
    cgajulia_yield();
    last_yield_ = Clock::now();
    TakeInput(keys);
    // The display's rate is known only some frames after the page opened.
    frame_ = std::chrono::milliseconds(cgajulia_frame_ms());
  }

  void WaitForKey(KeyQueue& keys) override {
    Present();
    TakeInput(keys);
    if (keys.Empty()) cgajulia_waiting();
    while (keys.Empty()) {
      cgajulia_wait_for_input();
      TakeInput(keys);
    }
  }

  void SetCaption(const char* text) override { cgajulia_set_caption(text); }

  void Bell() override { cgajulia_no_sound(); }

  void Delay(int delay_ms) override { emscripten_sleep(static_cast<unsigned>(delay_ms)); }

 private:
  void TakeInput(KeyQueue& keys) {
    if (cgajulia_take_resize()) {
      Layout();
      Present();
    }
    for (int ch = cgajulia_next_key(); ch >= 0; ch = cgajulia_next_key()) {
      // An extended key arrives as 0 and its code in turn.
      if (ch == 0) {
        int code = cgajulia_next_key();
        keys.Push(0, code < 0 ? 0 : code);
      } else {
        keys.Push(ch);
      }
    }
  }

  // A whole multiple of 640x480 where the page has room for one; below that,
  // the largest 4:3 picture that fits.
  void Layout() {
    int room = cgajulia_room();
    int width = room / 65536;
    int height = room % 65536;
    int scale = std::min(width / kBaseWidth, height / kBaseHeight);
    if (scale >= 1) {
      width = kBaseWidth;
      height = kBaseHeight;
    } else {
      PictureRect fit = FitPicture(width, height);
      width = std::max(1, fit.width);
      height = std::max(1, fit.height);
      scale = 1;
    }
    picture_ = std::make_unique<ScaledPicture>(width, height);
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBlack);
    lit_.assign(static_cast<std::size_t>(width), 0);
    cgajulia_size_canvas(width, height, scale);
  }

  void Present() {
    Clock::time_point now = Clock::now();
    pacer_.Shown(screen_.Version(), now);
    std::size_t width = static_cast<std::size_t>(picture_->Width());
    for (int y = 0; y < picture_->Height(); ++y) {
      uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * width;
      if (picture_->RepeatsRowAbove(y)) {
        std::memcpy(row, row - width, width * sizeof(uint32_t));
        continue;
      }
      picture_->Row(screen_, y, lit_.data());
      for (std::size_t x = 0; x < width; ++x) row[x] = lit_[x] ? kWhite : kBlack;
    }
    cgajulia_put_picture(pixels_.data(), picture_->Width(), picture_->Height());
  }

  const Screen& screen_;
  std::chrono::milliseconds frame_;
  FramePacer pacer_;  // whether the picture changed; the event loop's turns pace the frames
  Clock::time_point last_yield_ = Clock::now();
  std::unique_ptr<ScaledPicture> picture_;
  std::vector<uint32_t> pixels_;
  std::vector<uint8_t> lit_;
};

bool listening = false;

// The tone, scheduled on the page's audio clock as the program asks for more.
class PageSpeaker : public Speaker {
 public:
  ~PageSpeaker() override { cgajulia_tone_done(); }
  void Play(int duration_ms) override { cgajulia_tone_for(duration_ms); }
  void Drain() override {
    int left_ms = cgajulia_tone_left_ms();
    if (left_ms > 0) emscripten_sleep(static_cast<unsigned>(left_ms + kToneSlackMs));
  }
};

}  // namespace

std::unique_ptr<Backend> OpenDisplayBackend(const Screen& screen, std::string&) {
  if (!listening) {
    cgajulia_listen();
    listening = true;
  }
  return std::make_unique<CanvasBackend>(screen);
}

std::unique_ptr<Speaker> OpenAudioSpeaker(int freq_hz, std::string& why_not) {
  if (!cgajulia_tone_on(freq_hz)) {
    why_not = "the browser allows no sound before a key or a tap";
    return nullptr;
  }
  return std::make_unique<PageSpeaker>();
}

bool PageSeed(uint64_t& seed) {
  double value = cgajulia_page_seed();
  if (value < 0) return false;
  seed = static_cast<uint64_t>(value);
  return true;
}
