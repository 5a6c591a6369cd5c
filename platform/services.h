// What the files of platform/ share behind platform.h: the one screen, the open
// backends, the keys they delivered, and the one way out on a failure. Nothing
// above platform/ sees this.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/screen.h"

struct PlatformState {
  bool registered[kDriverImageCount] = {};
  bool memory_display_wanted = false;
  std::optional<Screen> screen;  // made by the first InitGraph
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Speaker> speaker;  // open from ToneOn to ToneOff, where a device opens
  bool tone_on = false;
  KeyQueue keys;
  long key_waiting_calls = 0;
  // KeyWaiting calls between two looks at the display, and the count to the next.
  int poll_stride = 64;
  int calls_before_look = 1;
  bool keys_read = false;  // ReadKeyChar has been called: the drawing is over
  std::chrono::steady_clock::time_point last_look{};
  // For tests: asked for keys at every look, before the display.
  void (*scripted_keys)(KeyQueue& keys) = nullptr;
};

extern PlatformState& platform;

// What a program is told when the screen's plane cannot be had.
inline constexpr const char* kNoRoomForTheScreen =
    "out of memory: cannot reserve the 512 MiB of address space that the screen's marks take";
