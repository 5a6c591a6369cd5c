// The in-memory display opened for a program that only draws.
#include "platform/headless.h"

#include <new>

#include "platform/services.h"

void OpenMemoryDisplay() {
  static bool open = false;
  if (open) return;
  // Made here rather than by InitGraph, so that a program short of memory can
  // say so and go on rather than end.
  if (!platform.screen) {
    platform.screen.emplace();
    if (!platform.screen->Reserved()) {
      platform.screen.reset();
      throw std::bad_alloc();
    }
  }
  open = true;
  platform.memory_display_wanted = true;
  for (const DriverImage* image : kDriverImages) RegisterDriver(*image);
  InitGraph(kCgaDriver, kCgaHighMode, "");
}

const Screen& DisplayScreen() {
  return *platform.screen;
}
