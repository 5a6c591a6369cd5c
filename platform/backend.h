// What a display backend and a speaker backend provide. A display shows the
// screen that the platform owns and turns its native input into the program's
// key characters; one is open at a time, between InitGraph and CloseDisplay.
// A speaker plays the completion tone, from ToneOn to ToneOff.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/keys.h"
#include "platform/screen.h"

class Backend {
 public:
  virtual ~Backend() = default;
  // Takes what the user did since the last call, without waiting, and shows the
  // screen when a frame is due.
  virtual void Poll(KeyQueue& keys) = 0;
  // Waits without using the processor until keys holds a key, showing the
  // screen whenever it needs it.
  virtual void WaitForKey(KeyQueue& keys) = 0;
  virtual void SetCaption(const char* text) = 0;
  // Sounds the tone where no audio device could be opened.
  virtual void Bell() {}
  // Lets delay_ms pass without using the processor; a page must keep its
  // event loop turning meanwhile.
  virtual void Delay(int delay_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  }
};

class Speaker {
 public:
  virtual ~Speaker() = default;  // closes the device; what it still held is lost
  // Queues duration_ms more of the tone, continuing the wave where it stopped.
  virtual void Play(int duration_ms) = 0;
  // Returns once everything queued has been heard.
  virtual void Drain() = 0;
};

// The display the screen is shown on, or null with the reason in why_not:
// natively the window where one opens and the terminal where none does
// (display_probe.cpp); the page's canvas in a browser; the in-memory display
// in a program that only draws (memory_only.cpp), which links no display
// library at all.
std::unique_ptr<Backend> OpenDisplayBackend(const Screen& screen, std::string& why_not);
// The in-memory display: the screen alone, shown nowhere, with no keyboard.
std::unique_ptr<Backend> OpenMemoryBackend();
// The speaker for the tone, or null and the reason in why_not.
std::unique_ptr<Speaker> OpenAudioSpeaker(int freq_hz, std::string& why_not);

#ifndef __EMSCRIPTEN__
// The native displays, in the order the probe tries them. Each gives an open
// backend, or null and the reason in why_not. The window's `tried` tells
// whether a window system was there to ask at all, so that a failure worth
// reporting can be told from a machine that has none.
std::unique_ptr<Backend> OpenWindowBackend(const Screen& screen, std::string& why_not, bool& tried);
// `note`, when not empty, is shown on the status line: why there is no window.
std::unique_ptr<Backend> OpenTerminalBackend(const Screen& screen, const std::string& note,
                                             std::string& why_not);
#endif

#ifdef __EMSCRIPTEN__
// The seed the page's address fixes, for reproducing a picture; false when none.
bool PageSeed(uint64_t& seed);
#endif
